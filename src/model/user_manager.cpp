#include "model/user_manager.h"

#include "gesture/f_gesture_dispatcher.h"

namespace {
UserManager::GestureSetFactory& gestureSetFactory() {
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
  currentUserInfo->nickName = nickName;
  currentUserInfo->qxNumber = number;
  currentUserInfo->roleType = role;
  currentUserInfo->sessionId = sessionId;
  currentUserInfo->ownerQxNumber = ownerNumber;
}

void UserManager::setDispatcherUserInfo(QObject* viewContext,
                                        SelectedGraphicController* controller) {
  auto& dispatcher = *currentUserInfo->gestureDispatcher;
  dispatcher.userInfo = std::make_shared<FUserInfo>(
      currentUserInfo->qxNumber, currentUserInfo->roleType, currentUserInfo->nickName, false);
  _initGestureDispatcher(viewContext, dispatcher, controller);
}

void UserManager::_initGestureDispatcher(QObject* viewContext, FGestureDispatcher& dispatcher,
                                         SelectedGraphicController* controller) {
  if (!gestureSetFactory()) return;
  // All gestures are created first, then added in tool-index order.
  const auto gestures = gestureSetFactory()(viewContext, controller);
  for (const auto& g : gestures) dispatcher.addGesture(g);
}
