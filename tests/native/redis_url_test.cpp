#include "redis_url.h"

#include <gtest/gtest.h>

namespace {

TEST(RedisUrlTest, ReadsHostPortCredentialsAndDatabase) {
  struct Case {
    const char* text;
    std::string host;
    int port;
    std::string user, password;
    bool hasPassword;
    int db;
  };
  const std::vector<Case> cases = {
      {"redis://127.0.0.1:6380", "127.0.0.1", 6380, "", "", false, 0},
      {"redis://cache.local", "cache.local", 6379, "", "", false, 0},
      {"redis://alice:s3cret@10.0.0.2:7000/3", "10.0.0.2", 7000, "alice", "s3cret", true, 3},
      {"redis://:onlypass@h:1", "h", 1, "", "onlypass", true, 0},
      {"redis://bob:p%40ss%3Aw%2Fd@h:2/", "h", 2, "bob", "p@ss:w/d", true, 0},
      {"redis://u:a@b@h:3", "h", 3, "u", "a@b", true, 0},
      {"redis://[::1]:6390", "::1", 6390, "", "", false, 0},
      {"redis://[::1]", "::1", 6379, "", "", false, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto url = dorvak::RedisUrl::parse(c.text, &error);
    ASSERT_TRUE(url.has_value()) << c.text << ": " << error;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->user, c.user) << c.text;
    EXPECT_EQ(url->password, c.password) << c.text;
    EXPECT_EQ(url->hasPassword, c.hasPassword) << c.text;
    EXPECT_EQ(url->db, c.db) << c.text;
  }
}

TEST(RedisUrlTest, RefusesWhatItCannotUseWithoutRepeatingTheSecret) {
  for (const char* text : {"http://h:1", "redis://", "redis://h:0", "redis://h:65536",
                           "redis://h:x", "redis://h:1/db", "redis://user@h:1", "redis://u:%zz@h:1",
                           "redis://u:%4@h:1", "redis://[::1", "redis://[::1]x", "redis://:1"}) {
    std::string error;
    EXPECT_FALSE(dorvak::RedisUrl::parse(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(error.find("zz"), std::string::npos) << error;
  }
}

TEST(RedisUrlTest, SessionIdsAreATagOfTheirOwn) {
  EXPECT_TRUE(dorvak::validSessionId("room-42_会议"));
  EXPECT_FALSE(dorvak::validSessionId(""));
  EXPECT_FALSE(dorvak::validSessionId("a}b"));
  EXPECT_FALSE(dorvak::validSessionId("{a"));
}

}  // namespace
