#pragma once

#include <hiredis/hiredis.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "redis_link.h"
#include "redis_url.h"

namespace dorvak {

// The administrator's relay of one provisioned session: members may not write the session's log
// or laser stream, only inboxes of their own (see session_functions.lua), and this moves what
// the inboxes hold into the log and laser stream, with ids Redis chooses and each entry's proof
// in its writer's proof stream. Each move is one call that takes the entries out of the inbox
// too, so a relay stopped anywhere loses and doubles nothing: what members send meanwhile waits
// in their inboxes. Members take turns, a bounded move each, so one's flood holds back another's
// entries by at most one move.
class SessionRelay {
 public:
  // `url` names a node of the Redis (any node of a cluster) and the administrator's credentials.
  SessionRelay(const RedisUrl& url, std::string sessionId);
  ~SessionRelay();
  SessionRelay(const SessionRelay&) = delete;
  SessionRelay& operator=(const SessionRelay&) = delete;

 private:
  void run();
  Link connect(std::string* why);
  Outcome serve(redisContext* c);
  Outcome listMembers(redisContext* c);
  Outcome moveRound(redisContext* c, size_t* moved);
  Outcome waitForEntries(redisContext* c);
  bool pause(std::chrono::milliseconds delay);
  void say(const std::string& line);

  const RedisUrl url_;
  const std::string sessionId_;
  const std::string prefix_;
  std::vector<std::string> members_;  // relay thread only
  std::set<std::string> stuck_;       // members whose last move was refused
  std::chrono::steady_clock::time_point listed_;
  std::string said_;  // the last trouble logged, said once until it changes

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  redisContext* ctx_ = nullptr;  // set while the relay holds a link
  std::thread thread_;
};

}  // namespace dorvak
