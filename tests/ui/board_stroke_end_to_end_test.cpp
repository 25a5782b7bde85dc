#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/my_app.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/test_support.h"
#include "tests/ui/board_state_test_peer.h"
#include "tests/ui/standalone_drawing.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

class BoardStrokeEndToEndTest : public WbTest {
 protected:
  static int committedTraces(const FWhiteBoardStatusState& s) {
    const auto page = s.activePage();
    if (!page || !page->graphicManager) return 0;
    int n = 0;
    for (const auto& g : page->graphicManager->mainList) {
      if (g->getType() == 1 && g->layerKind == FGraphic::kLayerCommitted) ++n;
    }
    return n;
  }
};

// The whole road: launch without a host, mouse drag on the view, a stroke that stays on screen.
TEST_F(BoardStrokeEndToEndTest, MouseDragDrawsAStrokeThatStays) {
  MyApp app(QStringList{});
  app.resize(1600, 900);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  FWhiteboardStatus* view = app.board();
  FWhiteBoardStatusState& state = view->state();
  BoardStateTestPeer::tools(state).penStrokeWidth =
      24;  // wide enough to find at the board's scale (10 px)
  startStandaloneDrawing(state);
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.isWhiteboardReady(); }));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return GlobalDataManager::instance().getDrawerWidth() == 1600; }));
  EXPECT_EQ(view->canvasRect(), QRectF(0, 0, 1600, 900));

  // Before drawing: the dark dot background along the path.
  const QImage before = view->grab().toImage();
  const QRgb dark = DefaultBgColors::DarkBgColor().rgba();
  EXPECT_EQ(before.pixel(400, 300), dark);

  quint64 t = 100000;
  sendLeftMouse(view, QEvent::MouseButtonPress, QPointF(300, 300), t);
  for (int x = 320; x <= 1000; x += 20) {
    t += 20;
    sendLeftMouse(view, QEvent::MouseMove, QPointF(x, 300 + (x - 300) / 4.0), t);
  }
  t += 20;
  sendLeftMouse(view, QEvent::MouseButtonRelease, QPointF(1000, 475), t);

  ASSERT_TRUE(QTest::qWaitFor([&] { return committedTraces(state) == 1; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isProcessingRedraw(); }, 5000));
  QTest::qWait(50);  // the queue's idle pass and the last frame

  const QImage after = view->grab().toImage();
  int inked = 0;
  for (int x = 340; x <= 960; x += 20) {
    const QRgb px = after.pixel(x, qRound(300 + (x - 300) / 4.0));
    if (qRed(px) > 225 && qGreen(px) > 225 && qBlue(px) > 225) ++inked;
  }
  // The default black pen shows white on the dark background, as on every peer.
  EXPECT_EQ(inked, 32);  // at every probe along the drag
  // Off the path the background is untouched.
  EXPECT_EQ(after.pixel(400, 700), before.pixel(400, 700));
  EXPECT_EQ(after.pixel(1300, 300), before.pixel(1300, 300));
}

}  // namespace
