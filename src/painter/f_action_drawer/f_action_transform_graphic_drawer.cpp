#include "painter/f_action_drawer/f_action_transform_graphic_drawer.h"

#include <QDebug>
#include <algorithm>
#include <unordered_set>

#include "action/f_action_transform_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/log.h"
#include "page/f_page.h"
#include "ui/f_painter_host.h"
#include "ui/f_white_board_painter.h"

namespace {

using T = TRNDrawerMessageType;

// Where the part that moves begins in the drawing order: the first transformed graphic or the
// frame. Everything before it is unchanged by the transform.
size_t splitIndex(const FActionTransformGraphic& action, const std::vector<FGraphicPtr>& order) {
  std::unordered_set<const FGraphic*> moving;
  for (const auto& g : *action.graphics) moving.insert(g.get());
  if (action.selectedUI) moving.insert(action.selectedUI.get());
  const auto it = std::find_if(order.begin(), order.end(),
                               [&](const FGraphicPtr& g) { return moving.count(g.get()) > 0; });
  return static_cast<size_t>(it - order.begin());
}

}  // namespace

FActionTransformGraphicDrawer::FActionTransformGraphicDrawer(FWhiteBoardPainter* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::transformgraphic_start, T::transformgraphic_doing, T::transformgraphic_end,
           T::transformgraphic_undo,  T::transformgraphic_redo,  T::transformgraphic_invalidate};
}

void FActionTransformGraphicDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* simple = dynamic_cast<const FSimpleDrawerMsg*>(message.get());
  const auto action = simple ? simple->getActionAs<FActionTransformGraphic>() : nullptr;
  if (!action) return;
  FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr;
  const auto queueRedraw = [host](FDrawerType type, const FGraphicPtr& g) {
    if (host) host->setupRectList(type, g);
  };
  const auto fullRebuild = [&](std::optional<QRectF> area, FDrawerType type) {
    belowLayer_.reset();
    belowGraphics_.clear();
    if (!area) return;
    drawToCacheLayer(action);
    queueRedraw(type, nullptr);
  };

  switch (message->type) {
    case T::transformgraphic_start:
      qDebug().noquote() << "transform drawer: start";
      if (!action->updateStart()) return;
      drawStepToCacheLayer(action);
      queueRedraw(FDrawerType::transform, nullptr);
      return;
    case T::transformgraphic_doing:
      qCDebug(wbVerbose).noquote() << "transform drawer: doing";
      if (!action->updateDoing()) return;
      drawStepToCacheLayer(action);
      queueRedraw(FDrawerType::transform, action->selectedUI);
      return;
    case T::transformgraphic_end: {
      qDebug().noquote() << "transform drawer: end";
      const auto area = action->updateEnd();
      if (area || action->startRect) {
        drawStepToCacheLayer(action);
        queueRedraw(FDrawerType::transform, action->selectedUI);
      }
      belowLayer_.reset();
      belowGraphics_.clear();
      return;
    }
    case T::transformgraphic_undo:
      qDebug().noquote() << "transform drawer: undo";
      fullRebuild(action->updateUndo(), FDrawerType::undo);
      return;
    case T::transformgraphic_redo:
      qDebug().noquote() << "transform drawer: redo";
      fullRebuild(action->updateRedo(), FDrawerType::redo);
      return;
    case T::transformgraphic_invalidate:
      qDebug().noquote() << "transform drawer: invalidate";
      fullRebuild(action->updateInvalidate(), FDrawerType::invalidate);
      return;
    default:
      return;
  }
}

bool FActionTransformGraphicDrawer::belowIsCurrent(const FActionTransformGraphic& action,
                                                   const std::vector<FGraphicPtr>& order,
                                                   size_t split) const {
  FSimpleDrawLayer* cache = whiteboardPainter->cacheLayer();
  if (!belowLayer_ || !belowLayer_->picture()) return false;
  if (belowOwner_.lock().get() != &action) return false;
  if (!cache->picture() || cache->picture()->cacheKey() != cacheKey_) return false;
  if (belowLayer_->width() != cache->width() || belowLayer_->height() != cache->height() ||
      belowLayer_->devicePixelRatio() != cache->devicePixelRatio())
    return false;
  const auto end = order.begin() + static_cast<std::ptrdiff_t>(split);
  return std::equal(order.begin(), end, belowGraphics_.begin(), belowGraphics_.end());
}

void FActionTransformGraphicDrawer::drawStepToCacheLayer(
    const std::shared_ptr<FActionTransformGraphic>& action) {
  FSimpleDrawLayer* cache = whiteboardPainter ? whiteboardPainter->cacheLayer() : nullptr;
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (!cache || !page || !page->graphicManager) {
    drawToCacheLayer(action);
    return;
  }
  const auto& store = *page->graphicManager;
  const size_t split = splitIndex(*action, store.mainList);
  if (!belowIsCurrent(*action, store.mainList, split)) {
    const std::vector<FGraphicPtr> below(
        store.mainList.begin(), store.mainList.begin() + static_cast<std::ptrdiff_t>(split));
    belowLayer_ = std::make_unique<FSimpleDrawLayer>(cache->width(), cache->height(),
                                                     cache->devicePixelRatio());
    QPainter* canvas = belowLayer_->beginRecord(false);
    if (FSimpleDrawLayer* bg = whiteboardPainter->backgroundLayer()) bg->drawPicture(*canvas);
    for (const auto& g : below) g->draw(*canvas);
    belowLayer_->endRecord();
    belowOwner_ = action;
    belowGraphics_ = below;
    ++belowRecords_;
  }
  QPainter* canvas = cache->beginRecord(false);
  belowLayer_->drawPicture(*canvas);
  for (size_t i = split; i < store.mainList.size(); ++i) store.mainList[i]->draw(*canvas);
  for (const auto& label : store.nameLabelList) label->draw(*canvas);
  cache->endRecord();
  cacheKey_ = cache->picture() ? cache->picture()->cacheKey() : 0;
}
