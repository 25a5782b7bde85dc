#pragma once

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gesture/f_gesture_trace.h"
#include "gesture/f_pointer_event.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "message/queue/f_simple_message_queue.h"
#include "page/f_page.h"
#include "painter/f_white_board_painter.h"
#include "plugins/host_messenger.h"
#include "plugins/method_channel.h"
#include "tests/test_support.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/f_whiteboard_status.h"

// A board state after first show, linked to an in-process host that records every callback.
class HostCommandTest : public WbTest {
 protected:
  static constexpr const char* kJoinOwner =
      R"({"number":"10001","role":0,"nickName":"Host","sessionId":"s1","owerNumber":"10001","isInfinity":0,"marsHost":"mars.example"})";

  void SetUp() override {
    WbTest::SetUp();
    HostMessenger::resetForTests();
    host = std::make_unique<InProcessHostWithChannel>();
    host->channel.setMethodCallHandler([this](const MethodCall& call) {
      callbacks.push_back(call);
      return MethodResult::success();
    });
    state = std::make_unique<FWhiteBoardStatusState>(QStringList{});
    state->initState();
  }

  void TearDown() override {
    state.reset();
    HostMessenger::resetForTests();
  }

  void run(const std::string& type, const std::string& message = "") {
    state->toolbar().onHostCommand(type, message, [this] { ++resizes; });
  }

  void join(const std::string& message = kJoinOwner) { run("JoinWhiteBoard", message); }

  std::shared_ptr<FGestureTrace> activeTrace() const {
    const auto d = state->localDispatcher();
    return d ? std::dynamic_pointer_cast<FGestureTrace>(d->activeGesture()) : nullptr;
  }
  int activeIndex() const { return state->localDispatcher()->currentEnableGestureIndex; }

  // Draw messages posted and not yet taken by the painter, head first.
  std::vector<int> pendingTypes() const {
    std::vector<int> types;
    for (const auto& m : state->painter()->queue()->pending()) types.push_back(m->type);
    return types;
  }

  // Callbacks the host has received, by method name, after the event loop has delivered them.
  std::vector<MethodCall> callbacksAfterDelivery() {
    // A fence: the board calls the host once more and waits until that call has arrived. An
    // export answers once its file is written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state->pages().isExporting(); }, 60000));
    const size_t before = callbacks.size();
    state->toolbar().hostPlugin().dealDataSucCallback();
    EXPECT_TRUE(QTest::qWaitFor([&] { return callbacks.size() > before; }, 30000));
    std::vector<MethodCall> got(callbacks.begin(), callbacks.end() - 1);
    callbacks.clear();
    return got;
  }

  std::unique_ptr<InProcessHostWithChannel> host;
  std::vector<MethodCall> callbacks;
  std::unique_ptr<FWhiteBoardStatusState> state;
  int resizes = 0;
};

// A joined board with the pen selected, able to draw strokes through the state's pointer road.
class DrawingBoardTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    join();
    run("tool_pen", R"({"color":"#000000","size":"sm","brush":"normal"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->isWhiteboardReady(); }, 2000));
  }

  // A mouse drag in view pixels, 20 ms between events.
  void drawStroke(QPointF from, QPointF to, int steps = 30) {
    FPointerEvent e;
    e.pointer = 1;
    e.position = from;
    e.timeStamp = 1'000'000;
    state->onPointerDown(e);
    e.kind = FPointerEvent::Kind::move;
    for (int i = 1; i <= steps; ++i) {
      e.timeStamp += 20'000;
      e.position = from + (to - from) * (double(i) / steps);
      state->onPointerMove(e);
    }
    e.kind = FPointerEvent::Kind::up;
    e.timeStamp += 20'000;
    state->onPointerUp(e);
  }

  // The painter has handled everything posted so far.
  // Generous: a page of hundreds of strokes takes the painter seconds on a busy machine.
  void waitForPainter() {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state->painter()->queue()->pending().empty(); }, 60000));
  }

  std::vector<std::shared_ptr<FGraphic>> graphicsOfLayer(int layerKind) const {
    std::vector<std::shared_ptr<FGraphic>> out;
    for (const auto& g : state->activePage()->graphicManager->mainList) {
      if (g->layerKind == layerKind) out.push_back(g);
    }
    return out;
  }
};
