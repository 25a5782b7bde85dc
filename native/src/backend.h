#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port_poster.h"

namespace dorvak {

struct MemberInfo {
  std::string nickName;
  std::string qxNumber;
  int32_t role = 0;  // 0 owner, 1 participant
  std::string sessionId;
  std::string ownerQxNumber;
  std::string marsHost;
  int32_t clientVersion = 0;
  bool infinite = false;

  bool isOwner() const { return role == 0; }
};

// What a member sends to the others.
enum class EntryKind { action, status, canvas, screen, laser };

// One running link of a member to its session. Every operation returns promptly and may be
// called from any thread.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void start() = 0;
  virtual void send(EntryKind kind, std::string data) = 0;
  // The owner ends the session for everybody.
  virtual void close() = 0;
  // A participant goes; nothing more of it is sent.
  virtual void leave() = 0;
  // Stops everything and posts 99 (once).
  virtual void end() = 0;
  virtual void networkChanged() = 0;
  virtual void ensureConnected() = 0;
};

std::unique_ptr<Backend> makeEmbeddedBackend(const MemberInfo& info,
                                             std::shared_ptr<PortPoster> poster);

}  // namespace dorvak
