#include "painter/f_action_drawer/f_action_normal_drawer.h"

#include <algorithm>

#include "page/f_page.h"
#include "painter/f_painter_host.h"

bool FActionNormalDrawer::handles(int code) const {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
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

void FActionNormalDrawer::redrawGraphicsInCacheLayer(const FActionPtr& action,
                                                     const std::vector<FGraphicPtr>& graphics,
                                                     const QRectF& area, FDrawerType kind) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (whiteboardPainter && page) whiteboardPainter->rebuildCacheForGraphics(page, graphics, area);
  if (FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr)
    host->setupRectList(kind, nullptr);
}

void FActionNormalDrawer::updateVisibilityInCacheLayer(const FActionPtr& action,
                                                       const FGraphicPtr& graphic,
                                                       const QRectF& area) {
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (whiteboardPainter && page) whiteboardPainter->updateCacheForVisibility(page, graphic, area);
}
