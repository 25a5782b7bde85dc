/*
 * Draws one filled red shape per shape word through a real window and checks the colour in the
 * exported picture. A host channel joins the board to a session, then each word goes through the
 * same round: choose the shape, drag the mouse, export a PNG, probe two pixels, undo. The rounds
 * share one board and one clock, so each must leave the page without a shown shape for the next.
 * Host commands and drawing finish asynchronously, so the steps wait on board state or on the file
 * before going on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "app/my_app.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "page/f_page.h"
#include "plugins/host_messenger.h"
#include "tests/test_support.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

// The drag ends are view pixels but the probe is read from the exported PNG, so the table holds
// only while both have the same scale.
struct ShapeWord {
  std::string shape;
  QPoint from;
  QPoint to;
  QPoint probe;  // inside the filled shape, or on the line
};

class BoardShapeEndToEndTest : public WbTest {
 protected:
  void TearDown() override { HostMessenger::resetForTests(); }
};

// The host's road: join, "tool_shape", a mouse drag in the window, "SnapShot", "tool_undo".
TEST_F(BoardShapeEndToEndTest, EveryShapeWordDrawsItsShapeWithTheMouse) {
  InProcessHostWithChannel host;

  // A session of its own: the in-process long link keeps every session's history for the whole
  // test program, and another test's strokes would join this board's history.
  MyApp app(QStringList{"10001", "shape-words", "Host", "10001", "0", "0"});
  app.resize(1600, 900);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  FWhiteboardStatus* view = app.board();
  FWhiteBoardStatusState& state = view->state();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.isWhiteboardReady(); }, 5000));
  // Taken before the join, so that the later wait can tell the session's pages from these.
  const auto offline = state.pages().manager();
  host.call(
      "JoinWhiteBoard",
      R"({"number":"10001","role":0,"nickName":"Host","sessionId":"shape-words","owerNumber":"10001","isInfinity":0,"marsHost":""})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.localDispatcher() != nullptr; }, 5000));
  // The session's history replaces the board's pages.
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.pages().manager() != offline; }, 5000));

  // Probes are mostly the drag's midpoint, (750, 450) for (500, 250) to (1000, 650). Rhombus,
  // triangle and pentagon are probed at x = 500, the column of the press.
  const std::vector<ShapeWord> words = {
      {"circle", {500, 450}, {900, 450}, {700, 450}},
      {"line", {500, 250}, {1000, 650}, {750, 450}},
      {"solidArrow", {500, 250}, {1000, 650}, {750, 450}},
      {"solidDArrow", {500, 250}, {1000, 650}, {750, 450}},
      {"hollowArrow", {500, 250}, {1000, 650}, {750, 450}},
      {"hollowDArrow", {500, 250}, {1000, 650}, {750, 450}},
      {"parallelogram", {500, 250}, {1000, 650}, {750, 450}},
      {"capsule", {500, 250}, {1000, 650}, {750, 450}},
      {"rhombus", {500, 250}, {1000, 650}, {500, 450}},
      {"hexagon", {500, 250}, {1000, 650}, {750, 450}},
      {"triangle", {500, 250}, {1000, 650}, {500, 550}},
      {"rect", {500, 250}, {1000, 650}, {750, 500}},
      {"pentagon", {500, 250}, {1000, 650}, {500, 600}},
  };
  QTemporaryDir dir;
  quint64 t = 100000;
  // Looks up the active page on each call and skips hidden graphics, so an undone shape counts as
  // gone even if it stays in the list.
  const auto shown = [&] {
    int n = 0;
    for (const auto& g : state.activePage()->graphicManager->mainList)
      n += g->layerKind == FGraphic::kLayerNormal && g->shown;
    return n;
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.shape);
    host.call("tool_shape",
              R"({"color":"#F44336","shape":")" + w.shape + R"(","style":"fill","size":"l"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.isDrawEnabled(); }, 5000));
    sendLeftMouse(view, QEvent::MouseButtonPress, w.from, t += 20);
    // Dividing by 20.0 keeps the fraction: a drag of (500, 400) advances (25, 20) per move, where
    // integer division would stay at the start until the last one.
    for (int i = 1; i <= 20; ++i)
      sendLeftMouse(view, QEvent::MouseMove, w.from + (w.to - w.from) * (i / 20.0), t += 20);
    sendLeftMouse(view, QEvent::MouseButtonRelease, w.to, t += 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == 1; }, 5000));

    const QString path = dir.filePath(QString::fromStdString(w.shape) + ".png");
    host.call("SnapShot", Json{{"filePath", path.toStdString()}}.dump());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000));
    QTest::qWait(50);
    const QImage png(path);
    ASSERT_FALSE(png.isNull());
    const QColor c = png.pixelColor(w.probe);
    // The chosen #F44336 is (244, 67, 54), so these bounds leave room for small colour
    // differences.
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 110);
    EXPECT_LT(c.blue(), 110);
    const QColor off = png.pixelColor(1500, 100);
    EXPECT_LT(off.red(), 150);  // the dark board, no red

    // Many words share a probe point, so a shape left behind could pass for the next one and would
    // also break the wait for exactly one.
    host.call("tool_undo", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == 0; }, 5000));
  }
}

}  // namespace
