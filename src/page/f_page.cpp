/*
 * Holds one page's background, graphics and actions, connects them to a painter, and renders the
 * page to an image. Rendering has two routes: snapShotToImage paints the live graphics at once,
 * while copyForSnapShot collects what is needed and drawSnapShot paints it later without the page.
 * Both end in paintSnapShot, which draws at the drawer size and then scales, so they share
 * layering and size checks. unload() drops the painter, so a page that is shown again needs
 * setPainter as well as reload().
 */
#include "page/f_page.h"

#include <QPainter>
#include <QPicture>
#include <variant>
#include <vector>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/dot_drawable.h"

namespace {

bool validSize(int w, int h) { return w > 0 && h > 0; }

// The picture drawn at the drawer size, scaled to width x height.
QImage scaledSnapShot(QImage picture, int width, int height) {
  // An equal size is returned as it is, avoiding a needless resampling pass.
  if (width == picture.width() && height == picture.height()) return picture;
  QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
  if (scaled.isNull()) return {};
  scaled.fill(Qt::transparent);
  QPainter canvas(&scaled);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The axes scale separately, so proportions can change: 800 x 600 to 400 x 150 uses 0.5 and
  // 0.25.
  canvas.scale(double(width) / picture.width(), double(height) / picture.height());
  canvas.drawImage(QPointF(0, 0), picture);
  return scaled;
}

// The page's picture at the drawer size w x h, scaled to width x height: the host's image (or
// else the background) first, then whatever drawGraphics paints over it.
template <typename DrawGraphics>
QImage paintSnapShot(int w, int h, int width, int height, const std::optional<QImage>& bgImage,
                     FPageBgDrawable* background, DrawGraphics drawGraphics) {
  // An invalid size gives a null image; this also keeps zero out of the divisions in
  // scaledSnapShot.
  if (!validSize(w, h) || !validSize(width, height)) return {};
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return {};
  picture.fill(Qt::transparent);
  {
    // The inner block ends this painter before the picture is moved on and read.
    QPainter canvas(&picture);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (bgImage && !bgImage->isNull()) {
      // The host's image is stretched over the whole drawer area, not cropped or centred.
      canvas.drawImage(QRectF(0, 0, w, h), *bgImage, QRectF(bgImage->rect()));
    } else if (background) {
      background->snapShot(canvas, QSizeF(w, h));
    }
    drawGraphics(canvas);
  }
  return scaledSnapShot(std::move(picture), width, height);
}

}  // namespace

// A stroke as its render copy, built and drawn where the picture is drawn; anything else as
// the calls it drew here.
struct FPage::SnapShotCopy {
  // w x h is the drawer size the graphics are laid out in; width x height is the size of the
  // finished image.
  int w = 0, h = 0, width = 0, height = 0;
  std::optional<QImage> bgImage;
  // Shared with the page, not duplicated: the drawable itself is asked to paint when the copy is
  // drawn.
  std::shared_ptr<FPageBgDrawable> background;
  // Entries keep the order of mainList, which is the painting order, so later ones cover earlier
  // ones. The byte arrays hold recorded QPicture data.
  std::vector<std::variant<FGraphicTrace::RenderCopy, QByteArray>> graphics;
};

FPage::FPage()
    : actionManager(std::make_shared<FActionManager>(this)),
      graphicManager(std::make_shared<FGraphicManager>(this)),
      background(std::make_shared<DotDrawable>()) {}

FPage::~FPage() = default;

bool FPage::hasBitmapBackground() const {
  return background && background->getType() == WBBgType::bitmap;
}

// A bitmap background may have been set before there was a painter; it is connected here, and a
// later reload() loads it.
void FPage::setPainter(const std::shared_ptr<FDrawRequester>& p) {
  painter = p;
  if (hasBitmapBackground()) background->setWhiteboardDrawable(p);
}

void FPage::setBackground(std::shared_ptr<FPageBgDrawable> bg) {
  // The old background is unloaded before it is replaced. A null replacement is accepted and
  // leaves the page without a background, with no redraw requested here.
  if (background) background->unload();
  background = std::move(bg);
  if (!background) return;
  const auto p = getPainter();
  if (hasBitmapBackground()) {
    if (!p) return;
    // The bitmap gets its painter before it is loaded. This branch sends no bg_changed message
    // itself, unlike the one for other backgrounds.
    background->setWhiteboardDrawable(p);
    background->reload();
    return;
  }
  if (p) p->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::bg_changed));
}

// Does nothing unless reload() has set isLoaded, so a repeated call has no effect.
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

// Clears actions and graphics only; the background, the painter and the loaded flag stay as they
// are.
void FPage::reset() {
  if (actionManager) actionManager->clearAll();
  if (graphicManager) graphicManager->clearAll();
}

void FPage::updateGraphicSizeAfterCanvasSizeChanged() {
  if (!graphicManager) return;
  for (const auto& g : graphicManager->mainList) {
    g->updateTransformMatrix();
    g->transformEnd();
  }
}

// Works on the live graphics and releases their drawing data as it goes, so it must not overlap
// with other use of them. The result is null when a size is not positive or an image cannot be
// allocated.
QImage FPage::snapShotToImage(int width, int height, const std::optional<QImage>& bgImage) const {
  const auto& global = GlobalDataManager::instance();
  return paintSnapShot(global.getDrawerWidth(), global.getDrawerHeight(), width, height, bgImage,
                       background.get(), [this](QPainter& canvas) {
                         if (!graphicManager) return;
                         for (const auto& g : graphicManager->mainList) {
                           // Name labels are left out of the picture; copyForSnapShot skips them
                           // too, so both routes show the same graphics.
                           if (g->getType() == FGraphicType::typeNameLabel) continue;
                           g->snapShot(canvas);
                           // A page of many strokes would hold every path built for it at once.
                           g->releaseDrawingData();
                         }
                       });
}

// Has to run where the page's graphics may be accessed, since it walks mainList and lets graphics
// draw themselves. The costly part, building stroke paths and filling pixels, is left to
// drawSnapShot.
std::shared_ptr<const FPage::SnapShotCopy> FPage::copyForSnapShot(
    int width, int height, const std::optional<QImage>& bgImage) const {
  auto copy = std::make_shared<SnapShotCopy>();
  const auto& global = GlobalDataManager::instance();
  copy->w = global.getDrawerWidth();
  copy->h = global.getDrawerHeight();
  copy->width = width;
  copy->height = height;
  // Only the layer that will be painted is stored, by the same rule as in paintSnapShot: a usable
  // host image replaces the background.
  if (bgImage && !bgImage->isNull()) {
    copy->bgImage = bgImage;
  } else {
    copy->background = background;
  }
  if (!graphicManager) return copy;
  for (const auto& g : graphicManager->mainList) {
    if (g->getType() == FGraphicType::typeNameLabel) continue;
    if (auto* trace = dynamic_cast<FGraphicTrace*>(g.get())) {
      // A trace that yields no render copy is left out, not recorded as a picture instead.
      if (auto stroke = trace->renderCopy()) copy->graphics.emplace_back(std::move(*stroke));
      continue;
    }
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    g->snapShot(p);
    // Recording must be finished before the picture's data is read.
    p.end();
    // This constructor copies the bytes, so they outlive the local QPicture.
    copy->graphics.emplace_back(QByteArray(picture.data(), int(picture.size())));
  }
  return copy;
}

QImage FPage::drawSnapShot(const SnapShotCopy& copy) {
  return paintSnapShot(copy.w, copy.h, copy.width, copy.height, copy.bgImage, copy.background.get(),
                       [&copy](QPainter& canvas) {
                         // Stands in for strokes that carry no point list, since buildPathOf needs
                         // a list to read.
                         const std::vector<PenPoint> none;
                         for (const auto& g : copy.graphics) {
                           if (const auto* recorded = std::get_if<QByteArray>(&g)) {
                             QPicture calls;
                             // Restores the recorded calls and replays them at the origin, in the
                             // same drawer coordinates as the strokes.
                             calls.setData(recorded->constData(), uint(recorded->size()));
                             canvas.drawPicture(0, 0, calls);
                             continue;
                           }
                           // The path is built inside the pen the copy points to, although the
                           // copy itself is const. Two draws of the same copy must therefore not
                           // run at the same time.
                           const auto& stroke = std::get<FGraphicTrace::RenderCopy>(g);
                           // Each path lives only while it is drawn, as in the one-step picture.
                           FGraphicTrace::buildPathOf(*stroke.pen,
                                                      stroke.points ? *stroke.points : none);
                           stroke.draw(canvas, stroke.pen->path);
                           // Dropping the path after each stroke limits memory to about one path
                           // at a time; a later draw of the copy builds it again.
                           stroke.pen->resetPath();
                         }
                       });
}
