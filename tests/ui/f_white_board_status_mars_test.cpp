#include "ui/f_white_board_status_mars.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <unordered_set>
#include <utility>

#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_manager.h"
#include "action/f_action_modify_graphic.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_transform_graphic.h"
#include "action/f_action_undo4_remote.h"
#include "dorvak_mars.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "mars/mars_receive_port.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "page/f_page_manager.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/log_capture.h"
#include "tests/ui/board_state_test_peer.h"
#include "tests/ui/host_command_fixture.h"
#include "utils/freed_memory.h"
#include "utils/toast_utils.h"

namespace {

class RemoteLaserTest : public HostCommandTest {
 protected:
  static std::string laser(const char* type, bool active) {
    return std::string(R"({"type":")") + type +
           R"(","position":{"x":0.5,"y":0.25},"timestamp":1000,"is_active":)" +
           (active ? "true" : "false") + R"(,"is_key_point":true})";
  }
};

TEST_F(RemoteLaserTest, TheHostHearsWhenThePeersPointerTurnsOnOrOff) {
  FWhiteBoardStatusMars& mars = state->mars();
  mars.onLaserPen(laser("Enter", true));
  mars.onLaserPen(laser("Move", true));
  EXPECT_TRUE(state->toolbar().cursorController().visible.value());
  EXPECT_EQ(state->toolbar().cursorController().position.value(), QPointF(800, 225));
  mars.onLaserPen(laser("Exit", false));
  EXPECT_FALSE(state->toolbar().cursorController().visible.value());
  mars.onLaserPen(R"({"type":"Move","is_active":"yes"})");
  mars.onLaserPen("not json");

  const auto got = callbacksAfterDelivery();
  std::vector<bool> flags;
  for (const auto& call : got) {
    if (call.method == "laserActiveCallback")
      flags.push_back(call.arguments["message"].get<bool>());
  }
  EXPECT_EQ(flags, (std::vector<bool>{true, false})) << "once per change only";

  // A few numbers fill a laser message; a long one is dropped before it is parsed.
  LogCapture log;
  mars.onLaserPen(laser("Enter", true) + std::string(20000, ' '));
  EXPECT_FALSE(state->toolbar().cursorController().visible.value());
  EXPECT_TRUE(log.contains("laserPen of 20"));
}

// A history syncRecord as the library lays it out: little-endian addresses and counts.
std::vector<uint8_t> syncRecord(const char* const* texts, int64_t count, const char* status,
                                int64_t fetchType, size_t length = 32) {
  std::vector<uint8_t> bytes(length, 0);
  const auto put = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8 && at + i < length; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, reinterpret_cast<uintptr_t>(texts));
  put(8, static_cast<uint64_t>(count));
  put(16, reinterpret_cast<uintptr_t>(status));
  put(24, static_cast<uint64_t>(fetchType));
  return bytes;
}

class PortHandlerTest : public HostCommandTest {
 protected:
  void deliver(const std::vector<uint8_t>& bytes) {
    state->mars()._handleNativeMessage(MessageContentPair::read(bytes.data(), bytes.size()));
    state->mars().finishHistoryReplay();
  }
};

TEST_F(PortHandlerTest, HistoryRecords) {
  const char* status = R"({"ts":5,"cp":0,"pd":[{"id":"p_history"}]})";
  const char* stroke = "not json";  // skipped with its line, the rest goes on
  const char* const texts[] = {stroke};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool rebuilt;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"31 bytes", syncRecord(nullptr, 0, status, 0, 31), false, "Invalid message length: 31"},
      {"count without texts", syncRecord(nullptr, 2, status, 0), false,
       "Invalid syncContents pointer with count 2"},
      {"fetch type 2", syncRecord(nullptr, 0, status, 2), false, "fetchType: 2"},
      {"40 bytes read as 32", syncRecord(texts, 1, status, 0, 40), true,
       "Error parsing sync content"},
      {"count 0 is an empty history", syncRecord(nullptr, 0, status, 0), true, "count: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = state->pages().manager();
    before->pages.front()->id = "p_local";
    LogCapture log;
    deliver(c.bytes);
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_EQ(state->pages().manager() != before, c.rebuilt);
    if (c.rebuilt) {
      EXPECT_EQ(state->activePage()->id, "p_history");
    }
  }
}

TEST_F(PortHandlerTest, EventsByRoleAndCanvas) {
  struct Case {
    const char* name;
    int64_t code;
    FRoleType role;
    bool infinity;
    std::optional<ConnectionStatus> status;
    bool sendsSize;
    const char* callback;
    const char* statusText = "正在处理中...";
  };
  const std::vector<Case> cases = {
      {"47 as owner", 47, FRoleType::owner, false, std::nullopt, true, ""},
      {"47 as participant", 47, FRoleType::participant, false, std::nullopt, false, ""},
      {"0 starts", 0, FRoleType::owner, false, ConnectionStatus::startConnect, false, "",
       "开始链接服务器"},
      {"3 on an infinite canvas", 3, FRoleType::owner, true, ConnectionStatus::disConnected, false,
       ""},
      {"4 fails", 4, FRoleType::owner, false, ConnectionStatus::failed, false, ""},
      {"5 keeps the state", 5, FRoleType::owner, false, std::nullopt, false, "", "获取历史数据..."},
      {"99 closes", 99, FRoleType::participant, false, ConnectionStatus::closed, false,
       "shutdownCompleteCallback"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardStateTestPeer::session(*state).connectionStatus = ConnectionStatus::connected;
    GlobalDataManager::instance().isInfinity = c.infinity;
    GlobalDataManager::instance().userInfo =
        std::make_shared<FUserInfo>("1", c.role, "A", false, "1", "s");
    callbacksAfterDelivery();
    BoardStateTestPeer::statusText(*state).setValue("正在处理中...");
    LogCapture log;
    state->mars().onEvent(c.code);
    EXPECT_EQ(state->mars().session().connectionStatus,
              c.status.value_or(ConnectionStatus::connected));
    EXPECT_EQ(state->mars().statusText().value(), c.statusText);
    EXPECT_EQ(log.contains("发送canvas size"), c.sendsSize);
    EXPECT_EQ(log.contains("打印一下 ---> "), c.sendsSize);
    EXPECT_FALSE(ToastUtils::isShown());  // no view here; never on an infinite canvas
    bool called = false;
    for (const auto& call : callbacksAfterDelivery()) called |= call.method == c.callback;
    EXPECT_EQ(called, *c.callback != 0);
  }
}

// Stroke widths follow the shared screen size: whichever side sets it, the owner on a member's
// arrival (event 47) or a peer's "updateCanvasSize", a new ratio draws the page again.
TEST_F(PortHandlerTest, ANewScreenSizeRatioDrawsThePageAgain) {
  struct Case {
    const char* name;
    bool own;  // the owner's event 47, else a peer's message
    int width, height;
    bool redraws;
  };
  const std::vector<Case> cases = {
      {"owner sends its drawer size", true, 1600, 900, true},
      {"owner sends it again", true, 1600, 900, false},
      {"peer sends another size", false, 3840, 2160, true},
      {"peer sends the same", false, 3840, 2160, false},
      // Each refused for one reason alone: both sides in bounds, then a ratio within 8:1.
      {"peer sends a ratio beyond 8:1", false, 9000, 1000, false},
      {"peer sends a side over the bound", false, 20000, 10000, false},
      {"peer sends a side under the bound", false, 60, 100, false},
  };
  auto& g = GlobalDataManager::instance();
  g.userInfo = std::make_shared<FUserInfo>("1", FRoleType::owner, "A", false, "1", "s");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto redraws = [this] {
      const auto types = pendingTypes();
      return std::count(types.begin(), types.end(), static_cast<int>(TRNDrawerMessageType::redraw));
    };
    const auto before = redraws();
    if (c.own) {
      g.setDrawerWidth(c.width);
      g.setDrawerHeight(c.height);
      state->mars().onEvent(47);
    } else {
      const Json size{{"ws_w", c.width}, {"ws_h", c.height}, {"type", 0}};
      state->mars().onCommand("updateCanvasSize", size.dump(), false);
    }
    EXPECT_EQ(redraws() > before, c.redraws);
  }
}

TEST_F(PortHandlerTest, NothingReachesTheLibraryAfterTheEnd) {
  join();
  ASSERT_NE(state->mars().session().marsConnection, nullptr);
  EXPECT_TRUE(state->mars().session().laserPenSender != nullptr);
  run("LeaveWhiteBoard");
  EXPECT_TRUE(state->mars().session().isMarsConnectionEnded);
  EXPECT_TRUE(state->mars().session().laserPenSender == nullptr);
  // A second join makes a fresh connection and port after ending the first.
  const auto first = state->mars().session().marsConnection;
  join();
  join();
  EXPECT_NE(state->mars().session().marsConnection, first);
  EXPECT_FALSE(state->mars().session().isMarsConnectionEnded);
}

// A peer's stroke of 45 000 points all over the page, otherwise a copy of a real stroke message,
// arriving live and in a later joiner's history between two ordinary strokes.
class PeerStrokeBoundTest : public DrawingBoardTest {
 protected:
  // A peer's stroke message: a short red line at height y.
  Json strokeMessage(const std::string& n, double y) {
    auto page = state->activePage();
    auto trace = std::make_shared<FGraphicTrace>();
    trace->gid = "g_peer_" + n;
    trace->setPenColor(QColor(255, 0, 0));
    trace->setPenSize(24);
    std::vector<PenPoint> points;
    for (int k = 0; k < 200; ++k) points.push_back(PenPoint(k, QPointF(0.2 + k * 0.003, y)));
    trace->setPointList(points);
    trace->setCanvasSize(1600, 900);
    auto action = std::make_shared<FActionDrawTrace>(page);
    action->id = "a_peer_" + n;
    action->state = FAction::kStateEnded;
    action->userInfo = peer;
    action->traceGraphic = trace;
    return Json::parse(
        Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveAction4Remote(*action, 1000)));
  }
  Json hugeMessage() {
    Json m = strokeMessage("huge", 0.5);
    m["a"]["gid"] = m["g"]["id"] = "g_peer_huge_45k";
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto four = [&] { return std::round(unit(random) * 1e4) / 1e4; };
    Json points = Json::array();
    for (int i = 0; i < 45000; ++i) points.push_back({four(), four(), 1.0});
    m["g"]["points"] = points;
    return m;
  }
  FGraphicPtr peerGraphic(const std::string& gid) {
    return state->activePage()->graphicManager->getGraphicById(gid);
  }
  bool peersStrokesOnly() {
    return peerGraphic("g_peer_1") && peerGraphic("g_peer_2") && !peerGraphic("g_peer_huge_45k");
  }
  // A local stroke is drawn and the page exports with every stroke a well-behaved peer sent.
  void boardStaysUsable(const char* file) {
    waitForPainter();
    const size_t before = graphicsOfLayer(FGraphic::kLayerCommitted).size();
    BoardStateTestPeer::tools(*state).penStrokeWidth =
        24;  // wide enough to find at the board's scale
    run("tool_pen", R"({"color":"#0000FF"})");
    drawStroke({300, 700}, {1000, 700});
    waitForPainter();
    EXPECT_EQ(graphicsOfLayer(FGraphic::kLayerCommitted).size(), before + 1);
    const QString path = dir.filePath(file);
    callbacksAfterDelivery();
    run("SnapShot", Json{{"filePath", path.toStdString()}}.dump());
    // A status callback of the drawing may come late, next to the export's.
    const auto heard = callbacksAfterDelivery();
    const auto saved = std::count_if(heard.begin(), heard.end(), [&](const MethodCall& c) {
      return c.method == "snapShotSaveSucCallback" &&
             c.arguments == Json{{"message", path.toStdString()}};
    });
    ASSERT_EQ(saved, 1);
    const QImage png(path);
    ASSERT_EQ(png.size(), QSize(1600, 900));
    const auto red = [](QRgb px) { return qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60; };
    const auto blue = [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 60 && qGreen(px) < 60; };
    EXPECT_TRUE(red(png.pixel(600, 225)));  // the peer's first stroke
    EXPECT_TRUE(red(png.pixel(600, 450)));  // the second, where the huge one would cross it too
    EXPECT_TRUE(blue(png.pixel(600, 700))) << std::hex << png.pixel(600, 700);
    int stray = 0;  // the refused stroke would have inked the whole page
    for (int x = 20; x < 1600; x += 40) stray += red(png.pixel(x, 100)) || red(png.pixel(x, 820));
    EXPECT_EQ(stray, 0);
  }

  // The messages arrive as a joiner's full history of the current page; true once the history
  // has replaced the pages and `loaded` holds.
  bool deliverAsHistory(const std::vector<Json>& messages, const std::function<bool()>& loaded) {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.dump());
    std::vector<const char*> pointers;
    for (const auto& t : texts) pointers.push_back(t.c_str());
    const std::string status =
        R"({"ts":5,"cp":0,"pd":[{"id":")" + state->activePage()->id + R"("}]})";
    const auto before = state->pages().manager();
    const auto bytes = syncRecord(pointers.data(), int64_t(pointers.size()), status.c_str(), 0);
    state->mars()._handleNativeMessage(MessageContentPair::read(bytes.data(), bytes.size()));
    return QTest::qWaitFor([&] { return state->pages().manager() != before && loaded(); }, 10000);
  }

  FUserInfoPtr peer = std::make_shared<FUserInfo>("20002", FRoleType::participant, "Peer");
  QTemporaryDir dir;
};

TEST_F(PeerStrokeBoundTest, AHugeStrokeIsRefusedLiveAndInTheHistory) {
  FWhiteBoardStatusMars& mars = state->mars();
  const std::vector<Json> messages = {strokeMessage("1", 0.25), hugeMessage(),
                                      strokeMessage("2", 0.5)};
  {
    LogCapture log;
    for (const auto& m : messages) mars.onCommand("syncActionData", m.dump(), false);
    EXPECT_TRUE(peersStrokesOnly());
    EXPECT_TRUE(log.contains("FGraphicTraceLoader: stroke g_peer_huge_45k refused, 45000 points"));
  }
  boardStaysUsable("live.png");

  // A later joiner gets the same three in its history.
  LogCapture log;
  ASSERT_TRUE(deliverAsHistory(messages, [&] { return peersStrokesOnly(); }));
  EXPECT_TRUE(log.contains("FGraphicTraceLoader: stroke g_peer_huge_45k refused"));
  boardStaysUsable("history.png");
}

// A peer's 19 999-point stroke, inside both stroke bounds, and one small copy action naming 600
// copies of it: 12 million samples to clone and draw from 15 KB. The copy is refused live and in
// a joiner's history; a copy a person makes of a selection still works, and shares its samples.
class PeerCopyBoundTest : public PeerStrokeBoundTest {
 protected:
  static constexpr int kLongPoints = 19999;
  Json longMessage() {
    Json m = strokeMessage("long", 0.35);
    m["a"]["gid"] = m["g"]["id"] = "g_peer_long";
    Json points = Json::array();
    // Back and forth along a short line: about 12 page sides end to end.
    for (int i = 0; i < kLongPoints; ++i)
      points.push_back({0.3 + 0.0006 * (i % 1000), 0.35 + 0.0001 * (i % 2)});
    m["g"]["points"] = points;
    return m;
  }
  Json copyMessage(const std::string& id, const std::string& source, int copies) {
    Json ids = Json::array();
    for (int i = 0; i < copies; ++i) ids.push_back(source + "_c_" + std::to_string(i));
    return Json{{"a",
                 {{"id", id},
                  {"type", 9},
                  {"state", 2},
                  {"a_u_info", peer->toMap()},
                  {"curWidth", 3840.0},
                  {"curHeight", 2160.0},
                  {"offset_ratio_x", 0.0},
                  {"offset_ratio_y", 0.05},
                  {"g_cp", ids}}},
                {"ts", 1000},
                {"a_cp_id", state->activePage()->id}};
  }
  // The graphics on the page and the samples they hold, each shared buffer counted once.
  std::pair<size_t, size_t> graphicsAndPoints() {
    std::unordered_set<const void*> buffers;
    size_t graphics = 0, points = 0;
    for (const auto& g : state->activePage()->graphicManager->mainList) {
      // A peer's name label comes and goes with time (a slow run outlives it): not counted.
      if (g->layerKind == FGraphic::kLayerNameLabel) continue;
      ++graphics;
      const auto trace = std::dynamic_pointer_cast<FGraphicTrace>(g);
      if (!trace) continue;
      const auto buffer = trace->points.share();
      if (buffer && buffers.insert(buffer.get()).second) points += buffer->size();
    }
    return {graphics, points};
  }
};

TEST_F(PeerCopyBoundTest, ACopyPastTheBoundIsRefusedLiveAndInTheHistory) {
  FWhiteBoardStatusMars& mars = state->mars();
  const std::vector<Json> messages = {strokeMessage("1", 0.25), strokeMessage("2", 0.5),
                                      longMessage(),
                                      copyMessage("a_peer_attack", "g_peer_long", 600)};
  const auto expectBounded = [&] {
    ASSERT_TRUE(peersStrokesOnly());
    ASSERT_TRUE(peerGraphic("g_peer_long"));
    EXPECT_FALSE(peerGraphic("g_peer_long_c_0"));
    const auto [graphics, points] = graphicsAndPoints();
    EXPECT_LT(graphics, 20u);
    EXPECT_LT(points, size_t(kLongPoints) + 2000);
  };
  {
    LogCapture log;
    for (const auto& m : messages) mars.onCommand("syncActionData", m.dump(), false);
    expectBounded();
    EXPECT_TRUE(log.contains("FActionCopyLoader: action a_peer_attack refused, 11 copies of"))
        << "the bound is found before anything is cloned";
  }
  boardStaysUsable("live.png");

  // A later joiner gets the same four in its history.
  LogCapture log;
  ASSERT_TRUE(deliverAsHistory(messages, [&] { return peerGraphic("g_peer_long") != nullptr; }));
  expectBounded();
  EXPECT_TRUE(log.contains("FActionCopyLoader: action a_peer_attack refused"));
  boardStaysUsable("history.png");
}

TEST_F(PeerCopyBoundTest, ACopyOfASelectionIsMadeAndSharesItsSourcesSamples) {
  FWhiteBoardStatusMars& mars = state->mars();
  for (const auto& m : {strokeMessage("1", 0.25), strokeMessage("2", 0.5), longMessage()})
    mars.onCommand("syncActionData", m.dump(), false);
  // The long stroke is parsed on a worker: counted only once it is in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peerGraphic("g_peer_long") != nullptr; }, 60000));
  const auto [graphicsBefore, pointsBefore] = graphicsAndPoints();
  Json copy = copyMessage("a_peer_copy", "g_peer_long", 3);
  copy["a"]["g_cp"].push_back("g_peer_1_c_0");
  copy["a"]["g_cp"].push_back("g_peer_1_c_0");  // named twice, made once
  mars.onCommand("syncActionData", copy.dump(), false);
  waitForPainter();
  const auto source = std::dynamic_pointer_cast<FGraphicTrace>(peerGraphic("g_peer_long"));
  ASSERT_TRUE(source);
  for (const char* id : {"g_peer_long_c_0", "g_peer_long_c_1", "g_peer_long_c_2"}) {
    SCOPED_TRACE(id);
    const auto made = std::dynamic_pointer_cast<FGraphicTrace>(peerGraphic(id));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->shown);
    EXPECT_TRUE(made->points.sharesWith(source->points));
    EXPECT_EQ(made->points.size(), size_t(kLongPoints));
  }
  ASSERT_TRUE(peerGraphic("g_peer_1_c_0"));
  const auto [graphics, points] = graphicsAndPoints();
  EXPECT_EQ(graphics, graphicsBefore + 4);
  EXPECT_EQ(points, pointsBefore);
}

// A long history is replayed in slices; whatever the port delivers meanwhile waits for it.
class SlicedHistoryTest : public PeerStrokeBoundTest {
 protected:
  MarsPortMessage history(const std::string& pageId, int strokes) {
    std::vector<std::string> texts;
    for (int i = 0; i < strokes; ++i) {
      Json m = strokeMessage(std::to_string(i), 0.1 + 0.8 * i / strokes);
      m["a_cp_id"] = pageId;
      texts.push_back(m.dump());
    }
    return historyOf(pageId, texts);
  }
  static MarsPortMessage historyOf(const std::string& pageId,
                                   const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    for (const auto& t : texts) pointers.push_back(t.c_str());
    const std::string status = R"({"ts":5,"cp":0,"pd":[{"id":")" + pageId + R"("}]})";
    const auto bytes = syncRecord(pointers.data(), int64_t(pointers.size()), status.c_str(), 0);
    MarsPortMessage m;
    m.kind = MarsPortMessage::Kind::bytes;
    m.record = MessageContentPair::read(bytes.data(), bytes.size());
    return m;
  }
  static MarsPortMessage command(const std::string& name, const Json& content) {
    MarsPortMessage m;
    m.kind = MarsPortMessage::Kind::commandList;
    m.command = name;
    m.content = content.dump();
    return m;
  }
  // The peer's undo of its stroke n, as its saver writes it.
  Json undoOf(const std::string& n, const std::string& pageId) {
    auto page = std::make_shared<FPage>();
    page->id = pageId;
    FActionUndo4Remote undo(page);
    undo.id = "a_undo_" + n;
    undo.undoActionId = "a_peer_" + n;
    undo.userInfo = peer;
    return Json::parse(
        Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveAction4Remote(undo, 2000)));
  }
  void deliver(const MarsPortMessage& m) { state->mars().onPortMessage(m); }

  static constexpr int kStrokes = 600;  // far more than one slice replays
};

TEST_F(SlicedHistoryTest, WhatArrivesDuringTheReplayComesAfterItInOrder) {
  const auto offline = state->pages().manager();
  deliver(history("p_first", kStrokes));
  ASSERT_NE(state->mars().inbox().historyReplay(), nullptr) << "replayed in one call";
  EXPECT_EQ(state->pages().manager(), offline);  // the board shows its page meanwhile
  // Applied before the history, the undo would find nothing; after it, it hides the last stroke.
  const std::string last = std::to_string(kStrokes - 1);
  deliver(command("syncActionData", undoOf(last, "p_first")));
  // A second history replaces the first once that is done, and the undo that follows it finds
  // its own target there.
  deliver(history("p_second", 3));
  deliver(command("syncActionData", undoOf("1", "p_second")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !state->mars().inbox().historyReplay(); }, 60000));
  waitForPainter();  // a live undo hides its stroke there
  ASSERT_EQ(state->activePage()->id, "p_second");
  EXPECT_TRUE(peerGraphic("g_peer_0")->shown);
  EXPECT_FALSE(peerGraphic("g_peer_1")->shown);
  EXPECT_TRUE(peerGraphic("g_peer_2")->shown);
}

// The port hands a full history to the board while the library still holds its texts: once the
// post returns they are gone, and the board replays every stroke with its samples, in order,
// an unreadable text logged as ever.
TEST_F(SlicedHistoryTest, AHistoryReadWhereTheLibraryPostedItNeedsNoCopyOfItsTexts) {
  std::vector<std::string> texts;
  for (int i = 0; i < kStrokes; ++i) {
    Json m = strokeMessage(std::to_string(i), 0.1 + 0.8 * i / kStrokes);
    m["a_cp_id"] = "p_port";
    texts.push_back(m.dump());
  }
  texts.insert(texts.begin() + 7, "{not json");
  std::vector<const char*> pointers;
  for (const auto& t : texts) pointers.push_back(t.c_str());
  std::string status = R"({"ts":5,"cp":0,"pd":[{"id":"p_port"}]})";
  MarsReceivePort port;
  port.setHistoryReader(state->mars().historyReader());
  port.listen([this](MarsPortMessage m) { state->mars().onPortMessage(std::move(m)); });
  const auto offline = state->pages().manager();
  LogCapture log;
  const auto bytes = syncRecord(pointers.data(), int64_t(pointers.size()), status.c_str(), 0);
  static_cast<const DorvakPortApi*>(MarsReceivePort::nativeApi())
      ->postBytes(port.nativePort(), bytes.data(), bytes.size());
  // The library frees its texts once the post has returned.
  for (auto& t : texts) t.assign(t.size(), 'x');
  status.assign(status.size(), 'x');
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return state->pages().manager() != offline && !state->mars().inbox().historyReplay(); },
      60000));
  ASSERT_EQ(state->activePage()->id, "p_port");
  for (int i = 0; i < kStrokes; ++i) {
    const auto g =
        std::dynamic_pointer_cast<FGraphicTrace>(peerGraphic("g_peer_" + std::to_string(i)));
    ASSERT_TRUE(g) << i;
    EXPECT_EQ(g->points.size(), 200u) << i;
  }
  const auto& lines = LogCapture::lines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(),
                 QStringLiteral("Error parsing sync content \"{not json\": not a JSON object")),
      1);
}

TEST_F(SlicedHistoryTest, AHostCommandOrAPressFindsTheHistoryDone) {
  const std::string last = std::to_string(kStrokes - 1);
  for (const char* step : {"command", "press"}) {
    SCOPED_TRACE(step);
    deliver(history(std::string("p_") + step, kStrokes));
    deliver(command("syncActionData", undoOf(last, std::string("p_") + step)));
    ASSERT_NE(state->mars().inbox().historyReplay(), nullptr);
    if (std::string(step) == "command") {
      run("tool_pen", R"({"color":"#0000FF"})");
    } else {
      drawStroke({300, 800}, {1000, 800});
    }
    EXPECT_EQ(state->mars().inbox().historyReplay(), nullptr);
    waitForPainter();
    ASSERT_EQ(state->activePage()->id, std::string("p_") + step);
    ASSERT_TRUE(peerGraphic("g_peer_" + last));
    EXPECT_FALSE(peerGraphic("g_peer_" + last)->shown);  // the held undo came after it
  }
  // The stroke drawn went onto the history's page.
  waitForPainter();
  const auto& drawn = state->activePage()->graphicManager->mainList;
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                          [](const FGraphicPtr& g) {
                            return g->getType() == 1 && g->userInfo &&
                                   g->userInfo->qxNumber == "10001";
                          }),
            1);
}

TEST_F(SlicedHistoryTest, LeavingOrDestroyingTheBoardMidwayIsSafe) {
  deliver(history("p_left", kStrokes));
  ASSERT_NE(state->mars().inbox().historyReplay(), nullptr);
  run("LeaveWhiteBoard");
  EXPECT_EQ(state->mars().inbox().historyReplay(), nullptr);
  EXPECT_EQ(state->activePage()->id, "p_left");
  EXPECT_EQ(state->activePage()->graphicManager->mainList.size(), size_t(kStrokes));

  deliver(history("p_gone", kStrokes));
  ASSERT_NE(state->mars().inbox().historyReplay(), nullptr);
  state.reset();  // the posted slice must not run on it
  QTest::qWait(50);
}

// No trim runs while a long history is replayed: one holds the malloc arenas, the UI thread's
// among them, for longer than a frame, and a slice waits for it. What the replay let go goes
// back once it has ended, with one trim.
TEST_F(SlicedHistoryTest, ALongHistoryHandsFreedMemoryBackOnceItIsReplayed) {
  std::vector<std::string> texts;
  size_t bytes = 0;
  // About 30 of the chunks the workers parse.
  for (int i = 0; bytes < 30 * 256 * 1024; ++i) {
    Json m = strokeMessage(std::to_string(i), 0.5);
    m["a_cp_id"] = "p_long";
    Json points = Json::array();
    for (int k = 0; k < 2000; ++k)
      points.push_back({0.3 + 0.0001 * (k % 2), 0.1 + 0.0001 * (i % 8000), 1.0});
    m["g"]["points"] = std::move(points);
    texts.push_back(m.dump());
    bytes += texts.back().size();
  }
  const size_t before = freedMemoryTrims();
  bool duringReplay = false;
  deliver(historyOf("p_long", texts));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const bool replaying = state->mars().inbox().historyReplay() != nullptr;
        duringReplay = duringReplay || (replaying && freedMemoryTrims() > before);
        return !replaying;
      },
      120000));
  EXPECT_FALSE(duringReplay);
  EXPECT_EQ(state->activePage()->graphicManager->mainList.size(), texts.size());
  // The trims asked for meanwhile, served once the replay is over.
  EXPECT_TRUE(QTest::qWaitFor([&] { return freedMemoryTrims() > before; }, 60000));
}

// What a page holds, in order: each graphic's id, whether shown, its props, bound and samples.
std::vector<std::string> pageContents(const FPagePtr& page) {
  std::vector<std::string> out;
  for (const auto& g : page->graphicManager->mainList) {
    Json props = g->getProps();
    props.erase("index");
    const QRectF b = g->getBound();
    std::string line = g->gid + (g->shown ? " shown " : " hidden ") + props.dump() +
                       QStringLiteral(" %1 %2 %3 %4")
                           .arg(b.x())
                           .arg(b.y())
                           .arg(b.width())
                           .arg(b.height())
                           .toStdString();
    if (const auto* t = dynamic_cast<FGraphicTrace*>(g.get())) {
      for (const auto& p : t->transformedPoints())
        line += QStringLiteral(" %1,%2,%3")
                    .arg(p.point.x())
                    .arg(p.point.y())
                    .arg(*p.pressure)
                    .toStdString();
    }
    out.push_back(line);
  }
  return out;
}

// Strokes interleaved with erasures, moves, copies, recolours, deletes, undos and redos: read on
// the workers and replayed in slices, the history ends as the same history loaded in one call.
TEST_F(SlicedHistoryTest, AHistoryWithEditsEndsAsOneLoadedInOneCall) {
  const std::string pageId = "p_edits";
  // The peer's own page, where its edits were made.
  FPageManager peerBoard(1600, 900);
  const auto peerPage = std::make_shared<FPage>();
  peerPage->id = pageId;
  peerPage->actionManager->delegate = &peerBoard;
  peerBoard.addPage(peerPage);
  FSimpleLoader4Remote peerLoader;
  std::vector<Json> messages;
  const auto send = [&](Json m) {
    m["a_cp_id"] = pageId;
    peerLoader.loadDataForAsync(m, peerBoard, FSimpleLoader4Remote::Delivery::increment);
    messages.push_back(std::move(m));
  };
  const auto on = [&](int n) {
    return peerPage->graphicManager->getGraphicById("g_peer_" + std::to_string(n));
  };
  int edits = 0;
  const auto sendEdit = [&](const std::shared_ptr<FAction>& a) {
    a->userInfo = peer;
    a->id = "a_edit_" + std::to_string(++edits);
    a->state = FAction::kStateEnded;
    send(Json::parse(
        Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveAction4Remote(*a, 3000))));
  };
  for (int i = 0; i < kStrokes; ++i) {
    send(strokeMessage(std::to_string(i), 0.1 + 0.8 * i / kStrokes));
    if (i < 6) continue;
    if (i % 7 == 0) {
      auto e = std::make_shared<FActionRectErasure>(peerPage);
      auto piece = std::dynamic_pointer_cast<FGraphicTrace>(on(i - 3)->clone());
      piece->gid = "g_piece_" + std::to_string(i);
      piece->setPointList({PenPoint(0, {0.3, 0.3}), PenPoint(1, {0.35, 0.32})});
      e->newGraphics = {piece};
      e->deletedGraphics = {on(i - 3)};
      sendEdit(e);
    } else if (i % 11 == 0) {
      auto t = std::make_shared<FActionTransformGraphic>(peerPage);
      *t->graphics = {on(i - 1), on(i - 2)};
      t->transformType = TransformType::translate;
      t->setTransformMatrix(Matrix4::translationValues(40, -25));
      t->stepMatrix = *t->absoluteMatrix;
      sendEdit(t);
    } else if (i % 13 == 0) {
      auto c = std::make_shared<FActionCopy>(peerPage);
      c->offsetRatioX = 30.0 / 1600;
      c->offsetRatioY = 20.0 / 900;
      c->setCopyList({on(i - 2)});
      c->moveCopies(30, 20);
      sendEdit(c);
    } else if (i % 17 == 0) {
      auto m = std::make_shared<FActionModifyGraphic>(peerPage);
      m->graphics->push_back(on(i - 4));
      m->onStart({});
      m->setToModifiedMap(m->applyColorToGraphics(Qt::green));
      sendEdit(m);
    } else if (i % 19 == 0) {
      auto d = std::make_shared<FActionDelete>(peerPage);
      d->setGraphics({on(i - 5)});
      sendEdit(d);
    } else if (i % 23 == 0) {
      send(undoOf(std::to_string(i - 1), pageId));
      if (i % 2 == 0) {
        auto redo = std::make_shared<FActionRedo4Remote>(peerPage);
        redo->redoActionId = "a_peer_" + std::to_string(i - 1);
        sendEdit(redo);
      }
    }
  }
  const std::string status = R"({"ts":5,"cp":0,"pd":[{"id":")" + pageId + R"("}]})";
  const auto inOneCall = FSimpleLoader4Remote().loadDataFromServer(Json::parse(status), messages);
  const auto expected = pageContents(inOneCall->getActivePage());

  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(m.dump());
  deliver(historyOf(pageId, texts));
  ASSERT_NE(state->mars().inbox().historyReplay(), nullptr) << "replayed in one call";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !state->mars().inbox().historyReplay(); }, 60000));
  waitForPainter();
  ASSERT_EQ(state->activePage()->id, pageId);
  const auto replayed = pageContents(state->activePage());
  EXPECT_EQ(replayed, expected);
  const auto hidden = std::count_if(expected.begin(), expected.end(), [](const std::string& l) {
    return l.find(" hidden ") != std::string::npos;
  });
  EXPECT_GT(hidden, 20) << "the edits changed little";
  EXPECT_GT(expected.size(), size_t(kStrokes) + 30) << "few pieces and copies";
  const auto* queue = state->activePage()->actionManager->queueOf(peer->qxNumber);
  const auto* oneCall = inOneCall->getActivePage()->actionManager->queueOf(peer->qxNumber);
  ASSERT_TRUE(queue && oneCall);
  ASSERT_EQ(queue->undoList.size(), oneCall->undoList.size());
  for (size_t i = 0; i < queue->undoList.size(); ++i)
    EXPECT_EQ(queue->undoList[i]->id, oneCall->undoList[i]->id);
  EXPECT_EQ(queue->redoList.size(), oneCall->redoList.size());
}

// Long port messages are parsed on a worker; nothing the port delivers after one overtakes it.
class PortInboxTest : public SlicedHistoryTest {
 protected:
  // A peer's stroke of 2 000 points along height y: a text long enough for a worker.
  Json longStroke(const std::string& n, double y) {
    Json m = strokeMessage(n, y);
    Json points = Json::array();
    for (int k = 0; k < 2000; ++k) points.push_back({0.2 + k * 0.0003, y, 1.0});
    m["g"]["points"] = points;
    return m;
  }
  // An event code from the library (3: the link is down).
  static MarsPortMessage event(int64_t code) {
    MarsPortMessage m;
    m.kind = MarsPortMessage::Kind::integer;
    m.value = code;
    return m;
  }
  bool applied(const std::string& n) { return peerGraphic("g_peer_" + n) != nullptr; }
};

TEST_F(PortInboxTest, ALongMessageAndTheShortOnesAfterItApplyInOrder) {
  const std::string page = state->activePage()->id;
  const MarsPortMessage first = command("syncActionData", longStroke("long", 0.3));
  ASSERT_GE(first.content.size(), 16u * 1024) << "short enough for the UI thread";
  BoardStateTestPeer::session(*state).connectionStatus = ConnectionStatus::connected;
  deliver(first);
  // Applied first, the undo would find nothing to undo and the long stroke would stay.
  deliver(command("syncActionData", undoOf("long", page)));
  deliver(event(3));
  deliver(command("syncActionData", strokeMessage("short", 0.6)));
  EXPECT_FALSE(applied("long"));
  EXPECT_FALSE(applied("short")) << "a short message overtook a long one";
  EXPECT_EQ(state->mars().session().connectionStatus, ConnectionStatus::connected)
      << "an event overtook it";
  ASSERT_TRUE(QTest::qWaitFor([&] { return applied("short"); }, 10000));
  waitForPainter();  // a live undo hides its stroke there
  EXPECT_FALSE(peerGraphic("g_peer_long")->shown);
  const auto& list = state->activePage()->graphicManager->mainList;
  const auto at = [&](const std::string& gid) {
    return std::find_if(list.begin(), list.end(), [&](const auto& g) { return g->gid == gid; });
  };
  EXPECT_LT(at("g_peer_long"), at("g_peer_short"));
}

TEST_F(PortInboxTest, AnUnreadableLongMessageIsLoggedAndRefused) {
  std::string deep(70, '[');
  deep += std::string(20000, ' ') + std::string(70, ']');
  struct Case {
    const char* name;
    std::string content;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"not JSON", R"({"a":{"type":1,"points":[)" + std::string(20000, '0'),
       "Error parsing update content: not a JSON object"},
      {"nested too deep", deep, "Error parsing update content: not a JSON object"},
      {"a stroke over the bound", hugeMessage().dump(),
       "FGraphicTraceLoader: stroke g_peer_huge_45k refused, 45000 points"},
  };
  deliver(command("syncActionData", strokeMessage("1", 0.25)));
  deliver(command("syncActionData", strokeMessage("2", 0.5)));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    MarsPortMessage m;
    m.kind = MarsPortMessage::Kind::commandList;
    m.command = "syncActionData";
    m.content = c.content;
    deliver(m);
    const std::string after = "after_" + std::to_string(n++);
    deliver(command("syncActionData", strokeMessage(after, 0.4)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied(after); }, 10000));
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_FALSE(applied("huge_45k"));
  }
  boardStaysUsable("unreadable.png");
}

TEST_F(PortInboxTest, AHostCommandFindsAHistoryQueuedBehindALongMessageDone) {
  deliver(command("syncActionData", longStroke("long", 0.3)));
  deliver(history("p_queued", 3));
  deliver(command("syncActionData", undoOf("1", "p_queued")));
  ASSERT_EQ(state->mars().inbox().historyReplay(), nullptr);
  run("tool_pen", R"({"color":"#0000FF"})");
  EXPECT_EQ(state->mars().inbox().historyReplay(), nullptr);
  EXPECT_TRUE(state->mars().inbox().waiting().empty());
  ASSERT_EQ(state->activePage()->id, "p_queued");
  ASSERT_TRUE(applied("1"));
  waitForPainter();
  EXPECT_FALSE(peerGraphic("g_peer_1")->shown);
}

TEST_F(PortInboxTest, LeavingOrDestroyingTheBoardDuringAParseIsSafe) {
  deliver(command("syncActionData", longStroke("before_leave", 0.3)));
  run("LeaveWhiteBoard");
  // It came before the leave, and is applied as it would have been at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return applied("before_leave"); }, 10000));

  deliver(command("syncActionData", longStroke("gone", 0.5)));
  deliver(history("p_gone", kStrokes));
  state.reset();  // the worker's end must find no board
  QTest::qWait(100);
}

}  // namespace
