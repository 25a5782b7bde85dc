#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "tests/app/session_harness.h"

namespace {

using session_test::differingPixels;
using session_test::graphicsOf;
using session_test::Identity;
using session_test::kLate;
using session_test::kOwner;
using session_test::kPeer;
using session_test::SessionBoard;

// Boards over a Redis server of the test's own, across a screen change.
class ScreenChangeEndToEndTest : public session_test::SessionTest {
 protected:
  // A draws, then `changer`'s host changes the screen source (the owner's host sends it as
  // "ChangeScreenSource"; a member's board writes the same "screen" entry), and A draws again.
  // The live boards and a board joining afterwards show only the stroke drawn after the change.
  void changeScreenBetweenStrokes(bool ownerChanges) {
    auto a = join("a", kOwner);
    auto b = join("b", kPeer);
    ASSERT_FALSE(HasFailure());
    const QImage empty = a->snapShot();

    drawStroke(*a, {300, 300}, {700, 420});
    ASSERT_TRUE(waitForSamePage(*a, *b, 1));
    const Json before = graphicsOf(a->stats());

    SessionBoard& changer = ownerChanges ? *a : *b;
    changer.command("ChangeScreenSource {}");
    ASSERT_TRUE(changer.barrier());
    ASSERT_TRUE(waitForSamePage(changer, ownerChanges ? *b : *a, 0));
    ASSERT_TRUE(waitForSamePicture(*a, *b));
    EXPECT_LE(differingPixels(b->snapShot(), empty), 0) << "the page did not start over";

    drawStroke(*a, {300, 700}, {900, 740});
    ASSERT_TRUE(waitForSamePage(*a, *b, 1));
    const Json after = graphicsOf(a->stats());
    ASSERT_NE(after, before);
    const QImage onlyTheLast = a->snapShot();
    ASSERT_GT(differingPixels(onlyTheLast, empty), 1000);

    auto c = join("c", kLate);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSamePage(*a, *c, 1));
    EXPECT_EQ(graphicsOf(c->stats()), after);
    EXPECT_EQ(graphicsOf(b->stats()), after);
    // Nothing of the first stroke in anybody's pixels either.
    for (SessionBoard* board : {b.get(), c.get()}) {
      const QImage page = board->snapShot();
      ASSERT_FALSE(page.isNull());
      EXPECT_LE(differingPixels(page, onlyTheLast), page.width() * page.height() / 2000);
    }
  }
};

TEST_F(ScreenChangeEndToEndTest, AJoinerAfterTheOwnersScreenChangeShowsOnlyWhatCameAfter) {
  changeScreenBetweenStrokes(true);
}

TEST_F(ScreenChangeEndToEndTest, AJoinerAfterAMembersScreenChangeShowsOnlyWhatCameAfter) {
  changeScreenBetweenStrokes(false);
}

}  // namespace
