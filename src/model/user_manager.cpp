/*
 * Keeps the local user's record and fills it with a gesture dispatcher through functions
 * registered from outside. The factory is one static object shared by every UserManager, so it has
 * to be registered before a dispatcher can be made. setCurrentUserInfo should run before
 * setDispatcherUserInfo, which builds the local user from the values stored by then.
 */
#include "model/user_manager.h"

namespace {
UserManager::GestureSetFactory& gestureSetFactory() {
  // Being local to the function, the factory is constructed on first use, whatever the order of
  // static initialisation.
  static UserManager::GestureSetFactory factory;
  return factory;
}
}  // namespace

void UserManager::setGestureSetFactory(GestureSetFactory factory) {
  gestureSetFactory() = std::move(factory);
}

UserManager::UserManager()
    : currentUserInfo(std::make_shared<FUserInfo>("", FRoleType::owner, "")) {}

void UserManager::setCurrentUserInfo(const std::string& nickName, const std::string& number,
                                     FRoleType role, const std::string& sessionId,
                                     const std::string& ownerNumber) {
  // The record is changed in place, so other holders of this shared pointer see the new values.
  currentUserInfo->nickName = nickName;
  currentUserInfo->qxNumber = number;
  currentUserInfo->roleType = role;
  currentUserInfo->sessionId = sessionId;
  currentUserInfo->ownerQxNumber = ownerNumber;
  ensureDispatcher();
}

bool UserManager::ensureDispatcher() {
  const auto& factory = gestureSetFactory();
  if (!factory.makeDispatcher || !factory.addGestures) return false;
  auto& dispatcher = currentUserInfo->gestureDispatcher;
  // An existing dispatcher is kept when the user details are set again.
  if (!dispatcher) dispatcher = factory.makeDispatcher();
  return true;
}

void UserManager::setDispatcherUserInfo(QObject* viewContext,
                                        FGestureSelectListener* selectListener) {
  if (!ensureDispatcher()) return;
  const auto localUser = std::make_shared<FUserInfo>(
      currentUserInfo->qxNumber, currentUserInfo->roleType, currentUserInfo->nickName, false);
  gestureSetFactory().addGestures(*currentUserInfo->gestureDispatcher, localUser, viewContext,
                                  selectListener);
}
