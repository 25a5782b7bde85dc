#include "parser/page/f_simple_loader4_remote.h"

#include <QDebug>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "action/f_action.h"
#include "action/f_action_copy.h"
#include "action/f_action_manager.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_type.h"
#include "action/f_action_undo4_remote.h"
#include "extension/f_page_background_extension.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "model/wb_bg_type.h"
#include "page/interface/f_on_page_listener.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

namespace {

const QString kTag = QStringLiteral("FSimpleLoader4Remote");

void log(const QString& line) { qDebug().noquote() << line; }

// A value of another kind counts as absent. The result is a pointer and not a copy, which
// historyPreparer counts on when it has the message changed in place.
const Json* objectAt(const Json& map, const char* key) {
  const Json* v = ParserUtils::find(map, key);
  return v && v->is_object() ? v : nullptr;
}

// Answers -1 for a missing object, a missing type and a type that is no number. A float is
// accepted and cut towards zero, so 3.0 and 3.9 both give 3.
int typeOf(const Json* object) {
  if (!object) return -1;
  const Json* t = ParserUtils::find(*object, "type");
  if (!t) return -1;
  if (t->is_number_integer()) return Utils::getValue<int>(*object, "type", -1);
  if (t->is_number_float()) {
    const double d = t->get<double>();
    // The range is tested before the cast because converting a double outside int is undefined.
    // 2147483648.0 gives -1, and so does NaN, which fails both comparisons.
    return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int>(d) : -1;
  }
  return -1;
}

// Strict: text or absent; anything else is a format error.
std::string pageIdOf(const Json& message) {
  const Json* v = ParserUtils::find(message, "a_cp_id");
  // Absent and null both come out as empty text, which the callers log and skip without an
  // exception.
  if (!v || v->is_null()) return {};
  if (!v->is_string()) throw FormatError("a_cp_id", "not text");
  return v->get<std::string>();
}

std::vector<Json> pageObjects(const Json& status) {
  return Utils::getValue<std::vector<Json>>(status, "pd", {});
}

// More lenient than load(), which takes only text: here a numeric id is matched by its JSON text,
// 7 as "7". An entry without an id, or with a null one, gives none and is passed over.
std::optional<std::string> statusPageId(const Json& page) {
  const auto it = page.find("id");
  if (it == page.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The key must be present: the pointer is used unchecked, and the callers look for the key first.
// A float such as 1.0 is refused.
int64_t strictInt(const Json& map, const char* key) {
  const Json* v = ParserUtils::find(map, key);
  if (!v->is_number_integer()) throw FormatError(key, "not an integer");
  return v->get<int64_t>();
}

// Undo and redo markers act only on their own author's action.
bool sameAuthor(const FActionPtr& marker, const FActionPtr& target) {
  // False also when the target was not found or either side has no user, so after a true answer
  // the callers may use both the target and the marker's userInfo without another test.
  return marker->userInfo && target && target->userInfo &&
         marker->userInfo->qxNumber == target->userInfo->qxNumber;
}

// In the live path these types change the page only after the history has taken them. An edit type
// missing from this list would run async() whatever the history answered.
bool isEdit(int type) {
  return type == FActionType::action_clearall || type == FActionType::action_recterasure ||
         type == FActionType::action_modifygraphic || type == FActionType::action_delete ||
         type == FActionType::action_transformgraphic || type == FActionType::action_copy;
}

// An erasure that neither cut nor hid anything is not worth a place in a history.
bool isEmptyErasure(const FActionPtr& action) {
  const auto* e = dynamic_cast<const FActionRectErasure*>(action.get());
  return e && e->newGraphics.empty() && e->deletedGraphics.empty();
}

void logRefused(const FActionPtr& action) {
  log(QStringLiteral("FSimpleLoader4Remote: ") +
      QString::fromStdString(FActionType::nameOf(action->getType())) +
      QStringLiteral(" not taken into the history, nothing applied"));
}

// Tells the listeners that the page at the current index is another object than before.
void announceIfCurrentChanged(FPageManager& manager, const FPagePtr& before) {
  // Pages are compared by identity, not by id or index. Nothing is announced when no page is
  // current.
  const FPagePtr now = manager.getActivePage();
  if (now == before || !now) return;
  // Walks a copy of the list, so a listener that adds or removes listeners during the call does
  // not invalidate the iteration.
  for (auto* l : std::vector<FOnPageListener*>(manager.listeners)) l->onPageSelected(before, now);
}

// A board always has a current page: a status whose pages all failed to load leaves one new
// page, and a "cp" that names no page (beyond the cap, say) shows the first, as a history does.
bool selectStatusPage(FPageManager& manager, int cp) {
  if (manager.pages.empty()) {
    log(QStringLiteral("loadDataForWBStatus: no page left, a new one made"));
    manager.generatePage();
  }
  const int count = static_cast<int>(manager.pages.size());
  if (cp < 0 || cp >= count) {
    log(QStringLiteral("loadDataForWBStatus: cp %1 names none of %2 pages, the first shown")
            .arg(cp)
            .arg(count));
    cp = 0;
  }
  // On false the callers go on to announceIfCurrentChanged, so the result has to be passed back to
  // them.
  return manager.selectPage(cp);
}

// Holds back the painters of a manager's pages while an increment's messages are applied. They
// are applied at once and in order, and the board redraws the result whole; a painter replaying
// an undo or redo of them later would apply it a second time, after what followed it.
class IncrementPainterHold {
 public:
  // Covers the pages present at this moment. One added to the manager later keeps its painter, so
  // the hold has to be made after the page list is settled.
  explicit IncrementPainterHold(const FPageManager& manager) {
    for (const auto& page : manager.pages) {
      if (!page) continue;
      // The painter is saved before it is reset. The page is held by a shared pointer, so it is
      // still there to get its painter back even if the manager drops it meanwhile.
      held_.emplace_back(page, page->painter);
      page->painter.reset();
    }
  }
  // Runs on every way out of the scope, an exception included, so no page is left without its
  // painter.
  ~IncrementPainterHold() {
    for (const auto& [page, painter] : held_) page->painter = painter;
  }
  // A copy that ended early would hand the painters back while the increment is still being
  // applied.
  IncrementPainterHold(const IncrementPainterHold&) = delete;
  IncrementPainterHold& operator=(const IncrementPainterHold&) = delete;

 private:
  std::vector<std::pair<FPagePtr, std::weak_ptr<FDrawRequester>>> held_;
};

// This board's waiting changes of stacking were placed again: graphics anywhere on the page may
// lie otherwise now.
void redrawLater(const FPagePtr& page) {
  if (const auto painter = page->getPainter())
    painter->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::redraw, page));
}

// A peer's copy lies before this board's moves and recolours of its sources that the log does
// not hold yet: it is taken from each source as the source stood without them.
void takeBeforeUnloggedChanges(const FActionCopy& copy, const FGraphicManager& graphics) {
  const auto& user = GlobalDataManager::instance().userInfo;
  // Left alone are this board's own copies, and those where either user is unknown, since then
  // nobody can say whose copy it is.
  if (!copy.userInfo || !user || copy.userInfo->qxNumber == user->qxNumber) return;
  const Matrix4 offset = copy.offsetMatrix();
  for (const auto& c : copy.copyList) {
    const FGraphicPtr source = copy.sourceOf(c);
    if (!source) continue;
    // The recolour is undone on the copy alone; the source keeps the colour this board gave it.
    if (const auto color = graphics.unloggedColours.loggedOf(source.get()))
      c->modify(Json{{"color", *color}});
    const auto pending = graphics.unloggedMoves.pendingOf(source.get());
    if (!pending) continue;
    // Read from right to left: step back from the offset, undo the pending change, step out again.
    // Say the source point 1 was scaled by 2 and the copy offset by 10, so the copy stands at 12.
    // It goes to 2, then 1, then 11, which is the unscaled point plus the offset. Undoing the
    // scale without stepping back would give 6.
    c->transform(offset * MathUtils::getReverseMatrix(*pending) *
                 MathUtils::getReverseMatrix(offset));
    c->transformEnd();
  }
}

}  // namespace

FSimpleLoader4Remote::FSimpleLoader4Remote() = default;

// ---- live actions -----------------------------------------------------------------------------

void FSimpleLoader4Remote::loadDataForAsync(const Json& message, FPageManager& manager,
                                            Delivery delivery) {
  // Decides who shows the result: a live message may leave it to the painter through async(), an
  // increment applies it on the spot.
  const bool live = delivery == Delivery::live;
  try {
    const Json* a = objectAt(message, "a");
    if (!a) {
      log(kTag + QStringLiteral(": loadDataForAsync 没有 action 对象 (a)"));
      return;
    }
    const Json* g = objectAt(message, "g");
    const int actionType = typeOf(a);
    const auto actionLoader = fPageManagerLoader.pageLoader->getActionLoader(actionType);
    const auto graphicLoader = fPageManagerLoader.pageLoader->getGraphicLoader(typeOf(g));
    // This check and those for the page id and the page come before anything is changed, so a
    // message turned away by them leaves the page as it was.
    if (!actionLoader) return;
    const std::string pageId = pageIdOf(message);
    if (pageId.empty()) {
      log(QStringLiteral("FSimpleLoader4Remote: loadDataForAsync 这里解析action获取不到pageid"));
      return;
    }
    const FPagePtr page = manager.getPageById(pageId);
    if (!page) {
      log(kTag + QStringLiteral(": loadDataForAsync 历史数据中，没有查找到这个pageid -> ") +
          QString::fromStdString(pageId));
      return;
    }
    FGraphicPtr graphic;
    // A message without "g" goes on with its action alone, and so does one whose graphic could not
    // be made.
    if (g && graphicLoader) {
      graphic = graphicLoader->load4Remote(*g);
      if (!graphic) {
        log(QStringLiteral("FSimpleLoader4Remote: loadDataForAsync fgraphic 创建失败了"));
      } else {
        page->graphicManager->addGraphic(graphic);
        // Stored before what this board sent and has not seen in the log yet.
        if (page->graphicManager->placeUnderUnlogged({graphic})) redrawLater(page);
        if (FGraphicManager::canBeAdd2AutoUpdateColorSet(graphic))
          page->graphicManager->updateAutoColorGraphic(graphic, page.get());
      }
    }
    const FActionPtr action = actionLoader->load4Remote(page, *a);
    if (!action) {
      log(QStringLiteral("FSimpleLoader4Remote: loadDataForAsync faction没有创建成功"));
      return;
    }
    // Cleared before the next line hands the user info to the graphic, so the graphic gets it with
    // the flag already off.
    if (action->userInfo) action->userInfo->isCacheMsg = false;
    if (graphic) graphic->userInfo = action->userInfo;

    auto& history = *page->actionManager;
    if (const auto undo = std::dynamic_pointer_cast<FActionUndo4Remote>(action)) {
      const std::string target = undo->undoActionId.value_or("");
      if (target.empty()) {
        log(QStringLiteral("undo action id为空!!! -> FActionUndo4Remote.actionId"));
        return;
      }
      const FActionPtr found = history.getActionById(target);
      // Also catches an id the history does not hold. From here on, found and action->userInfo are
      // known to be set.
      if (!sameAuthor(action, found)) {
        log(QStringLiteral("undo of another author's action ignored -> ") +
            QString::fromStdString(target));
        return;
      }
      history.undoActionWithUserId(action->userInfo->qxNumber, target);
      // Live, the effect comes with async() at the end. In an increment async() is not called, so
      // the undone state is applied here, before the next message builds on it.
      if (!live) found->updateUndo();
    } else if (const auto redo = std::dynamic_pointer_cast<FActionRedo4Remote>(action)) {
      const std::string target = redo->redoActionId.value_or("");
      if (target.empty()) {
        log(QStringLiteral("redo action id为空!!! -> FActionRedo4Remote.actionId"));
        return;
      }
      const FActionPtr found = history.getActionById(target);
      if (!sameAuthor(action, found)) {
        log(QStringLiteral("redo of another author's action ignored -> ") +
            QString::fromStdString(target));
        return;
      }
      history.redoActionWithUserId(action->userInfo->qxNumber, target);
      // The same split as for undo: at once in an increment, through async() when live.
      if (!live) found->updateRedo();
    } else if (isEdit(action->getType())) {
      // An edit changes the page only once its history holds it, so that undo can take it back.
      if (isEmptyErasure(action)) return;
      if (!history.addAction(action)) {
        logRefused(action);
        return;
      }
      // Copies join the page in either case; the painter's replay only draws them.
      if (const auto copy = std::dynamic_pointer_cast<FActionCopy>(action)) {
        // The copies are corrected before they join the page, and are placed among its graphics
        // only once they are on it.
        takeBeforeUnloggedChanges(*copy, *page->graphicManager);
        copy->addCopiesToPage();
        if (page->graphicManager->placeUnderUnlogged(copy->copyList)) redrawLater(page);
      }
      // Without a painter no one would carry out a queued edit, so the edit is applied directly,
      // as it is for an increment.
      if (live && action->getPainter()) {
        action->async();
      } else {
        action->applyAcceptedEdit();
      }
      // Leaves here because the edit has been carried out; falling through would run async() a
      // second time for a live one.
      return;
    } else {
      history.addAction(action);
    }
    if (live) action->async();
  } catch (const std::exception& e) {
    // Nothing is thrown on to the caller, so the loop over an increment goes on with the next
    // message.
    log(kTag + QStringLiteral(": loadDataForAsync message skipped, ") +
        QString::fromUtf8(e.what()));
  }
}

// ---- page status ------------------------------------------------------------------------------

void FSimpleLoader4Remote::loadDataForWBStatus(const Json& status, FPageManager& manager) {
  // Taken before any page is added, moved or removed, to compare with the page that is current at
  // the end.
  const FPagePtr before = manager.getActivePage();
  try {
    const int64_t ts = Utils::getValue<int64_t>(status, "ts", 0);
    // An equal stamp is old too: after 500, both 499 and 500 are ignored and 501 is taken. A
    // status without "ts" counts as 0.
    if (ts <= lastTimestamp_) {
      log(
          QStringLiteral("loadDataForWBStatus 中 ，新获取的指令时间戳小于或者等于了最新的时间戳，"
                         "说明是之前的指令被拉回来了"));
      return;
    }
    // Moved forward before the content is read, so a status that fails halfway is not applied
    // again under the same stamp.
    lastTimestamp_ = ts;
    const std::vector<Json> pd = pageObjects(status);
    if (pd.empty()) {
      if (manager.pages.empty()) makeStandInPage(manager);
      return;
    }
    // A repeated id keeps its first place; the later object wins, as a later word would.
    std::vector<std::string> ids;
    std::map<std::string, Json> objects;
    for (const auto& p : pd) {
      const auto id = statusPageId(p);
      if (!id) continue;
      // For the ids A, B, A the order is A, B, and A is described by the third object.
      if (!objects.count(*id)) ids.push_back(*id);
      objects[*id] = p;
    }
    if (static_cast<int>(ids.size()) > kRemotePageCap) {
      log(QStringLiteral("loadDataForWBStatus: %1 pages dropped beyond the cap of %2")
              .arg(ids.size() - kRemotePageCap)
              .arg(kRemotePageCap));
      // A page this board already holds under one of the cut ids goes too, because the removal
      // below keeps only what is left in this list.
      ids.resize(kRemotePageCap);
    }
    adoptStandInPage(manager, ids);
    const std::set<std::string> kept(ids.begin(), ids.end());
    // Runs from the back, so that an erase does not shift the pages still to be looked at. The
    // test happens before the decrement, which lets the unsigned index end at 0.
    for (auto i = manager.pages.size(); i-- > 0;) {
      if (!kept.count(manager.pages[i]->id)) manager.pages.erase(manager.pages.begin() + i);
    }
    if (manager.pages.empty()) manager.cp = -1;

    // Puts the pages into the order of the status, front to back. With B, A on the board and A, B
    // in the status, A is found at 1 and moved to 0, which leaves B at 1, where it belongs.
    for (size_t i = 0; i < ids.size(); ++i) {
      const Json& object = objects[ids[i]];
      FPagePtr page = manager.getPageById(ids[i]);
      if (!page) {
        if (const FPagePtr made = load(object)) {
          manager.addPageAt(made, static_cast<int>(i));
          // The history refers back to the manager by plain address, so the manager has to outlive
          // its use.
          made->actionManager->delegate = &manager;
        }
        continue;
      }
      applyBackground(page, object);
      const auto it = std::find(manager.pages.begin(), manager.pages.end(), page);
      const auto k = static_cast<size_t>(it - manager.pages.begin());
      if (k != i) {
        // The local pointer keeps the page alive between the erase and the insertion. The iterator
        // is not valid after this line.
        manager.pages.erase(it);
        manager.addPageAt(page, static_cast<int>(i));
      }
    }
    // When the selection reports false, the page at the index may still be another object than
    // before, and the listeners are told of that here.
    if (!selectStatusPage(manager, Utils::getValue<int>(status, "cp", 0)))
      announceIfCurrentChanged(manager, before);
  } catch (const std::exception& e) {
    log(QStringLiteral("loadDataForWBStatus: status skipped, ") + QString::fromUtf8(e.what()));
    // What was applied before the error stays, and the board still shows a page.
    if (manager.getActivePage() || !selectStatusPage(manager, 0))
      announceIfCurrentChanged(manager, before);
  }
}

void FSimpleLoader4Remote::makeStandInPage(FPageManager& manager) {
  const FPagePtr page = manager.generatePage();
  if (!page) return;
  // Remembered weakly, so the page is not kept alive once the manager drops it. The cleared flag
  // lets the first history message name it.
  standIn_ = page;
  standInNamed_ = false;
}

void FSimpleLoader4Remote::nameStandInPage(const FPagePtr& page, const std::string& pageId) {
  // Only the first message gives the name. Later ones with other page ids leave it alone, though
  // they are drawn on this page too.
  if (standInNamed_ || standIn_.lock() != page) return;
  // Named after the page the history's actions were drawn on, so that what follows for that
  // page, and the status that names it, find this one.
  page->id = pageId;
  standInNamed_ = true;
}

void FSimpleLoader4Remote::adoptStandInPage(FPageManager& manager,
                                            const std::vector<std::string>& ids) {
  const FPagePtr standIn = standIn_.lock();
  standIn_.reset();
  // Nothing to do if the history already named it after a page of this status.
  if (!standIn || std::find(ids.begin(), ids.end(), standIn->id) != ids.end()) return;
  if (std::find(manager.pages.begin(), manager.pages.end(), standIn) == manager.pages.end()) return;
  // What was drawn on it before any status came stays: it becomes the first page the status
  // names that this board does not hold.
  for (const auto& id : ids) {
    if (manager.getPageById(id)) continue;
    standIn->id = id;
    if (onStandInAdopted) onStandInAdopted(standIn);
    return;
  }
}

void FSimpleLoader4Remote::applyBackground(const FPagePtr& page, const Json& object) {
  const Json* bgt = ParserUtils::find(object, "bgt");
  // A status that does not mention the background leaves the present one as it is.
  if (!bgt) return;
  const auto bgLoader = getBgLoader(Utils::getValue<int>(object, "bgt", -1));
  if (!bgLoader) return;
  const Json* bgObject = objectAt(object, "bg");
  // A missing "bg" means the defaults of that kind here, while load() refuses such a page.
  const auto next = bgLoader->load(bgObject ? *bgObject : Json::object());
  if (!next) return;
  const auto& current = page->background;
  // A background of the same kind is set again only if a colour differs. One of another kind is
  // always set.
  if (current && current->getType() == next->getType()) {
    bool differs = current->getBgColor() != next->getBgColor();
    if (const auto d = std::dynamic_pointer_cast<DotDrawable>(next)) {
      // Dots are compared by dotColor, the field their codec fills; other kinds by their line
      // colour.
      const auto c = std::dynamic_pointer_cast<DotDrawable>(current);
      differs = differs || !c || c->dotColor != d->dotColor;
    } else {
      differs = differs || current->getLineColor() != next->getLineColor();
    }
    // A picture is fetched again even when nothing changed.
    if (!differs && next->getType() != WBBgType::bitmap) return;
  }
  setPeerBackground(page, next, QStringLiteral("背景已设置，回调不做其他处理"));
}

void FSimpleLoader4Remote::setPeerBackground(const FPagePtr& page,
                                             const std::shared_ptr<FPageBgDrawable>& background,
                                             const QString& note) {
  const auto bitmap = std::dynamic_pointer_cast<FPagePathBitmapDrawable>(background);
  if (!bitmap) {
    page->setBackground(background);
    return;
  }
  // A peer names a picture by its URL only: the file it shows is the download cache's.
  if (!repository_) repository_ = std::make_unique<WhiteboardRepository>();
  // The callback holds its own copy of the note, so it does not depend on the caller's text still
  // being there when it runs. An empty imageFolder means the default cache folder.
  FPageBackgroundExtension::setUrlBackground(
      page, bitmap->getBgColor(), [note] { log(note); }, *repository_, bitmap->url,
      imageFolder.isEmpty() ? WhiteboardRepository::defaultCacheFolder() : imageFolder);
}

FPagePtr FSimpleLoader4Remote::load(const Json& object) {
  // A page without an id gives null, which the callers pass over; an id or field of the wrong kind
  // throws, and the page begun here is dropped.
  if (!ParserUtils::find(object, "id")) return nullptr;
  const Json& id = object.at("id");
  if (!id.is_string()) throw FormatError("id", "not text");
  auto page = std::make_shared<FPage>();
  page->id = id.get<std::string>();
  if (ParserUtils::find(object, "bgt")) {
    const int64_t type = strictInt(object, "bgt");
    // An unknown background code is no error: the page keeps the background it was made with, and
    // "bg" is not looked at.
    if (const auto bgLoader = getBgLoader(static_cast<int>(type))) {
      const Json* bg = ParserUtils::find(object, "bg");
      if (!bg || !bg->is_object()) throw FormatError("bg", "not an object");
      if (auto background = bgLoader->load(*bg)) {
        setPeerBackground(page, background, QStringLiteral("背景设置成功！"));
      }
    }
  }
  if (ParserUtils::find(object, "bmmem"))
    page->bmmem = static_cast<int>(strictInt(object, "bmmem"));
  if (ParserUtils::find(object, "bcmem"))
    page->bcmem = static_cast<int>(strictInt(object, "bcmem"));
  return page;
}

// ---- full history and increment ---------------------------------------------------------------

std::shared_ptr<FPageManager> FSimpleLoader4Remote::loadDataFromServer(
    const Json& status, const std::vector<Json>& messages) {
  // The flag is true for an empty status, which tells the messages to go to the first page
  // whatever page id they carry.
  const auto [manager, anyPage] = beginHistory(status);
  for (const auto& message : messages) loadHistoryItem(message, *manager, anyPage);
  return manager;
}

std::pair<std::shared_ptr<FPageManager>, bool> FSimpleLoader4Remote::beginHistory(
    const Json& status) {
  log(kTag + QStringLiteral(": loadDataFromServer 打印一下历史 status -> ") +
      QString::fromStdString(status.dump()));
  const auto& g = GlobalDataManager::instance();
  // Everything is built in a new manager, so the pages of one already in use are not touched.
  auto manager = std::make_shared<FPageManager>(g.getDrawerWidth(), g.getDrawerHeight());
  const bool emptyStatus = !status.is_object() || status.empty();
  // A history always builds its pages; its stamp only moves the last accepted one forward.
  lastTimestamp_ = std::max(lastTimestamp_, Utils::getValue<int64_t>(status, "ts", 0));
  std::set<std::string> seen;
  for (const auto& p : pageObjects(status)) {
    // Counts the pages accepted so far, so an object that failed to load or repeated an id does
    // not use up a place under the cap.
    if (static_cast<int>(manager->pages.size()) >= kRemotePageCap) {
      log(QStringLiteral("loadDataFromServer: pages beyond the cap of %1 dropped")
              .arg(kRemotePageCap));
      break;
    }
    try {
      const FPagePtr page = load(p);
      // Here the first object with an id wins, unlike in loadDataForWBStatus, where the last one
      // does.
      if (!page || !seen.insert(page->id).second) continue;
      page->actionManager->delegate = manager.get();
      manager->addPage(page);
    } catch (const std::exception& e) {
      // Caught for each page, so the pages after a malformed one are still loaded.
      log(QStringLiteral("loadDataFromServer: page skipped, ") + QString::fromUtf8(e.what()));
    }
  }
  if (manager->pages.empty()) makeStandInPage(*manager);
  manager->selectPage(emptyStatus ? 0 : Utils::getValue<int>(status, "cp", 0));
  // A "cp" that names no page would leave the board without a current one, so the first is taken.
  if (!manager->getActivePage()) manager->selectPage(0);
  return {manager, emptyStatus};
}

FSimpleLoader4Remote::HistoryPreparer FSimpleLoader4Remote::historyPreparer() const {
  // Captures a copy of the table and not this object, so the function can be called apart from the
  // loader, even after it is gone.
  return [loaders = graphicLoaders](Json& message) -> std::unique_ptr<FGraphicPrepared> {
    // The message is ours to change: the same lookup as the load's.
    auto* g = message.is_object() ? const_cast<Json*>(objectAt(message, "g")) : nullptr;
    const auto it = loaders.find(typeOf(g));
    // Null means nothing was prepared; the graphic is then read from the message when the item is
    // loaded.
    return it == loaders.end() || !it->second ? nullptr : it->second->prepareTaking(*g);
  };
}

void FSimpleLoader4Remote::loadHistoryItem(const Json& message, FPageManager& manager, bool anyPage,
                                           std::unique_ptr<FGraphicPrepared> prepared) {
  try {
    // Ownership of the prepared data passes on here. If the item is turned away before its graphic
    // is loaded, the data is freed with it.
    applyHistoryItem(message, manager, anyPage, std::move(prepared));
  } catch (const std::exception& e) {
    log(kTag + QStringLiteral(": loadDataFromServer item skipped, ") + QString::fromUtf8(e.what()));
  }
}

void FSimpleLoader4Remote::applyHistoryItem(const Json& message, FPageManager& manager,
                                            bool anyPage,
                                            std::unique_ptr<FGraphicPrepared> prepared) {
  const Json* a = objectAt(message, "a");
  if (!a) {
    log(QStringLiteral("FSimpleLoader4Remote: loadDataFromServer 没有actionMap"));
    return;
  }
  const Json* g = objectAt(message, "g");
  const int actionType = typeOf(a);
  const int graphicType = typeOf(g);
  const auto actionLoader = fPageManagerLoader.pageLoader->getActionLoader(actionType);
  const auto graphicLoader = fPageManagerLoader.pageLoader->getGraphicLoader(graphicType);
  const std::string pageId = pageIdOf(message);
  if (pageId.empty()) {
    log(QStringLiteral("FSimpleLoader4Remote: loadDataFromServer 这里解析action获取不到pageid"));
    return;
  }
  const FPagePtr page = anyPage ? manager.pages.front() : manager.getPageById(pageId);
  if (anyPage) nameStandInPage(page, pageId);
  if (!page) {
    log(kTag + QStringLiteral(": loadDataFromServer 历史数据中,没有查找到这个pageid -> ") +
        QString::fromStdString(pageId));
    return;
  }
  FGraphicPtr graphic =
      g && graphicLoader ? graphicLoader->load4Remote(*g, std::move(prepared)) : nullptr;
  // Not the end of the item: an undo marker without "g" passes through here too, is logged, and
  // goes on to its action.
  if (!graphic) {
    // A code without a name is logged by its number, for instance UNKNOWN-99.
    const auto nameOr = [](const std::string& name, int code) {
      return name.empty() ? "UNKNOWN-" + std::to_string(code) : name;
    };
    log(kTag + QStringLiteral(": loadDataFromServer fgraphic 创建失败了 FActionType:") +
        QString::fromStdString(nameOr(FActionType::nameOf(actionType), actionType)) +
        QStringLiteral(" FGraphicType:") +
        QString::fromStdString(nameOr(FGraphicType::nameOf(graphicType), graphicType)) +
        QStringLiteral(" ") +
        (graphicLoader ? QStringLiteral("FGraphicLoader") : QStringLiteral("没有fGraphicLoader")));
  } else {
    page->graphicManager->addGraphic(graphic);
    if (FGraphicManager::canBeAdd2AutoUpdateColorSet(graphic))
      page->graphicManager->updateAutoColorGraphic(graphic, page.get());
  }
  const FActionPtr action = actionLoader ? actionLoader->load4Remote(page, *a) : nullptr;
  if (!action) {
    log(kTag + QStringLiteral(": loadDataFromServer faction没有创建成功 FActionType:") +
        QString::number(actionType));
    return;
  }
  if (graphic) graphic->userInfo = action->userInfo;
  auto& history = *page->actionManager;
  if (const auto undo = std::dynamic_pointer_cast<FActionUndo4Remote>(action)) {
    const std::string target = undo->undoActionId.value_or("");
    // An empty id is turned into "not found", so one test covers a missing id, an unknown action
    // and another author.
    const FActionPtr found = target.empty() ? nullptr : history.getActionById(target);
    if (!sameAuthor(action, found)) {
      log(QStringLiteral("未找到对应的undoAction id为 -> ") + QString::fromStdString(target));
      return;
    }
    history.undoActionWithUserId(action->userInfo->qxNumber, target);
    // The history only records the undo; this call brings the page in line at once. The order
    // matters, as the messages that follow build on that state.
    found->updateUndo();
    return;
  }
  if (const auto redo = std::dynamic_pointer_cast<FActionRedo4Remote>(action)) {
    const std::string target = redo->redoActionId.value_or("");
    const FActionPtr found = target.empty() ? nullptr : history.getActionById(target);
    if (!sameAuthor(action, found)) {
      log(QStringLiteral("未找到对应的redoAction id为 -> ") + QString::fromStdString(target));
      return;
    }
    history.redoActionWithUserId(action->userInfo->qxNumber, target);
    // The counterpart for redo, again before the next message is read.
    found->updateRedo();
    return;
  }
  // A refused action stops here, before it can change the page. Only edits are logged.
  if (!history.addAction(action)) {
    if (isEdit(action->getType())) logRefused(action);
    return;
  }
  // Copies join the page first, as in the live path, but without the steps for unlogged changes:
  // these pages were built anew from the history.
  if (const auto copy = std::dynamic_pointer_cast<FActionCopy>(action)) copy->addCopiesToPage();
  action->applyAcceptedEdit();
}

void FSimpleLoader4Remote::loadIncrementDataFromServer(const Json& status,
                                                       const std::vector<Json>& messages,
                                                       FPageManager& manager) {
  log(QStringLiteral("处理增量历史消息（断线重连后）"));
  // The status goes first, so that messages for a page it introduces find that page.
  loadDataForWBStatus(status, manager);
  // Made after the status, so that the pages it added are held as well. The painters come back
  // when this method returns.
  const IncrementPainterHold hold(manager);
  for (const auto& message : messages) loadDataForAsync(message, manager, Delivery::increment);
}
