#include "page/f_page.h"

#include <QPainter>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/dot_drawable.h"

namespace {

bool validSize(int w, int h) { return w > 0 && h > 0; }

}  // namespace

FPage::FPage()
    : actionManager(std::make_shared<FActionManager>(this)),
      graphicManager(std::make_shared<FGraphicManager>(this)),
      background(std::make_shared<DotDrawable>()) {}

FPage::~FPage() = default;

bool FPage::hasBitmapBackground() const {
  return background && background->getType() == WBBgType::bitmap;
}

void FPage::setPainter(const std::shared_ptr<FDrawRequester>& p) {
  painter = p;
  if (hasBitmapBackground()) background->setWhiteboardDrawable(p);
}

void FPage::setBackground(std::shared_ptr<FPageBgDrawable> bg) {
  if (background) background->unload();
  background = std::move(bg);
  if (!background) return;
  const auto p = getPainter();
  if (hasBitmapBackground()) {
    if (!p) return;
    background->setWhiteboardDrawable(p);
    background->reload();
    return;
  }
  if (p) p->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::bg_changed));
}

void FPage::unload() {
  if (!isLoaded) return;
  if (background) background->unload();
  if (graphicManager) graphicManager->unload();
  isLoaded = false;
  painter.reset();
}

void FPage::reload() {
  if (background) background->reload();
  if (graphicManager) graphicManager->reload();
  isLoaded = true;
}

void FPage::reset() {
  if (actionManager) actionManager->clearAll();
  if (graphicManager) graphicManager->clearAll();
}

void FPage::updateGraphicSizeAfterCanvasSizeChanged() {
  if (!graphicManager) return;
  for (const auto& g : std::vector<FGraphicPtr>(graphicManager->mainList)) {
    g->updateTransformMatrix();
    g->transformEnd();
  }
}

QImage FPage::snapShotToImage(int width, int height, const std::optional<QImage>& bgImage) const {
  const auto& global = GlobalDataManager::instance();
  const int w = global.getDrawerWidth();
  const int h = global.getDrawerHeight();
  if (!validSize(w, h) || !validSize(width, height)) return {};

  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return {};
  picture.fill(Qt::transparent);
  {
    QPainter canvas(&picture);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (bgImage && !bgImage->isNull()) {
      canvas.drawImage(QRectF(0, 0, w, h), *bgImage, QRectF(bgImage->rect()));
    } else if (background) {
      background->snapShot(canvas, QSizeF(w, h));
    }
    if (graphicManager) {
      for (const auto& g : graphicManager->mainList) {
        if (g->getType() == FGraphicType::typeNameLabel) continue;
        g->snapShot(canvas);
        // A page of many strokes would hold every path built for it at once.
        g->releaseDrawingData();
      }
    }
  }
  if (width == w && height == h) return picture;

  QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
  if (scaled.isNull()) return {};
  scaled.fill(Qt::transparent);
  QPainter canvas(&scaled);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  canvas.scale(double(width) / w, double(height) / h);
  canvas.drawImage(QPointF(0, 0), picture);
  return scaled;
}
