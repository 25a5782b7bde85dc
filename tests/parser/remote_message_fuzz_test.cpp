// Seeded random mutations of valid peer messages, fed to the graphic and action readers. The
// short run is part of the suite; `make fuzz` runs it longer (WB_FUZZ_ITERATIONS, WB_FUZZ_SEED).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <limits>
#include <random>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_triangle.h"
#include "model/json_limits.h"
#include "model/utils.h"
#include "parser/page/f_page_loader.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/action/holding_action.h"
#include "tests/test_support.h"

namespace {

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  size_t below(size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_);
  }
  bool chance(int percent) { return int(below(100)) < percent; }

  Json randomValue() {
    switch (below(16)) {
      case 0:
        return Json();
      case 1:
        return Json(chance(50));
      case 2:
        return Json(int64_t(below(5)) - 2);
      case 3:
        return Json(std::numeric_limits<int64_t>::max());
      case 4:
        return Json(std::numeric_limits<uint64_t>::max());
      case 5:
        return Json(double(below(2000)) / 1000.0 - 1.0);
      case 6:
        return Json(1e308 * (chance(50) ? 10 : 1));  // may overflow to infinity
      case 7:
        return Json(-0.0);
      case 8:
        return Json(std::string(chance(50) ? "#FF0000" : "0X12"));
      case 9:
        return Json(std::string(chance(50) ? "3" : "x"));
      case 10:
        return Json::array();
      case 11:
        return Json::array({0.5, 0.5});
      case 12:
        return Json::array({Json::array({0.1, 0.2}), Json::array({0.3})});
      case 13:
        return Json::object();
      case 14:
        return Json(std::string(below(8), 'a'));
      default:
        return Json::array({1, 0, 0, 1, 0, 0});
    }
  }

  // One change somewhere in the tree: replace, delete, duplicate or grow a value.
  void mutate(Json& root) {
    Json* node = &root;
    for (int depth = 0; depth < 6 && (node->is_object() || node->is_array()) && !node->empty();
         ++depth) {
      if (chance(35)) break;
      const size_t i = below(node->size());
      if (node->is_array()) {
        node = &(*node)[i];
      } else {
        auto it = node->begin();
        std::advance(it, i);
        node = &it.value();
      }
    }
    if (node->is_object() && !node->empty() && chance(30)) {
      auto it = node->begin();
      std::advance(it, below(node->size()));
      node->erase(it.key());
    } else if (node->is_array() && !node->empty() && chance(30)) {
      const Json copy = (*node)[below(node->size())];
      for (size_t n = below(4) + 1; n > 0; --n) node->push_back(copy);
    } else if (node->is_object() && chance(20)) {
      static const char* keys[] = {"id",        "gid",    "type",      "pt",    "ps",
                                   "pc",        "points", "transform", "props", "curWidth",
                                   "curHeight", "pp",     "rect",      "cr",    "a_u_info"};
      (*node)[keys[below(std::size(keys))]] = randomValue();
    } else {
      *node = randomValue();
    }
  }

  // Byte-level damage to the text.
  void mutateText(std::string& s) {
    if (s.empty()) return;
    const size_t at = below(s.size());
    switch (below(4)) {
      case 0:
        s.erase(at, below(4) + 1);
        break;
      case 1:
        s.insert(at, 1, "[]{}\",:0123456789.eE-#"[below(22)]);
        break;
      case 2:
        s[at] = char(below(256));
        break;
      default:
        s.insert(at, s.substr(below(s.size()), below(16)));
    }
  }

 private:
  std::mt19937_64 rng_;
};

class RemoteMessageFuzz : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    auto& generator = FActionAppGenerator::instanceApp().generator();
    for (int code : {14, 15, 17, 19, 21, 22, 24, 63, 64, 65, 67})
      if (!generator.hasCreator(code))
        generator.addCreator(
            code, [code](const FPagePtr& p) { return std::make_shared<HoldingAction>(p, code); });
    source = std::make_shared<FPage>();
    source->id = "p_source";
    corpus = buildCorpus();
  }

  // Valid messages of every graphic kind; the shapes go with the action codes peers use.
  std::vector<Json> buildCorpus() {
    std::vector<Json> out;
    auto add = [&](FGraphicPtr g, int actionType) {
      g->gid = "g_" + std::to_string(out.size());
      g->setCanvasSize(1600, 900);
      g->transform(Matrix4::translationValues(5, 7));
      Json message;
      message["a"] = Json{{"id", "a_" + std::to_string(out.size())},
                          {"type", actionType},
                          {"state", 2},
                          {"a_u_info", FUserInfo("200", FRoleType::participant, "Bo").toMap()},
                          {"gid", g->gid}};
      message["g"] = *saver.getGraphicSaver(g->getType())->save4Remote(*g);
      message["ts"] = 1;
      message["a_cp_id"] = "p_fuzz";
      out.push_back(message);
    };
    auto trace = std::make_shared<FGraphicTrace>();
    trace->setPointList(
        {PenPoint(0, {0.1, 0.2}, 0.5), PenPoint(0, {0.3, 0.4}), PenPoint(0, {0.5, 0.1})});
    add(trace, 0);
    auto line = std::make_shared<FGraphicLine>();
    line->points = {QPointF(0.1, 0.1), QPointF(0.5, 0.5)};
    add(line, 14);
    auto arrow = std::make_shared<FGraphicArrowLine>();
    arrow->setPathPoint(1, {0.4, 0.4});
    arrow->lineType = LineType::SOLID_DOUBLE;
    add(arrow, 15);
    auto circle = std::make_shared<FGraphicCircle>();
    circle->setCircle(0.1, 0.5, 0.5);
    add(circle, 17);
    auto quad = std::make_shared<FGraphicQuadrilateral>();
    quad->setQuadrilateralPoint({0.1, 0.1}, {0.4, 0.1}, {0.4, 0.3}, {0.1, 0.3});
    add(quad, 19);
    auto tri = std::make_shared<FGraphicTriangle>();
    tri->setTrianglePoint({0.5, 0.1}, {0.7, 0.4}, {0.3, 0.4});
    add(tri, 21);
    auto hex = std::make_shared<FGraphicHexagon>();
    hex->setPathPoint({0.2, 0.1}, {0.4, 0.1}, {0.5, 0.2}, {0.4, 0.3}, {0.2, 0.3}, {0.1, 0.2});
    add(hex, 22);
    auto pentagon = std::make_shared<FGraphicPentagon>();
    pentagon->setPentagonPoints({0.3, 0.1}, {0.5, 0.25}, {0.42, 0.45}, {0.18, 0.45}, {0.1, 0.25});
    add(pentagon, 63);
    auto capsule = std::make_shared<FGraphicCapsule>();
    capsule->setCapsuleRect(QRectF(0.1, 0.1, 0.3, 0.2));
    add(capsule, 65);

    // Edits naming the graphics above, which are on the page when their messages came first.
    auto edit = [&](int type, Json typed) {
      Json a = {{"id", "e_" + std::to_string(out.size())},
                {"type", type},
                {"state", 2},
                {"a_u_info", FUserInfo("200", FRoleType::participant, "Bo").toMap()}};
      for (auto& [k, v] : typed.items()) a[k] = v;
      out.push_back(Json{{"a", a}, {"ts", 1}, {"a_cp_id", "p_fuzz"}});
    };
    Json piece = *saver.getGraphicSaver(1)->save4Remote(*trace);
    piece["gid"] = "g_0_piece";
    edit(2, {{"g_del", {"g_0", "g_1"}}, {"g_clear_type", 0}});
    edit(1, {{"g_create", {piece}}, {"g_del", {"g_0"}}});
    edit(7, {{"curWidth", 3840},
             {"curHeight", 2160},
             {"g_id_list", {"g_1", "g_2"}},
             {"m_list", {1.0, 0.0, 0.0, 1.0, 0.1, 0.1}},
             {"m_last_list", {1.0, 0.0, 0.0, 1.0, 0.1, 0.1}},
             {"g_trans_type", 0}});
    edit(8, {{"g_del", {"g_2"}}});
    edit(9, {{"curWidth", 3840.0},
             {"curHeight", 2160.0},
             {"offset_ratio_x", 0.1},
             {"offset_ratio_y", 0.1},
             {"g_cp", {"g_0_c_1", "g_3_c_1_c_2"}}});
    edit(26, {{"g_modify", {"g_0", "g_1"}},
              {"g_o_map", {{"g_0", {{"color", "#FF0000"}, {"index", 0}}}}},
              {"g_m_map", {{"g_0", {{"color", "#00FF00"}, {"index", 1}}}, {"g_1", {{"alpha", 9}}}}}});
    return out;
  }

  // What the loader does with one message, up to replay: graphic, page, action, and the
  // results written and drawn again.
  void feed(const Json& message, FPage& page, QPainter& painter) {
    if (!message.is_object()) return;
    const Json g = Utils::getValue<Json>(message, "g", Json());
    const Json a = Utils::getValue<Json>(message, "a", Json());
    if (!g.is_null()) {
      const int type = Utils::getValue<int>(g, "type", -1);
      if (const auto graphicLoader = loader.getGraphicLoader(type)) {
        if (FGraphicPtr graphic = graphicLoader->load4Remote(g)) {
          page.graphicManager->addGraphic(graphic);
          graphic->draw(painter);
          graphic->getBound();
          if (const auto s = saver.getGraphicSaver(graphic->getType())) s->save4Remote(*graphic);
        }
      }
    }
    if (!a.is_null()) {
      const int type = Utils::getValue<int>(a, "type", -1);
      if (const auto actionLoader = loader.getActionLoader(type)) {
        FActionPtr action = actionLoader->load4Remote(page.shared_from_this(), a);
        if (action) {
          Utils::convertComplexMapToJson(saver.saveAction4Remote(*action, 1));
          // What a replay, an undo and a redo do to the page, then the page drawn.
          if (!action->getGraphic()) {
            action->updateEnd();
            action->updateUndo();
            action->updateRedo();
            for (const auto& shown : page.graphicManager->mainList) {
              shown->draw(painter);
              shown->getBound();
            }
          }
        }
      }
    }
  }

  FSimpleSaver4Remote saver;
  FSimplePageLoader loader;
  FPagePtr source;
  std::vector<Json> corpus;
};

TEST_F(RemoteMessageFuzz, MutatedMessagesNeverCrashTheReaders) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const long iterations = envNumber("WB_FUZZ_ITERATIONS", 20000);
  const uint64_t seed = uint64_t(envNumber("WB_FUZZ_SEED", 20240601));
  Mutator mutator(seed);
  QImage canvas(160, 90, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  auto page = std::make_shared<FPage>();
  long parsed = 0;
  for (long i = 0; i < iterations; ++i) {
    // A fresh page now and then, so that stores stay small and ids collide sometimes.
    if (i % 64 == 0) page = std::make_shared<FPage>();
    Json message = corpus[mutator.below(corpus.size())];
    for (size_t n = mutator.below(4) + 1; n > 0; --n) mutator.mutate(message);
    std::string text = message.dump();
    if (mutator.chance(30))
      for (size_t n = mutator.below(3) + 1; n > 0; --n) mutator.mutateText(text);
    const auto decoded = parseBoundedJson(text);
    if (!decoded) continue;
    ++parsed;
    ASSERT_NO_THROW(feed(*decoded, *page, painter))
        << "seed " << seed << " iteration " << i << ": " << text;
  }
  qInstallMessageHandler(nullptr);
  EXPECT_GT(parsed, iterations / 2);
}

}  // namespace
