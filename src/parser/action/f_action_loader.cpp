/*
 * Turns a JSON object into an action: the subclass hook builds it, then the fields common to
 * actions are filled in. Standard exceptions thrown on the way are logged and become null, so one
 * malformed action does not stop the caller.
 */
#include "parser/action/f_action_loader.h"

#include <QDebug>
#include <exception>

#include "model/global_data_manager.h"
#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

FActionPtr FActionLoader::load4Remote(const FPagePtr& page, const Json& map) {
  try {
    if (!map.is_object()) throw FormatError("a", "not an object");
    FActionPtr action = loadChildToAction4Remote(map, page);
    if (!action) {
      qDebug().noquote() << QStringLiteral("FActionLoader loadChildToAction 创建 faction失败了");
      return nullptr;
    }
    // Subclasses that already read the user keep theirs.
    if (!action->userInfo) action->userInfo = fetchUserInfoData(map);
    // An id or state of the wrong kind is ignored, leaving what the subclass set.
    if (const Json* id = ParserUtils::find(map, "id"); id && id->is_string())
      action->id = id->get<std::string>();
    if (const Json* state = ParserUtils::find(map, "state"); state && state->is_number_integer())
      if (const auto s = Utils::_convertNumber<int>(*state)) action->state = *s;
    return action;
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("FActionLoader load4Remote: action skipped, ") +
                              QString::fromUtf8(e.what());
    return nullptr;
  }
}

// Null means the key is absent; user data that cannot be read throws instead.
FUserInfoPtr FActionLoader::fetchUserInfoData(const Json& map) {
  if (!ParserUtils::find(map, "a_u_info")) return nullptr;
  const Json info = Utils::getValue<Json>(map, "a_u_info", Json::object());
  FUserInfoPtr user = FUserInfo::fromMap(info);
  if (!user) throw FormatError("a_u_info", "a field of the wrong kind");
  const auto& local = GlobalDataManager::instance().userInfo;
  // With no local user known, everyone counts as remote.
  user->isRemoteMode = !local || local->qxNumber != user->qxNumber;
  user->isCacheMsg = true;
  return user;
}
