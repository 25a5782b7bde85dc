#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/session_harness.h"

// What a member draws while its link to the session is not there yet, or has just gone: it is
// either kept and reaches the others, or refused and the user is told; it never vanishes.

namespace {

using session_test::graphicsOf;
using session_test::kOwner;
using session_test::kPeer;
using session_test::line;
using session_test::SessionBoard;

class SessionLinkTest : public session_test::SessionTest {};

// The session's Redis is not up when the board joins (wbhost has chosen the pen at once): a
// stroke then would go under the history that comes once Redis answers, so the board takes
// none and says why. Once joined it draws, and the stroke reaches a peer.
TEST_F(SessionLinkTest, AStrokeBeforeTheSessionAnswersIsRefusedAndSaidSo) {
  redis.halt();
  SessionBoard a("a", dir);
  ASSERT_TRUE(a.launch(kOwner, kOwner.number, session, redisUrl(redis.port())));
  ASSERT_TRUE(a.waitFor([](const Json& s) { return s.value("draw", false); }, "holding the pen"));
  a.drag(line({300, 300}, {700, 420}));
  ASSERT_TRUE(a.waitFor([](const Json& s) { return !s.value("toast", std::string()).empty(); },
                        "telling why nothing was drawn"));
  EXPECT_TRUE(graphicsOf(a.stats()).empty()) << "a stroke the session's history will replace";

  ASSERT_TRUE(redis.restart());
  ASSERT_TRUE(a.waitUntilJoined());
  drawStroke(a, {300, 600}, {900, 650});
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSamePage(a, *b, 1));
}

}  // namespace
