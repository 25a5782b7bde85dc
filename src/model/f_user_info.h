#pragma once

#include <QString>
#include <memory>
#include <string>

#include "model/json_types.h"

class FGestureDispatcher;

enum class FRoleType { owner, participant };

// "FRoleType.owner" / "FRoleType.participant".
QString roleTypeText(FRoleType role);

// A user's identity, carried as the author of actions and graphics.
class FUserInfo {
 public:
  FUserInfo(std::string qxNumber, FRoleType roleType, std::string nickName,
            bool isRemoteMode = false, std::string ownerQxNumber = "", std::string sessionId = "");

  bool isCacheMsg = false;
  bool isRemoteMode = false;
  std::string qxNumber;
  FRoleType roleType;
  std::string nickName;
  std::string sessionId;
  std::string ownerQxNumber;
  // The local user's tool gestures, set by UserManager; none in any other record, clones too.
  std::shared_ptr<FGestureDispatcher> gestureDispatcher;

  std::shared_ptr<FUserInfo> clone() const;
  Json toMap() const;
  // Empty when a field has the wrong kind (a non-text "id", a non-bool "isRemoteMode", ...).
  static std::shared_ptr<FUserInfo> fromMap(const Json& map);
  QString toString() const;
};

using FUserInfoPtr = std::shared_ptr<FUserInfo>;
