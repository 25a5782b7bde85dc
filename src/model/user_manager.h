#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "model/f_user_info.h"

class FGestureDispatcher;
class FGestureSelectListener;

// Owns the local user and builds that user's tool gestures.
class UserManager {
 public:
  // The input layer's part, registered at start-up: the user's dispatcher and the local user's
  // tool gestures, whose types this layer does not know.
  struct GestureSetFactory {
    // A dispatcher without gestures, for the current user.
    std::function<std::shared_ptr<FGestureDispatcher>()> makeDispatcher;
    // Gives the dispatcher the local user and appends the tool gestures in tool-index order.
    std::function<void(FGestureDispatcher& dispatcher, const FUserInfoPtr& localUser,
                       QObject* viewContext, FGestureSelectListener* selectListener)>
        addGestures;
  };
  static void setGestureSetFactory(GestureSetFactory factory);

  UserManager();

  // Also gives the current user a dispatcher from the factory when it has none.
  void setCurrentUserInfo(const std::string& nickName, const std::string& number, FRoleType role,
                          const std::string& sessionId, const std::string& ownerNumber);
  // Gives the dispatcher a fresh local (non-remote) user record, then builds the gesture set.
  void setDispatcherUserInfo(QObject* viewContext, FGestureSelectListener* selectListener);

  FUserInfoPtr currentUserInfo;

 private:
  // False without a registered factory.
  bool ensureDispatcher();
};
