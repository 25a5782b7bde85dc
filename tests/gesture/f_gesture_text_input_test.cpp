/*
 * Checks typed text on the board: a pointer down opens an input field at that point, key clicks
 * fill it, and ending the edit turns its content into a text graphic plus an action in the
 * history. The first fixture drives the gesture directly on its own page; the second goes through
 * the board state and host commands. Another down, a lost focus, a tool change, a host command or
 * a direct finish ends the edit, and blank content leaves nothing behind. Expected positions and
 * sizes depend on the drawer size, so the fixtures set it before a field opens.
 */
#include "gesture/f_gesture_text_input.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "action/f_action_draw_text.h"
#include "action/f_action_manager.h"
#include "gesture/f_gesture_dispatcher.h"
#include "gesture/f_gesture_set.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_text.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"
#include "tests/ui/host_command_fixture.h"

namespace {

// Keeps the order of the page's list and does not look at whether a graphic is shown, so a text
// hidden by an undo is still returned.
std::vector<FGraphicTextPtr> textsOn(const FPage& page) {
  std::vector<FGraphicTextPtr> out;
  for (const auto& g : page.graphicManager->mainList)
    if (auto t = std::dynamic_pointer_cast<FGraphicText>(g)) out.push_back(t);
  return out;
}

FPointerEvent downAt(QPointF p) {
  FPointerEvent e;
  e.kind = FPointerEvent::Kind::down;
  e.position = p;
  return e;
}

class FGestureTextInputTest : public WbTest {
 protected:
  // The drawer size is set after the base setup and must match the numbers in the tests: with 1600
  // x 900, a down at (160, 90) is stored as (0.1, 0.1).
  void SetUp() override {
    WbTest::SetUp();
    auto& g = GlobalDataManager::instance();
    g.setDrawerWidth(1600);
    g.setDrawerHeight(900);
    view.resize(1600, 900);
    view.show();
    page = std::make_shared<FPage>();
    page->id = "p_656667_1";
    page->setPainter(painter);
    gesture = std::make_shared<FGestureTextInput>(&view);
    gesture->userInfo = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
    gesture->attachPage(page);
    gesture->size = 24;
    gesture->color = QColor(0, 200, 0);
  }

  // No view comes with the event, so the field has to get its parent from the view given to the
  // gesture's constructor.
  void down(QPointF p) {
    gesture->onTouchEvent(downAt(p), nullptr);
    QCoreApplication::processEvents();  // the field takes the focus after its first frame
  }
  // The ASSERT leaves only this helper: with no field open the failure is recorded and the calling
  // test runs on.
  void type(const QString& s) {
    ASSERT_TRUE(gesture->field());
    QTest::keyClicks(gesture->field(), s);
  }
  size_t historySize() const { return page->actionManager->getActions().size(); }

  // Declared before the gesture, so it is destroyed after it: the gesture is built with a plain
  // pointer to this view.
  QWidget view;
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FPagePtr page;
  std::shared_ptr<FGestureTextInput> gesture;
};

TEST_F(FGestureTextInputTest, ADownOpensAFieldThereInTheToolsStyle) {
  down(QPointF(300, 200));
  ASSERT_TRUE(gesture->isEditing());
  FTextInputField* field = gesture->field();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->parentWidget(), &view);
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->pos(), QPoint(300, 200 + FTextInputField::kTopPadding));
  // 24 on a bounded canvas: 900 x 24 / 918, about 23.5 pixels, whole pixels in Qt.
  EXPECT_EQ(field->font().pixelSize(), 24);
  EXPECT_EQ(field->currentCharFormat().foreground().color(), QColor(0, 200, 0));
  // The room to the drawer's right and bottom edges.
  EXPECT_EQ(field->maximumSize(), QSize(1300, 700));
}

TEST_F(FGestureTextInputTest, TheFocusedFieldShowsAPurpleCaretTwoPixelsWide) {
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  down(QPointF(300, 200));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gesture->field() && gesture->field()->hasFocus(); }));
  type("ab");
  const QImage shot = gesture->field()->grab().toImage();
  int caretColumns = 0;
  // One pixel row at mid height crosses the upright caret once, so the pixels of exactly its
  // colour add up to its width. The typed letters are green and do not count.
  for (int x = 0; x < shot.width(); ++x) {
    if (shot.pixelColor(x, shot.height() / 2) == FTextInputField::kCursorColor) ++caretColumns;
  }
  EXPECT_EQ(caretColumns, FTextInputField::kCursorWidth);
}

TEST_F(FGestureTextInputTest, TypingThenADownElsewhereCommitsOneTextAtTheFirstPoint) {
  down(QPointF(160, 90));
  type("abc");
  down(QPointF(800, 450));
  const auto texts = textsOn(*page);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "abc");
  // 160 / 1600 and 90 / 900. The stored point is the down itself, without the top padding that
  // shifts the field.
  EXPECT_DOUBLE_EQ(texts[0]->x, 0.1);
  EXPECT_DOUBLE_EQ(texts[0]->y, 0.1);
  EXPECT_EQ(texts[0]->nameLabelStart, QPointF(0.1, 0.1));
  EXPECT_DOUBLE_EQ(texts[0]->fontSize, 24.0 / 918);
  EXPECT_EQ(texts[0]->color, QColor(0, 200, 0));
  EXPECT_EQ(texts[0]->curWidth, GlobalDataManager::instance().screenWidth);
  EXPECT_EQ(historySize(), 1u);
  const auto action =
      std::dynamic_pointer_cast<FActionDrawText>(page->actionManager->getActions().front());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->textGraphic, texts[0]);
  EXPECT_EQ(action->state, FAction::kStateEnded);
  // A fresh, empty field at the second down; the action is not kept by the gesture.
  ASSERT_TRUE(gesture->field());
  EXPECT_EQ(gesture->field()->toPlainText(), "");
  EXPECT_EQ(gesture->downPosition(), QPointF(800, 450));
  EXPECT_FALSE(gesture->textAction);
}

TEST_F(FGestureTextInputTest, EmptyOrBlankFieldsMakeNothing) {
  down(QPointF(100, 100));
  down(QPointF(200, 200));  // nothing typed
  type("  ");
  QTest::keyClick(gesture->field(), Qt::Key_Return);
  down(QPointF(300, 300));  // blanks and a line break only
  EXPECT_TRUE(textsOn(*page).empty());
  EXPECT_EQ(historySize(), 0u);
  EXPECT_TRUE(painter->messages.empty());
}

TEST_F(FGestureTextInputTest, EnterBreaksTheLineAndTheTextKeepsIt) {
  down(QPointF(100, 100));
  type("one");
  QTest::keyClick(gesture->field(), Qt::Key_Return);
  type("two");
  gesture->finishTextInput();
  const auto texts = textsOn(*page);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "one\ntwo");
}

TEST_F(FGestureTextInputTest, LosingTheFocusCommits) {
  down(QPointF(100, 100));
  type("focus");
  // Made by hand, so the test needs no real focus change. sendEvent delivers it before returning,
  // so the commit can be checked on the next line.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(gesture->field(), &out);
  EXPECT_FALSE(gesture->isEditing());
  EXPECT_FALSE(gesture->field());
  ASSERT_EQ(textsOn(*page).size(), 1u);
  EXPECT_EQ(textsOn(*page)[0]->text, "focus");
}

TEST_F(FGestureTextInputTest, AnotherToolCommitsAndFinishingTwiceCommitsOnce) {
  FGestureDispatcher dispatcher;
  dispatcher.userInfo = gesture->userInfo;
  // Gestures are selected by the order they are added: the plain one gets index 0, the text
  // gesture index 1.
  dispatcher.addGesture(std::make_shared<FGesture>());
  dispatcher.addGesture(gesture);
  dispatcher.setActiveGesture(1);
  dispatcher.onTouchEvent(downAt(QPointF(100, 100)), &view);
  type("tool");
  dispatcher.setActiveGesture(0);
  // The tool change has already committed and closed the field, so this second finish finds
  // nothing to store and adds no history entry.
  gesture->finishTextInput();
  EXPECT_FALSE(gesture->isEditing());
  EXPECT_EQ(textsOn(*page).size(), 1u);
  EXPECT_EQ(historySize(), 1u);
}

TEST_F(FGestureTextInputTest, SizeOnTheInfiniteCanvasIsTheToolSizeItself) {
  GlobalDataManager::instance().isInfinity = true;
  EXPECT_DOUBLE_EQ(FGestureTextInput::storedFontSize(24), 24.0 / 900);
  EXPECT_DOUBLE_EQ(FGestureTextInput::fieldPixelSize(24), 24.0);
  GlobalDataManager::instance().isInfinity = false;
  GlobalDataManager::instance().setDrawerHeight(600);
  EXPECT_DOUBLE_EQ(FGestureTextInput::storedFontSize(24), 24.0 / 918);
  // The stored size is the same at a drawer height of 600 as at 900, while the field follows the
  // height: 600 x 24 / 918 is about 15.7 pixels.
  EXPECT_NEAR(FGestureTextInput::fieldPixelSize(24), 600 * 24.0 / 918, 1e-12);
}

TEST_F(FGestureTextInputTest, AFieldNearTheEdgeDoesNotGrowPastIt) {
  down(QPointF(1500, 860));
  type("a rather long line that will not fit in a hundred pixels");
  FTextInputField* field = gesture->field();
  EXPECT_EQ(field->maximumSize(), QSize(100, 40));
  EXPECT_LE(field->width(), 100);
  EXPECT_LE(field->height(), 40);
  // Wider text scrolls sideways inside the field to keep the caret in view.
  EXPECT_GT(field->horizontalScrollBar()->value(), 0);
}

TEST_F(FGestureTextInputTest, TheFieldGrowsWithItsText) {
  down(QPointF(100, 100));
  const int empty = gesture->field()->width();
  type("wider and wider");
  EXPECT_GT(gesture->field()->width(), empty + 50);
}

TEST_F(FGestureTextInputTest, WithoutAPageTheTextIsDropped) {
  // The fixture still holds its page; only the gesture loses it. Finishing then closes the field
  // with nowhere to put the text.
  gesture->attachPage(nullptr);
  down(QPointF(100, 100));
  type("lost");
  gesture->finishTextInput();
  EXPECT_FALSE(gesture->isEditing());
  EXPECT_FALSE(gesture->field());
}

// Through the board state and the host's commands.
class TextToolHostTest : public HostCommandTest {
 protected:
  // The text tool is chosen after joining, and the board has to be ready before the tests send
  // input. If the ASSERT fails here, gtest skips the test body.
  void SetUp() override {
    HostCommandTest::SetUp();
    GlobalDataManager::instance().setDrawerWidth(1600);
    GlobalDataManager::instance().setDrawerHeight(900);
    join();
    run("tool_text", R"({"color":"#2196F3","size":"sm"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->isWhiteboardReady(); }, 2000));
    view.resize(1600, 900);
  }

  // Null when another kind of gesture is active, so the callers need the text tool to be still
  // selected.
  std::shared_ptr<FGestureTextInput> textGesture() const {
    return std::dynamic_pointer_cast<FGestureTextInput>(state->localDispatcher()->activeGesture());
  }

  // A down through the dispatcher with a view to place the field in.
  void openFieldAndType(const QString& s) {
    state->localDispatcher()->onTouchEvent(downAt(QPointF(200, 100)), &view);
    ASSERT_TRUE(textGesture()->field());
    QTest::keyClicks(textGesture()->field(), s);
  }

  QWidget view;
};

TEST_F(TextToolHostTest, TheToolCommandSelectsTheTextGestureWithItsSizeAndColour) {
  EXPECT_EQ(activeIndex(), kTextGestureIndex);
  const auto g = textGesture();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->size, 24);
  EXPECT_EQ(g->color, QColor(0x21, 0x96, 0xF3));
}

TEST_F(TextToolHostTest, ADownWithTheTextToolIsReportedToTheHost) {
  // Taken and dropped, so that only callbacks caused by the down are looked at. The same step
  // further down clears the textInputCallback already seen, which would otherwise fail the final
  // loop.
  callbacksAfterDelivery();
  state->onPointerDown(downAt(QPointF(400, 300)));
  const auto calls = callbacksAfterDelivery();
  const auto it = std::find_if(calls.begin(), calls.end(),
                               [](const MethodCall& c) { return c.method == "textInputCallback"; });
  ASSERT_NE(it, calls.end());
  EXPECT_EQ(it->arguments.dump(), R"({"message":true})");
  // Not with another tool.
  run("tool_pen", R"({"color":"#000000","size":"m"})");
  callbacksAfterDelivery();
  state->onPointerDown(downAt(QPointF(400, 300)));
  for (const auto& c : callbacksAfterDelivery()) EXPECT_NE(c.method, "textInputCallback");
}

TEST_F(TextToolHostTest, EveryHostCommandEndsTheEditingFirst) {
  openFieldAndType("before the command");
  run("tool_setting");  // a command that does nothing else
  EXPECT_FALSE(textGesture()->isEditing());
  const auto texts = textsOn(*state->activePage());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "before the command");
}

TEST_F(TextToolHostTest, UndoRightAfterTypingTakesTheTextBackOut) {
  openFieldAndType("undo me");
  // The command first commits the open field, which gives the undo an action to take back. The
  // text stays in the page's list and is only hidden, so the size below is still 1.
  run("tool_undo");
  const auto texts = textsOn(*state->activePage());
  ASSERT_EQ(texts.size(), 1u);
  // The painter hides it when it takes the undo.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !texts[0]->shown; }, 2000));
}

}  // namespace
