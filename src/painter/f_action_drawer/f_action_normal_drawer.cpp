/*
 * Turns a draw message into a hook call, a cache update and a queued redraw, driven by a table
 * that subclasses supply. The order matters: the hook changes the action's state and reports an
 * area, the cache is recorded from that state, and then the view is told. Subclasses with a table
 * override the small steps; those that fill the codes by hand override the dispatch itself and use
 * the cache helpers directly.
 */
#include "painter/f_action_drawer/f_action_normal_drawer.h"

#include <QDebug>
#include <algorithm>

#include "graphic/f_graphic_manager.h"
#include "model/log.h"
#include "page/f_page.h"
#include "painter/f_painter_host.h"

bool FActionNormalDrawer::handles(int code) const {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void FActionNormalDrawer::setPhases(std::vector<FDrawerPhase> phases) {
  phases_ = std::move(phases);
  // Replaces the earlier codes, so handles() agrees with the table just set.
  codes.clear();
  for (const auto& p : phases_) codes.push_back(p.code);
}

void FActionNormalDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  // Expects a message that is not null. If two rows share a code, the first one runs.
  const auto phase = std::find_if(phases_.begin(), phases_.end(),
                                  [&](const FDrawerPhase& p) { return p.code == message->type; });
  if (phase == phases_.end()) return;
  const FActionPtr action = actionOfMessage(*message);
  if (!action) return;
  if (phase->logText && phase->verbose) qCDebug(wbVerbose).noquote() << phase->logText;
  if (phase->logText && !phase->verbose) qDebug().noquote() << phase->logText;
  const std::optional<QRectF> area = runHook(*phase, *action);
  // A row with needsArea off gets through without an area, but the default redrawPhase still stops
  // there, so such a row needs an override of it.
  if (!phase->redraw || (phase->needsArea && !area)) return;
  redrawPhase(*phase, action, area);
}

FActionPtr FActionNormalDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  (void)message;
  return nullptr;
}

std::optional<QRectF> FActionNormalDrawer::runHook(const FDrawerPhase& phase, FAction& action) {
  if (!phase.hook) return std::nullopt;
  // A row can name only methods that FAction declares; a hook that belongs to a subclass needs an
  // override of runHook.
  return (action.*phase.hook)();
}

void FActionNormalDrawer::redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                                      const std::optional<QRectF>& area) {
  const std::vector<FGraphicPtr>* graphics = graphicsOf(*action);
  // Leaving here skips the redraw task too. The redraw kind read below is known to be set, because
  // doingWithMessage does not come this far without one.
  if (!graphics || !area) return;
  redrawGraphicsInCacheLayer(action, *graphics, *area, *phase.redraw);
}

const std::vector<FGraphicPtr>* FActionNormalDrawer::graphicsOf(const FAction& action) const {
  (void)action;
  return nullptr;
}

void FActionNormalDrawer::queueRedraw(FDrawerType kind, const FGraphicPtr& graphic) const {
  if (FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr)
    host->setupRectList(kind, graphic);
}

void FActionNormalDrawer::drawToCacheLayer(const FActionPtr& action) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  // Even with nothing left to draw the picture is recorded again: keeping the old one would leave
  // the last removed graphic on screen.
  if (whiteboardPainter && page) whiteboardPainter->rebuildCache(page);
}

void FActionNormalDrawer::drawNameLabelToCacheLayer(const FActionPtr& action,
                                                    const FGraphicPtr& graphic) {
  if (!whiteboardPainter) return;
  whiteboardPainter->appendToCache(action ? action->getPage() : nullptr, graphic);
}

namespace {

// Whether no shown graphic of the drawing order lies over it (name labels are drawn over all).
bool topsDrawingOrder(const FGraphicManager& store, const FGraphicPtr& graphic) {
  // Walks from the top down. With A, B and C shown and stacked in that order, a query for A meets
  // C first and gives false; with B and C hidden it reaches A and gives true.
  for (auto it = store.mainList.rbegin(); it != store.mainList.rend(); ++it) {
    if (*it == graphic) return true;
    if ((*it)->shown && FGraphicManager::isStacked(*it)) return false;
  }
  // The graphic is not in the list, so it is not taken to be on top and the caller records its
  // area again.
  return false;
}

}  // namespace

void FActionNormalDrawer::drawCommittedToCacheLayer(const FActionPtr& action,
                                                    const FGraphicPtr& graphic) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  const FGraphicManager* store = page ? page->graphicManager.get() : nullptr;
  // With no graphic or no store there is no order to check, and the call falls back to drawing
  // over the picture; a null graphic leaves just the labels.
  if (!graphic || !store || topsDrawingOrder(*store, graphic)) {
    drawNameLabelToCacheLayer(action, graphic);
    return;
  }
  // What came after it lies over it, and drawing it over the picture would cover that.
  updateVisibilityInCacheLayer(action, graphic, graphic->getBound());
  // Recording the area may have put graphics over the labels, so they are drawn last.
  drawNameLabelToCacheLayer(action);
}

void FActionNormalDrawer::redrawGraphicsInCacheLayer(const FActionPtr& action,
                                                     const std::vector<FGraphicPtr>& graphics,
                                                     const QRectF& area, FDrawerType kind) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  // Without a page the recording is skipped, but the redraw task below is still queued.
  if (whiteboardPainter && page) whiteboardPainter->rebuildCacheForGraphics(page, graphics, area);
  queueRedraw(kind, nullptr);
}

void FActionNormalDrawer::updateVisibilityInCacheLayer(const FActionPtr& action,
                                                       const FGraphicPtr& graphic,
                                                       const QRectF& area) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (whiteboardPainter && page) whiteboardPainter->updateCacheForVisibility(page, graphic, area);
}
