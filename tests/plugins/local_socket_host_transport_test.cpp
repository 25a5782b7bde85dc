/*
 * Runs the socket transport against a listening HostChannelServer, with both ends served by the
 * test's own event loop. The fixture starts the server and records what each end receives and
 * whether it was closed; the tests connect a board and wait until those records change. Nothing
 * arrives without the event loop, so each check of a delivery comes after a qWaitFor.
 */
#include "plugins/local_socket_host_transport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include "plugins/host_channel_server.h"
#include "tests/test_support.h"

namespace {

// A real local server and a board-side client in one process.
class LocalSocketHostTransportTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // A fresh name for each test keeps it apart from sockets of other tests and of runs at the
    // same time.
    ASSERT_TRUE(server.listen(HostChannelServer::uniqueName()));
    server.onConnected = [this](std::shared_ptr<LocalSocketHostTransport> t) {
      ++connections;
      // Keeps the host's end beyond this callback, so that tests can send through it and close it.
      hostEnd = t;
      hostEnd->onMessage = [this](const Json& m) { atHost.push_back(m); };
      hostEnd->onClosed = [this] { hostClosed = true; };
    };
  }

  // Returns without waiting for the connection; callers wait for isOpen() themselves. The handlers
  // are set before open() so that no early message or failure is missed.
  std::shared_ptr<LocalSocketHostTransport> connectBoard() {
    auto board = std::make_shared<LocalSocketHostTransport>(server.fullServerName());
    board->onMessage = [this](const Json& m) { atBoard.push_back(m); };
    board->onClosed = [this] { boardClosed = true; };
    board->open();
    return board;
  }

  HostChannelServer server;
  std::shared_ptr<LocalSocketHostTransport> hostEnd;
  int connections = 0;
  std::vector<Json> atHost, atBoard;
  bool hostClosed = false, boardClosed = false;
};

TEST_F(LocalSocketHostTransportTest, CarriesObjectsBothWaysWhole) {
  auto board = connectBoard();
  // The two ends learn of the connection separately, so both are waited for before anything is
  // sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return hostEnd && board->isOpen(); }, 5000));

  // A snapshot's background image is the biggest thing on the link: megabytes in one line.
  const std::string big(5 * 1024 * 1024, 'A');
  ASSERT_TRUE(board->send(Json{{"id", 1}, {"bgImg", big}}));
  ASSERT_TRUE(board->send(Json{{"id", 2}, {"nickName", "小明"}}));
  ASSERT_TRUE(hostEnd->send(Json{{"id", 1}, {"result", nullptr}}));

  // The 5 MiB line cannot be expected in one read, so this also shows that the receiver joins the
  // pieces and still finds the short line behind it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return atHost.size() == 2 && atBoard.size() == 1; }, 10000));
  EXPECT_EQ(atHost[0]["bgImg"].get<std::string>().size(), big.size());
  EXPECT_EQ(atHost[1]["nickName"], "小明");
  EXPECT_EQ(atBoard[0], (Json{{"id", 1}, {"result", nullptr}}));
}

TEST_F(LocalSocketHostTransportTest, SocketIsReachableByItsOwnerOnly) {
  // The full server name is used as a file path here, which holds where local sockets are files.
  const QFileInfo socketFile(server.fullServerName());
  ASSERT_TRUE(socketFile.exists()) << server.fullServerName().toStdString();
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // With the owner's bits masked out nothing may remain: one group or other bit, even read alone,
  // fails the test.
  EXPECT_EQ(socketFile.permissions() & others, QFileDevice::Permissions());
}

TEST_F(LocalSocketHostTransportTest, OnlyTheFirstBoardIsTaken) {
  auto first = connectBoard();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hostEnd != nullptr; }, 5000));
  bool secondClosed = false;
  // Built by hand, because connectBoard() would report the close in the fixture's shared flag and
  // not in one for this board alone.
  auto second = std::make_shared<LocalSocketHostTransport>(server.fullServerName());
  second->onClosed = [&] { secondClosed = true; };
  second->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return secondClosed; }, 5000));
  // The refused board never reached onConnected, and the first one keeps its link.
  EXPECT_EQ(connections, 1);
  EXPECT_TRUE(first->isOpen());
}

TEST_F(LocalSocketHostTransportTest, EitherEndLearnsThatTheOtherLeft) {
  auto board = connectBoard();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hostEnd && board->isOpen(); }, 5000));
  hostEnd->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return boardClosed; }, 5000));
  EXPECT_FALSE(board->isOpen());
  // Sending after the close reports failure by its return value.
  EXPECT_FALSE(board->send(Json{{"id", 1}}));
}

TEST_F(LocalSocketHostTransportTest, NoServerMeansClosedNotHanging) {
  bool closed = false;
  // No server listens under the longer name, so the failed connection has to come back through
  // onClosed.
  LocalSocketHostTransport board(server.fullServerName() + QStringLiteral("-missing"));
  board.onClosed = [&] { closed = true; };
  board.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
  EXPECT_FALSE(board.isOpen());
}

}  // namespace
