/*
 * Checks how a user's data is written to and read from JSON, what a clone carries over, and how
 * the user manager equips the current user with gestures. The manager part works in two steps:
 * setting the user info creates an empty dispatcher, and setDispatcherUserInfo later fills that
 * same dispatcher through a replaceable factory.
 */
#include "model/f_user_info.h"

#include <gtest/gtest.h>

#include "gesture/f_gesture_dispatcher.h"
#include "model/user_manager.h"
#include "tests/test_support.h"

namespace {

class FUserInfoTest : public WbTest {};

TEST_F(FUserInfoTest, MapRoundTrip) {
  FUserInfo u("42", FRoleType::participant, "Li", true, "7", "s1");
  u.isCacheMsg = true;
  const Json m = u.toMap();
  // Comparing the dumped text pins the key order as well as the values. The owner number "7" and
  // the session "s1" are not written, so both come back empty below.
  EXPECT_EQ(m.dump(),
            R"({"id":"42","roleType":2,"isRemoteMode":true,"nickName":"Li","isCacheMsg":true})");
  const auto back = FUserInfo::fromMap(m);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->qxNumber, "42");
  EXPECT_EQ(back->roleType, FRoleType::participant);
  EXPECT_TRUE(back->isRemoteMode);
  EXPECT_TRUE(back->isCacheMsg);
  EXPECT_EQ(back->sessionId, "");
  EXPECT_EQ(back->ownerQxNumber, "");
}

// The role is lenient: a missing or non-numeric value falls back to owner. A null id reads as
// empty, but any other wrong type in the listed fields, or a document that is not an object,
// rejects the whole input.
TEST_F(FUserInfoTest, FromMapDefaultsAndErrors) {
  const auto empty = FUserInfo::fromMap(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->roleType, FRoleType::owner);
  EXPECT_EQ(empty->qxNumber, "");
  EXPECT_EQ(FUserInfo::fromMap(Json::parse(R"({"roleType":2})"))->roleType, FRoleType::participant);
  EXPECT_EQ(FUserInfo::fromMap(Json::parse(R"({"roleType":"x"})"))->roleType, FRoleType::owner);
  EXPECT_EQ(FUserInfo::fromMap(Json::parse(R"({"id":null})"))->qxNumber, "");
  for (const char* bad : {R"({"id":5})", R"({"nickName":[]})", R"({"isRemoteMode":1})",
                          R"({"isCacheMsg":"true"})", "[]"}) {
    EXPECT_FALSE(FUserInfo::fromMap(Json::parse(bad))) << bad;
  }
}

TEST_F(FUserInfoTest, CloneKeepsFieldsButNotDispatcher) {
  FUserInfo u("1", FRoleType::owner, "A", false, "9", "s");
  u.isCacheMsg = true;
  u.gestureDispatcher = std::make_shared<FGestureDispatcher>();
  const auto c = u.clone();
  EXPECT_TRUE(c->isCacheMsg);
  EXPECT_EQ(c->ownerQxNumber, "9");
  EXPECT_EQ(c->sessionId, "s");
  EXPECT_EQ(c->gestureDispatcher, nullptr);
  EXPECT_EQ(u.toString(),
            "FUserInfo{ qxNumber=1, roleType=FRoleType.owner, isRemoteMode=false, nickName=A}");
}

TEST_F(FUserInfoTest, UserManagerBuildsGestureSetWithLocalAuthor) {
  UserManager um;
  EXPECT_EQ(um.currentUserInfo->roleType, FRoleType::owner);
  // Kept to show that setCurrentUserInfo updates the existing object, so holders of the pointer
  // see the new values.
  const auto before = um.currentUserInfo;
  // The factory is static and shared by all managers, so it is replaced with an empty one further
  // down to keep it out of other tests.
  UserManager::setGestureSetFactory(
      {.makeDispatcher = [] { return std::make_shared<FGestureDispatcher>(); },
       .addGestures =
           [](FGestureDispatcher& d, const FUserInfoPtr& user, QObject*, FGestureSelectListener*) {
             d.userInfo = user;
             for (int i = 0; i < 2; ++i) d.addGesture(std::make_shared<FGesture>());
           }});
  um.setCurrentUserInfo("Nick", "12", FRoleType::participant, "s", "1");
  EXPECT_EQ(um.currentUserInfo, before);
  EXPECT_EQ(um.currentUserInfo->qxNumber, "12");
  const auto launchDispatcher = um.currentUserInfo->gestureDispatcher;
  ASSERT_TRUE(launchDispatcher);
  EXPECT_TRUE(launchDispatcher->gestures().empty());
  // Set before the gestures are built, so that the false expected on each of them proves they get
  // a local author whatever the current user says.
  um.currentUserInfo->isRemoteMode = true;
  um.setDispatcherUserInfo(nullptr, nullptr);
  UserManager::setGestureSetFactory({});
  EXPECT_EQ(um.currentUserInfo->gestureDispatcher, launchDispatcher);  // filled in place
  const auto& d = *um.currentUserInfo->gestureDispatcher;
  ASSERT_EQ(d.gestures().size(), 2u);
  for (const auto& g : d.gestures()) {
    ASSERT_TRUE(g->userInfo);
    EXPECT_FALSE(g->userInfo->isRemoteMode);
    EXPECT_EQ(g->userInfo->qxNumber, "12");
    EXPECT_NE(g->userInfo, d.userInfo);  // each gesture holds its own copy
  }
}

}  // namespace
