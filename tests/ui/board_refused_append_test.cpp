#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>

#include "tests/log_capture.h"
#include "tests/native/redis_server.h"
#include "tests/ui/peer_board.h"
#include "utils/toast_utils.h"

namespace {

// The last id there is: once the log holds it, Redis refuses every append after it.
constexpr const char* kLastId = "18446744073709551615-18446744073709551615";

class BoardRefusedAppendTest : public PeerBoardWindowTest {
 protected:
  void SetUp() override {
    PeerBoardWindowTest::SetUp();
    ASSERT_TRUE(redis_.ready()) << "redis-server did not start";
    // Long enough to be seen however busy the machine is.
    ToastUtils::setDurationForTests(PeerBoard::kWaitMs);
  }
  void TearDown() override {
    ToastUtils::resetForTests();
    PeerBoardWindowTest::TearDown();
  }

  RedisServer redis_;
};

// A board whose appends Redis refuses says so once and shows it as a lost link, instead of
// drawing on as if its strokes reached the others.
TEST_F(BoardRefusedAppendTest, ABoardWhoseAppendsAreRefusedShowsALostLinkOnce) {
  const std::string sessionId = freshSession("refused");
  PeerBoard board(sessionId);
  ASSERT_TRUE(board.start(redis_.url()));
  const SessionLink& session = board.state().mars().session();
  const auto allStored = [&] { return session.unloggedActions.empty(); };
  ASSERT_TRUE(board.drawStroke({300, 300}, {700, 420}));
  ASSERT_TRUE(QTest::qWaitFor(allStored, PeerBoard::kWaitMs));
  const std::string log = "wb:{" + sessionId + "}:log";
  ASSERT_EQ(redis_.command({"XADD", log, kLastId, "k", "x"}), kLastId);

  LogCapture captured;
  ASSERT_TRUE(board.drawStroke({300, 600}, {900, 650}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session.connectionStatus == ConnectionStatus::failed; },
                              PeerBoard::kWaitMs));
  EXPECT_TRUE(ToastUtils::isShown()) << "the toast of a lost link";
  ASSERT_TRUE(board.drawStroke({1000, 300}, {1300, 500}));
  EXPECT_FALSE(allStored());

  EXPECT_EQ(session.connectionStatus, ConnectionStatus::failed);
  EXPECT_EQ(board.myStrokes(), 3);
  const auto& lines = LogCapture::lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("Callback received: 4")), 1);
}

}  // namespace
