#include "painter/f_action_drawer/f_action_normal_drawer.h"

#include <QDebug>
#include <algorithm>

#include "graphic/f_graphic_manager.h"
#include "page/f_page.h"
#include "painter/f_simple_draw_layer.h"
#include "ui/f_white_board_painter.h"

bool FActionNormalDrawer::handles(int code) const {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void FActionNormalDrawer::drawToCacheLayer(const FActionPtr& action) {
  FSimpleDrawLayer* cache = whiteboardPainter ? whiteboardPainter->cacheLayer() : nullptr;
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (!cache || !page) return;
  const auto& store = page->graphicManager;
  // Even with nothing left to draw the picture is recorded again: keeping the old one would leave
  // the last removed graphic on screen.
  QPainter* canvas = cache->beginRecord(false);
  if (FSimpleDrawLayer* bg = whiteboardPainter->backgroundLayer()) bg->drawPicture(*canvas);
  if (store) {
    for (const auto& g : store->mainList) g->draw(*canvas);
    // Labels once more on top of everything.
    for (const auto& label : store->nameLabelList) label->draw(*canvas);
  }
  cache->endRecord();
}

void FActionNormalDrawer::drawNameLabelToCacheLayer(const FActionPtr& action,
                                                    const FGraphicPtr& graphic) {
  FSimpleDrawLayer* cache = whiteboardPainter ? whiteboardPainter->cacheLayer() : nullptr;
  if (!cache) return;
  const FPagePtr page = action ? action->getPage() : nullptr;
  static const std::vector<FGraphicPtr> kNoLabels;
  const auto& labels =
      page && page->graphicManager ? page->graphicManager->nameLabelList : kNoLabels;
  if (labels.empty() && !graphic) return;
  QPainter* canvas = cache->beginRecord(true);
  for (const auto& label : labels) label->draw(*canvas);
  if (graphic) graphic->draw(*canvas);
  cache->endRecord();
}
