// A participant's page status with a new page list, over Redis: every board, the owner among
// them, and a member who joins later show the same current page with the same graphics.
#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <memory>

#include "tests/app/session_harness.h"

namespace session_test {
namespace {

class SessionPageStatusTest : public SessionTest {
 protected:
  // The owner, a peer, and another member whose link runs through `toOther`.
  void joinThree(const QString& name) {
    session = name;
    toOther = std::make_unique<LinkProxy>(redis.port());
    owner = join("owner", kOwner);
    peer = join("peer", kPeer);
    other = join("other", kFourth, toOther->port());
    ASSERT_FALSE(HasFailure());
  }

  // The peer changes the screen; the change and the status after it are then in the log.
  void peerChangesTheScreen() {
    const int stored = logLength();
    peer->command("ChangeScreenSource {}");
    ASSERT_TRUE(peer->barrier());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLength() >= stored + 2; }, kWaitMs));
  }

  std::unique_ptr<LinkProxy> toOther;
  std::unique_ptr<SessionBoard> owner, peer, other;

  // The boards hold the page list and show its first page with the graphics `owner` shows.
  static void expectSamePages(const std::vector<SessionBoard*>& boards, const Json& pages,
                              size_t graphics) {
    SessionBoard& owner = *boards.front();
    Json want;
    ASSERT_TRUE(owner.waitFor(
        [&](const Json& s) {
          want = graphicsOf(s);
          return s.value("pages", Json()) == pages && want.size() == graphics;
        },
        "on the new pages with " + std::to_string(graphics) + " graphics"));
    for (SessionBoard* b : boards) {
      ASSERT_TRUE(b->waitFor(
          [&](const Json& s) {
            return s.value("pages", Json()) == pages && s.value("current", -1) == 0 &&
                   graphicsOf(s) == want;
          },
          "showing " + want.dump() + " on " + pages.dump()));
    }
    const QImage first = owner.snapShot();
    ASSERT_FALSE(first.isNull());
    for (SessionBoard* b : boards) {
      // The author draws its own stroke a little differently at the edges.
      EXPECT_LE(differingPixels(first, b->snapShot()), first.width() * first.height() / 2000);
    }
  }
};

TEST_F(SessionPageStatusTest, AParticipantsNewPageListShowsAlikeOnEveryBoard) {
  session = QStringLiteral("page-status");
  auto owner = join("owner", kOwner);
  auto peer = join("peer", kPeer);
  auto other = join("other", kFourth);
  drawStroke(*owner, {300, 300}, {1000, 500});
  drawStroke(*peer, {300, 600}, {1100, 250});
  ASSERT_TRUE(waitForSamePage(*owner, *peer, 2));
  ASSERT_TRUE(waitForSamePage(*owner, *other, 2));

  const Json pages = Json::array({"p_fresh_one", "p_fresh_two"});
  const Json status = {
      {"ts", QDateTime::currentMSecsSinceEpoch()},
      {"cp", 0},
      {"pd", Json::array({Json{{"id", "p_fresh_one"}}, Json{{"id", "p_fresh_two"}}})}};
  ASSERT_EQ(peer->ask("pages " + QString::fromStdString(status.dump())), "ok");
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 0);
  // What the windows show: the new page, empty, on every board.
  const QImage shown = owner->grab();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(differingPixels(shown, peer->grab()), 0);
  EXPECT_EQ(differingPixels(shown, other->grab()), 0);

  // The owner's next stroke lands on that page alone, and a member who joins now sees the same.
  drawStroke(*owner, {400, 200}, {900, 700});
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 1);
  auto late = join("late", kLate);
  expectSamePages({owner.get(), peer.get(), other.get(), late.get()}, pages, 1);
}

// A member reads nothing for a while, but what it draws meanwhile is stored, before another's
// screen change and page status. Back, it learns the page started over after its stroke: it drops
// the stroke as the others did, and every board shows the same page from there.
TEST_F(SessionPageStatusTest, WhatAMemberDrewBeforeAnothersScreenChangeGoesOnItsOwnBoardToo) {
  ASSERT_NO_FATAL_FAILURE(joinThree("drawn-before-the-change"));
  toOther->keepAway(LinkProxy::Role::reader);
  ASSERT_TRUE(
      other->waitFor([](const Json& s) { return s.value("connection", 2) != 2; }, "cut off"));
  drawStroke(*other, {300, 300}, {1000, 500});
  ASSERT_TRUE(waitForSamePage(*other, *owner, 1));
  ASSERT_TRUE(waitForSamePage(*other, *peer, 1));

  ASSERT_NO_FATAL_FAILURE(peerChangesTheScreen());
  ASSERT_TRUE(waitForSamePage(*peer, *owner, 0));
  toOther->restore();
  ASSERT_TRUE(other->waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "back"));
  const Json pages = owner->stats().value("pages", Json());
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 0);

  drawStroke(*owner, {400, 200}, {900, 700});
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 1);
}

// A member's stroke waits for the log, its writing link away, while another's screen change comes
// in: the log holds the stroke after the change, so it stays on the page that starts over, on its
// author's board as on the others.
TEST_F(SessionPageStatusTest, AStrokeWaitingForTheLogOverAnothersScreenChangeStaysOnTheNewPage) {
  ASSERT_NO_FATAL_FAILURE(joinThree("waiting-over-the-change"));
  drawStroke(*owner, {300, 600}, {1100, 250});
  ASSERT_TRUE(waitForSamePage(*owner, *other, 1));
  const Json gone = graphicsOf(owner->stats()).at(0);

  toOther->keepAway(LinkProxy::Role::writer);
  drawStroke(*other, {300, 300}, {1000, 500});
  ASSERT_TRUE(other->waitFor([](const Json& s) { return graphicsOf(s).size() == 2; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(peerChangesTheScreen());
  // The change reached the member while its stroke still waits.
  ASSERT_TRUE(other->waitFor(
      [&](const Json& s) {
        const Json shown = graphicsOf(s);
        return std::find(shown.begin(), shown.end(), gone) == shown.end();
      },
      "started over"));
  toOther->restore();
  const Json pages = owner->stats().value("pages", Json());
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 1);
}

}  // namespace
}  // namespace session_test
