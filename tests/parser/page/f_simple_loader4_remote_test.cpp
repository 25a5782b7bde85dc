#include "parser/page/f_simple_loader4_remote.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "action/f_action_draw_trace.h"
#include "action/f_action_manager.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_undo4_remote.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "page/f_page_manager.h"
#include "page/interface/f_on_page_listener.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/api/loopback_http_server.h"
#include "tests/log_capture.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

class RemoteLoaderTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    for (const char* id : {"A", "B", "C"}) addPage(id);
  }

  FPagePtr addPage(const std::string& id) {
    auto page = std::make_shared<FPage>();
    page->id = id;
    page->actionManager->delegate = &manager;
    manager.addPage(page);
    return page;
  }

  // A stroke message as a peer's saver writes it, by `author`, on page `pageId`.
  Json stroke(const std::string& actionId, const std::string& author = "200",
              const std::string& pageId = "A") {
    auto page = std::make_shared<FPage>();
    page->id = pageId;
    auto trace = std::make_shared<FGraphicTrace>();
    trace->gid = "g_" + actionId;
    trace->setPenColor(QColor(255, 0, 0));
    trace->setPenSize(4);
    trace->setPointList({PenPoint(0, {0.1, 0.1}), PenPoint(0, {0.2, 0.3})});
    trace->setCanvasSize(1600, 900);
    auto action = std::make_shared<FActionDrawTrace>(page);
    action->id = actionId;
    action->state = FAction::kStateEnded;
    action->userInfo = std::make_shared<FUserInfo>(author, FRoleType::participant, "Peer");
    action->traceGraphic = trace;
    return saver.saveAction4Remote(*action, 1);
  }

  Json marker(int type, const std::string& target, const std::string& author = "200",
              const std::string& pageId = "A") {
    auto page = std::make_shared<FPage>();
    page->id = pageId;
    FActionPtr m;
    if (type == 61) {
      auto u = std::make_shared<FActionUndo4Remote>(page);
      u->undoActionId = target;
      m = u;
    } else {
      auto r = std::make_shared<FActionRedo4Remote>(page);
      r->redoActionId = target;
      m = r;
    }
    m->userInfo = std::make_shared<FUserInfo>(author, FRoleType::participant, "Peer");
    return saver.saveAction4Remote(*m, 2);
  }

  static std::vector<std::string> ids(const FPageManager& m) {
    std::vector<std::string> out;
    for (const auto& p : m.pages) out.push_back(p->id);
    return out;
  }

  // Drawn graphics, name labels left out.
  static size_t graphics(const FPagePtr& p) {
    size_t n = 0;
    for (const auto& g : p->graphicManager->mainList)
      n += g->layerKind != FGraphic::kLayerNameLabel;
    return n;
  }
  static size_t actions(const FPagePtr& p) { return p->actionManager->getActions().size(); }

  FSimpleSaver4Remote saver;
  FSimpleLoader4Remote loader;
  FPageManager manager{1600, 900};
};

TEST_F(RemoteLoaderTest, BadLiveMessagesLeaveThePageUnchanged) {
  struct Case {
    const char* name;
    std::function<Json(Json)> spoil;
    const char* line;  // empty: nothing need be logged
  };
  const std::vector<Case> cases = {
      {"no a",
       [](Json m) {
         m.erase("a");
         return m;
       },
       "loadDataForAsync"},
      {"a not an object",
       [](Json m) {
         m["a"] = 5;
         return m;
       },
       "loadDataForAsync"},
      {"unknown type",
       [](Json m) {
         m["a"]["type"] = 4242;
         return m;
       },
       ""},
      {"no a_cp_id",
       [](Json m) {
         m.erase("a_cp_id");
         return m;
       },
       "获取不到pageid"},
      {"empty a_cp_id",
       [](Json m) {
         m["a_cp_id"] = "";
         return m;
       },
       "获取不到pageid"},
      {"unknown a_cp_id",
       [](Json m) {
         m["a_cp_id"] = "Z";
         return m;
       },
       "没有查找到这个pageid"},
      {"a_cp_id not text",
       [](Json m) {
         m["a_cp_id"] = 7;
         return m;
       },
       "a_cp_id"},
  };
  const auto page = manager.getPageById("A");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    loader.loadDataForAsync(c.spoil(stroke("x1")), manager, FSimpleLoader4Remote::Delivery::live);
    EXPECT_EQ(graphics(page), 0u);
    EXPECT_EQ(actions(page), 0u);
    if (*c.line) {
      EXPECT_TRUE(log.contains(c.line));
    }
  }
  loader.loadDataForAsync(stroke("x1"), manager, FSimpleLoader4Remote::Delivery::live);
  EXPECT_EQ(graphics(page), 1u);
  EXPECT_EQ(actions(page), 1u);
}

TEST_F(RemoteLoaderTest, StatusOrdersAndSelectsPages) {
  struct Case {
    const char* name;
    Json status;
    std::vector<std::string> order;
    std::string current;
  };
  const std::vector<Case> cases = {
      {"drop and reorder",
       Json::parse(R"({"ts":1,"cp":1,"pd":[{"id":"B"},{"id":"A"}]})"),
       {"B", "A"},
       "A"},
      {"new page inserted",
       Json::parse(R"({"ts":2,"cp":0,"pd":[{"id":"N"},{"id":"B"}]})"),
       {"N", "B"},
       "N"},
      {"repeated id kept once",
       Json::parse(R"({"ts":3,"cp":1,"pd":[{"id":"N"},{"id":"B"},{"id":"N"}]})"),
       {"N", "B"},
       "B"},
      {"older stamp ignored", Json::parse(R"({"ts":3,"cp":0,"pd":[{"id":"Q"}]})"), {"N", "B"}, "B"},
      {"cp past the pages",
       Json::parse(R"({"ts":4,"cp":2,"pd":[{"id":"N"},{"id":"B"}]})"),
       {"N", "B"},
       "N"},
      {"cp negative",
       Json::parse(R"({"ts":5,"cp":-1,"pd":[{"id":"B"},{"id":"N"}]})"),
       {"B", "N"},
       "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loader.loadDataForWBStatus(c.status, manager);
    EXPECT_EQ(ids(manager), c.order);
    ASSERT_NE(manager.getActivePage(), nullptr);
    EXPECT_EQ(manager.getActivePage()->id, c.current);
  }
}

// A listener that records page selections.
class SelectionSpy : public FOnPageListener {
 public:
  void onPageSelected(const FPagePtr&, const FPagePtr& n) override { selected.push_back(n); }
  void onPageUndoEnable(const FPagePtr&, bool) override {}
  void onPageRedoEnable(const FPagePtr&, bool) override {}
  void onPageClearEnable(const FPagePtr&, bool) override {}
  void onSendAction2Remote(const FPagePtr&, const std::shared_ptr<FAction>&, int64_t) override {}
  std::vector<FPagePtr> selected;
};

TEST_F(RemoteLoaderTest, ARemovedCurrentPageIsReselectedAtItsIndex) {
  manager.selectPage(0);  // A
  SelectionSpy spy;
  manager.addListener(&spy);
  // A goes; index 0 now holds B: the board must hear of it, else it keeps drawing on A.
  loader.loadDataForWBStatus(Json::parse(R"({"ts":5,"cp":0,"pd":[{"id":"B"},{"id":"C"}]})"),
                             manager);
  ASSERT_EQ(spy.selected.size(), 1u);
  EXPECT_EQ(spy.selected.front()->id, "B");
  manager.removeListener(&spy);
}

TEST_F(RemoteLoaderTest, PagesFromPeersAreCapped) {
  Json pd = Json::array();
  for (int i = 0; i < FSimpleLoader4Remote::kRemotePageCap + 20; ++i)
    pd.push_back(Json{{"id", "p" + std::to_string(i)}});
  LogCapture log;
  loader.loadDataForWBStatus(Json{{"ts", 9}, {"cp", 0}, {"pd", pd}}, manager);
  EXPECT_EQ(manager.pages.size(), static_cast<size_t>(FSimpleLoader4Remote::kRemotePageCap));
  EXPECT_TRUE(log.contains("20 pages dropped"));
  const auto built = loader.loadDataFromServer(Json{{"ts", 10}, {"cp", 0}, {"pd", pd}}, {});
  EXPECT_EQ(built->pages.size(), static_cast<size_t>(FSimpleLoader4Remote::kRemotePageCap));
}

// Any member may send a status; whatever it names, the board keeps a current page.
TEST_F(RemoteLoaderTest, AStatusNeverLeavesTheBoardWithoutACurrentPage) {
  Json thousand = Json::array();
  for (int i = 0; i < 1000; ++i) thousand.push_back(Json{{"id", "q" + std::to_string(i)}});
  LogCapture log;
  loader.loadDataForWBStatus(Json{{"ts", 20}, {"cp", 999}, {"pd", thousand}}, manager);
  ASSERT_NE(manager.getActivePage(), nullptr);
  EXPECT_EQ(manager.getActivePage()->id, "q0");
  EXPECT_TRUE(log.contains("cp 999 names none of 100 pages"));

  // No entry has an id: every local page goes, and one new page takes their place.
  loader.loadDataForWBStatus(Json::parse(R"({"ts":21,"cp":0,"pd":[{"bgt":8}]})"), manager);
  ASSERT_EQ(manager.pages.size(), 1u);
  ASSERT_NE(manager.getActivePage(), nullptr);
  EXPECT_TRUE(log.contains("no page left, a new one made"));

  // A strict read fails after the local pages went: the page loaded before it is shown.
  loader.loadDataForWBStatus(
      Json::parse(R"({"ts":22,"cp":1,"pd":[{"id":"r1"},{"id":"r2","bmmem":"x"}]})"), manager);
  EXPECT_TRUE(log.contains("status skipped"));
  ASSERT_NE(manager.getActivePage(), nullptr);
  EXPECT_EQ(manager.getActivePage()->id, "r1");
}

TEST_F(RemoteLoaderTest, AnEqualStampIsIgnoredLiveButAFullHistoryStillBuilds) {
  const Json status = Json::parse(R"({"ts":50,"cp":0,"pd":[{"id":"A"}]})");
  loader.loadDataForWBStatus(status, manager);
  EXPECT_EQ(ids(manager), std::vector<std::string>{"A"});
  loader.loadDataForWBStatus(Json::parse(R"({"ts":50,"cp":0,"pd":[{"id":"B"}]})"), manager);
  EXPECT_EQ(ids(manager), std::vector<std::string>{"A"});

  struct Case {
    int64_t ts;
    int64_t stampAfter;
  };
  for (const Case c : {Case{10, 50}, Case{50, 50}, Case{70, 70}}) {
    SCOPED_TRACE(c.ts);
    const Json old = Json{{"ts", c.ts}, {"cp", 0}, {"pd", Json::array({Json{{"id", "A"}}})}};
    const auto built = loader.loadDataFromServer(old, {stroke("h1")});
    ASSERT_EQ(built->pages.size(), 1u);
    EXPECT_EQ(built->getActivePage()->id, "A");
    EXPECT_EQ(actions(built->pages.front()), 1u);
    EXPECT_EQ(loader.lastTimestamp(), c.stampAfter);
  }
  loader.resetTimestamp();
  EXPECT_EQ(loader.lastTimestamp(), -1);
}

TEST_F(RemoteLoaderTest, AMalformedItemInAHistoryIsSkipped) {
  const Json status = Json::parse(R"({"ts":1,"cp":0,"pd":[{"id":"A"}]})");
  struct Case {
    const char* name;
    Json bad;
  };
  Json wrongPage = stroke("bad");
  wrongPage["a_cp_id"] = 12;
  Json badGid = stroke("bad");
  badGid["a"]["gid"] = 5;
  const std::vector<Case> cases = {
      {"a_cp_id not text", wrongPage},
      {"undo without target", marker(61, "")},
      {"gid of the wrong kind", badGid},
      {"no a", Json{{"a_cp_id", "A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto built = loader.loadDataFromServer(status, {stroke("h1"), c.bad, stroke("h2")});
    const auto page = built->getPageById("A");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->actionManager->getActionById("h1"), nullptr);
    EXPECT_NE(page->actionManager->getActionById("h2"), nullptr) << "the items after it apply";
    EXPECT_EQ(actions(page), 2u);
  }
}

TEST_F(RemoteLoaderTest, MarkersActOnlyOnTheirAuthorsAction) {
  const auto page = manager.getPageById("A");
  loader.loadDataForAsync(stroke("s1", "200"), manager, FSimpleLoader4Remote::Delivery::live);
  const auto target = page->actionManager->getActionById("s1");
  ASSERT_NE(target, nullptr);
  // Another member's marker naming it does nothing.
  LogCapture log;
  loader.loadDataForAsync(marker(61, "s1", "300"), manager, FSimpleLoader4Remote::Delivery::live);
  EXPECT_NE(page->actionManager->queueOf("200")->undoList.size(), 0u);
  EXPECT_TRUE(log.contains("another author"));
  // The author's own undo does, once; markers never enter a history.
  loader.loadDataForAsync(marker(61, "s1", "200"), manager, FSimpleLoader4Remote::Delivery::live);
  EXPECT_TRUE(page->actionManager->queueOf("200")->undoList.empty());
  EXPECT_EQ(page->actionManager->queueOf("200")->redoList.size(), 1u);
  EXPECT_EQ(actions(page), 1u);
  loader.loadDataForAsync(marker(62, "s1", "300"), manager, FSimpleLoader4Remote::Delivery::live);
  EXPECT_EQ(page->actionManager->queueOf("200")->redoList.size(), 1u);
}

TEST_F(RemoteLoaderTest, AnIncrementWithARedoMarkerDoublesNothing) {
  const auto page = manager.getPageById("A");
  loader.loadDataForAsync(stroke("s1"), manager, FSimpleLoader4Remote::Delivery::live);
  loader.loadDataForAsync(marker(61, "s1"), manager, FSimpleLoader4Remote::Delivery::live);
  const Json status = Json::parse(R"({"ts":7,"cp":0,"pd":[{"id":"A"}]})");
  loader.loadIncrementDataFromServer(status, {marker(62, "s1"), stroke("s2")}, manager);
  EXPECT_EQ(actions(page), 2u);
  EXPECT_EQ(page->actionManager->queueOf("200")->undoList.size(), 2u);
  EXPECT_TRUE(page->actionManager->queueOf("200")->redoList.empty());
  EXPECT_EQ(graphics(page), 2u);
}

// A stroke its author undid and then left behind by a new action can never come back, so it is
// emptied of its points. A board that read it live, with a painter, and one that read it in an
// increment or a history must end with the same stroke.
TEST_F(RemoteLoaderTest, AStrokeUndoneThenLeftBehindEndsAlikeOnEveryRoute) {
  const std::vector<Json> messages = {stroke("s1"), marker(61, "s1"), stroke("s2")};
  const Json status = Json::parse(R"({"ts":7,"cp":0,"pd":[{"id":"A"}]})");
  const auto pointsOf = [](const FPagePtr& page, const std::string& gid) {
    const auto trace =
        std::dynamic_pointer_cast<FGraphicTrace>(page->graphicManager->getGraphicById(gid));
    return trace ? static_cast<int>(trace->points.size()) : -1;
  };

  // Live: the painter releases what the history hands it.
  const auto live = manager.getPageById("A");
  const auto painter = std::make_shared<RecordingDrawRequester>();
  live->setPainter(painter);
  for (const auto& m : messages)
    loader.loadDataForAsync(m, manager, FSimpleLoader4Remote::Delivery::live);
  for (const auto& msg : painter->simpleOfType(TRNDrawerMessageType::update_graphic))
    for (const auto& action : drawerMapActions(*msg->getMap(), "actions")) action->release();

  // Increment: the painters are held back while it is applied.
  FPageManager other{1600, 900};
  auto page = std::make_shared<FPage>();
  page->id = "A";
  other.addPage(page);
  const auto heldBack = std::make_shared<RecordingDrawRequester>();
  page->setPainter(heldBack);
  loader.loadIncrementDataFromServer(status, messages, other);

  // History: a new manager whose pages have no painter yet.
  const auto history = loader.loadDataFromServer(status, messages);
  ASSERT_NE(history->getPageById("A"), nullptr);

  for (const auto& [route, p] : {std::pair{"live", live}, std::pair{"increment", page},
                                 std::pair{"history", history->getPageById("A")}}) {
    SCOPED_TRACE(route);
    EXPECT_EQ(pointsOf(p, "g_s1"), 0);
    EXPECT_EQ(pointsOf(p, "g_s2"), 2);
  }
}

// A peer's change of stacking as its saver writes it: `from` and `to` are the places before and
// after, graphic id to "index".
Json stackChange(const std::string& actionId, const std::vector<std::string>& selected,
                 const std::map<std::string, int>& from, const std::map<std::string, int>& to) {
  const auto places = [](const std::map<std::string, int>& at) {
    Json out = Json::object();
    for (const auto& [gid, index] : at) out[gid] = {{"index", index}};
    return out;
  };
  return Json{{"a",
               {{"id", actionId},
                {"type", 26},
                {"state", 2},
                {"a_u_info", FUserInfo("200", FRoleType::participant, "Peer").toMap()},
                {"g_modify", selected},
                {"g_o_map", places(from)},
                {"g_m_map", places(to)}}},
              {"ts", 3},
              {"a_cp_id", "A"}};
}

// The stacking page "A" ends with on each way a board reads `messages`: live, with a painter
// whose turn comes only after the whole burst was read; in an increment; in a full history.
std::vector<std::pair<std::string, std::vector<std::string>>> stackedOnEveryRoute(
    FSimpleLoader4Remote& loader, const std::vector<Json>& messages) {
  const Json status = Json::parse(R"({"ts":7,"cp":0,"pd":[{"id":"A"}]})");
  const auto order = [](const FPagePtr& page) {
    std::vector<std::string> out;
    for (const auto& g : page->graphicManager->mainList)
      if (FGraphicManager::isStacked(g)) out.push_back(g->gid);
    return out;
  };
  const auto pageAIn = [](FPageManager& m) {
    auto page = std::make_shared<FPage>();
    page->id = "A";
    m.addPage(page);
    return page;
  };

  FPageManager live{1600, 900};
  const FPagePtr livePage = pageAIn(live);
  const auto painter = std::make_shared<RecordingDrawRequester>();
  livePage->setPainter(painter);
  for (const auto& m : messages)
    loader.loadDataForAsync(m, live, FSimpleLoader4Remote::Delivery::live);
  for (const auto& msg : painter->messagesOf<FSimpleDrawerMsg>()) {
    if (msg->type == TRNDrawerMessageType::modifygraphic_redo) msg->getAction()->updateRedo();
    if (msg->type == TRNDrawerMessageType::modifygraphic_undo) msg->getAction()->updateUndo();
  }

  FPageManager increment{1600, 900};
  const FPagePtr incrementPage = pageAIn(increment);
  incrementPage->setPainter(std::make_shared<RecordingDrawRequester>());
  loader.loadIncrementDataFromServer(status, messages, increment);

  const auto history = loader.loadDataFromServer(status, messages);
  const FPagePtr historyPage = history->getPageById("A");
  return {{"live", order(livePage)},
          {"increment", order(incrementPage)},
          {"history", historyPage ? order(historyPage) : std::vector<std::string>{}}};
}

// A peer raised two strokes while its list held more than this page does (a screen change
// dropped the rest): their places lie past this page's end. The log holds the raise, then a
// stroke drawn after it. Every route ends alike: the raised strokes on top in the order their
// places give, under the later stroke.
TEST_F(RemoteLoaderTest, ARaisePastThePagesEndStacksAlikeOnEveryRoute) {
  const std::vector<std::string> logOrder{"g_s3", "g_s1", "g_s2", "g_s4"};
  // The selection lists its graphics in the order they were picked, not stacked.
  for (const auto& selected :
       {std::vector<std::string>{"g_s1", "g_s2"}, std::vector<std::string>{"g_s2", "g_s1"}}) {
    SCOPED_TRACE(selected.front() + " picked first");
    const std::vector<Json> messages = {
        stroke("s1"), stroke("s2"), stroke("s3"),
        stackChange("m1", selected, {{"g_s1", 4}, {"g_s2", 6}}, {{"g_s1", 9}, {"g_s2", 10}}),
        stroke("s4")};
    for (const auto& [route, order] : stackedOnEveryRoute(loader, messages))
      EXPECT_EQ(order, logOrder) << route;
  }
}

// A peer's undo or redo of a change of stacking takes its place in the log's turn too: a stroke
// the log brings after it lies over what it moved, however late a live painter replays it. The
// places lie past this page's end, as a longer list on the peer's board gives them.
TEST_F(RemoteLoaderTest, AnUndoneOrRedoneStackChangeStacksAlikeOnEveryRoute) {
  // This board's own member, so that the marks are another member's.
  GlobalDataManager::instance().userInfo =
      std::make_shared<FUserInfo>("100", FRoleType::participant, "Me");
  struct Case {
    const char* name;
    std::vector<Json> messages;
    std::vector<std::string> logOrder;
  };
  const Json lower = stackChange("m1", {"g_s3"}, {{"g_s3", 4}}, {{"g_s3", 0}});
  const Json raise =
      stackChange("m1", {"g_s1", "g_s2"}, {{"g_s1", 0}, {"g_s2", 1}}, {{"g_s1", 9}, {"g_s2", 10}});
  const std::vector<Case> cases = {
      {"a lowering undone",
       {stroke("s1"), stroke("s2"), stroke("s3"), lower, marker(61, "m1"), stroke("s4", "300")},
       {"g_s1", "g_s2", "g_s3", "g_s4"}},
      {"a raise undone, then redone",
       {stroke("s1"), stroke("s2"), stroke("s3"), raise, marker(61, "m1"), stroke("s4", "300"),
        marker(62, "m1"), stroke("s5", "300")},
       {"g_s3", "g_s4", "g_s1", "g_s2", "g_s5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [route, order] : stackedOnEveryRoute(loader, c.messages))
      EXPECT_EQ(order, c.logOrder) << route;
  }
}

TEST_F(RemoteLoaderTest, AnEmptyStatusHistoryPutsEverythingOnItsOnePage) {
  const auto built = loader.loadDataFromServer(
      Json::object(), {stroke("e1", "200", "X"), stroke("e2", "200", "Y")});
  ASSERT_EQ(built->pages.size(), 1u);
  EXPECT_EQ(built->cp, 0);
  EXPECT_EQ(actions(built->pages.front()), 2u);
}

// A history without a status makes a page named after the page its actions were drawn on; the
// owner's status that follows names that page, or another one: either way what the history
// brought stays on the page the status names.
TEST_F(RemoteLoaderTest, AHistoryWithoutStatusKeepsItsStrokesWhenTheStatusArrives) {
  struct Case {
    const char* name;
    std::vector<Json> history;
    const char* statusPage;
    const char* pageBefore;
  };
  const std::vector<Case> cases = {
      {"named by the history", {stroke("s1", "200", "P"), stroke("s2", "200", "Q")}, "P", "P"},
      {"renamed by the status", {stroke("s1", "200", "P")}, "R", "P"},
  };
  // The board hears of a page taken over under another id, once, with the page.
  std::vector<std::pair<FPagePtr, std::string>> adopted;
  loader.onStandInAdopted = [&](const FPagePtr& p) { adopted.emplace_back(p, p->id); };
  int64_t ts = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    adopted.clear();
    const auto built = loader.loadDataFromServer(Json::object(), c.history);
    ASSERT_EQ(built->pages.size(), 1u);
    const FPagePtr page = built->pages.front();
    EXPECT_EQ(page->id, c.pageBefore);
    loader.loadDataForWBStatus(
        Json{{"ts", ++ts}, {"cp", 0}, {"pd", Json::array({Json{{"id", c.statusPage}}})}}, *built);
    EXPECT_EQ(ids(*built), std::vector<std::string>{c.statusPage});
    EXPECT_EQ(built->pages.front(), page);
    EXPECT_EQ(graphics(page), c.history.size());
    const bool renamed = std::string(c.pageBefore) != c.statusPage;
    ASSERT_EQ(adopted.size(), renamed ? 1u : 0u);
    if (renamed) {
      EXPECT_EQ(adopted.front(), std::make_pair(page, std::string(c.statusPage)));
    }
    // Only the first status adopts the page: a later one that names another drops it.
    loader.loadDataForWBStatus(
        Json{{"ts", ++ts}, {"cp", 0}, {"pd", Json::array({Json{{"id", "Z"}}})}}, *built);
    EXPECT_EQ(ids(*built), std::vector<std::string>{"Z"});
    EXPECT_EQ(graphics(built->pages.front()), 0u);
    EXPECT_EQ(adopted.size(), renamed ? 1u : 0u);
  }
}

// A peer's picture background is fetched from its URL into the cache, then shown; the page keeps
// its own background until then, and no path in the peer's JSON is ever read.
TEST_F(RemoteLoaderTest, APeersPictureBackgroundComesThroughTheDownloadCache) {
  QImage img(40, 30, QImage::Format_ARGB32);
  img.fill(0xFF3366CC);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  LoopbackHttpServer server;
  server.routes["/bg.png"] = {.body = png};
  QTemporaryDir cache;
  // Made after the code tables are set: its registries are keyed by the background ids.
  FSimpleLoader4Remote remote;
  remote.imageFolder = cache.path();

  const auto bitmapOf = [](const FPagePtr& p) {
    return std::dynamic_pointer_cast<FPagePathBitmapDrawable>(p ? p->background : nullptr);
  };
  const auto statusWith = [](int ts, const std::string& url) {
    const Json bg = {{"p", url}, {"localPath", "/etc/passwd"}, {"l", "/etc"}, {"c", "#FF202020"}};
    const Json pages = Json::array(
        {{{"id", "A"}, {"bgt", 99}, {"bg", bg}}, {{"id", "N"}, {"bgt", 99}, {"bg", bg}}});
    return Json{{"ts", ts}, {"cp", 0}, {"pd", pages}};
  };
  const std::string url = server.url("/bg.png").toStdString();
  remote.loadDataForWBStatus(statusWith(10, url), manager);
  const auto a = manager.getPageById("A");
  const auto n = manager.getPageById("N");  // a new page, built from its object
  ASSERT_TRUE(a && n);
  EXPECT_FALSE(bitmapOf(a)) << "shown only once the picture is cached";
  for (const auto& page : {a, n}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return bitmapOf(page) != nullptr; }, 10000));
    const auto bg = bitmapOf(page);
    EXPECT_TRUE(bg->localPath.startsWith(cache.path())) << bg->localPath.toStdString();
    EXPECT_EQ(bg->url.toStdString(), url);
    EXPECT_EQ(bg->getBgColor().rgba(), 0xFF202020u);
  }
  EXPECT_EQ(server.hits["/bg.png"], 1) << "both pages share one download";

  // A URL that is not http(s) gives no picture at all, and certainly not that file.
  const auto before = a->background;
  remote.loadDataForWBStatus(statusWith(11, "file:///etc/passwd"), manager);
  QTest::qWait(100);
  EXPECT_EQ(a->background, before);
  EXPECT_FALSE(bitmapOf(a)->localPath.contains("passwd"));
}

}  // namespace
