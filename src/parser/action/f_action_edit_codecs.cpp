/*
 * Converts the edit actions (rectangle erasure, clear-all, transform, delete, copy, modify) to and
 * from JSON in which graphics are named by id. Savers list the ids; loaders resolve them against
 * the page's graphic manager and gather the found graphics in the action, without applying the
 * edit. Ids the page does not know are skipped, while malformed input mostly throws and so drops
 * the action in FActionLoader::load4Remote. Erasure and copy also make new graphics, and these are
 * counted so that an action past the bound is refused whole.
 */
#include "parser/action/f_action_edit_codecs.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "action/f_action_clear_all.h"
#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_transform_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/matrix4.h"
#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/graphic/f_graphic_trace_codec.h"
#include "parser/parser_utils.h"

namespace {

// Null entries are left out, so the array can be shorter than the list. An empty list gives an
// empty array rather than null, because the erasure and clear-all loaders look for an array.
template <typename List>
Json idsOf(const List& graphics) {
  Json out = Json::array();
  for (const auto& g : graphics)
    if (g) out.push_back(g->gid);
  return out;
}

// The pointer is borrowed: it is good for as long as the page keeps its manager.
FGraphicManager* storeOf(const FPagePtr& page) {
  return page && page->graphicManager ? page->graphicManager.get() : nullptr;
}

// Without a page or a manager the result is null, so callers treat that case like an unknown id.
FGraphicPtr graphicOnPage(const FPagePtr& page, const std::string& gid) {
  const auto* store = storeOf(page);
  return store ? store->getGraphicById(gid) : nullptr;
}

// A list, or null (empty); a list of texts unless `textsOnly` is false, when other entries are
// skipped. Anything else is a format error.
std::vector<std::string> readIdList(const Json& map, const std::string& key, bool textsOnly) {
  // With the list ["a", 7, "b"], `textsOnly` false yields "a" and "b", while true rejects the
  // whole list at the 7.
  const Json* v = ParserUtils::find(map, key);
  if (!v || v->is_null()) return {};
  const Json& list = ParserUtils::requireList(*v, key);
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& entry : list) {
    if (entry.is_string()) {
      ids.push_back(entry.get<std::string>());
    } else if (textsOnly) {
      throw FormatError(key, "an entry that is not text");
    }
  }
  return ids;
}

// Known graphics in list order; unknown ids are skipped, and so is an id named again: an edit
// applies once to each graphic, and a peer's list of one id repeated must not cost per repeat.
FGraphicList graphicsOf(const FPagePtr& page, const std::vector<std::string>& ids) {
  FGraphicList out;
  // Repeats are found by the graphic's address, not by its id text. The addresses stay valid
  // because each graphic seen is also held in `out`.
  std::unordered_set<const FGraphic*> seen;
  for (const auto& id : ids)
    if (auto g = graphicOnPage(page, id); g && seen.insert(g.get()).second)
      out.push_back(std::move(g));
  return out;
}

// "curWidth" and "curHeight" when both are there: numbers cut to integers, -1 for anything else.
std::optional<QSizeF> canvasSizeOf(const Json& map) {
  if (!ParserUtils::find(map, "curWidth") || !ParserUtils::find(map, "curHeight"))
    return std::nullopt;
  const auto side = [&](const char* key) {
    // Any negative side, such as -20, ends up as -1 too, and a side above kMaxCanvasSide is cut to
    // it. A bad value therefore still gives a size; a missing key is what gives none.
    const int v = Utils::getValue<int>(map, key, -1);
    return v < 0 ? -1 : std::min(v, ParserUtils::kMaxCanvasSide);
  };
  return QSizeF(side("curWidth"), side("curHeight"));
}

double offsetRatioOf(const Json& map, const char* key) {
  const double v = Utils::getValue<double>(map, key, -1.0);
  // This has to come before the clamp, since a NaN compares false with both bounds and would pass
  // through it. Finite values are limited: 2500 becomes 1000 and -2500 becomes -1000.
  if (!std::isfinite(v)) return -1.0;
  return std::clamp(v, -FActionCopyLoader::kMaxOffsetRatio, FActionCopyLoader::kMaxOffsetRatio);
}

// An action that would make more than one message may: nothing of it is made.
void logRefusedMaking(const char* loader, const Json& map, const char* what, size_t graphics,
                      size_t points) {
  // The refused map may carry no id, in which case the message shows an empty one.
  const Json* id = ParserUtils::find(map, "id");
  const std::string aid = id ? Utils::textOf(*id) : std::string();
  qDebug().noquote() << QStringLiteral(
                            "%1: action %2 refused, %3 %4 of %5 points so far (at most %6 "
                            "graphics of %7 points)")
                            .arg(QString::fromUtf8(loader), QString::fromStdString(aid),
                                 QString::number(graphics), QString::fromUtf8(what),
                                 QString::number(points))
                            .arg(ParserUtils::kMaxMadeGraphics)
                            .arg(ParserUtils::kMaxMadePoints);
}

// Authors are compared by number, as a user object is built anew from each message and its address
// says nothing. If either side has no user the answer is false, so a graphic without an author
// belongs to nobody.
bool drawnBy(const FGraphicPtr& g, const FUserInfoPtr& author) {
  return g && g->userInfo && author && g->userInfo->qxNumber == author->qxNumber;
}

Json propsMapToJson(const FPropsMap& map) {
  // Starts as an object so that an empty map is written as {} and not null; the modify loader
  // ignores a value that is not an object.
  Json out = Json::object();
  for (const auto& [gid, props] : map) out[gid] = props;
  return out;
}

}  // namespace

// ---- rectangle erasure ------------------------------------------------------------------------

std::optional<Json> FActionRectErasureSaver::saveChildToString4Remote(Json map, FAction& action) {
  const auto* erasure = dynamic_cast<FActionRectErasure*>(&action);
  // An action of another class keeps its map unchanged here and in the clear-all saver, where the
  // savers further down return nothing.
  if (!erasure) return map;
  FGraphicTraceSaver traceSaver;
  Json created = Json::array();
  for (const auto& g : erasure->newGraphics) {
    // The loader reads every object in "g_create" as a stroke and rejects the action if one is
    // not, so other graphics must not be written.
    if (!g || g->getType() != FGraphicType::typeTrace) continue;
    if (auto object = traceSaver.save4Remote(*g)) created.push_back(std::move(*object));
  }
  map["g_create"] = std::move(created);
  map["g_del"] = idsOf(erasure->deletedGraphics);
  return map;
}

// Both ways of saving share one format, which the loader mirrors by sending both ways of reading
// through the remote one.
std::optional<Json> FActionRectErasureSaver::saveChildToString(Json map, FAction& action) {
  return saveChildToString4Remote(std::move(map), action);
}

FActionPtr FActionRectErasureLoader::loadChildToAction4Remote(const Json& map,
                                                              const FPagePtr& page) {
  auto erasure = std::make_shared<FActionRectErasure>(page);
  // Read before the lists because both depend on it: the new pieces take this user, and the erased
  // graphics are checked against it. Without "a_u_info" it is null, and then no graphic in "g_del"
  // passes the check.
  erasure->userInfo = fetchUserInfoData(map);
  if (const Json* created = ParserUtils::find(map, "g_create"); created && created->is_array()) {
    FGraphicTraceLoader traceLoader;
    ParserUtils::MadeCount made;
    for (const auto& entry : ParserUtils::requireList(*created, "g_create")) {
      // Entries that are not objects are passed over, but an object that does not load as a stroke
      // fails the whole action.
      if (!entry.is_object()) continue;
      FGraphicPtr piece = traceLoader.load4Remote(entry);
      if (!piece) throw FormatError("g_create", "an entry that is no stroke");
      // Counted before the check for a taken id, so pieces that are then skipped use up the bound
      // as well. Going past it drops the pieces already read along with the action.
      if (!made.add(*piece)) {
        logRefusedMaking("FActionRectErasureLoader", map, "pieces", made.graphics, made.points);
        return nullptr;
      }
      // A piece whose id is taken would never reach the page.
      if (graphicOnPage(page, piece->gid)) continue;
      piece->shown = true;
      // The pieces belong to whoever erased, whatever author the entry itself may have given.
      piece->userInfo = erasure->userInfo;
      erasure->newGraphics.push_back(std::move(piece));
    }
  }
  if (const Json* erased = ParserUtils::find(map, "g_del"); erased && erased->is_array()) {
    for (const auto& entry : ParserUtils::requireList(*erased, "g_del")) {
      if (!entry.is_string()) continue;
      const FGraphicPtr g = graphicOnPage(page, entry.get<std::string>());
      if (!g) continue;
      // A foreign graphic is skipped on its own; the rest of the erasure still stands.
      if (!drawnBy(g, erasure->userInfo)) {
        qDebug().noquote() << QStringLiteral("FActionRectErasureLoader: ") +
                                  QString::fromStdString(g->gid) +
                                  QStringLiteral(" is not the eraser's own, left alone");
        continue;
      }
      erasure->deletedGraphics.push_back(g);
    }
  }
  return erasure;
}

FActionPtr FActionRectErasureLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  return loadChildToAction4Remote(map, page);
}

// ---- clear-all --------------------------------------------------------------------------------

std::optional<Json> FActionClearAllSaver::saveChildToString4Remote(Json map, FAction& action) {
  const auto* clear = dynamic_cast<FActionClearAll*>(&action);
  if (!clear) return map;
  map["g_del"] = idsOf(clear->graphics);
  map["g_clear_type"] = toCode(clear->clearType);
  return map;
}

std::optional<Json> FActionClearAllSaver::saveChildToString(Json map, FAction& action) {
  return saveChildToString4Remote(std::move(map), action);
}

FActionPtr FActionClearAllLoader::loadChildToAction4Remote(const Json& map, const FPagePtr& page) {
  auto clear = std::make_shared<FActionClearAll>(page);
  clear->isSend2Remote = true;
  std::vector<FGraphicPtr> graphics;
  // A missing "g_del", or one that is not an array, leaves the list empty, and the action is still
  // made.
  if (const Json* ids = ParserUtils::find(map, "g_del"); ids && ids->is_array()) {
    const auto* store = storeOf(page);
    for (const auto& entry : ParserUtils::requireList(*ids, "g_del")) {
      if (!entry.is_string()) continue;
      const std::string id = entry.get<std::string>();
      if (FGraphicPtr g = graphicOnPage(page, id)) {
        graphics.push_back(std::move(g));
      } else {
        qDebug().noquote() << QStringLiteral(
                                  "Log.e(FActionClearAllLoader, 'loadChildToAction4Remote "
                                  "获取需要clear的图形失败 id -> ") +
                                  QString::fromStdString(id) + QStringLiteral("');");
      }
      // The label is looked up whether or not a graphic was found, so one id can add two entries,
      // the graphic and the name label, or just the label.
      if (store) {
        if (FGraphicPtr label = store->getNameLableGraphicById(id))
          graphics.push_back(std::move(label));
      }
    }
  }
  // Without the key the action keeps the clear type it was constructed with.
  if (const Json* type = ParserUtils::find(map, "g_clear_type")) {
    clear->clearType = clearAllFromCode(ParserUtils::requireInt(*type, "g_clear_type"));
  }
  clear->graphics = std::move(graphics);
  return clear;
}

FActionPtr FActionClearAllLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  return loadChildToAction4Remote(map, page);
}

// ---- transform --------------------------------------------------------------------------------

std::optional<Json> FActionTransformGraphicSaver::saveChildToString(Json map, FAction& action) {
  auto* transform = dynamic_cast<FActionTransformGraphic*>(&action);
  if (!transform) return std::nullopt;
  const auto& g = GlobalDataManager::instance();
  // Saving changes the action: it takes on the current screen size before its relative matrix is
  // made, so that the matrix sent belongs to the "curWidth" and "curHeight" sent with it.
  transform->canvasSize = QSizeF(g.screenWidth, g.screenHeight);
  map["curWidth"] = g.screenWidth;
  map["curHeight"] = g.screenHeight;
  map["g_id_list"] = idsOf(*transform->graphics);
  transform->makeRelativeTransformMatrix();
  // An identity matrix is left out altogether, and the loader accepts a message without "m_list".
  // Both keys carry the same six numbers; the loader here reads "m_list".
  if (!transform->relativeMatrix.isIdentity()) {
    const Json six = ParserUtils::matrixToFloatArray(transform->relativeMatrix);
    map["m_list"] = six;
    map["m_last_list"] = six;
  }
  map["g_trans_type"] = toCode(transform->transformType);
  return map;
}

FActionPtr FActionTransformGraphicLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto transform = std::make_shared<FActionTransformGraphic>(page);
  transform->isSend2Remote = true;
  transform->userInfo = fetchUserInfoData(map);
  *transform->graphics = graphicsOf(page, readIdList(map, "g_id_list", false));
  // A type that is missing or no integer keeps the action's initial one. An integer that cannot be
  // converted to int is looked up as -1.
  if (const Json* t = ParserUtils::find(map, "g_trans_type"); t && t->is_number_integer()) {
    const auto code = Utils::_convertNumber<int>(*t);
    transform->transformType = transformTypeFromCode(code.value_or(-1));
  }
  if (const Json* m = ParserUtils::find(map, "m_list"); m && m->is_array()) {
    std::vector<double> six;
    // Entries after the sixth are ignored, and one among the first six that is no number is not
    // collected. So [1, 0, "x", 1, 0, 0] leaves five numbers and is rejected, while eight numbers
    // are read as the first six.
    for (size_t i = 0; i < m->size() && i < 6; ++i) {
      const Json& entry = (*m)[i];
      if (entry.is_number()) six.push_back(entry.get<double>());
    }
    // A short or singular matrix would collapse the graphics beyond the reach of undo.
    if (six.size() != 6) throw FormatError("m_list", "not six numbers");
    const Matrix4 relative = ParserUtils::floatArray2Matrix(six);
    if (!ParserUtils::isUsableMatrix(relative)) throw FormatError("m_list", "degenerate matrix");
    transform->setRelativeTransformMatrix(relative);
  }
  if (const auto size = canvasSizeOf(map)) transform->canvasSize = *size;
  // Comes last, once the relative matrix and the sender's canvas size, where given, are in place
  // on the action.
  transform->makeAbsoluteTransformMatrix();
  return transform;
}

// ---- delete -----------------------------------------------------------------------------------

std::optional<Json> FActionDeleteSaver::saveChildToString(Json map, FAction& action) {
  const auto* del = dynamic_cast<FActionDelete*>(&action);
  if (!del) return std::nullopt;
  map["g_del"] = idsOf(del->graphics);
  return map;
}

FActionPtr FActionDeleteLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto del = std::make_shared<FActionDelete>(page);
  del->isDeleteGraphic = false;
  del->isSend2Remote = true;
  del->userInfo = fetchUserInfoData(map);
  // Stricter than the transform loader: one entry that is not text rejects the delete. Unknown ids
  // are merely dropped, so the action can come back with no graphics.
  del->setGraphics(graphicsOf(page, readIdList(map, "g_del", true)));
  return del;
}

// ---- copy -------------------------------------------------------------------------------------

std::optional<Json> FActionCopySaver::saveChildToString(Json map, FAction& action) {
  auto* copy = dynamic_cast<FActionCopy*>(&action);
  if (!copy) return std::nullopt;
  const auto& g = GlobalDataManager::instance();
  // As with the transform, the action takes on the current screen size as it is saved, matching
  // the size written to the map.
  copy->canvasSize = QSizeF(g.screenWidth, g.screenHeight);
  map["curWidth"] = static_cast<double>(g.screenWidth);
  map["curHeight"] = static_cast<double>(g.screenHeight);
  map["offset_ratio_x"] = copy->offsetRatioX;
  map["offset_ratio_y"] = copy->offsetRatioY;
  // These are the ids of the copies, not of their sources; the loader works out each source from
  // the copy's id.
  map["g_cp"] = idsOf(copy->copyList);
  return map;
}

FActionPtr FActionCopyLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto copy = std::make_shared<FActionCopy>(page);
  copy->isSend2Remote = true;
  copy->userInfo = fetchUserInfoData(map);
  if (const auto size = canvasSizeOf(map)) copy->canvasSize = *size;
  // A missing ratio keeps the action's initial value, whereas one that is present but not finite
  // becomes -1.
  if (ParserUtils::find(map, "offset_ratio_x"))
    copy->offsetRatioX = offsetRatioOf(map, "offset_ratio_x");
  if (ParserUtils::find(map, "offset_ratio_y"))
    copy->offsetRatioY = offsetRatioOf(map, "offset_ratio_y");
  if (!ParserUtils::find(map, "g_cp")) return copy;
  const Json& list = ParserUtils::requireList(map.at("g_cp"), "g_cp");
  std::vector<std::string> ids;
  for (const auto& entry : list) {
    if (!entry.is_string()) throw FormatError("g_cp", "an entry that is not text");
    ids.push_back(entry.get<std::string>());
  }
  // The sources first: past the bound nothing is made at all.
  std::vector<std::pair<const std::string*, FGraphicPtr>> sources;
  // The views here and the pointers in `sources` refer to the strings inside `ids`, so `ids` must
  // not be changed or moved until the clones are made.
  std::unordered_set<std::string_view> named;
  ParserUtils::MadeCount made;
  for (const auto& id : ids) {
    // A copy named twice is made once, as the page would keep only one of them.
    if (!named.insert(id).second) continue;
    const auto sourceId = FActionCopy::sourceIdOf(id);
    // Skips an id that names no source and a copy the page already holds, which would otherwise be
    // made a second time under the same id.
    if (!sourceId || graphicOnPage(page, id)) continue;
    FGraphicPtr source = graphicOnPage(page, *sourceId);
    if (!source) continue;
    // The source stands in for the clone to come and is counted once per copy id: three copies of
    // one stroke count it three times.
    if (!made.add(*source)) {
      logRefusedMaking("FActionCopyLoader", map, "copies", made.graphics, made.points);
      return nullptr;
    }
    sources.emplace_back(&id, std::move(source));
  }
  std::vector<FGraphicPtr> clones;
  clones.reserve(sources.size());
  for (const auto& [id, source] : sources) {
    FGraphicPtr clone = source->clone();
    if (!clone) continue;
    // The clone takes the id from the message, so that later edits naming this copy find it here.
    clone->gid = *id;
    clones.push_back(std::move(clone));
  }
  copy->justSetCopyList(clones);
  return copy;
}

// ---- modify -----------------------------------------------------------------------------------

std::optional<Json> FActionModifyGraphicSaver::saveChildToString(Json map, FAction& action) {
  const auto* modify = dynamic_cast<FActionModifyGraphic*>(&action);
  if (!modify) return std::nullopt;
  map["g_modify"] = idsOf(*modify->graphics);
  // Props before and after both travel, each keyed by graphic id.
  map["g_o_map"] = propsMapToJson(modify->priorProps);
  map["g_m_map"] = propsMapToJson(modify->modifiedProps);
  return map;
}

FPropsMap FActionModifyGraphicLoader::readPropsMap(const Json& value) {
  if (!value.is_object()) throw std::runtime_error("not an object");
  // A map of exactly kMaxListItems entries still passes. Entries are gathered in a local map that
  // is returned at the end, so a throw on a late entry hands the caller nothing of the earlier
  // ones.
  if (value.size() > ParserUtils::kMaxListItems) throw std::runtime_error("too many entries");
  FPropsMap out;
  for (const auto& [gid, given] : value.items()) {
    const std::string at = " (" + gid + ")";
    if (!given.is_object()) throw std::runtime_error("props that are not an object" + at);
    Json props = given;
    // The three keys checked here are optional; other keys are copied as they were sent.
    if (const auto c = props.find("color"); c != props.end()) {
      if (!c->is_string() || !Utils::hexToColor(c->get<std::string>()))
        throw std::runtime_error("\"color\" is no colour text" + at);
    }
    if (const auto a = props.find("alpha"); a != props.end()) {
      // The kind is tested first, so 128.0 is refused although its value is whole; an integer that
      // cannot be converted to int is refused as well.
      if (!a->is_number_integer() || !Utils::_convertNumber<int>(*a))
        throw std::runtime_error("\"alpha\" is no integer" + at);
    }
    if (const auto i = props.find("index"); i != props.end()) {
      // Empty both for a wrong kind and for a failed conversion, so one message covers the two.
      // Zero is the lowest place allowed.
      const auto index = i->is_number_integer() ? Utils::_convertNumber<int>(*i) : std::nullopt;
      if (!index) throw std::runtime_error("\"index\" is no integer" + at);
      if (*index < 0)
        throw std::runtime_error("\"index\" " + std::to_string(*index) + " is below zero" + at);
      // The sender's list may have been longer: a place beyond this one's end is its last when
      // it is placed. It is kept as sent, so that several such places keep their order.
    }
    out[gid] = props;
  }
  return out;
}

FActionPtr FActionModifyGraphicLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto modify = std::make_shared<FActionModifyGraphic>(page);
  modify->isSend2Remote = true;
  modify->userInfo = fetchUserInfoData(map);
  *modify->graphics = graphicsOf(page, readIdList(map, "g_modify", true));
  // A faulty props map costs only itself: the error is logged, that map is left empty, and the
  // action and the other map are still used. A key that is missing or holds no object is passed
  // over without a log line. A bad "g_modify" list, by contrast, throws outside this and drops the
  // action.
  const auto read = [&](const char* key, const char* line, FPropsMap& into) {
    const Json* v = ParserUtils::find(map, key);
    if (!v || !v->is_object()) return;
    try {
      into = readPropsMap(*v);
    } catch (const std::exception& e) {
      qDebug().noquote() << QString::fromUtf8(line) + QString::fromUtf8(e.what());
      into.clear();
    }
  };
  read("g_o_map", "Failed to parse originMap: ", modify->priorProps);
  FPropsMap changed;
  read("g_m_map", "Failed to parse modifyMap: ", changed);
  // Handed over once the graphics and prior props are filled in, and also when the map is empty
  // because "g_m_map" was missing or faulty.
  modify->setToModifiedMap(changed);
  return modify;
}
