#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <set>

#include "tests/app/session_harness.h"

namespace {

using session_test::differingPixels;
using session_test::graphicsOf;
using session_test::kLate;
using session_test::kOwner;
using session_test::kPeer;
using session_test::lassoAround;
using session_test::line;
using session_test::LinkProxy;
using session_test::SessionBoard;

// Two or three boards in one session kept in a Redis server of the test's own.
class SessionEndToEndTest : public session_test::SessionTest {};

// A stroke, a shape and a text drawn on A show on B where A shows them; A gets no copy of its
// own; B's undo of its own stroke reaches A; a board joining late shows the same page.
TEST_F(SessionEndToEndTest, WhatOneBoardDrawsEveryBoardShows) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  const QImage empty = a->snapShot();

  drawStroke(*a, {300, 300}, {700, 420});
  a->command(R"(tool_shape {"color":"#2196F3","shape":"rect","style":"fill","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->drag(line({900, 200}, {1250, 420}));
  a->command(R"(tool_text {"color":"#FFEB3B","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->click({300, 620});
  ASSERT_TRUE(a->waitFor([](const Json& s) { return s.value("textField", false); }, "typing"));
  EXPECT_EQ(a->ask("type Hello board"), "ok");
  a->click({1000, 750});  // ends the text
  a->command("tool_mouse");
  ASSERT_TRUE(a->barrier());

  ASSERT_TRUE(waitForSamePage(*a, *b, 3));
  expectSamePicture(*a, *b, empty);

  // B's stroke reaches A after anything A sent: had A's own actions come back, they are in.
  drawStroke(*b, {300, 800}, {800, 820});
  ASSERT_TRUE(waitForSamePage(*b, *a, 4));
  std::set<std::string> ids;
  for (const auto& g : graphicsOf(a->stats())) ids.insert(g[1].get<std::string>());
  EXPECT_EQ(ids.size(), 4u);

  b->command("tool_undo");
  ASSERT_TRUE(b->barrier());
  ASSERT_TRUE(waitForSamePage(*b, *a, 3));
  expectSamePicture(*a, *b, empty);

  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSamePage(*a, *c, 3));
  expectSamePicture(*a, *c, empty);
}

// The edits reach the peer: A moves its stroke with the select tool; from the selection's toolbar
// A copies it and deletes the copy, then raises the stroke over B's; B erases its own stroke; A
// clears its own graphics and takes that back. Each time both boards show one page.
TEST_F(SessionEndToEndTest, EditsOnOneBoardShowOnTheOther) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  const QImage empty = a->snapShot();

  drawStroke(*a, {300, 300}, {700, 420});
  ASSERT_TRUE(waitForSamePage(*a, *b, 1));
  drawStroke(*b, {300, 700}, {800, 720});
  ASSERT_TRUE(waitForSamePage(*b, *a, 2));
  const Json drawnOrder = graphicsOf(a->stats());
  const QImage drawn = a->snapShot();

  // A lasso round A's stroke, then a drag on its frame. The toolbar's buttons follow at once: a
  // snapshot would end the selection.
  a->command("tool_select");
  ASSERT_TRUE(a->barrier());
  a->drag(lassoAround({260, 260, 480, 200}));
  a->drag(line({500, 360}, {700, 460}));
  ASSERT_TRUE(a->clickButton("Copy"));  // selects the copy
  ASSERT_TRUE(waitForSamePage(*a, *b, 3));
  ASSERT_TRUE(a->clickButton("Delete"));
  ASSERT_TRUE(waitForSamePage(*a, *b, 2));
  EXPECT_EQ(graphicsOf(a->stats()), drawnOrder);

  a->drag(lassoAround({460, 360, 480, 200}));  // round the moved stroke
  ASSERT_TRUE(a->clickButton("Top"));
  ASSERT_TRUE(waitForSamePage(*a, *b, 2));
  EXPECT_EQ(graphicsOf(a->stats()), Json({drawnOrder[1], drawnOrder[0]}));
  a->command("tool_mouse");
  ASSERT_TRUE(a->barrier());
  ASSERT_TRUE(waitForSamePicture(*a, *b));
  EXPECT_GT(differingPixels(a->snapShot(), drawn), 2000) << "the stroke did not move";

  // B's eraser takes its own stroke away.
  b->command("tool_eraser");
  ASSERT_TRUE(b->barrier());
  b->drag(line({550, 640}, {550, 780}));
  b->command("tool_mouse");
  ASSERT_TRUE(b->barrier());
  ASSERT_TRUE(waitForSamePage(*b, *a, 1));
  ASSERT_TRUE(waitForSamePicture(*b, *a));

  // A clears its own graphics; its undo brings the moved stroke back on both boards.
  a->command("tool_clear");
  ASSERT_TRUE(a->barrier());
  ASSERT_TRUE(waitForSamePage(*a, *b, 0));
  ASSERT_TRUE(waitForSamePicture(*a, *b));
  a->command("tool_undo");
  ASSERT_TRUE(a->barrier());
  ASSERT_TRUE(waitForSamePage(*a, *b, 1));
  ASSERT_TRUE(waitForSamePicture(*a, *b));
  EXPECT_GT(differingPixels(b->snapShot(), empty), 1000) << "the stroke is not back";
}

// B loses its link to the server while A draws; once back, B shows what A shows, once. Then the
// owner leaves: the session ends for B too.
TEST_F(SessionEndToEndTest, APeerThatLostItsLinkCatchesUpAndTheOwnerEndsTheSession) {
  LinkProxy proxy(redis.port());
  ASSERT_TRUE(proxy.listening());
  auto a = join("a", kOwner);
  auto b = join("b", kPeer, proxy.port());
  ASSERT_FALSE(HasFailure());
  const QImage empty = a->snapShot();

  drawStroke(*a, {300, 300}, {700, 420});
  ASSERT_TRUE(waitForSamePage(*a, *b, 1));

  proxy.cut();
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s.value("connection", 2) != 2; }, "cut off"));
  const int before = logLength();
  drawStroke(*a, {300, 600}, {900, 650});
  a->command(R"(tool_shape {"color":"#2196F3","shape":"rect","style":"fill","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->drag(line({1000, 200}, {1300, 500}));
  // Both actions are in the session's log before B comes back: B gets them as missed ones.
  ASSERT_TRUE(QTest::qWaitFor([&] { return logLength() >= before + 2; }, session_test::kWaitMs));
  EXPECT_EQ(graphicsOf(b->stats()).size(), 1u);

  proxy.restore();
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "back"));
  ASSERT_TRUE(waitForSamePage(*a, *b, 3));
  std::set<std::string> ids;
  for (const auto& g : graphicsOf(b->stats())) ids.insert(g[1].get<std::string>());
  EXPECT_EQ(ids.size(), 3u);
  expectSamePicture(*a, *b, empty);

  a->command("LeaveWhiteBoard");
  EXPECT_TRUE(b->waitForOutput(
      QStringLiteral(R"(shutdownCompleteCallback {"message":"shut down code: 99"})")));
}

// A's laser pointer shows on B's window while A is in laser mode, and goes when A leaves it.
TEST_F(SessionEndToEndTest, ThePeersLaserDotFollowsTheOwnersPointer) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  const QImage before = b->grab();
  ASSERT_FALSE(before.isNull());

  a->command("tool_laserpen");
  ASSERT_TRUE(a->barrier());
  for (const QPointF& p : line({400, 300}, {800, 450})) a->hover(p);

  const QString on = QStringLiteral(R"(laserActiveCallback {"message":true})");
  const QString off = QStringLiteral(R"(laserActiveCallback {"message":false})");
  ASSERT_TRUE(b->waitForOutput(on));
  ASSERT_TRUE(b->waitFor(
      [](const Json& s) {
        const Json at = s.value("peerDotAt", Json::array());
        return s.value("peerDot", false) && !s.value("peerDotGliding", true) && at.size() == 2 &&
               std::abs(at[0].get<double>() - 800) < 1 && std::abs(at[1].get<double>() - 450) < 1;
      },
      "showing the dot at A's pointer"));
  const QRect dot(800 - 24, 450 - 24, 48, 48);
  EXPECT_GT(differingPixels(b->grab(), before, dot), 200);

  a->command(R"(tool_pen {"color":"#FF0000","size":"l","brush":"normal"})");
  ASSERT_TRUE(b->waitForOutput(off));
  ASSERT_TRUE(b->waitFor([](const Json& s) { return !s.value("peerDot", true); }, "without dot"));
  EXPECT_EQ(differingPixels(b->grab(), before, dot), 0);
  EXPECT_EQ(b->countOutput(on), 1);
}

}  // namespace
