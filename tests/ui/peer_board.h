#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTest>
#include <string>

#include "action/f_action_redo4_remote.h"
#include "action/f_action_undo4_remote.h"
#include "app/my_app.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "mars/mars_receive_port.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "plugins/host_messenger.h"
#include "tests/test_support.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/f_whiteboard_status.h"

inline constexpr const char* kMe = "10001";
inline constexpr const char* kPeer = "200";

// A peer's undo or redo of one of its actions, as its saver writes it.
inline Json peerUndoOrRedo(bool undo, const FUserInfoPtr& user, const std::string& pageId,
                           const std::string& target, int64_t ts) {
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  FActionPtr marker;
  if (undo) {
    auto u = std::make_shared<FActionUndo4Remote>(page);
    u->undoActionId = target;
    marker = u;
  } else {
    auto r = std::make_shared<FActionRedo4Remote>(page);
    r->redoActionId = target;
    marker = r;
  }
  marker->userInfo = user;
  return FSimpleSaver4Remote().saveAction4Remote(*marker, ts);
}

// One joined board in a window of its own, with its host at the other end of the channel; its
// peers' messages are handed to it as the receive port hands them over.
class PeerBoard {
 public:
  // A generous bound for each event: a busy machine can take seconds.
  static constexpr int kWaitMs = 30000;

  explicit PeerBoard(const std::string& session, QSize size = QSize(1600, 900))
      : session_(session),
        app_(QStringList{kMe, QString::fromStdString(session), "Host", kMe, "0", "0"}) {
    app_.resize(size);
    app_.show();
  }

  // Shown, ready and joined to its session, in process or at `marsHost`.
  bool start(const std::string& marsHost = "") {
    if (!QTest::qWaitForWindowExposed(&app_)) return false;
    if (!QTest::qWaitFor([&] { return state().isWhiteboardReady(); }, kWaitMs)) return false;
    const auto offline = state().pages().manager();
    call("JoinWhiteBoard", R"({"number":"10001","role":0,"nickName":"Host","sessionId":")" +
                               session_ + R"(","owerNumber":"10001","isInfinity":0,"marsHost":")" +
                               marsHost + R"("})");
    return QTest::qWaitFor([&] { return state().pages().manager() != offline; }, kWaitMs) &&
           QTest::qWaitFor([&] { return state().localDispatcher() != nullptr; }, kWaitMs);
  }

  FWhiteboardStatus* view() { return app_.board(); }
  FWhiteBoardStatusState& state() { return view()->state(); }
  FPagePtr page() { return state().activePage(); }
  std::string pageId() { return page() ? page()->id : std::string(); }

  // A host command, run at once as the plug-in runs it when the host's call arrives.
  void call(const std::string& type, const std::string& message) {
    state().toolbar().onHostCommand(type, message, {});
  }

  // A three-item list from the library, as the receive port hands it over.
  void peer(const std::string& command, const std::string& content) {
    MarsPortMessage m;
    m.kind = MarsPortMessage::Kind::commandList;
    m.command = command;
    m.content = content;
    state().mars().onPortMessage(m);
  }
  void peer(const std::string& command, const Json& content) { peer(command, content.dump()); }

  void drag(QPointF from, QPointF to) {
    mouse(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 20; ++i) mouse(QEvent::MouseMove, from + (to - from) * (i / 20.0));
    mouse(QEvent::MouseButtonRelease, to);
  }

  // The local user's committed, shown strokes.
  int myStrokes() {
    int n = 0;
    if (!page()) return 0;
    for (const auto& g : page()->graphicManager->mainList) {
      n += g->getType() == 1 && g->layerKind == FGraphic::kLayerCommitted && g->shown &&
           g->userInfo && g->userInfo->qxNumber == kMe;
    }
    return n;
  }

  bool drawStroke(QPointF from, QPointF to) {
    call("tool_pen", R"({"color":"#F44336","size":"l","brush":"normal"})");
    if (!QTest::qWaitFor([&] { return state().isDrawEnabled(); }, kWaitMs)) return false;
    const int before = myStrokes();
    drag(from, to);
    return QTest::qWaitFor([&] { return myStrokes() == before + 1; }, kWaitMs);
  }

  // The snapshot the host asks for: a PNG of the canvas.
  QImage snapShot(const QString& path) {
    call("SnapShot", Json{{"filePath", path.toStdString()}}.dump());
    // The export ends once its file is written whole (it is renamed into place).
    if (!QTest::qWaitFor([&] { return !state().pages().isExporting(); }, kWaitMs)) return QImage();
    return QImage(path);
  }

 private:
  void mouse(QEvent::Type type, QPointF pos) { sendLeftMouse(view(), type, pos, t_ += 20); }

  std::string session_;
  InProcessHost host_;
  MyApp app_;
  quint64 t_ = 100000;
};

// Tests of boards in windows whose name labels stay for the whole test: their expiry is not what
// such a test looks at.
class PeerBoardWindowTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    NameLabelChecker::setClock([] { return int64_t(1'700'000'000'000); });
  }
  void TearDown() override {
    NameLabelChecker::setClock(nullptr);
    HostMessenger::resetForTests();
  }

  // The in-process long link keeps each session's history for the whole test program: every
  // board joins a session no earlier board of the program used.
  static std::string freshSession(const std::string& name) {
    static int made = 0;
    return name + "-" + std::to_string(++made);
  }
};
