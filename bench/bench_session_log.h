#pragma once

#include <string>

#include "model/utils.h"
#include "page/f_page_manager.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/native/redis_server.h"

// A session's log key in Redis, as the long link names it.
inline std::string sessionLogKey(const std::string& session) { return "wb:{" + session + "}:log"; }

// Appends an entry to a session's log as the member's own link writes it: with, in the same
// script call, its proof under the same id in the member's proof stream. Readers ignore an entry
// without its proof.
inline std::string appendAsMember(RedisServer& redis, const std::string& session,
                                  const std::string& member, const std::string& kind,
                                  const std::string& data) {
  return redis.command({"EVAL",
                        "local id = redis.call('XADD', KEYS[1], '*', 'k', ARGV[1], 'u', ARGV[2], "
                        "'c', ARGV[3], 'd', ARGV[4]) redis.call('XADD', KEYS[2], id, 's', '1') "
                        "return id",
                        "2", sessionLogKey(session), "wb:{" + session + "}:m:" + member, kind,
                        member, member + "-link", data});
}

// The status an owner's board writes for a page of the given id at 1600 x 900.
inline std::string onePageStatus(const std::string& pageId) {
  FPageManager manager(1600, 900);
  FPagePtr page = manager.generatePage();
  page->id = pageId;
  manager.cp = 0;
  return Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveWBStatus4Remote(&manager));
}
