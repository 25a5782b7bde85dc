#pragma once

#include <memory>

#include "backend.h"
#include "redis_url.h"

namespace dorvak {

// A member of a session kept in Redis Streams: everything members send is one stream per
// session, laser moves a second, capped one; all keys of a session share its hash tag.
std::unique_ptr<Backend> makeRedisBackend(const MemberInfo& info, const RedisUrl& url,
                                          std::shared_ptr<PortPoster> poster);

}  // namespace dorvak
