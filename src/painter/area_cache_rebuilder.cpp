/*
 * Redraws one part of the cached page picture instead of all of it. A rebuild first compares the
 * grid with the page's drawing order and builds it anew if they differ, then clears the area,
 * paints the background, the graphics found through the grid and finally the labels. The grid
 * stores positions in mainList, not graphics, so it can be used only while that list holds the
 * same pointers in the same order.
 */
#include "painter/area_cache_rebuilder.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graphic/f_graphic_manager.h"
#include "model/math_utils.h"
#include "page/f_page.h"
#include "painter/f_simple_draw_layer.h"
#include "ui/f_white_board_painter.h"

namespace {

// The most cells one graphic or one query may span, for instance 64 x 64, a square of 8192 units.
// Beyond it a graphic joins everywhere_, and a query takes all positions instead of visiting
// cells.
constexpr int64_t kMaxCells = 4096;
// Keeps cell numbers within 32 bits, as key() needs, and the product of two spans (at most 4e18)
// within int64_t.
constexpr double kIndexLimit = 1e9;
// Anti-aliasing reaches a little past a graphic's bound.
constexpr double kBleed = 2;

bool finite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom());
}

// Rounds down for a first cell and up for an exclusive end: a span from 130 to 300 gives 1 and 3,
// so cells 1 and 2.
int64_t cell(double v, bool up) {
  const double c = up ? std::ceil(v / AreaCacheRebuilder::kCellSize)
                      : std::floor(v / AreaCacheRebuilder::kCellSize);
  return static_cast<int64_t>(std::clamp(c, -kIndexLimit, kIndexLimit));
}

// Column in the upper half, row in the lower. The mask keeps a negative row's sign bits out of the
// column: (1, -1) gives 0x1ffffffff.
int64_t key(int64_t c, int64_t r) { return (c << 32) ^ (r & 0xffffffffLL); }

// The area widened to whole device pixels, so that no pixel at its edge is half redrawn.
QRectF deviceAligned(const QRectF& area, double ratio) {
  // At ratio 2, an x range of 10.3 to 20.2 is 20.6 to 40.4 on the device, widens to 20 to 41 and
  // comes back as 10 to 20.5.
  const QRectF device(area.left() * ratio, area.top() * ratio, area.width() * ratio,
                      area.height() * ratio);
  const QRect whole = device.toAlignedRect();
  return QRectF(whole.left() / ratio, whole.top() / ratio, whole.width() / ratio,
                whole.height() / ratio);
}

}  // namespace

void AreaCacheRebuilder::reset() {
  indexedPage_ = nullptr;
  indexedOrder_.clear();
  cells_.clear();
  everywhere_.clear();
}

bool AreaCacheRebuilder::indexMatches(const FPage& page) const {
  if (indexedPage_ != &page || !page.graphicManager) return false;
  const auto& order = page.graphicManager->mainList;
  if (order.size() != indexedOrder_.size()) return false;
  // The stored pointers are only compared, never followed, so they may belong to graphics that are
  // already gone.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i].get() != indexedOrder_[i]) return false;
  return true;
}

void AreaCacheRebuilder::buildIndex(const FPage& page) {
  reset();
  indexedPage_ = &page;
  if (!page.graphicManager) return;
  const auto& order = page.graphicManager->mainList;
  indexedOrder_.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    indexedOrder_.push_back(order[i].get());
    const QRectF b = order[i]->getBound();
    // Must come before cell(): clamping leaves a NaN as it is, and casting that to an integer is
    // undefined.
    if (!finite(b)) {
      everywhere_.push_back(i);
      continue;
    }
    const QRectF g = b.adjusted(-kBleed, -kBleed, kBleed, kBleed);
    const int64_t c0 = cell(g.left(), false), c1 = cell(g.right(), true);
    const int64_t r0 = cell(g.top(), false), r1 = cell(g.bottom(), true);
    if ((c1 - c0) * (r1 - r0) > kMaxCells) {
      everywhere_.push_back(i);
      continue;
    }
    for (int64_t c = c0; c < c1; ++c)
      for (int64_t r = r0; r < r1; ++r) cells_[key(c, r)].push_back(i);
  }
}

std::vector<std::size_t> AreaCacheRebuilder::candidatesFor(const QRectF& area) const {
  std::vector<std::size_t> out = everywhere_;
  const int64_t c0 = cell(area.left(), false), c1 = cell(area.right(), true);
  const int64_t r0 = cell(area.top(), false), r1 = cell(area.bottom(), true);
  if ((c1 - c0) * (r1 - r0) > kMaxCells) {
    out.resize(indexedOrder_.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
    return out;
  }
  for (int64_t c = c0; c < c1; ++c) {
    for (int64_t r = r0; r < r1; ++r) {
      const auto it = cells_.find(key(c, r));
      if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
  }
  // A graphic spanning several cells turns up once for each. Sorting restores the drawing order,
  // so later graphics land on top, and removing repeats stops a translucent one from being painted
  // twice and coming out darker.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void AreaCacheRebuilder::rebuild(FWhiteBoardPainter& painter, const std::shared_ptr<FPage>& page,
                                 const QRectF& area) {
  lastDrawn_ = 0;
  FSimpleDrawLayer* cache = painter.cacheLayer();
  if (!cache || !page || !finite(area) || MathUtils::rectIsEmpty(area)) return;
  const auto& store = page->graphicManager;
  if (!cache->picture()) {
    // Nothing to keep outside the area: the whole picture is recorded.
    QPainter* canvas = cache->beginRecord(false);
    if (FSimpleDrawLayer* bg = painter.backgroundLayer()) bg->drawPicture(*canvas);
    if (store) {
      for (const auto& g : store->mainList) g->draw(*canvas);
      for (const auto& label : store->nameLabelList) label->draw(*canvas);
      lastDrawn_ = static_cast<int>(store->mainList.size());
    }
    cache->endRecord();
    return;
  }
  // Has to precede candidatesFor(): a matching index guarantees that the positions are valid in
  // mainList below.
  if (!indexMatches(*page)) buildIndex(*page);

  const QRectF clip = deviceAligned(area, cache->devicePixelRatio());
  QPainter* canvas = cache->beginEdit();
  if (!canvas) return;
  canvas->save();
  canvas->setClipRect(clip);
  // Source mode writes the transparent pixels as they are; with SourceOver a transparent fill
  // would change nothing and the old picture would show through.
  canvas->setCompositionMode(QPainter::CompositionMode_Source);
  canvas->fillRect(clip, Qt::transparent);
  canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FSimpleDrawLayer* bg = painter.backgroundLayer()) bg->drawPicture(*canvas);
  if (store) {
    const QRectF reach = clip.adjusted(-kBleed, -kBleed, kBleed, kBleed);
    for (const std::size_t i : candidatesFor(clip)) {
      const auto& g = store->mainList[i];
      if (!g->shown) continue;
      const QRectF b = g->getBound();
      // Sharing a 128-unit cell does not mean touching the area, so the real bounds decide here. A
      // graphic without finite bounds cannot be ruled out and is drawn.
      if (finite(b) && !MathUtils::rectsOverlap(b, reach)) continue;
      g->draw(*canvas);
      ++lastDrawn_;
    }
    // Labels are not in the grid; each is drawn, and the clip confines it to the area.
    for (const auto& label : store->nameLabelList) label->draw(*canvas);
  }
  canvas->restore();
  cache->endRecord();
}
