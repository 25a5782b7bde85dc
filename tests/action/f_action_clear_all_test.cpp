/*
 * Runs clear actions on a board holding graphics of two users and checks what each scope hides,
 * what undo restores and what the history keeps. The parametrised test drives one clear through
 * start, doing and end, then undo and redo, and compares the shown flags with painted pixels once
 * the queue has settled. Separate tests cover the numeric scope codes, a clear that finds nothing,
 * and the scope the factory sets by default.
 */
#include "action/f_action_clear_all.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/action/edit_test_support.h"

namespace {

struct ClearCase {
  const char* name;
  FClearAllEnum type;
  bool asBob;      // the current user; Ann otherwise
  bool annHidden;  // what the clear hides
  bool bobHidden;
};

class ClearAllTest : public EditBoardTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearAllTest, HidesTheScopeAndUndoBringsBackExactlyThat) {
  const ClearCase& c = GetParam();
  auto bob = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob");
  const auto ann = addEdit(QRectF(20, 20, 60, 60), Qt::red, user);
  const auto annGone = addEdit(QRectF(20, 150, 60, 60), Qt::green, user);
  annGone->shown = false;  // hidden before the clear: the clear must leave it hidden
  const auto bobs = addEdit(QRectF(200, 20, 60, 60), Qt::blue, bob);
  // The same user becomes both the current user and the action's author, so "self" and "other" in
  // the table refer to one person throughout.
  const auto me = c.asBob ? bob : user;
  GlobalDataManager::instance().userInfo = me;
  settled();
  painter->rebuildCache(page);

  auto clear = make<FActionClearAll>(FActionType::action_clearall, me);
  ASSERT_TRUE(clear);
  clear->clearType = c.type;
  clear->start();
  clear->doing();
  clear->end();
  QImage img = settled();
  EXPECT_EQ(!ann->shown, c.annHidden);
  EXPECT_EQ(!bobs->shown, c.bobHidden);
  // Pixel (50, 50) lies inside Ann's square, which spans 20 to 80 both ways, and (230, 50) inside
  // Bob's, 200 to 260 across. White is the bare board.
  EXPECT_EQ(img.pixelColor(50, 50), c.annHidden ? QColor(Qt::white) : QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(230, 50), c.bobHidden ? QColor(Qt::white) : QColor(Qt::blue));
  // The graphics went straight into the store without an action, so the clear is the one entry
  // that can be undone.
  EXPECT_EQ(undoCount(me), 1u);

  ASSERT_TRUE(page->actionManager->undoAction().success);
  img = settled();
  EXPECT_TRUE(ann->shown);
  EXPECT_TRUE(bobs->shown);
  EXPECT_FALSE(annGone->shown);
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(230, 50), QColor(Qt::blue));
  // (50, 180) is inside the square hidden beforehand; green here would mean that undo showed more
  // than the clear had hidden.
  EXPECT_EQ(img.pixelColor(50, 180), QColor(Qt::white));

  ASSERT_TRUE(page->actionManager->redoAction().success);
  settled();
  EXPECT_EQ(!ann->shown, c.annHidden);
  EXPECT_EQ(!bobs->shown, c.bobHidden);
}

// The expectations depend on scope and user together: in self_as_bob Bob clears his own, so Ann's
// stays (false) and Bob's goes (true).
const ClearCase kClearCases[] = {
    {"all_as_ann", FClearAllEnum::allType, false, true, true},
    {"all_as_bob", FClearAllEnum::allType, true, true, true},
    {"self_as_ann", FClearAllEnum::selfType, false, true, false},
    {"self_as_bob", FClearAllEnum::selfType, true, false, true},
    {"other_as_ann", FClearAllEnum::otherType, false, false, true},
    {"other_as_bob", FClearAllEnum::otherType, true, true, false},
};

// The case name becomes part of the test name, so it must be unique and use just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scopes, ClearAllTest, ::testing::ValuesIn(kClearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClearAllEnumTest, CodesAndTheRefusedCode) {
  EXPECT_EQ(clearAllFromCode(0), FClearAllEnum::allType);
  EXPECT_EQ(clearAllFromCode(1), FClearAllEnum::selfType);
  EXPECT_EQ(clearAllFromCode(2), FClearAllEnum::otherType);
  // Caught by hand rather than with EXPECT_THROW, so that the message text can be compared too.
  try {
    clearAllFromCode(3);
    FAIL() << "code 3 accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid Status code: 3");
  }
}

class ClearAllEdgeTest : public EditBoardTest {};

// A clear is a new action of its author: even one that clears nothing, and leaves the history,
// has dropped what the author had undone, as every new action but a deletion does.
TEST_F(ClearAllEdgeTest, ClearOfNothingLeavesTheHistoryButDropsTheRedoList) {
  auto bob = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob");
  const auto bobs = addEdit(QRectF(200, 20, 60, 60), Qt::blue, bob);
  // An undone clear of the others' graphics leaves one entry on the redo list.
  auto others = make<FActionClearAll>(FActionType::action_clearall, user);
  others->clearType = FClearAllEnum::otherType;
  others->start();
  others->end();
  ASSERT_TRUE(page->actionManager->undoAction().success);
  ASSERT_EQ(redoCount(user), 1u);

  // The scope stays at the factory's selfType. This user owns no graphic, so the clear finds
  // nothing although Bob's is visible again.
  auto clear = make<FActionClearAll>(FActionType::action_clearall, user);
  clear->start();
  clear->end();
  settled();
  EXPECT_TRUE(clear->graphics.empty());
  EXPECT_EQ(undoCount(user), 0u);
  EXPECT_EQ(redoCount(user), 0u);
  EXPECT_FALSE(page->actionManager->redoAction().success);
  EXPECT_TRUE(bobs->shown);
}

TEST_F(ClearAllEdgeTest, ToolClearEmptiesThePageAndUndoBringsItBack) {
  // Through the factory as the host's clear command does it: own graphics, default scope.
  const auto g = addEdit(QRectF(20, 20, 60, 60), Qt::red, user);
  settled();
  auto clear = make<FActionClearAll>(FActionType::action_clearall, user);
  EXPECT_EQ(clear->clearType, FClearAllEnum::selfType);
  clear->start();
  clear->end();
  EXPECT_EQ(settled().pixelColor(50, 50), QColor(Qt::white));
  page->actionManager->undoAction();
  EXPECT_EQ(settled().pixelColor(50, 50), QColor(Qt::red));
  EXPECT_TRUE(g->shown);
}

}  // namespace
