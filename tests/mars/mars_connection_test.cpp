/*
 * Runs the binding against a real library file, from loading it to a full join and rejoin.
 * Messages from the library reach the receive port and are collected while the test's event loop
 * runs. The other tests cover how a library path is chosen and which error a bad one raises.
 */
#include "mars/mars_connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "dorvak_mars.h"
#include "mars/mars_receive_port.h"

namespace {

std::string uniqueSession() {
  // A session's content outlives the connection, so a reused name would bring back an earlier
  // test's board. The process id separates runs and the counter separates calls within one.
  static int n = 0;
  return "binding-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Joins an embedded session through the binding, the way the board does.
struct Joined {
  MarsConnection connection{QStringLiteral(WB_MARS_LIBRARY)};
  MarsReceivePort port;
  std::vector<MarsPortMessage> messages;

  explicit Joined(const std::string& session) {
    connection.setPortApi(MarsReceivePort::nativeApi());
    connection.registerPort(port.nativePort());
    connection.setInfo("张三", "1001", 0, session, "1001", "local");
    connection.setMoreInfo(200, 0);
    // The callback captures this, so a Joined must stay where it was built.
    port.listen([this](const MarsPortMessage& m) { messages.push_back(m); });
    // The port and the listener are in place before the start, so the first events are collected
    // too.
    EXPECT_EQ(connection.startConnection(), 0);
  }
  bool waitForEvent(qint64 code) {
    // qWaitFor runs the event loop, which delivers the messages; it gives up after 20 seconds and
    // the result is then false.
    return QTest::qWaitFor(
        [&] {
          for (const auto& m : messages)
            if (m.kind == MarsPortMessage::Kind::integer && m.value == code) return true;
          return false;
        },
        20000);
  }
  // Integers appear as their value and records as h plus the fetch type, so a whole join compares
  // as one list.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (const auto& m : messages)
      out.push_back(m.kind == MarsPortMessage::Kind::integer
                        ? std::to_string(m.value)
                        : "h" + std::to_string(m.record.fetchType));
    return out;
  }
};

TEST(MarsConnectionTest, ABoardJoinsAloneAndGetsItsBoardBackOnTheNextJoin) {
  const std::string session = uniqueSession();
  const std::string chinese = R"({"a":{"t":"中文"}})";
  {
    Joined first(session);
    ASSERT_TRUE(first.waitForEvent(DORVAK_EVENT_DATA_DEALT));
    EXPECT_EQ(first.trace(), (std::vector<std::string>{"0", "1", "2", "5", "h0", "7"}));
    first.connection.sendAction4Remote(chinese);
    first.connection.sendAction4Remote("");
    first.connection.sendWBStatus4Remote(R"({"cp":0})");
    first.connection.sendWBCanvasSize(R"({"ws_w":1,"ws_h":1,"type":0})");
    first.connection.sendLaserPen("{}");
    first.connection.closeWhiteboard();
    first.connection.endConnection();
    // The port must live until the closing event arrives, since leaving this scope destroys it.
    ASSERT_TRUE(first.waitForEvent(DORVAK_EVENT_CLOSED));
  }
  Joined again(session);
  ASSERT_TRUE(again.waitForEvent(DORVAK_EVENT_DATA_DEALT));
  // Index 4 is the h0 entry in the order of events checked above; at() throws if fewer messages
  // came.
  const auto& record = again.messages.at(4).record;
  EXPECT_EQ(record.error, "");
  // Both actions return in the order sent, the empty one included.
  EXPECT_EQ(record.syncContents, (std::vector<std::string>{chinese, ""}));
  EXPECT_EQ(record.update, std::optional<std::string>(R"({"cp":0})"));
  again.connection.endConnection();
}

TEST(MarsConnectionTest, ALibraryThatCannotBeUsedFailsTheConstructorWithItsReason) {
  struct Case {
    QString path;
    std::string reason;
  };
  // One case each for a missing export, a file that does not exist and a path that is not
  // absolute.
  const std::vector<Case> cases = {
      {QFileInfo(WB_MARS_LIBRARY).dir().filePath("libDorvakMarsIncomplete.so"),
       "sendLaserPenAsync"},
      {QDir::temp().filePath("no-such-dir/libDorvakMars.so"), "no-such-dir"},
      {QStringLiteral("libDorvakMars.so"), "not absolute"},
  };
  for (const auto& c : cases) {
    try {
      MarsConnection connection(c.path);
      ADD_FAILURE() << c.path.toStdString() << " opened";
    } catch (const MarsLibraryError& e) {
      // Only part of the message is compared, so the rest of its wording is free to change.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(MarsConnectionTest, TheLibraryIsLookedForNextToTheProgramUnlessTheEnvironmentSaysElse) {
  // Starts from an unset variable, because the surroundings may already define one.
  qunsetenv("WB_MARS_LIBRARY");
  EXPECT_EQ(MarsConnection::libraryPath(),
            QCoreApplication::applicationDirPath() + "/libDorvakMars.so");
  // The quoted name is the environment variable; the bare one is the path set at build time.
  qputenv("WB_MARS_LIBRARY", WB_MARS_LIBRARY);
  EXPECT_EQ(MarsConnection::libraryPath(), QStringLiteral(WB_MARS_LIBRARY));
  EXPECT_NO_THROW(MarsConnection());
  qputenv("WB_MARS_LIBRARY", "relative/libDorvakMars.so");
  // A relative path from the environment is refused just like one passed in.
  EXPECT_THROW(MarsConnection(), MarsLibraryError);
  qunsetenv("WB_MARS_LIBRARY");
}

}  // namespace
