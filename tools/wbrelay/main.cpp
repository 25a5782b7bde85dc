// The administrator's relay for provisioned sessions (scripts/provision-session): members may
// write only their own inboxes, and this moves what they send into each session's log.
//
//   wbrelay [-n host:port] SESSION...
//
// -n: a node of the Redis (any node of a cluster; default 127.0.0.1:6379). The administrator's
// password comes from REDISCLI_AUTH and its user from REDISCLI_USER (default when unset), as for
// the provisioning script: never from the command line. Runs until SIGINT or SIGTERM.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "redis_url.h"
#include "session_relay.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: wbrelay [-n host:port] SESSION...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dorvak::RedisUrl url;
  url.host = "127.0.0.1";
  std::vector<std::string> sessions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      const std::string node = argv[++i];
      const size_t colon = node.rfind(':');
      if (colon == std::string::npos) return usage();
      url.host = node.substr(0, colon);
      url.port = std::atoi(node.c_str() + colon + 1);
      if (url.port <= 0 || url.port > 65535) return usage();
    } else if (arg.starts_with("-")) {
      return usage();
    } else if (!dorvak::validSessionId(arg)) {
      std::fprintf(stderr, "wbrelay: not a session id: %s\n", arg.c_str());
      return 2;
    } else {
      sessions.push_back(arg);
    }
  }
  if (sessions.empty()) return usage();
  const char* password = std::getenv("REDISCLI_AUTH");
  if (!password || !*password) {
    std::fprintf(stderr, "wbrelay: REDISCLI_AUTH must hold the administrator's password\n");
    return 2;
  }
  url.password = password;
  url.hasPassword = true;
  if (const char* user = std::getenv("REDISCLI_USER")) url.user = user;

  // The relays' threads leave the end signals to the one that waits for them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::vector<std::unique_ptr<dorvak::SessionRelay>> relays;
  for (const auto& session : sessions) {
    relays.push_back(std::make_unique<dorvak::SessionRelay>(url, session));
    std::fprintf(stderr, "wbrelay: relaying session %s through %s:%d\n", session.c_str(),
                 url.host.c_str(), url.port);
  }
  int signal = 0;
  sigwait(&ending, &signal);
  relays.clear();
  return 0;
}
