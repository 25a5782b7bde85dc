/*
 * Builds, copies and converts the record that says who a user is. toMap() and fromMap() carry the
 * id, role, nickname and the two flags through JSON; the session id and owner number are left out,
 * so they are empty in a record read back.
 */
#include "model/f_user_info.h"

#include "model/utils.h"

QString roleTypeText(FRoleType role) {
  return role == FRoleType::owner ? QStringLiteral("FRoleType.owner")
                                  : QStringLiteral("FRoleType.participant");
}

FUserInfo::FUserInfo(std::string qxNumber, FRoleType roleType, std::string nickName,
                     bool isRemoteMode, std::string ownerQxNumber, std::string sessionId)
    : isRemoteMode(isRemoteMode),
      qxNumber(std::move(qxNumber)),
      roleType(roleType),
      nickName(std::move(nickName)),
      sessionId(std::move(sessionId)),
      ownerQxNumber(std::move(ownerQxNumber)) {}

std::shared_ptr<FUserInfo> FUserInfo::clone() const {
  auto c = std::make_shared<FUserInfo>(qxNumber, roleType, nickName, isRemoteMode, ownerQxNumber,
                                       sessionId);
  // The constructor does not take this flag, so it is copied by hand; another field set outside
  // the constructor would need the same to survive cloning.
  c->isCacheMsg = isCacheMsg;
  return c;
}

Json FUserInfo::toMap() const {
  Json m = Json::object();
  m["id"] = qxNumber;
  // Owner is written as 1 and participant as 2; fromMap() takes 1 as owner and any other number as
  // participant.
  m["roleType"] = roleType == FRoleType::owner ? 1 : 2;
  m["isRemoteMode"] = isRemoteMode;
  m["nickName"] = nickName;
  m["isCacheMsg"] = isCacheMsg;
  return m;
}

std::shared_ptr<FUserInfo> FUserInfo::fromMap(const Json& map) {
  if (!map.is_object()) return nullptr;
  // Strict fields: a present value of the wrong kind rejects the whole record.
  auto text = [&](const char* key, std::string& out) {
    const auto it = map.find(key);
    // A missing or null field is accepted and leaves the caller's default in place; only a present
    // value of another kind fails.
    if (it == map.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto flag = [&](const char* key, bool& out) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  std::string id, nick;
  bool remote = false, cache = false;
  if (!text("id", id) || !text("nickName", nick) || !flag("isRemoteMode", remote) ||
      !flag("isCacheMsg", cache))
    return nullptr;
  const int role = Utils::getValue<int>(map, "roleType", 1);
  auto user = std::make_shared<FUserInfo>(id, role == 1 ? FRoleType::owner : FRoleType::participant,
                                          nick, remote);
  user->isCacheMsg = cache;
  return user;
}

QString FUserInfo::toString() const {
  // All four values go into one arg() call, so a nickname that contains "%1" is printed as it is
  // and not filled in by a later replacement.
  return QStringLiteral("FUserInfo{ qxNumber=%1, roleType=%2, isRemoteMode=%3, nickName=%4}")
      .arg(QString::fromStdString(qxNumber), roleTypeText(roleType),
           isRemoteMode ? QStringLiteral("true") : QStringLiteral("false"),
           QString::fromStdString(nickName));
}
