/*
 * Runs text actions against a 400 x 300 board and reads the outcome in two places: the pixels of
 * the painter's cache layer and the tasks recorded by the fake host. Starting, undoing or redoing
 * an action takes effect through the message queue, so the tests call settle() before they look at
 * either.
 */
#include "painter/f_action_drawer/f_action_draw_text_drawer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_text.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

namespace {

using T = TRNDrawerMessageType;

class TextDrawerTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    setUpBoard(Qt::white);
    showBoard();
    // newText() clones this user, so it has to exist before a test asks for a text.
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  }

  // A block of "█" glyphs, so that the middle of the text is surely inked.
  FActionDrawTextPtr newText() {
    auto action = FActionAppGenerator::generateActionAs<FActionDrawText>(
        page, FActionType::action_recognize_text, user->clone());
    auto text = FGraphicAppGenerator::generateGraphicAs<FGraphicText>(FGraphicType::typeText);
    text->userInfo = user->clone();
    // The font size is a share of the page height: 0.2 * 300 = 60.
    text->modify(Json::parse(R"({"text":"███你好","color":"#0000FF","fontSize":0.2})"));  // 60 px
    page->graphicManager->addGraphic(text);
    action->textGraphic = text;
    return action;
  }

  // The middle of a text placed at (100, 100).
  QColor middle() const { return cacheAt(130, 130); }

  FUserInfoPtr user;
};

TEST_F(TextDrawerTest, HandlesTheFourTextCodesInOrder) {
  FActionDrawTextDrawer drawer(painter.get());
  EXPECT_EQ(drawer.handledCodes(), (std::vector<int>{T::drawtext, T::drawtextundo, T::drawtextredo,
                                                     T::drawtext_namelabel_add}));
  // 337 also names the clear-all label message: it still reaches this drawer.
  EXPECT_TRUE(drawer.handles(T::clear_all_namelabel_data));
}

TEST_F(TextDrawerTest, CommittedTextIsInTheCacheUndoRemovesItRedoBringsItBack) {
  const auto action = newText();
  // The start point is a share of the page, so these fractions land on (100, 100). middle() then
  // reads 30 pixels in and down, half the 60 px font size, inside the first block glyph.
  action->start(FActionDrawText::StartData{{"start", QPointF(100.0 / 400, 100.0 / 300)}});
  settle();
  EXPECT_EQ(middle(), QColor(Qt::blue));
  EXPECT_EQ(cacheAt(20, 20), QColor(Qt::white));
  // Stops the test here if no task came, because back() on an empty list is undefined.
  ASSERT_FALSE(host.tasks.empty());
  EXPECT_EQ(host.tasks.back().first, FDrawerType::end);
  EXPECT_EQ(host.tasks.back().second, action->textGraphic);

  action->undo();
  settle();
  EXPECT_EQ(middle(), QColor(Qt::white));
  // Nothing left of it anywhere, the Chinese glyphs of the fallback font included.
  int left = 0;
  // The scan starts 20 pixels above the text and runs to the right edge of the board, so parts of
  // glyphs that reach outside the line's nominal box are counted too.
  for (int y = 80; y < 200; ++y)
    for (int x = 100; x < 400; ++x)
      if (cacheAt(x, y) != QColor(Qt::white)) ++left;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(host.tasks.back().first, FDrawerType::undo);

  action->redo();
  settle();
  EXPECT_EQ(middle(), QColor(Qt::blue));
  EXPECT_EQ(host.tasks.back().first, FDrawerType::redo);
}

TEST_F(TextDrawerTest, AnActionWithoutTextChangesNothing) {
  auto action = FActionAppGenerator::generateActionAs<FActionDrawText>(
      page, FActionType::action_recognize_text, user->clone());
  // textGraphic was not set on this action, so starting it must not report a task to the host.
  action->start(FActionDrawText::StartData{{"start", QPointF(0.1, 0.1)}});
  settle();
  EXPECT_TRUE(host.tasks.empty());
}

TEST_F(TextDrawerTest, NameLabelMessageWithNoLabelShownDoesNothing) {
  const auto action = newText();
  // The message goes straight to the painter and the action is not started, so any task seen
  // afterwards could come only from this message.
  painter->requestDraw(std::make_shared<TRNDrawerDrawTextMsg>(T::drawtext_namelabel_add, action));
  settle();
  EXPECT_TRUE(host.tasks.empty());
}

}  // namespace
