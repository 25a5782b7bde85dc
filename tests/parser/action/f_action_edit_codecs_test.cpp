/*
 * Checks how editing actions (clear, erase, delete, copy, modify, transform) travel between
 * boards. Two strokes, Bob's and Ann's, lie on one page, with Ann as the local user and Bob as the
 * peer who sends. A test either calls a reader alone through read(), which may build an action but
 * must leave the page as it was, or hands message() to the loader, which puts the action into its
 * author's history and only then lets it act. Shifts travel as fractions of the drawer, 1600 by
 * 900 at the start, so expected pixels follow from those two numbers.
 */
#include "parser/action/f_action_edit_codecs.h"

#include <gtest/gtest.h>

#include "action/f_action_clear_all.h"
#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_manager.h"
#include "action/f_action_modify_graphic.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_transform_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_trace.h"
#include "page/f_page_manager.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "parser/parser_utils.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

FUserInfoPtr bob() { return std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob"); }
FUserInfoPtr ann() { return std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann"); }

class EditCodecsTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // Ann is the local user, so what arrives under Bob's number 200 counts as a peer's work.
    GlobalDataManager::instance().userInfo = ann();
    page = std::make_shared<FPage>();
    page->id = "P";
    page->actionManager->delegate = &manager;
    // The loader is given the manager, not the page, and the envelope names the page by its id
    // "P", so the page has to be registered under that id.
    manager.addPage(page);
    // Bob's stroke goes in first: the tests of order and of "index" count on b1 at place 0 and a1
    // at place 1.
    bobs = addStroke("b1", bob(), Qt::red);
    anns = addStroke("a1", ann(), Qt::blue);
  }

  FGraphicTracePtr addStroke(const std::string& gid, const FUserInfoPtr& author, QColor c) {
    auto t = std::make_shared<FGraphicTrace>();
    t->gid = gid;
    t->userInfo = author;
    t->setPenColor(c);
    t->setPenSize(4);
    t->setPointList({PenPoint(0, {0.1, 0.1}), PenPoint(0, {0.3, 0.2})});
    page->graphicManager->addGraphic(t);
    return t;
  }

  // An action object as a peer writes it: the common keys, then `typed`.
  static Json object(int type, const Json& typed, bool withAuthor = true) {
    Json a = {{"id", "x1"}, {"type", type}, {"state", 2}};
    a["a_u_info"] = withAuthor ? bob()->toMap() : Json();
    // The key has to go: null would not do, since a null author is read as a default author with
    // an empty number and not as a missing one.
    if (!withAuthor) a.erase("a_u_info");
    for (const auto& [k, v] : typed.items()) a[k] = v;
    return a;
  }

  FActionPtr read(int type, const Json& typed, bool withAuthor = true) {
    // Goes round the loader, so the action enters no history and isn't applied.
    return loader.getActionLoader(type)->load4Remote(page, object(type, typed, withAuthor));
  }

  Json message(int type, const Json& typed, bool withAuthor = true) {
    return Json{{"a", object(type, typed, withAuthor)}, {"ts", 1}, {"a_cp_id", "P"}};
  }

  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const auto& g : page->graphicManager->mainList) out.push_back(g->gid);
    return out;
  }

  FSimpleSaver4Remote saver;
  FSimpleLoader4Remote loader;
  FPageManager manager{1600, 900};
  FPagePtr page;
  FGraphicTracePtr bobs, anns;
};

TEST_F(EditCodecsTest, ClearTypeTable) {
  struct Case {
    const char* name;
    Json typed;
    std::optional<FClearAllEnum> scope;  // none: no action
    const char* line;
  };
  // A missing key means the author's own graphics, and 0 to 2 are taken as they are. 3 has the
  // right type but is out of range and logs its value; text and 1.0 have the wrong type and log
  // the key.
  const std::vector<Case> cases = {
      {"1", {{"g_clear_type", 1}}, FClearAllEnum::selfType, ""},
      {"missing", Json::object(), FClearAllEnum::selfType, ""},
      {"3", {{"g_clear_type", 3}}, std::nullopt, "Invalid Status code: 3"},
      {"0", {{"g_clear_type", 0}}, FClearAllEnum::allType, ""},
      {"2", {{"g_clear_type", 2}}, FClearAllEnum::otherType, ""},
      {"text", {{"g_clear_type", "1"}}, std::nullopt, "g_clear_type"},
      {"real", {{"g_clear_type", 1.0}}, std::nullopt, "g_clear_type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto clear = std::dynamic_pointer_cast<FActionClearAll>(read(2, c.typed));
    ASSERT_EQ(bool(clear), bool(c.scope));
    if (clear) {
      EXPECT_EQ(clear->clearType, *c.scope);
    }
    if (*c.line) {
      EXPECT_TRUE(log.contains(c.line));
    }
  }

  // Written: the scope as an integer after the ids.
  auto clear = std::make_shared<FActionClearAll>(page);
  clear->userInfo = bob();
  clear->graphics = {bobs};
  const Json a = saver.saveAction4Remote(*clear, 1)["a"];
  EXPECT_EQ(a["g_del"], Json::array({"b1"}));
  ASSERT_TRUE(a["g_clear_type"].is_number_integer());
  EXPECT_EQ(a["g_clear_type"], 1);
}

TEST_F(EditCodecsTest, ClearAllReadHidesNothingAndLogsUnknownIdsButTakesTheirLabels) {
  // The label of a graphic this board never got.
  auto label = std::make_shared<FGraphicNameLabel>();
  label->gid = "label_of_gone";
  label->ownerGid = "gone";
  page->graphicManager->addGraphic(label);
  LogCapture log;
  // The number 5 is passed over here, unlike in a delete action, where an id that isn't text
  // refuses the whole load. The unknown id is logged, yet the label that names it as owner is
  // still collected.
  const auto clear =
      std::dynamic_pointer_cast<FActionClearAll>(read(2, {{"g_del", {"b1", "gone", 5}}}));
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->graphics, (std::vector<FGraphicPtr>{bobs, label}));
  EXPECT_TRUE(bobs->shown) << "hidden while reading";
  EXPECT_TRUE(label->shown) << "hidden while reading";
  EXPECT_TRUE(log.contains("获取需要clear的图形失败 id -> gone"));

  // Accepted, it hides both; undo shows both.
  loader.loadDataForAsync(message(2, {{"g_del", {"b1", "gone"}}}), manager,
                          FSimpleLoader4Remote::Delivery::increment);
  EXPECT_FALSE(bobs->shown);
  EXPECT_FALSE(label->shown);
  EXPECT_TRUE(anns->shown);
  // This is Bob's own queue, found by his number. The undo has to go through the stored action,
  // which holds both graphics.
  page->actionManager->queueOf("200")->undoList.back()->updateUndo();
  EXPECT_TRUE(bobs->shown);
  EXPECT_TRUE(label->shown);
}

// Read but refused by the history (no author): nothing on the page may change.
TEST_F(EditCodecsTest, ReadersChangeNothingUntilTheHistoryTakesTheAction) {
  // The piece is written by the real saver and its trace isn't put on the page, so finding
  // b1_piece there later can only mean that reading or loading added it.
  const Json piece = [&] {
    auto t = std::make_shared<FGraphicTrace>();
    t->gid = "b1_piece";
    t->setPenColor(Qt::red);
    t->setPointList({PenPoint(0, {0.5, 0.5}), PenPoint(0, {0.6, 0.6})});
    return *saver.getGraphicSaver(1)->save4Remote(*t);
  }();
  struct Case {
    const char* name;
    int type;
    Json typed;
  };
  // Each case would change one of the things checked below if it acted: what is shown, the pen
  // colour, the order, or the presence of b1_piece and b1_c_9.
  const std::vector<Case> cases = {
      {"clear-all", 2, {{"g_del", {"b1", "a1"}}, {"g_clear_type", 0}}},
      {"rect erasure", 1, {{"g_create", {piece}}, {"g_del", {"b1"}}}},
      {"recolour",
       26,
       {{"g_modify", {"b1"}},
        {"g_o_map", {{"b1", {{"color", "#FF0000"}}}}},
        {"g_m_map", {{"b1", {{"color", "#00FF00"}}}}}}},
      {"raise",
       26,
       {{"g_modify", {"b1"}},
        {"g_o_map", {{"b1", {{"index", 0}}}}},
        {"g_m_map", {{"b1", {{"index", 1}}}}}}},
      {"delete", 8, {{"g_del", {"b1"}}}},
      {"copy", 9, {{"g_cp", {"b1_c_9"}}, {"offset_ratio_x", 0.1}, {"offset_ratio_y", 0.1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader alone.
    ASSERT_TRUE(read(c.type, c.typed));
    EXPECT_TRUE(bobs->shown);
    EXPECT_TRUE(anns->shown);
    EXPECT_EQ(bobs->getPenColor(), QColor(Qt::red));
    EXPECT_EQ(order(), (std::vector<std::string>{"b1", "a1"}));
    EXPECT_FALSE(page->graphicManager->getGraphicById("b1_piece"));
    EXPECT_FALSE(page->graphicManager->getGraphicById("b1_c_9"));

    // Through the loader, live and not: no author, no history, no change.
    for (const auto delivery :
         {FSimpleLoader4Remote::Delivery::live, FSimpleLoader4Remote::Delivery::increment}) {
      LogCapture log;
      // The false leaves out the author. Both deliveries have to refuse the action, as nobody's
      // history can hold it.
      loader.loadDataForAsync(message(c.type, c.typed, false), manager, delivery);
      EXPECT_TRUE(log.contains("not taken into the history"));
      EXPECT_TRUE(bobs->shown);
      EXPECT_EQ(bobs->getPenColor(), QColor(Qt::red));
      EXPECT_EQ(order(), (std::vector<std::string>{"b1", "a1"}));
      EXPECT_FALSE(page->graphicManager->getGraphicById("b1_piece"));
      EXPECT_FALSE(page->graphicManager->getGraphicById("b1_c_9"));
    }
  }
  EXPECT_TRUE(page->actionManager->getActions().empty());
}

TEST_F(EditCodecsTest, ReceivedErasureHidesOnlyItsAuthorsGraphics) {
  // Bob names both strokes, but an eraser takes only its author's, so a1 is dropped from the
  // action itself and not just left visible; undo then has nothing of Ann's to restore.
  loader.loadDataForAsync(message(1, {{"g_create", Json::array()}, {"g_del", {"b1", "a1"}}}),
                          manager, FSimpleLoader4Remote::Delivery::increment);
  EXPECT_FALSE(bobs->shown);
  EXPECT_TRUE(anns->shown) << "Bob's eraser hid Ann's stroke";
  const auto* queue = page->actionManager->queueOf("200");
  ASSERT_TRUE(queue && queue->undoList.size() == 1u);
  const auto erasure = std::dynamic_pointer_cast<FActionRectErasure>(queue->undoList.back());
  ASSERT_TRUE(erasure);
  EXPECT_EQ(erasure->deletedGraphics, std::vector<FGraphicPtr>{bobs});

  // One that names only what is not Bob's erased nothing and enters no history.
  loader.loadDataForAsync(message(1, {{"g_del", {"a1"}}}), manager,
                          FSimpleLoader4Remote::Delivery::increment);
  EXPECT_TRUE(anns->shown);
  EXPECT_EQ(queue->undoList.size(), 1u);
}

// One wrong value empties the whole map, even when other entries are good, so an action is not
// half applied. An index must be an integer from 0 up and within range: 1 << 40 is refused, 40 is
// not, although the page has just two graphics.
TEST_F(EditCodecsTest, ModifyMapsAreCheckedWhole) {
  struct Case {
    const char* name;
    Json map;
    bool accepted;
  };
  // Two graphics on the page: positions 0 and 1.
  const std::vector<Case> cases = {
      {"colour and place", {{"b1", {{"color", "#00FF00"}, {"index", 1}}}}, true},
      {"index at the end", {{"b1", {{"index", 2}}}}, true},
      {"index far beyond the end", {{"b1", {{"index", 40}}}}, true},
      {"index below zero", {{"b1", {{"index", -1}}}}, false},
      {"index huge", {{"b1", {{"index", 1LL << 40}}}}, false},
      {"index real", {{"b1", {{"index", 1.0}}}}, false},
      {"index text", {{"b1", {{"index", "1"}}}}, false},
      {"colour no hex", {{"b1", {{"color", "#GG0000"}}}}, false},
      {"colour a number", {{"b1", {{"color", 255}}}}, false},
      {"alpha text", {{"b1", {{"alpha", "x"}}}}, false},
      {"props not an object", {{"b1", 5}}, false},
      {"one bad among good", {{"b1", {{"color", "#00FF00"}}}, {"a1", {{"index", -7}}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // The same map goes in as the prior and as the new state, so one table covers both maps and
    // both log lines.
    const auto m = std::dynamic_pointer_cast<FActionModifyGraphic>(
        read(26, {{"g_modify", {"b1", "a1"}}, {"g_o_map", c.map}, {"g_m_map", c.map}}));
    ASSERT_TRUE(m) << "the action is made whatever its maps hold";
    EXPECT_EQ(m->modifiedProps.empty(), !c.accepted);
    EXPECT_EQ(m->priorProps.empty(), !c.accepted);
    EXPECT_EQ(log.contains("Failed to parse modifyMap: "), !c.accepted);
    EXPECT_EQ(log.contains("Failed to parse originMap: "), !c.accepted);
    // A place a longer list had on the sender's board is kept as sent: placed, it is this
    // page's last, and several such places keep their order.
    const auto props = m->modifiedProps.find("b1");
    if (c.accepted && props != m->modifiedProps.end() && props->second.contains("index")) {
      EXPECT_EQ(props->second["index"], c.map["b1"]["index"]);
    }
  }

  // A refused map changes nothing when the action is then applied.
  loader.loadDataForAsync(
      message(26, {{"g_modify", {"b1", "a1"}},
                   {"g_m_map", {{"b1", {{"color", "#00FF00"}}}, {"a1", {{"index", -9}}}}}}),
      manager, FSimpleLoader4Remote::Delivery::increment);
  // b1's colour was valid, but index -9 for a1 spoiled the map they share, so b1 stays red.
  EXPECT_EQ(bobs->getPenColor(), QColor(Qt::red));
  EXPECT_EQ(order(), (std::vector<std::string>{"b1", "a1"}));
}

TEST_F(EditCodecsTest, StrictValuesEndTheLoadWithTheirKey) {
  struct Case {
    const char* name;
    int type;
    Json typed;
    const char* key;
  };
  // A matrix is six finite numbers that can be inverted. 1, 2, 2, 4 has the determinant 1 * 4 - 2
  // * 2 = 0, and 1e300 * 1e300 is beyond what a double holds.
  const std::vector<Case> cases = {
      {"delete id not text", 8, {{"g_del", {"b1", 3}}}, "g_del"},
      {"delete ids not a list", 8, {{"g_del", "b1"}}, "g_del"},
      {"modify ids not a list", 26, {{"g_modify", 5}}, "g_modify"},
      {"modify id not text", 26, {{"g_modify", {true}}}, "g_modify"},
      {"copy ids not a list", 9, {{"g_cp", "b1_c_1"}}, "g_cp"},
      {"copy id not text", 9, {{"g_cp", {1}}}, "g_cp"},
      {"transform ids not a list", 7, {{"g_id_list", 5}}, "g_id_list"},
      {"transform matrix all zeros", 7, {{"m_list", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}}}, "m_list"},
      {"transform matrix short", 7, {{"m_list", {1.0, 0.0, 0.0, 1.0}}}, "m_list"},
      {"transform matrix with text", 7, {{"m_list", {1.0, 0.0, 0.0, "1", 0.0, 0.0}}}, "m_list"},
      {"transform matrix singular", 7, {{"m_list", {1.0, 2.0, 2.0, 4.0, 0.1, 0.1}}}, "m_list"},
      {"transform matrix overflowing",
       7,
       {{"m_list", {1e300, 0.0, 0.0, 1e300, 0.0, 0.0}}},
       "m_list"},
      {"erasure piece unreadable", 1, {{"g_create", {{{"type", 1}, {"p", "x"}}}}}, "g_create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(read(c.type, c.typed));
    // Naming the key shows that the load stopped at this value and not at some other part of the
    // object.
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.key)));
  }
  // Null counts as no graphics where the table allows it.
  for (const auto& [type, key] : {std::pair{8, "g_del"}, {26, "g_modify"}, {7, "g_id_list"}})
    EXPECT_TRUE(read(type, {{key, nullptr}})) << key;
}

TEST_F(EditCodecsTest, TransformTravelsRelativeToTheDrawer) {
  auto t = std::make_shared<FActionTransformGraphic>(page);
  t->userInfo = bob();
  *t->graphics = {bobs};
  t->transformType = TransformType::translate;
  // 160 of 1600 is 0.1 and -90 of 900 is -0.1: the last two numbers of m_list. The first four, the
  // identity here, have no length in them.
  t->setTransformMatrix(Matrix4::translationValues(160, -90));
  Json a = saver.saveAction4Remote(*t, 1)["a"];
  // Written as 3840 although the fractions are taken from a drawer 1600 wide, so the two must not
  // be mixed.
  EXPECT_EQ(a["curWidth"], 3840);
  EXPECT_EQ(a["g_id_list"], Json::array({"b1"}));
  EXPECT_EQ(a["m_list"], Json::array({1.0, 0.0, 0.0, 1.0, 0.1, -0.1}));
  EXPECT_EQ(a["m_last_list"], a["m_list"]);
  EXPECT_EQ(a["g_trans_type"], 0);

  // The receiving drawer is half as large, so the same fractions give 0.1 * 800 = 80 and -0.1 *
  // 450 = -45. Entries 12 and 13 hold the shift of a column-major matrix.
  GlobalDataManager::instance().setDrawerWidth(800);
  GlobalDataManager::instance().setDrawerHeight(450);
  const auto back = std::dynamic_pointer_cast<FActionTransformGraphic>(read(7, a));
  ASSERT_TRUE(back && back->absoluteMatrix);
  EXPECT_NEAR((*back->absoluteMatrix)[12], 80, 1e-9);
  EXPECT_NEAR((*back->absoluteMatrix)[13], -45, 1e-9);
  EXPECT_EQ(back->transformType, TransformType::translate);

  auto still = std::make_shared<FActionTransformGraphic>(page);
  still->userInfo = bob();
  still->setTransformMatrix(Matrix4::identity());
  // An identity matrix is left out, not written as six numbers.
  EXPECT_FALSE(saver.saveAction4Remote(*still, 1)["a"].contains("m_list"));

  // Neither an unknown code nor text refuses the action; both fall back to none.
  for (const auto& [code, expected] : {std::pair{Json(2), TransformType::rotate},
                                       {Json(4), TransformType::none},
                                       {Json("2"), TransformType::none}}) {
    const auto r =
        std::dynamic_pointer_cast<FActionTransformGraphic>(read(7, {{"g_trans_type", code}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transformType, expected) << code.dump();
  }
}

TEST_F(EditCodecsTest, CopyCarriesRealSizesAndNamesItsSources) {
  auto copy = std::make_shared<FActionCopy>(page);
  copy->userInfo = bob();
  copy->offsetRatioX = 0.25;
  copy->offsetRatioY = 0.5;
  // Takes the sources and fills copyList with new graphics, whose ids are built from the source's
  // id plus "_c_".
  copy->setCopyList({bobs});
  const Json a = saver.saveAction4Remote(*copy, 1)["a"];
  // The size has to be a real in the text: 3840 and 3840.0 compare equal as numbers, so the dump
  // is checked too.
  ASSERT_TRUE(a["curWidth"].is_number_float());
  EXPECT_EQ(a["curWidth"].dump(), "3840.0");
  EXPECT_EQ(a["g_cp"].size(), 1u);
  EXPECT_EQ(FActionCopy::sourceIdOf(a["g_cp"][0].get<std::string>()), "b1");

  // The first copy holds the id that is about to be read, and the store skips a repeated id, so it
  // leaves the page before the way back.
  page->graphicManager->removeGraphic(copy->copyList[0]);
  const auto back = std::dynamic_pointer_cast<FActionCopy>(read(9, a));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->canvasSize, QSizeF(3840, 2160));
  ASSERT_EQ(back->copyList.size(), 1u);
  EXPECT_EQ(back->copyList[0]->gid, a["g_cp"][0]);
  EXPECT_EQ(back->copyList[0]->userInfo->qxNumber, "200");
  // 0.25 * 1600 = 400 across and 0.5 * 900 = 450 down, measured between centres.
  EXPECT_NEAR(back->copyList[0]->getBound().center().x() - bobs->getBound().center().x(), 400,
              1e-6);
  EXPECT_NEAR(back->copyList[0]->getBound().center().y() - bobs->getBound().center().y(), 450,
              1e-6);

  // Without an offset the copies move by -1 drawer; ids without "_c_" or of unknown sources
  // make no copy.
  const auto plain =
      std::dynamic_pointer_cast<FActionCopy>(read(9, {{"g_cp", {"b1_c_x", "b1", "zz_c_1"}}}));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->copyList.size(), 1u);
  EXPECT_NEAR(plain->copyList[0]->getBound().center().x() - bobs->getBound().center().x(), -1600,
              1e-6);
}

TEST_F(EditCodecsTest, SaversGiveNothingForAnotherClass) {
  auto del = std::make_shared<FActionDelete>(page);
  // These three give nothing for a foreign action, while codes 1 and 2 below still write an object
  // and just leave out g_del.
  for (int code : {7, 9, 26}) EXPECT_FALSE(saver.getActionSaver(code)->save4Remote(*del)) << code;
  for (int code : {1, 2}) {
    const auto only = saver.getActionSaver(code)->save4Remote(*del);
    ASSERT_TRUE(only) << code;
    EXPECT_FALSE(only->contains("g_del")) << code;
  }
}

// A peer's list that names one graphic many times edits it once, whatever the edit.
TEST_F(EditCodecsTest, AnIdNamedAgainIsTakenOnce) {
  // Ids keep the order of their first mention: b1, then a1. "zz" is unknown and is passed over.
  const Json repeated = Json::array({"b1", "a1", "b1", "zz", "a1", "b1"});
  const auto del = std::dynamic_pointer_cast<FActionDelete>(read(8, {{"g_del", repeated}}));
  ASSERT_TRUE(del);
  EXPECT_EQ(del->graphics, (FGraphicList{bobs, anns}));
  const auto modify = std::dynamic_pointer_cast<FActionModifyGraphic>(
      read(26, {{"g_modify", repeated},
                {"g_o_map", {{"b1", {{"color", "#FF0000"}}}}},
                {"g_m_map", {{"b1", {{"color", "#00FF00"}}}}}}));
  ASSERT_TRUE(modify);
  EXPECT_EQ(*modify->graphics, (FGraphicList{bobs, anns}));
  const auto transform =
      std::dynamic_pointer_cast<FActionTransformGraphic>(read(7, {{"g_id_list", repeated}}));
  ASSERT_TRUE(transform);
  EXPECT_EQ(*transform->graphics, (FGraphicList{bobs, anns}));
}

// What one message makes, all its graphics together, stays inside the bound: a copy is checked
// before anything is cloned, an eraser's pieces as they are read; past it no action comes out.
TEST_F(EditCodecsTest, WhatOneMessageMakesIsBounded) {
  std::vector<PenPoint> long_;
  for (int i = 0; i < 19999; ++i) long_.push_back(PenPoint(0, {0.1 + 0.00002 * i, 0.5}));
  bobs->setPointList(long_);
  const auto ids = [](const std::string& source, size_t n) {
    Json out = Json::array();
    for (size_t i = 0; i < n; ++i) out.push_back(source + "_c_" + std::to_string(i));
    return out;
  };
  const auto pieces = [&](size_t n, size_t points) {
    Json samples = Json::array();
    for (size_t i = 0; i < points; ++i) samples.push_back({0.1 + 0.00001 * i, 0.2});
    Json out = Json::array();
    for (size_t i = 0; i < n; ++i)
      out.push_back({{"id", "p" + std::to_string(i)}, {"type", 1}, {"points", samples}});
    return out;
  };
  // Whole copies of b1 that fit under the limit on points; the division rounds down, so one more
  // copy would go over it.
  const size_t most = ParserUtils::kMaxMadePoints / 19999;
  struct Case {
    const char* name;
    int type;
    Json typed;
    size_t made;  // 0: refused
  };
  // 600 different ids mean 600 * 19999 = 11999400 points, but one id named 600 times is a single
  // copy, so repeats don't count against the bound. Pieces pass with 10 * 2000 = 20000 points and
  // fail with 101 * 2000 = 202000; the cases of kMaxMadeGraphics + 1 use graphics of two points
  // each and aim at the limit on their number.
  const Case cases[] = {
      {"copies of a long stroke inside the bound", 9, {{"g_cp", ids("b1", most)}}, most},
      {"600 copies of a long stroke", 9, {{"g_cp", ids("b1", 600)}}, 0},
      {"one copy named 600 times", 9, {{"g_cp", std::vector<std::string>(600, "b1_c_0")}}, 1},
      {"copies of a short stroke past the graphics",
       9,
       {{"g_cp", ids("a1", ParserUtils::kMaxMadeGraphics + 1)}},
       0},
      {"pieces inside the bound", 1, {{"g_create", pieces(10, 2000)}}, 10},
      {"pieces past the points", 1, {{"g_create", pieces(101, 2000)}}, 0},
      {"pieces past the graphics",
       1,
       {{"g_create", pieces(ParserUtils::kMaxMadeGraphics + 1, 2)}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const FActionPtr action = read(c.type, c.typed);
    const size_t made =
        !action       ? 0
        : c.type == 9 ? std::dynamic_pointer_cast<FActionCopy>(action)->copyList.size()
                      : std::dynamic_pointer_cast<FActionRectErasure>(action)->newGraphics.size();
    EXPECT_EQ(made, c.made);
    // Refusal is all or nothing: no shortened list comes out, and the log says so in those cases
    // alone.
    EXPECT_EQ(log.contains("refused"), c.made == 0);
  }
}

// A sweep on its author hides whole graphics and makes no pieces, so its message never meets the
// bound on what one message makes: an erasure of more graphics than that is read whole.
TEST_F(EditCodecsTest, AnAuthorsErasureOfManyGraphicsIsNeverRefused) {
  auto erasure = std::make_shared<FActionRectErasure>(page);
  erasure->userInfo = bob();
  erasure->deletedGraphics.push_back(bobs);
  // With b1 that makes kMaxMadeGraphics + 1, one over the bound. Each stroke is Bob's and is put
  // on the page, since the reader takes only what it finds there of its author's.
  for (size_t i = 0; i < ParserUtils::kMaxMadeGraphics; ++i)
    erasure->deletedGraphics.push_back(addStroke("e" + std::to_string(i), bob(), Qt::red));
  const Json a = saver.saveAction4Remote(*erasure, 1)["a"];
  EXPECT_EQ(a.at("g_create"), Json::array());
  LogCapture log;
  // The local name hides the fixture's read(), and the object is already complete, so the reader
  // is called directly.
  const auto read = std::dynamic_pointer_cast<FActionRectErasure>(
      loader.getActionLoader(1)->load4Remote(page, a));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->deletedGraphics, erasure->deletedGraphics);
  EXPECT_FALSE(log.contains("refused"));
}

}  // namespace
