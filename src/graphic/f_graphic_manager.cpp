/*
 * Holds a page's graphics in mainList, whose sequence is the stacking order with the last on top,
 * and graphics of the drawing layer in drawingList. idSet and byId_ mirror the lists, so adding
 * and removing must keep them in step. Two things lie over the plain order: a selection raises
 * graphics for a time and records where they belong, and this board's own changes wait until the
 * log confirms them. Reordering therefore starts from the order without the raise, replays what
 * still waits, and lays the raise back on top.
 */
#include "graphic/f_graphic_manager.h"

#include <QDebug>
#include <algorithm>
#include <unordered_set>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_type.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "painter/custom_painter/f_page_bg_drawable.h"

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

using List = std::vector<FGraphicPtr>;

bool contains(const List& list, const FGraphicPtr& g) {
  return std::find(list.begin(), list.end(), g) != list.end();
}

bool eraseFirst(List& list, const FGraphicPtr& g) {
  const auto it = std::find(list.begin(), list.end(), g);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Sorted copies: the caller's list is never reordered.
List sortedByIndex(const List& graphics) {
  List sorted = graphics;
  // Stable, so graphics with equal indexes keep the sequence they were given in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FGraphicPtr& a, const FGraphicPtr& b) { return a->index < b->index; });
  return sorted;
}

std::unordered_set<const FGraphic*> setOf(const List& graphics) {
  // Bare pointers, good for lookups only while something else keeps the graphics alive.
  std::unordered_set<const FGraphic*> set;
  for (const auto& g : graphics) set.insert(g.get());
  return set;
}

FAutoUpdateColorInterface* autoColorOf(const FGraphicPtr& g) {
  // Null for a graphic without the interface, and for an empty pointer.
  return dynamic_cast<FAutoUpdateColorInterface*>(g.get());
}

}  // namespace

const std::vector<std::string> FGraphicManager::colors = {"#077DFF", "#24B353", "#FF4F47"};

FGraphicManager::FGraphicManager(FPage* page) : page(page), nameLabelChecker(page, nameLabelList) {}

// The answer is mainList's size in every case. A refused graphic leaves it unchanged, and so does
// one of the drawing layer, which goes to drawingList.
int FGraphicManager::addGraphic(const FGraphicPtr& g) {
  if (!g) return static_cast<int>(mainList.size());
  if (idSet.count(g->gid)) {
    qDebug().noquote() << QString::fromStdString("graph with ID " + g->gid +
                                                 " already exists, skipping.");
    return static_cast<int>(mainList.size());
  }
  idSet.insert(g->gid);
  addGraphic2AutoUpdateColorSet(g);
  switch (g->layerKind) {
    case FGraphic::kLayerNameLabel:
      // A name label stands in both lists and keeps the index it came with.
      nameLabelList.push_back(g);
      mainList.push_back(g);
      file(g, false);
      nameLabelChecker.startIfNecessary();
      break;
    case FGraphic::kLayerDrawing:
      drawingList.push_back(g);
      file(g, true);
      break;
    default:
      if (mainList.empty()) {
        g->index = 0;
        mainList.insert(mainList.begin(), g);
        file(g, false);
      } else if (isFiled(g, false)) {
        qDebug().noquote() << "FGraphicManager 已经添加过了,trace类型";
      } else {
        // Taken before the push: with three entries in the list the new graphic gets 3.
        g->index = static_cast<int>(mainList.size());
        mainList.push_back(g);
        file(g, false);
      }
      insertionList.push_back(g);
      break;
  }
  return static_cast<int>(mainList.size());
}

void FGraphicManager::removeGraphic(const FGraphicPtr& g) {
  if (!g) return;
  idSet.erase(g->gid);
  // unlogged_ holds bare pointers: one left behind could match a later graphic created at the same
  // address.
  unlogged_.erase(g.get());
  // The queued placings hold the graphic too. Left there, it would still be counted in the
  // positions when they are replayed. A placing emptied this way stays queued until its key is
  // logged.
  if (!placings_.empty()) {
    eraseFirst(loggedOrder_, g);
    for (auto& p : placings_) {
      eraseFirst(p.added, g);
      std::erase_if(p.places, [&](const auto& entry) { return entry.first == g; });
    }
  }
  switch (g->layerKind) {
    case FGraphic::kLayerNameLabel:
      if (eraseFirst(nameLabelList, g)) g->shown = false;
      if (eraseFirst(mainList, g)) unfile(g, false);
      nameLabelChecker.stopImmediately();
      break;
    case FGraphic::kLayerDrawing:
      // byId_ has one entry per list, so an entry is dropped only when that list really held the
      // graphic.
      if (eraseFirst(drawingList, g)) unfile(g, true);
      if (eraseFirst(mainList, g)) unfile(g, false);
      break;
    default:
      if (eraseFirst(mainList, g)) unfile(g, false);
      eraseFirst(insertionList, g);
      break;
  }
  eraseFirst(autoColorSet, g);
}

void FGraphicManager::file(const FGraphicPtr& g, bool drawing) {
  // One id may have several entries; the flag says whether an entry stands for drawingList or
  // mainList.
  byId_.emplace(g->gid, Filed{g, drawing});
}

void FGraphicManager::unfile(const FGraphicPtr& g, bool drawing) {
  const auto filedAs = [&](const auto& e) {
    return e.second.graphic == g && e.second.drawing == drawing;
  };
  const auto [from, to] = byId_.equal_range(g->gid);
  auto it = std::find_if(from, to, filedAs);
  // Filed under an id it no longer has.
  if (it == to) it = std::find_if(byId_.begin(), byId_.end(), filedAs);
  if (it != byId_.end()) byId_.erase(it);
}

bool FGraphicManager::isFiled(const FGraphicPtr& g, bool drawing) const {
  // Looks under the graphic's present id only, so gid should not change while it is filed.
  const auto [from, to] = byId_.equal_range(g->gid);
  return std::any_of(from, to, [&](const auto& e) {
    return e.second.graphic == g && e.second.drawing == drawing;
  });
}

FGraphicPtr FGraphicManager::getGraphicById(const std::string& id) const {
  const auto [from, to] = byId_.equal_range(id);
  if (from == to) return nullptr;
  // Ids are unique on a page; only a repeated one needs the lists' order.
  if (std::next(from) == to && from->second.graphic->gid == id) return from->second.graphic;
  // mainList is searched first, so its graphic wins over one in drawingList with the same id.
  for (const List* list : {&mainList, &drawingList}) {
    for (const auto& g : *list)
      if (g->gid == id) return g;
  }
  return nullptr;
}

FGraphicPtr FGraphicManager::getNameLableGraphicById(const std::string& id) const {
  // Matches the owner's id, not the label's own; the lowest match in the stack wins.
  for (const auto& g : mainList)
    if (g->ownerGid == id) return g;
  return nullptr;
}

// By where the graphics stand rather than by their indexes: an index is the place a graphic was
// added at or last moved to, so indexes fall out of the drawing order as graphics move.
void FGraphicManager::sendToBack(const std::vector<FGraphicPtr>& graphics) {
  const auto moved = setOf(graphics);
  // Both groups keep their own sequence: sending B and D back in A B C D gives B D A C.
  std::stable_partition(mainList.begin(), mainList.end(),
                        [&](const FGraphicPtr& g) { return moved.count(g.get()) > 0; });
}

void FGraphicManager::bringToFront(const std::vector<FGraphicPtr>& graphics) {
  const auto moved = setOf(graphics);
  // The same split the other way: raising B and D in A B C D gives A C B D.
  std::stable_partition(mainList.begin(), mainList.end(),
                        [&](const FGraphicPtr& g) { return moved.count(g.get()) == 0; });
}

void FGraphicManager::bringToFrontTemporary(const std::vector<FGraphicPtr>& graphics) {
  List raised;
  for (size_t i = 0; i < mainList.size(); ++i) {
    const auto& g = mainList[i];
    // A graphic already raised is skipped, since its present place is the raised one and would
    // overwrite the true one.
    if (!contains(graphics, g) || restorePositions.count(g)) continue;
    // Places are recorded while the list is still whole, and the graphics are taken out
    // afterwards. Raising B and C in A B C D records 1 and 2 with anchors A and B, and shows A D B
    // C.
    restorePositions[g] = static_cast<int>(i);
    restoreAnchors[g] = stackedBelow(mainList, i);
    raised.push_back(g);
  }
  for (const auto& g : raised) eraseFirst(mainList, g);
  mainList.insert(mainList.end(), raised.begin(), raised.end());
}

void FGraphicManager::putBack(List& list, const List& graphics) const {
  std::vector<std::pair<FGraphicPtr, int>> recorded;
  for (const auto& g : graphics) {
    const auto it = restorePositions.find(g);
    if (it != restorePositions.end()) recorded.emplace_back(g, it->second);
  }
  // Lowest first, so that an anchor which was itself raised is back before the graphic above it.
  // From A D B C, B goes over A and then C over B, giving A B C D.
  std::stable_sort(recorded.begin(), recorded.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [g, pos] : recorded) {
    if (!eraseFirst(list, g)) continue;
    // Name labels expire and peers delete while a selection is raised: an index taken before
    // would put the graphic back too high. The recorded index serves when the anchor left.
    size_t at = std::min(static_cast<size_t>(std::max(pos, 0)), list.size());
    if (const auto anchor = restoreAnchors.find(g); anchor != restoreAnchors.end()) {
      // A recorded but empty anchor means that no stacked graphic lay beneath, so this one goes to
      // the bottom.
      if (!anchor->second) {
        at = 0;
      } else if (const auto it = std::find(list.begin(), list.end(), anchor->second);
                 it != list.end()) {
        at = static_cast<size_t>(it - list.begin()) + 1;
      }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
  }
}

void FGraphicManager::restoreFromFront(const std::vector<FGraphicPtr>& graphics) {
  // Must come before the records are erased, as it finds the places in them.
  putBack(mainList, graphics);
  for (const auto& g : graphics) {
    restorePositions.erase(g);
    restoreAnchors.erase(g);
  }
}

List FGraphicManager::orderBeforeRaise() const {
  List raised;
  for (const auto& entry : restorePositions) raised.push_back(entry.first);
  // The raise is undone on a copy; mainList and the records stay as they are. With nothing raised
  // this is simply mainList.
  List order = mainList;
  putBack(order, raised);
  return order;
}

bool FGraphicManager::isStacked(const FGraphicPtr& g) {
  // Name labels and selections stand in mainList but take no place in the stack: positions skip
  // them.
  return g->layerKind != FGraphic::kLayerNameLabel &&
         !std::dynamic_pointer_cast<FGraphicSelected>(g);
}

std::optional<int> FGraphicManager::stackPosition(const List& order, const FGraphicPtr& g) {
  // Counts the stacked graphics beneath g. In A, label, B the position of B is 1 although its
  // index is 2.
  int position = 0;
  for (const auto& other : order) {
    if (other == g) return position;
    if (isStacked(other)) ++position;
  }
  return std::nullopt;
}

FGraphicPtr FGraphicManager::stackedBelow(const List& order, size_t at) {
  // Starts just under at, so the graphic at that index is not its own answer; at 0 the loop does
  // not run and the answer is null.
  for (size_t j = at; j-- > 0;)
    if (isStacked(order[j])) return order[j];
  return nullptr;
}

size_t FGraphicManager::placeOfStackPosition(const List& order, int position) {
  // The way back from stackPosition: in A, label, B position 1 gives index 2. Zero or less gives
  // the first stacked graphic, and a position past the last gives the end.
  int seen = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (!isStacked(order[i])) continue;
    if (seen >= position) return i;
    ++seen;
  }
  return order.size();
}

bool FGraphicManager::restoreOrder(const std::vector<FGraphicPtr>& graphics, bool fromLog) {
  // While placings wait, an order coming from the log goes into loggedOrder_ and the waiting
  // changes are replayed over it. This path alone answers whether the order changed; the others
  // place the graphics and answer false.
  if (fromLog && !placings_.empty()) {
    Places places;
    for (const auto& g : sortedByIndex(graphics)) places.emplace_back(g, g->index);
    // A passing placing with no key and no additions, used once and never queued.
    applyPlacing(loggedOrder_, {0, {}, places});
    return placeAgain();
  }
  if (restorePositions.empty()) {
    placeByIndex(mainList, graphics);
    return false;
  }
  // A selection holds graphics raised for the time being. The places count in the order every
  // other board holds, so they are taken there; the selection stays raised over it.
  List order = orderBeforeRaise();
  placeByIndex(order, graphics);
  raiseOver(order);
  return false;
}

void FGraphicManager::placeByIndex(List& order, const List& graphics) {
  // All out first: moved one at a time, a graphic still standing below its target would shift
  // every later insertion by one.
  const auto sorted = sortedByIndex(graphics);
  // A graphic missing from the order is filed again here, and the next loop puts it in.
  for (const auto& g : sorted)
    if (!eraseFirst(order, g)) file(g, false);
  // Rising, so each index counts graphics that already stand in place. In A B C D with D at 0 and
  // A at 2, B C remains, then D B C, then D B A C.
  for (const auto& g : sorted) {
    const size_t at = placeOfStackPosition(order, g->index);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), g);
  }
}

void FGraphicManager::raiseOver(const List& order) {
  // The raised graphics keep the places they show in; the others fill the rest in `order`'s
  // sequence, so that putting the raised ones back gives `order`.
  std::unordered_set<const FGraphic*> raised;
  for (const auto& [g, position] : restorePositions) raised.insert(g.get());
  List others;
  for (const auto& g : order)
    if (!raised.count(g.get())) others.push_back(g);
  const auto shown = setOf(mainList);
  auto next = others.begin();
  // With B raised the list shows A C D B. For the order D B A C the free slots take D, A and C,
  // giving D A C B, and B is recorded at 1 over D.
  for (auto& slot : mainList)
    if (!raised.count(slot.get()) && next != others.end()) slot = *next++;
  mainList.insert(mainList.end(), next, others.end());
  for (size_t i = 0; i < order.size(); ++i) {
    if (!raised.count(order[i].get())) continue;
    // A raised graphic that had left and is placed again shows on top.
    if (!shown.count(order[i].get())) mainList.push_back(order[i]);
    restorePositions[order[i]] = static_cast<int>(i);
    restoreAnchors[order[i]] = stackedBelow(order, i);
  }
}

void FGraphicManager::clearRestoreFlags(const std::vector<FGraphicPtr>& graphics) {
  for (const auto& g : graphics) {
    std::erase_if(restorePositions,
                  [&](const auto& entry) { return entry.first->index == g->index; });
  }
  // Anchors go with their positions, so that no anchor outlives the record it belongs to.
  std::erase_if(restoreAnchors,
                [&](const auto& entry) { return !restorePositions.count(entry.first); });
}

void FGraphicManager::markUnlogged(const std::vector<FGraphicPtr>& graphics, uint64_t key) {
  List added;
  for (const auto& g : graphics) {
    // Only graphics filed for mainList can wait; the rest are skipped.
    if (!g || !isFiled(g, false)) continue;
    unlogged_.insert(g.get());
    added.push_back(g);
  }
  // Additions join the queue only behind a waiting placing, because only then is the order
  // replayed. Otherwise unlogged_ alone keeps them on top. A key of 0 is never queued.
  if (key && !placings_.empty() && !added.empty()) placings_.push_back({key, added, {}});
}

void FGraphicManager::markUnloggedPlacing(uint64_t key, const Places& places, const Places& prior) {
  Places filed;
  for (const auto& entry : places)
    if (entry.first && isFiled(entry.first, false)) filed.push_back(entry);
  if (filed.empty()) return;
  // The first waiting placing sets up loggedOrder_; later ones only join the queue.
  if (placings_.empty()) {
    // The order before this change: this board made it over the order it showed then.
    for (const auto& g : orderBeforeRaise())
      if (isStacked(g)) loggedOrder_.push_back(g);
    // The change already shows, so the prior places take it back out. If A B C has become C A B,
    // the prior place 2 for C gives A B C again.
    applyPlacing(loggedOrder_, {0, {}, prior});
  }
  placings_.push_back({key, {}, std::move(filed)});
}

void FGraphicManager::markPlacingsLogged(uint64_t key) {
  // Relies on keys rising along the queue: of 4, 6 and 9, key 6 settles the first two and 9 goes
  // on waiting.
  while (!placings_.empty() && placings_.front().key <= key) {
    // Made part of the logged order before it leaves the queue, so the placings behind it are
    // replayed over its result.
    applyPlacing(loggedOrder_, placings_.front());
    placings_.pop_front();
  }
  // With nothing waiting mainList is the order again, and the next placing starts from a new copy.
  if (placings_.empty()) loggedOrder_.clear();
}

void FGraphicManager::applyPlacing(List& order, const UnloggedPlacing& placing) {
  // An addition goes on top unless the log has brought it in already.
  for (const auto& g : placing.added)
    if (!contains(order, g)) order.push_back(g);
  // All out first, then in by rising position: each position counts the graphics under it.
  Places sorted = placing.places;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& entry : sorted) eraseFirst(order, entry.first);
  for (const auto& [g, position] : sorted) {
    // loggedOrder_ is set up from stacked graphics alone, so a position serves directly as an
    // index here. One past the end means the top, a negative one the bottom.
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), g);
  }
}

bool FGraphicManager::placeAgain() {
  const List before = orderBeforeRaise();
  const auto present = setOf(before);
  List order;
  // Replayed on a copy: loggedOrder_ must stay free of changes the log has not confirmed.
  List all = loggedOrder_;
  for (const auto& p : placings_) applyPlacing(all, p);
  // Graphics that are no longer on the page drop out here.
  for (const auto& g : all)
    if (present.count(g.get())) order.push_back(g);
  // What neither holds came since, outside the log's turn (a stroke being sent): it stays on top.
  const auto known = setOf(order);
  for (const auto& g : before)
    if (isStacked(g) && !known.count(g.get())) order.push_back(g);
  List after = before;
  auto next = order.begin();
  // Only stacked slots are refilled, so labels and selections keep theirs. A, label, B, C with the
  // new order C A B becomes C, label, A, B.
  for (auto& slot : after)
    if (isStacked(slot) && next != order.end()) slot = *next++;
  if (after == before) return false;
  if (restorePositions.empty()) {
    mainList = std::move(after);
  } else {
    // With a selection raised, mainList cannot simply be replaced: the raised graphics stay where
    // they show and only their records change.
    raiseOver(after);
  }
  return true;
}

void FGraphicManager::markLogged(const std::vector<FGraphicPtr>& graphics) {
  for (const auto& g : graphics)
    if (g) unlogged_.erase(g.get());
}

bool FGraphicManager::placeUnderUnlogged(const std::vector<FGraphicPtr>& graphics) {
  if (graphics.empty()) return false;
  if (!placings_.empty()) {
    // Into the order as the log holds it, under this board's graphics that wait there.
    const auto moving = setOf(graphics);
    // Taken out before the search below, since erasing would make the iterator at invalid.
    std::erase_if(loggedOrder_, [&](const FGraphicPtr& g) { return moving.count(g.get()) > 0; });
    // Stays at the end, the top, when none of the waiting graphics is in the logged order.
    auto at = loggedOrder_.end();
    for (auto it = loggedOrder_.begin(); it != loggedOrder_.end(); ++it) {
      if (!unlogged_.count(it->get())) continue;
      at = it;
      break;
    }
    List filed;
    for (const auto& g : graphics)
      if (g && isFiled(g, false) && isStacked(g)) filed.push_back(g);
    loggedOrder_.insert(at, filed.begin(), filed.end());
    return placeAgain();
  }
  if (unlogged_.empty()) return false;
  if (restorePositions.empty()) {
    moveUnderUnlogged(mainList, graphics);
    return false;
  }
  // A selection holds graphics raised for the time being: the lowest waiting graphic is the
  // lowest in the order every other board holds, and the selection stays raised over it.
  List order = orderBeforeRaise();
  // When nothing moved, the raise and its records already fit the order.
  if (moveUnderUnlogged(order, graphics)) raiseOver(order);
  return false;
}

bool FGraphicManager::moveUnderUnlogged(List& order, const List& graphics) const {
  // They stand near the top: looked for from there.
  size_t lowest = order.size();
  size_t found = 0;
  // Stops once every waiting graphic has been met; the last one met is the lowest.
  for (size_t i = order.size(); i-- > 0 && found < unlogged_.size();) {
    if (!unlogged_.count(order[i].get())) continue;
    lowest = i;
    ++found;
  }
  // None of the waiting graphics stands in this order, so there is nothing to go under.
  if (lowest == order.size()) return false;
  const auto moving = setOf(graphics);
  List moved;
  for (size_t i = lowest; i < order.size();) {
    const FGraphicPtr& g = order[i];
    // A graphic that itself waits for the log is not moved, even if it was passed in.
    if (!moving.count(g.get()) || unlogged_.count(g.get())) {
      ++i;
      continue;
    }
    // Copied before the erase, because g refers to the slot that is erased.
    moved.push_back(g);
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // All erasures were above lowest, so the index still holds. With U and V waiting in A U B V C,
  // moving B and C gives A B C U V.
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(lowest), moved.begin(), moved.end());
  return !moved.empty();
}

bool FGraphicManager::canBeAdd2AutoUpdateColorSet(const FGraphicPtr& g) {
  auto* c = autoColorOf(g);
  if (!c) return false;
  const QRgb argb = c->getGraphicColor();
  // Compared with alpha: a half transparent black does not count.
  return argb == kWhite || argb == kBlack;
}

void FGraphicManager::addGraphic2AutoUpdateColorSet(const FGraphicPtr& g) {
  // Decided by the colour at this moment. The graphic then stays in the set through later
  // recolouring until it is removed.
  if (canBeAdd2AutoUpdateColorSet(g) && !contains(autoColorSet, g)) autoColorSet.push_back(g);
}

bool FGraphicManager::isAutoColor(const FGraphicPtr& g) const { return contains(autoColorSet, g); }

void FGraphicManager::updateAutoColorGraphic(const FGraphicPtr& g, const FPage* page) {
  // Only graphics that were added black or white follow the background; recolouring any other
  // graphic would lose the colour its author chose.
  auto* c = autoColorOf(g);
  if (!c || !isAutoColor(g)) return;
  if (!page || !page->background || GlobalDataManager::instance().isInfinity) return;
  // Only the exact default light colour gives black graphics; any other background gives white
  // ones.
  const bool light =
      page->background->getBgColor().rgba() == DefaultBgColors::LightBgColor().rgba();
  c->setGraphicColor(light ? kBlack : kWhite);
}

void FGraphicManager::updateAutoColorGraphics() {
  // Walks a copy, so a change to the set during recolouring cannot upset the loop.
  for (const auto& g : List(autoColorSet)) updateAutoColorGraphic(g, page);
}

bool FGraphicManager::canBeCreateNameLabel(const FUserInfoPtr& user) {
  if (!user) return false;
  constexpr int64_t kMinLabelGapMs = 3100;
  const int64_t now = NameLabelChecker::now();
  const auto it = labelTimes.find(user->qxNumber);
  const bool allowed = it == labelTimes.end() || now - it->second > kMinLabelGapMs;
  // The time is kept even when the answer is no, so steady requests put the next label off. At 0,
  // 2000 and 4000 ms only the first is allowed, and the next must come after 7100.
  labelTimes[user->qxNumber] = now;
  return allowed;
}

std::string FGraphicManager::getNextColor(const std::string& userNumber) {
  // A user keeps the colour first given; new users take the colours in turn, and after the last
  // the first comes again.
  if (const auto it = labelColors.find(userNumber); it != labelColors.end()) return it->second;
  const int n = static_cast<int>(colors.size());
  // Brings a negative index into range as well: with three colours, -1 becomes 2.
  const int at = ((labelColorIndex % n) + n) % n;
  labelColorIndex = (at + 1) % n;
  const std::string& color = colors[static_cast<size_t>(at)];
  labelColors[userNumber] = color;
  return color;
}

void FGraphicManager::clearAllNameLabel() {
  // From the top down, so an erase does not shift the entries still to be visited.
  for (auto i = mainList.size(); i-- > 0;) {
    if (mainList[i]->getType() != FGraphicType::typeNameLabel) continue;
    unfile(mainList[i], false);
    mainList.erase(mainList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  nameLabelList.clear();
  nameLabelChecker.stopImmediately();
}

void FGraphicManager::unload() {
  // Labels are removed outright rather than unloaded, so reload does not bring them back.
  clearAllNameLabel();
  // A copy of the list, so a graphic that changes mainList while unloading does not break the
  // loop.
  for (const auto& g : List(mainList)) g->unload();
}

void FGraphicManager::reload() {
  for (const auto& g : List(mainList)) g->reload();
}

void FGraphicManager::clearAll() {
  mainList.clear();
  drawingList.clear();
  byId_.clear();
  nameLabelList.clear();
  insertionList.clear();
  idSet.clear();
  autoColorSet.clear();
  // Bare pointers, so they must go together with the lists that kept their graphics alive. Label
  // colours and times are left, and a user keeps the same colour afterwards.
  unlogged_.clear();
  placings_.clear();
  loggedOrder_.clear();
  unloggedMoves.clear();
  unloggedColours.clear();
}
