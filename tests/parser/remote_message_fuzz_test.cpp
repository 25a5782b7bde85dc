// Seeded random mutations of valid peer messages: fed to the graphic and action readers, and
// replayed on a shown board. The short runs are part of the suite; `make fuzz` runs them longer
// (WB_FUZZ_ITERATIONS, WB_FUZZ_BOARD_ITERATIONS, WB_FUZZ_SEED; WB_FUZZ_LOG keeps the board's log).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_triangle.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/json_limits.h"
#include "model/utils.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_page_loader.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/action/holding_action.h"
#include "tests/hang_watchdog.h"
#include "tests/test_support.h"
#include "tests/ui/peer_board.h"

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

  // Values at the edges of what JSON carries: huge but finite, signed zero, denormal, counts.
  Json extremeValue() {
    static const Json values[] = {Json(1e15),
                                  Json(-1e15),
                                  Json(1e300),
                                  Json(-1e300),
                                  Json(std::numeric_limits<double>::max()),
                                  Json(-0.0),
                                  Json(std::numeric_limits<double>::denorm_min()),
                                  Json(2.2250738585072009e-308),
                                  Json(1e-300),
                                  Json(std::numeric_limits<int64_t>::max()),
                                  Json(std::numeric_limits<int64_t>::min()),
                                  Json(std::numeric_limits<uint64_t>::max()),
                                  Json(int64_t(1'000'000'000'000'000'000)),
                                  Json(int64_t(2'147'483'648)),
                                  Json(int64_t(-2'147'483'649)),
                                  Json(0)};
    return values[below(std::size(values))];
  }

  // All-zero, short and singular matrices in the six-number form.
  Json degenerateMatrix() {
    static const Json matrices[] = {Json::array({0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
                                    Json::array({1.0, 0.0, 0.0, 1.0}),
                                    Json::array({0.0}),
                                    Json::array(),
                                    Json::array({1.0, 2.0, 2.0, 4.0, 0.0, 0.0}),
                                    Json::array({2e10, 0.0, 0.0, 2e10, 0.0, 0.0}),
                                    Json::array({1e-200, 0.0, 0.0, 1e-200, 0, 0})};
    return matrices[below(std::size(matrices))];
  }

  // One extreme change: a number, a count, a long array or a degenerate matrix. Arrays of
  // arrays (point lists) grow to `pointCap` items at most, other arrays to 10^5 small items.
  void mutateExtreme(Json& root, size_t pointCap) {
    std::vector<Json*> numbers, arrays, objects;
    collect(root, numbers, arrays, objects, 0);
    // Long arrays cost the most to write and read: they come less often.
    static constexpr int kOthers[] = {0, 2, 3};
    switch (chance(10) ? 1 : kOthers[below(3)]) {
      case 0:
        if (!numbers.empty()) *numbers[below(numbers.size())] = extremeValue();
        return;
      case 1:
        if (!arrays.empty()) {
          Json& a = *arrays[below(arrays.size())];
          const Json item = a.empty() ? extremeValue() : a[below(a.size())];
          // About 4 MB of text at most, whatever the item holds.
          const size_t most = std::max<size_t>(1, 4'000'000 / item.dump().size());
          const size_t n = std::min<size_t>(item.is_array() ? pointCap : 100000, most);
          Json grown = Json::array();
          for (size_t i = 0; i < n; ++i) grown.push_back(item);
          a = std::move(grown);
        }
        return;
      case 2:
        if (!objects.empty()) {
          static const char* matrixKeys[] = {"m_list", "m_last_list", "transform"};
          (*objects[below(objects.size())])[matrixKeys[below(3)]] = degenerateMatrix();
        }
        return;
      default:
        if (!objects.empty()) {
          static const char* countKeys[] = {"ts",   "cp",    "type",  "state", "index", "ws_w",
                                            "ws_h", "bmmem", "bcmem", "alpha", "ps",    "bgt"};
          (*objects[below(objects.size())])[countKeys[below(std::size(countKeys))]] =
              extremeValue();
        }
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
  static void collect(Json& node, std::vector<Json*>& numbers, std::vector<Json*>& arrays,
                      std::vector<Json*>& objects, int depth) {
    if (depth > 8) return;
    if (node.is_number()) numbers.push_back(&node);
    if (node.is_array()) arrays.push_back(&node);
    if (node.is_object()) objects.push_back(&node);
    if (!node.is_structured()) return;
    // Long arrays are walked only a little way in: their items are alike.
    size_t n = 0;
    for (auto& child : node) {
      if (++n > 16) break;
      collect(child, numbers, arrays, objects, depth + 1);
    }
  }

  std::mt19937_64 rng_;
};

// Valid messages of every graphic kind; the shapes go with the action codes peers use.
std::vector<Json> peerActionCorpus(const FSimpleSaver4Remote& saver) {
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
  auto text = std::make_shared<FGraphicText>();
  text->setPosition(0.2, 0.6);
  text->text = "Hello 你好";
  add(text, 67);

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
    corpus = peerActionCorpus(saver);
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

// Every kind of message a peer sends, on the board's page: actions, edits, undo and redo
// markers, a page status, a canvas size, a laser position.
std::vector<std::pair<std::string, Json>> peerMessageCorpus(const std::string& pageId) {
  FSimpleSaver4Remote saver;
  std::vector<std::pair<std::string, Json>> out;
  for (Json m : peerActionCorpus(saver)) {
    m["a_cp_id"] = pageId;
    out.emplace_back("syncActionData", std::move(m));
  }
  const Json author = FUserInfo("200", FRoleType::participant, "Bo").toMap();
  for (int type : {61, 62}) {
    const char* key = type == 61 ? "undo_action_id" : "redo_action_id";
    out.emplace_back("syncActionData", Json{{"a",
                                             {{"id", "m_" + std::to_string(type)},
                                              {"type", type},
                                              {"state", 2},
                                              {"a_u_info", author},
                                              {key, "a_0"}}},
                                            {"ts", 2},
                                            {"a_cp_id", pageId}});
  }
  out.emplace_back(
      "updateWbStatus",
      Json{{"ts", 5},
           {"cp", 1},
           {"pd",
            {{{"id", pageId}, {"bgt", 8}, {"bg", {{"c", "#FF202020"}, {"dc", "#FF808080"}}}},
             {{"id", "p_second"}, {"bgt", 3}, {"bmmem", 124416000}, {"bcmem", 0}}}}});
  out.emplace_back("updateCanvasSize", Json{{"ws_w", 1920}, {"ws_h", 1080}, {"type", 0}});
  out.emplace_back("laserPen", Json{{"type", "Move"},
                                    {"position", {{"x", 0.5}, {"y", 0.25}}},
                                    {"timestamp", 1000},
                                    {"is_active", true},
                                    {"is_key_point", true}});
  return out;
}

// Whether the board has done all it does for what it was given: long texts are parsed on a
// worker and applied after it, a history in slices, and a page is recorded on the workers.
bool boardSettled(PeerBoard& board) {
  auto& state = board.state();
  const auto& inbox = state.mars().inbox();
  if (inbox.historyReplay() || !inbox.waiting().empty()) return false;
  const auto& painter = state.painter();
  return !painter || (state.redrawTasks().empty() && painter->queue()->pending().empty() &&
                      !painter->isRebuilding());
}

// One peer input through the receive port's handler, the loader, the history, the painter and a
// frame, until the board has settled: what the input costs is spent here, under its own name,
// and not during whichever input comes next. False when the board does not settle.
bool applyPeerInput(PeerBoard& board, const std::string& command, const std::string& text) {
  board.peer(command, text);
  auto& state = board.state();
  const auto settle = [&] {
    return QTest::qWaitFor(
        [&] {
          if (state.painter()) state.painter()->queue()->drainNow();
          return boardSettled(board);
        },
        600000);
  };
  if (!settle()) return false;
  if (command == "updateCanvasSize") state.onWindowResized();
  board.view()->repaint();
  QCoreApplication::processEvents();
  return settle();
}

// What an input sets going is done within its own step: a long message parsed on a worker is
// applied, and a new canvas size or background recorded on the workers is shown.
TEST(RemoteMessageFuzzBoard, AnInputIsDoneWithinItsOwnStep) {
  resetBoardState();
  PeerBoard board("fuzz-board-step", QSize(480, 270));
  ASSERT_TRUE(board.start());
  const std::string pageId = board.pageId();
  FSimpleSaver4Remote saver;
  const Json stroke = peerActionCorpus(saver).front();
  std::vector<std::pair<std::string, Json>> inputs;
  for (int n = 0; n < 40; ++n) {
    Json m = stroke;
    m["a_cp_id"] = pageId;
    m["a"]["gid"] = m["g"]["id"] = "g_long_" + std::to_string(n);
    Json points = Json::array();
    for (int i = 0; i < 1500; ++i) points.push_back({0.1 + 0.0005 * i, 0.02 * n, 0.5});
    m["g"]["points"] = points;
    inputs.emplace_back("syncActionData", std::move(m));
  }
  inputs.emplace_back("updateCanvasSize", Json{{"ws_w", 1920}, {"ws_h", 1080}, {"type", 0}});
  inputs.emplace_back(
      "updateWbStatus",
      Json{{"ts", 5},
           {"cp", 0},
           {"pd",
            {{{"id", pageId}, {"bgt", 8}, {"bg", {{"c", "#FF202020"}, {"dc", "#FF808080"}}}}}}});
  for (const auto& [command, message] : inputs) {
    SCOPED_TRACE(command);
    const std::string text = message.dump();
    ASSERT_TRUE(applyPeerInput(board, command, text));
    EXPECT_TRUE(boardSettled(board));
  }
  ASSERT_GT(inputs.front().second.dump().size(), size_t(16 * 1024)) << "parsed on a worker";
  EXPECT_TRUE(board.page()->graphicManager->getGraphicById("g_long_39"));
  HostMessenger::resetForTests();
}

// Extreme messages replayed on a shown board, each through the receive port's handler, the
// loader, the page's history, the painter and a frame, under a time limit: a hang ends the run
// naming its input. After each input the board has a current page and a canvas; each board
// ends with a local stroke and a snapshot. `make fuzz` runs it longer (WB_FUZZ_BOARD_ITERATIONS).
TEST(RemoteMessageFuzzBoard, ExtremeMessagesNeverHangBlankOrEmptyABoard) {
  resetBoardState();
  const long iterations = envNumber("WB_FUZZ_BOARD_ITERATIONS", 150);
  const uint64_t seed = uint64_t(envNumber("WB_FUZZ_SEED", 20240601));
  const auto limit = std::chrono::milliseconds(envNumber("WB_FUZZ_INPUT_LIMIT_MS", 60000));
  // Longer strokes belong to the large-stroke bound; here they would only make the run slow.
  constexpr size_t kPointCap = 2000;
  constexpr long kInputsPerBoard = 50;
  if (!std::getenv("WB_FUZZ_LOG"))
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  Mutator mutator(seed);
  HangWatchdog watchdog(limit);
  QTemporaryDir dir;
  std::unique_ptr<PeerBoard> board;
  std::vector<std::pair<std::string, Json>> corpus;
  int boards = 0;
  const auto finishBoard = [&] {
    if (!board) return;
    watchdog.run("seed " + std::to_string(seed) + ": the local stroke and snapshot", [&] {
      EXPECT_TRUE(board->drawStroke({100, 100}, {300, 150}));
      const QImage shot = board->snapShot(dir.filePath(QStringLiteral("board%1.png").arg(boards)));
      EXPECT_FALSE(shot.isNull());
    });
    board.reset();
    HostMessenger::resetForTests();
  };
  for (long i = 0; i < iterations; ++i) {
    if (i % kInputsPerBoard == 0) {
      finishBoard();
      resetBoardState();
      const std::string session =
          "fuzz-board-" + std::to_string(seed) + "-" + std::to_string(++boards);
      board = std::make_unique<PeerBoard>(session, QSize(480, 270));
      ASSERT_TRUE(board->start());
      corpus = peerMessageCorpus(board->pageId());
    }
    auto [command, message] = corpus[mutator.below(corpus.size())];
    for (size_t n = mutator.below(3) + 1; n > 0; --n) mutator.mutateExtreme(message, kPointCap);
    if (mutator.chance(30)) mutator.mutate(message);
    const std::string text = message.dump();
    const std::string input = "seed " + std::to_string(seed) + " iteration " + std::to_string(i) +
                              ": " + command + " " + text.substr(0, 4000);
    watchdog.run(input, [&] { EXPECT_TRUE(applyPeerInput(*board, command, text)) << input; });
    ASSERT_TRUE(board->page()) << "no current page after " << input;
    ASSERT_FALSE(board->view()->canvasRect().isEmpty()) << "no canvas after " << input;
  }
  finishBoard();
  qInstallMessageHandler(nullptr);
}

}  // namespace
