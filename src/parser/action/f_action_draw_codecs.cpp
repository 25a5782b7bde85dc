/*
 * Writes and reads drawing actions as JSON, tying each to its graphic through "gid". The savers
 * add that key to the map they are handed; the loaders look the id up on the page, so the graphic
 * must be there first. A shape or text action is dropped when its graphic is missing or of another
 * type, while a stroke action is still returned without one.
 */
#include "parser/action/f_action_draw_codecs.h"

#include <QDebug>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

namespace {

// An action without a graphic gets a JSON null, which FActionDrawTraceLoader accepts.
Json gidOf(const FAction& action) {
  const auto graphic = action.getGraphic();
  return graphic ? Json(graphic->gid) : Json();
}

FGraphicPtr graphicWithId(const FPagePtr& page, const std::string& gid) {
  if (!page || !page->graphicManager) return nullptr;
  return page->graphicManager->getGraphicById(gid);
}

}  // namespace

std::optional<Json> FActionDrawGraphicSaver::saveChildToString(Json map, FAction& action) {
  // An action of another type leaves the map as it came, without "gid".
  if (action.getType() == actionType_) map["gid"] = gidOf(action);
  return map;
}

FActionPtr FActionDrawGraphicLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  FActionPtr action =
      FActionAppGenerator::instanceApp().generator().createAction(actionType_, page);
  if (!action) {
    qDebug().noquote() << QStringLiteral("FActionDrawGraphicLoader: no action class for ") +
                              QString::fromStdString(FActionType::nameOf(actionType_));
    return nullptr;
  }
  // The id comes from the peer's object or not at all.
  action->id.reset();
  const std::string gid = ParserUtils::requireString(map, "gid");
  const FGraphicPtr graphic = graphicWithId(page, gid);
  if (!graphic) return nullptr;
  // Thrown rather than returned as null so that load4Remote logs which id had which type.
  if (graphic->getType() != graphicType_)
    throw FormatError("gid", gid + " is a " + FGraphicType::nameOf(graphic->getType()) +
                                 ", not a " + FGraphicType::nameOf(graphicType_));
  if (!action->setGraphic(graphic)) {
    qDebug().noquote() << QStringLiteral("FActionDrawGraphicLoader: ") +
                              QString::fromStdString(FActionType::nameOf(actionType_)) +
                              QStringLiteral(" takes no graphic");
    return nullptr;
  }
  return action;
}

std::optional<Json> FActionDrawTraceSaver::saveChildToString(Json map, FAction& action) {
  // Unlike FActionDrawGraphicSaver, a foreign class gives no object here.
  if (!dynamic_cast<FActionDrawTrace*>(&action)) return std::nullopt;
  map["gid"] = gidOf(action);
  return map;
}

FActionPtr FActionDrawTraceLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->isSend2Remote = true;
  const Json* gid = ParserUtils::find(map, "gid");
  if (!gid || gid->is_null()) return action;
  if (!gid->is_string()) throw FormatError("gid", "neither a text nor null");
  // An id unknown to the page sets a null graphic, and the action survives.
  action->setGraphic(graphicWithId(page, gid->get<std::string>()));
  return action;
}
