/*
 * Drives a whole board window with synthetic input and follows one text from the first click to
 * its undo. The fixture's helpers count red pixels, wait for the board to go quiet and gather the
 * active page's text graphics. The single test applies them stage by stage: the page model is read
 * first, then a grab of the view, then an exported PNG, and last undo has to clear the text from
 * model and view alike.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app/my_app.h"
#include "gesture/f_gesture_text_input.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_text.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "painter/f_white_board_painter.h"
#include "tests/test_support.h"
#include "tests/ui/standalone_drawing.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/f_whiteboard_status.h"

namespace {

class BoardTextEndToEndTest : public WbTest {
 protected:
  // Pixels of the text's red in the rectangle.
  static int redIn(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // The tool colour #F44336 is (244, 67, 54) and passes. An edge pixel blended halfway with
        // white, about (250, 161, 155), does not, so the count stays below the area the glyphs
        // really touch.
        if (c.red() > 180 && c.green() < 110 && c.blue() < 110) ++n;
      }
    return n;
  }

  // The painter's queue and the redraw tasks have run; grabbing the view earlier would paint
  // frames the redraw loop is waiting for.
  static void settle(const FWhiteBoardStatusState& state) {
    // A failing ASSERT leaves only this helper, not the test that called it; the caller runs on
    // with the failure recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.painter()->queue()->pending().empty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isProcessingRedraw(); }, 5000));
    QTest::qWait(50);  // the queue's idle pass and the last frame
  }

  static std::vector<FGraphicTextPtr> texts(const FWhiteBoardStatusState& s) {
    std::vector<FGraphicTextPtr> out;
    // Hidden texts are gathered too. The undo check needs that, as it reads `shown` from a text
    // that is still in the list.
    for (const auto& g : s.activePage()->graphicManager->mainList)
      if (auto t = std::dynamic_pointer_cast<FGraphicText>(g)) out.push_back(t);
    return out;
  }
};

// Click, type through the input method, click elsewhere: the text shows, is exported, and undo
// takes it away again.
TEST_F(BoardTextEndToEndTest, TypedTextShowsIsExportedAndUndone) {
  MyApp app(QStringList{});
  app.resize(1600, 900);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  app.activateWindow();
  // Keyboard focus needs an active window: without one QApplication::focusWidget() is null and the
  // wait for the text field below could not succeed.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
  FWhiteboardStatus* view = app.board();
  FWhiteBoardStatusState& state = view->state();
  startStandaloneDrawing(state);
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.isWhiteboardReady(); }));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return GlobalDataManager::instance().getDrawerWidth() == 1600; }));
  auto command = [&](const std::string& type, const std::string& message = "") {
    state.toolbar().onHostCommand(type, message, [] {});
  };
  command("tool_text", R"({"color":"#F44336","size":"l"})");

  const QRect where(300, 200, 200, 40);
  clickLeftMouse(view, QPointF(300, 200));
  // The input method event goes to whatever widget has the focus, so the text field must hold it
  // before anything is typed.
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return dynamic_cast<FTextInputField*>(QApplication::focusWidget()) != nullptr; }));
  QInputMethodEvent typed;
  // A commit string delivers finished text in one piece, Chinese characters included, without
  // simulating keys.
  typed.setCommitString(QStringLiteral("Hello 你好"));
  QApplication::sendEvent(QApplication::focusWidget(), &typed);
  clickLeftMouse(view, QPointF(900, 600));

  ASSERT_EQ(texts(state).size(), 1u);
  EXPECT_EQ(texts(state)[0]->text, "Hello 你好");
  settle(state);
  EXPECT_GT(redIn(view->grab().toImage(), where), 100);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.png"));
  command("SnapShot", R"({"filePath":")" + path.toStdString() + R"("})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 5000));
  const QImage exported(path);
  EXPECT_GT(redIn(exported, where), 100);
  EXPECT_EQ(redIn(exported, QRect(900, 600, 200, 40)), 0);  // the second field made nothing

  command("tool_undo");
  // Undo hides the graphic and leaves it in the list, which is why index 0 can still be read here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !texts(state)[0]->shown; }, 5000));
  settle(state);
  EXPECT_EQ(redIn(view->grab().toImage(), where), 0);
}

}  // namespace
