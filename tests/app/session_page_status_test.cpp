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
    // A board that joined before the owner's page status was stored hears of it live; until
    // then it draws on a page of its own, which the tests' cuts must not catch.
    Json pages;
    ASSERT_TRUE(ownerOnItsPages(pages));
    for (SessionBoard* b : {peer.get(), other.get()}) {
      ASSERT_TRUE(b->waitFor([&](const Json& s) { return s.value("pages", Json()) == pages; },
                             "on the owner's pages " + pages.dump()));
    }
  }

  // Waits until the owner is on pages, which it leaves in `pages`.
  bool ownerOnItsPages(Json& pages) {
    return owner->waitFor(
        [&](const Json& s) {
          pages = s.value("pages", Json());
          return pages.is_array() && !pages.empty();
        },
        "on its pages");
  }

  // The peer changes the screen; the change and the status after it are then in the log.
  void peerChangesTheScreen() {
    const int stored = logLength();
    peer->command("ChangeScreenSource {}");
    ASSERT_TRUE(peer->barrier());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLength() >= stored + 2; }, kWaitMs));
  }

  // Takes the log's newest entry out, and puts it back later as a new one with its writer's
  // proof: a member reading in between finds the log without it.
  std::string holdNewestEntry() {
    return redis.command({"EVAL",
                          "local e = redis.call('XREVRANGE', KEYS[1], '+', '-', 'COUNT', 1)[1] "
                          "redis.call('XDEL', KEYS[1], e[1]) "
                          "redis.call('SET', KEYS[2], cjson.encode(e[2])) return e[1]",
                          "2", logKey(), logKey() + ":held"});
  }
  std::string putHeldEntryBack() {
    const std::string prefix = logKey().substr(0, logKey().size() - 3);
    return redis.command({"EVAL",
                          "local f = cjson.decode(redis.call('GET', KEYS[2])) "
                          "local id = redis.call('XADD', KEYS[1], '*', unpack(f)) "
                          "for i = 1, #f, 2 do if f[i] == 'u' then "
                          "redis.call('XADD', ARGV[1] .. 'm:' .. f[i + 1], id, 'p', '1') end end "
                          "return id",
                          "2", logKey(), logKey() + ":held", prefix});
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

// A member cut off draws; another changes the screen, and the member is back reading before that
// change's page status is in the log, and before its own stroke is: the stroke lies after the
// change in the log, so once the status names the page the member shows it as the others do.
TEST_F(SessionPageStatusTest, AStrokeStoredAfterAnothersScreenChangeStaysWhenTheStatusComesLate) {
  ASSERT_NO_FATAL_FAILURE(joinThree("stored-after-the-change"));
  toOther->cut();
  ASSERT_TRUE(
      other->waitFor([](const Json& s) { return s.value("connection", 2) != 2; }, "cut off"));
  drawStroke(*other, {300, 300}, {1000, 500});
  ASSERT_TRUE(other->waitFor([](const Json& s) { return graphicsOf(s).size() == 1; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(peerChangesTheScreen());
  const std::string held = holdNewestEntry();
  ASSERT_FALSE(held.empty());

  // Reading again, still not writing: the page starts over and no status names it yet.
  toOther->restore();
  toOther->keepAway(LinkProxy::Role::writer);
  ASSERT_TRUE(other->waitFor([](const Json& s) { return graphicsOf(s).empty(); }, "started over"));
  const Json pages = owner->stats().value("pages", Json());
  ASSERT_FALSE(putHeldEntryBack().empty());
  ASSERT_TRUE(other->waitFor([&](const Json& s) { return s.value("pages", Json()) == pages; },
                             "on the status's pages"));
  toOther->restore();
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, 1);
}

// A participant joins before the owner, so that no page status is stored yet, and its link is
// down before the owner's first one is: what it draws meanwhile reaches every board once it is
// back, whichever of its links was down.
// With another member's screen change meanwhile, nothing drawn before it stays, on any board.
struct CutBeforeTheFirstStatus {
  const char* link;  // "both", "reader" or "writer"
  bool screenChange;
};

class CutBeforeTheFirstStatusTest : public SessionPageStatusTest,
                                    public ::testing::WithParamInterface<CutBeforeTheFirstStatus> {
};

TEST_P(CutBeforeTheFirstStatusTest, WhatTheMemberDrewMeanwhileReachesEveryone) {
  const std::string how = GetParam().link;
  const bool change = GetParam().screenChange;
  session = QString::fromStdString("cut-before-the-first-status-" + how + (change ? "-c" : ""));
  toOther = std::make_unique<LinkProxy>(redis.port());
  other = join("other", kFourth, toOther->port());
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(other->waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "in"));
  if (how == "reader")
    toOther->keepAway(LinkProxy::Role::reader);
  else if (how == "writer")
    toOther->keepAway(LinkProxy::Role::writer);
  else
    toOther->cut();
  if (how != "writer") {
    ASSERT_TRUE(
        other->waitFor([](const Json& s) { return s.value("connection", 2) != 2; }, "cut off"));
  }
  drawStroke(*other, {300, 300}, {1000, 500});
  ASSERT_TRUE(other->waitFor([](const Json& s) { return graphicsOf(s).size() == 1; }, "drawn"));

  owner = join("owner", kOwner);
  peer = join("peer", kPeer);
  ASSERT_FALSE(HasFailure());
  Json pages;
  ASSERT_TRUE(ownerOnItsPages(pages));
  // The owner may already show the member's stroke: with its reader away, the member stored it.
  const size_t shown = graphicsOf(owner->stats()).size();
  drawStroke(*owner, {400, 200}, {900, 700});
  ASSERT_TRUE(
      owner->waitFor([&](const Json& s) { return graphicsOf(s).size() == shown + 1; }, "drawn"));
  if (change) {
    ASSERT_NO_FATAL_FAILURE(peerChangesTheScreen());
    pages = owner->stats().value("pages", Json());
  }
  toOther->restore();
  ASSERT_TRUE(other->waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "back"));
  expectSamePages({owner.get(), peer.get(), other.get()}, pages, change ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Links, CutBeforeTheFirstStatusTest,
                         ::testing::Values(CutBeforeTheFirstStatus{"both", false},
                                           CutBeforeTheFirstStatus{"reader", false},
                                           CutBeforeTheFirstStatus{"writer", false},
                                           CutBeforeTheFirstStatus{"both", true},
                                           CutBeforeTheFirstStatus{"reader", true}));

}  // namespace
}  // namespace session_test
