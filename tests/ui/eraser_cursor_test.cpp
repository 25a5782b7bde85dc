/*
 * Checks that the eraser shows its pressed cursor from pointer down to pointer up, and that a pen
 * press leaves the cursor alone. Tools are chosen through host commands after joining, and pointer
 * events go straight to the board's state. The hot spot of the current cursor tells which one is
 * showing.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "gesture/f_gesture_rect_erasure.h"
#include "tests/ui/host_command_fixture.h"
#include "ui/cursor_indicator/cursor_service.h"

namespace {

class EraserCursorTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    CursorService::resetForTests();
    // Told apart by their hot spots.
    const QByteArray pixels(8 * 8 * 4, '\x7f');
    // Registered after the base set-up and the reset, so that these two are the cursors found
    // under their keys. The buffer holds the full 8 x 8 x 4 = 256 bytes.
    CursorService::registerCursor("eraser", pixels, 8, 8, 1, 1);
    CursorService::registerCursor("eraserD", pixels, 8, 8, 6, 6);
  }
  void TearDown() override {
    CursorService::resetForTests();
    HostCommandTest::TearDown();
  }
  FPointerEvent at(FPointerEvent::Kind kind) const {
    const auto& g = GlobalDataManager::instance();
    FPointerEvent e;
    e.kind = kind;
    // The offsets are added so that the point lies 100 px inside the drawing area wherever that
    // area starts.
    e.position = QPointF(g.offsetX + 100, g.offsetY + 100);
    return e;
  }
};

TEST_F(EraserCursorTest, PressedEraserCursorWhileHeld) {
  join();
  run("tool_eraser");
  const auto d = state->localDispatcher();
  ASSERT_TRUE(d);
  ASSERT_TRUE(std::dynamic_pointer_cast<FGestureRectErasure>(d->activeGesture()));
  EXPECT_EQ(state->currentCursor().hotSpot(), QPoint(1, 1));
  ASSERT_TRUE(state->isWhiteboardReady());
  state->onPointerDown(at(FPointerEvent::Kind::down));
  EXPECT_EQ(state->currentCursor().hotSpot(), QPoint(6, 6));
  state->onPointerUp(at(FPointerEvent::Kind::up));
  EXPECT_EQ(state->currentCursor().hotSpot(), QPoint(1, 1));
}

TEST_F(EraserCursorTest, OtherToolsKeepTheirCursor) {
  join();
  run("tool_pen", R"({"color":"#FF0000","size":"m","brush":"pen"})");
  // The pen's hot spot is not fixed here, so the test compares with the value before the press.
  const QPoint before = state->currentCursor().hotSpot();
  state->onPointerDown(at(FPointerEvent::Kind::down));
  EXPECT_EQ(state->currentCursor().hotSpot(), before);
  state->onPointerUp(at(FPointerEvent::Kind::up));
  EXPECT_EQ(state->currentCursor().hotSpot(), before);
}

}  // namespace
