/*
 * Runs setupFromArguments over launch argument lists that hold the channel option in its two
 * spellings, broken, or not at all. The call edits the list in place and, when it finds a server
 * name, leaves a socket transport with that name in the messenger.
 */
#include "plugins/host_messenger.h"

#include <gtest/gtest.h>

#include "plugins/local_socket_host_transport.h"
#include "tests/test_support.h"

namespace {

class HostMessengerTest : public WbTest {};

TEST_F(HostMessengerTest, TakesTheChannelOptionOutOfTheLaunchArguments) {
  struct Case {
    QStringList arguments;
    bool found;
    QStringList rest;
    QString server;
  };
  const QStringList six = {"10001", "123456", "M", "10001", "0", "x"};
  const std::vector<Case> cases = {
      {six + QStringList{"--host-channel", "/tmp/s"}, true, six, "/tmp/s"},
      {QStringList{"--host-channel=/tmp/t"} + six, true, six, "/tmp/t"},
      {six, false, six, ""},
      {six + QStringList{"--host-channel"}, false, six + QStringList{"--host-channel"}, ""},
      {six + QStringList{"--host-channel="}, false, six, ""},
  };
  for (const auto& c : cases) {
    HostMessenger m;
    // A copy, because the call takes the option out of the list it is given.
    QStringList arguments = c.arguments;
    EXPECT_EQ(m.setupFromArguments(arguments), c.found) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(arguments, c.rest);
    auto* t = dynamic_cast<LocalSocketHostTransport*>(m.transport());
    // The cast also gives null when no transport was set.
    EXPECT_EQ(t != nullptr, c.found);
    if (t) {
      EXPECT_EQ(t->serverName(), c.server);
    }
    EXPECT_FALSE(m.isOpen());  // nothing connects before the board is ready
  }
}

}  // namespace
