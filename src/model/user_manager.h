#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "gesture/f_gesture.h"
#include "model/f_user_info.h"

class FGestureDispatcher;
class SelectedGraphicController;

// Owns the local user and builds that user's tool gestures.
class UserManager {
 public:
  // Builds the tool gestures in tool-index order; registered by the input layer at start-up.
  using GestureSetFactory =
      std::function<std::vector<FGesturePtr>(QObject* viewContext, SelectedGraphicController*)>;
  static void setGestureSetFactory(GestureSetFactory factory);

  UserManager();

  void setCurrentUserInfo(const std::string& nickName, const std::string& number, FRoleType role,
                          const std::string& sessionId, const std::string& ownerNumber);
  // Gives the dispatcher a fresh local (non-remote) user record, then builds the gesture set.
  void setDispatcherUserInfo(QObject* viewContext, SelectedGraphicController* controller);

  FUserInfoPtr currentUserInfo;

 private:
  void _initGestureDispatcher(QObject* viewContext, FGestureDispatcher& dispatcher,
                              SelectedGraphicController* controller);
};
