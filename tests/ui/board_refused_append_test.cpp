#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>

#include "tests/log_capture.h"
#include "tests/native/redis_server.h"
#include "tests/ui/peer_board.h"
#include "utils/network_status.h"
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
// drawing on as if its strokes reached the others. Once the log is mended and the network says
// it is there, the board is back and what it drew meanwhile is stored.
TEST_F(BoardRefusedAppendTest, ABoardWhoseAppendsAreRefusedShowsALostLinkUntilItIsBack) {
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

  // Mended as an administrator would: the seal goes, and the next id follows the last entry.
  ASSERT_EQ(redis_.command({"EVAL",
                            "redis.call('XDEL', KEYS[1], ARGV[1]) "
                            "local top = redis.call('XREVRANGE', KEYS[1], '+', '-', 'COUNT', 1)"
                            "[1][1] "
                            "return redis.call('XSETID', KEYS[1], top, 'MAXDELETEDID', top)",
                            "1", log, kLastId}),
            "OK");
  // Same network as before, and reachable: the board asks its failed link to connect again.
  const NetworkStatus online{session.networkStatus ? session.networkStatus->connectivity
                                                   : QList{ConnectivityResult::other},
                             true};
  board.state().mars().onNetworkStatus(online);
  board.state().mars().onNetworkStatus(online);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return session.connectionStatus == ConnectionStatus::connected && allStored(); },
      PeerBoard::kWaitMs));
  EXPECT_EQ(board.myStrokes(), 3);
  const auto& lines = LogCapture::lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("Callback received: 4")), 1);
}

}  // namespace
