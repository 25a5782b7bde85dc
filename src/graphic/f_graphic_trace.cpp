#include "graphic/f_graphic_trace.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

#include "graphic/f_graphic_type.h"
#include "graphic/pen/fountain_pen_with_speed.h"
#include "graphic/pen/normal_bezier_pen.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "painter/custom_painter/f_coverage_strip.h"

FGraphicTrace::FGraphicTrace() { setPen(PenType::NORMALPEN); }

double FGraphicTrace::segmentLength(const PenPoint& from, const PenPoint& to) {
  const QPointF d = to.point - from.point;
  return std::hypot(d.x(), d.y());
}

double FGraphicTrace::pathLength(const std::vector<PenPoint>& samples) {
  double length = 0;
  for (size_t i = 1; i < samples.size(); ++i) length += segmentLength(samples[i - 1], samples[i]);
  return length;
}

int FGraphicTrace::getType() const { return FGraphicType::typeTrace; }

void FGraphicTrace::setPen(PenType type) {
  pathReleased_ = false;
  auto& paint = singlePathDrawer.paint;
  if (type == PenType::NORMALPEN) {
    pen_ = std::make_unique<NormalBezierPen>();
    paint.style = FSinglePathDrawer::Paint::Style::stroke;
    paint.cap = Qt::RoundCap;
  } else {
    pen_ = std::make_unique<FountainPenWithSpeed>();
    paint.style = FSinglePathDrawer::Paint::Style::fill;
    paint.strokeWidth = 1;
  }
  paint.join = Qt::RoundJoin;
  paint.antiAlias = true;
  pen_->setCanvasSize(curWidth, curHeight);
  setPenSize(pen_->width);
  singlePathDrawer.path = pen_->path;
}

PenType FGraphicTrace::penType() const {
  return hasNormalPen() ? PenType::NORMALPEN : PenType::FOUNTAINPEN_WITHSPEED;
}

bool FGraphicTrace::hasNormalPen() const {
  return dynamic_cast<const NormalBezierPen*>(pen_.get()) != nullptr;
}

void FGraphicTrace::setPenSize(double size) {
  if (penSize <= 0) penSize = size;
  pen_->width = size * GlobalDataManager::instance().getSizeRadio();
  if (hasNormalPen()) singlePathDrawer.paint.strokeWidth = pen_->width;
}

void FGraphicTrace::setCanvasSize(int width, int height) {
  FGraphic::setCanvasSize(width, height);
  pen_->setCanvasSize(width, height);
}

void FGraphicTrace::addPoint(const PenPoint& sample) {
  applyRefit();
  points.push_back(sample.clone());
  if (!mirrorsPoints_) transformedPoints_.push_back(sample.clone());
}

void FGraphicTrace::setPointList(const std::vector<PenPoint>& list) {
  setPointListUnbuilt(list);
  buildPath();
}

void FGraphicTrace::setPointListUnbuilt(const std::vector<PenPoint>& list) {
  std::vector<PenPoint> clones;
  clones.reserve(list.size());
  for (const auto& sample : list) clones.push_back(sample.clone());
  adoptPointListUnbuilt(std::move(clones));
}

void FGraphicTrace::adoptPointListUnbuilt(std::vector<PenPoint> clones) {
  applyRefit();
  ownTransformedPoints();  // they stay as they were until set from the new points
  points = std::move(clones);
  pen_->resetPath();
  singlePathDrawer.path = pen_->path;
  pathReleased_ = true;
  boundPending_ = true;
}

void FGraphicTrace::sharePointListOf(const FGraphicTrace& source) {
  applyRefit();
  ownTransformedPoints();
  points = source.points.sharedCopy();
  pen_->resetPath();
  singlePathDrawer.path = pen_->path;
  pathReleased_ = true;
  boundPending_ = true;
  const PixelScale scale = pixelScaleFor(pen_->curWidth, pen_->curHeight);
  if (source.pathReleased_ && !source.boundPending_ && source.releasedScale_.sx == scale.sx &&
      source.releasedScale_.sy == scale.sy && source.releasedWidth_ == pen_->width) {
    releasedBound_ = source.releasedBound_;
    boundPending_ = false;
    noteReleasedScale();
  }
}

void FGraphicTrace::buildPathOf(Pen& pen, const std::vector<PenPoint>& samples) {
  pen.resetPath();
  // The points are clones already: each carries a pressure and tool type 1.
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i == 0)
      pen.moveTo(samples[i]);
    else
      pen.lineTo(samples[i]);
  }
  // What end does without a sample, for both pens.
  pen.end();
}

void FGraphicTrace::buildPath() {
  pathReleased_ = false;
  boundPending_ = false;
  buildPathOf(*pen_, points);
  points.shrink_to_fit();
  transformedPoints_.shrink_to_fit();
}

void FGraphicTrace::adoptDrawnPath(const QRectF& pathBound) {
  if (layerKind != kLayerCommitted || isDrawing) return;
  // A released path is reset already: a whole rebuild of a large page adopts every stroke.
  if (!pathReleased_) {
    pen_->resetPath();
    singlePathDrawer.path = pen_->path;
  }
  releasedBound_ = pathBound;
  pathReleased_ = true;
  boundPending_ = false;
  noteReleasedScale();
}

void FGraphicTrace::noteReleasedScale() {
  releasedScale_ = pixelScaleFor(pen_->curWidth, pen_->curHeight);
  releasedWidth_ = pen_->width;
}

std::optional<FGraphicTrace::RenderCopy> FGraphicTrace::renderCopy() {
  if (!shown) return std::nullopt;
  setPenSize(penSize);
  RenderCopy copy;
  if (hasNormalPen())
    copy.pen = std::make_unique<NormalBezierPen>();
  else
    copy.pen = std::make_unique<FountainPenWithSpeed>();
  copy.pen->setCanvasSize(curWidth, curHeight);
  copy.pen->fixedPixelScale = pixelScaleFor(curWidth, curHeight);
  copy.pen->width = pen_->width;
  // The paint keeps the opacity, as after a draw.
  QColor color = singlePathDrawer.paint.color;
  color.setAlpha(std::clamp(alpha, 0, 255));
  singlePathDrawer.paint.color = color;
  singlePathDrawer.paint.blendMode = QPainter::CompositionMode_SourceOver;
  copy.drawer.paint = singlePathDrawer.paint;
  copy.transform = transformMatrix;
  copy.grow = hasNormalPen() ? pen_->width : 2;
  copy.points = points.share();
  return copy;
}

void FGraphicTrace::RenderCopy::draw(QPainter& canvas, QPainterPath path) const {
  FSinglePathDrawer d;
  d.paint = drawer.paint;
  d.path = std::move(path);
  canvas.save();
  if (transform) canvas.setTransform(transform->toTransform(), true);
  d.draw(canvas);
  canvas.restore();
}

void FGraphicTrace::releasePath() {
  releasedBound_ = pen_->path.boundingRect();
  pen_->resetPath();
  singlePathDrawer.path = pen_->path;
  pathReleased_ = true;
  noteReleasedScale();
}

void FGraphicTrace::setTransformedPointList() {
  refit_.reset();  // overwritten whole
  // The points are clones already: until a transform maps them, the points serve as both.
  transformedPoints_ = std::vector<PenPoint>();
  mirrorsPoints_ = true;
}

void FGraphicTrace::ownTransformedPoints() const {
  if (!mirrorsPoints_) return;
  transformedPoints_ = points.vector();
  mirrorsPoints_ = false;
}

void FGraphicTrace::transformPoints() {
  if (!shown) return;
  // No matrix means no transform yet: identity. A page refits every stroke at each resize, and
  // few are hit-tested before the next: the mapping waits for the first read.
  const auto [sx, sy] = pixelScale();
  refit_ = Refit{transformMatrix.value_or(Matrix4::identity()), sx, sy};
}

void FGraphicTrace::applyRefit() const {
  if (!refit_) return;
  const Refit r = *refit_;
  refit_.reset();
  ownTransformedPoints();
  // Both lists must pair up one to one; rebuild the copy when a caller left them apart.
  if (transformedPoints_.size() != points.size()) {
    transformedPoints_.clear();
    transformedPoints_.reserve(points.size());
    for (const auto& p : points) transformedPoints_.push_back(p.clone());
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const QPointF n = points[i].point;
    const QPointF q = r.matrix.map(QPointF(n.x() * r.sx, n.y() * r.sy));
    transformedPoints_[i].point = QPointF(q.x() / r.sx, q.y() / r.sy);
  }
}

const std::vector<PenPoint>& FGraphicTrace::transformedPoints() const {
  applyRefit();
  return mirrorsPoints_ ? points.vector() : transformedPoints_;
}

std::vector<PenPoint>& FGraphicTrace::mutableTransformedPoints() {
  applyRefit();
  ownTransformedPoints();
  return transformedPoints_;
}

void FGraphicTrace::end(const std::optional<PenPoint>& sample) {
  // The samples of a finished stroke stay as long as the page: no spare capacity.
  points.shrink_to_fit();
  transformedPoints_.shrink_to_fit();
  if (sample) {
    if (hasNormalPen())
      pen_->endWithPoint(*sample);
    else
      pen_->end();
    return;
  }
  // Without a sample the stroke ends at its last sample: what both pens' end does.
  pen_->end();
}

const FSinglePathDrawer::Paint& FGraphicTrace::preparePaint() {
  setPenSize(penSize);
  QColor color = singlePathDrawer.paint.color;
  color.setAlpha(std::clamp(alpha, 0, 255));
  singlePathDrawer.paint.color = color;
  singlePathDrawer.paint.blendMode = QPainter::CompositionMode_SourceOver;
  return singlePathDrawer.paint;
}

namespace {

// Device pixels beyond a piece's bound grown by the half width that its pixels may reach: the
// anti-aliased fringe, the thin line's half-pixel steps, the fill's cell past an edge.
constexpr double kPartMargin = 3;
// Pieces left out between two chosen ones at most, drawn rather than splitting the path.
constexpr size_t kPartGap = 4;

// Whether a piece's end lies clearly apart from its start: a subpath that starts with it draws
// a segment of its own, which Qt's path never drops as a repeated point.
bool movesOn(const Pen::Piece& piece) {
  const double size = 1 + std::max(std::abs(piece.from.x()), std::abs(piece.from.y()));
  return std::max(std::abs(piece.to.x() - piece.from.x()),
                  std::abs(piece.to.y() - piece.from.y())) > 1e-6 * size;
}

// The pieces to build for a draw inside area (device pixels): those that reach it (their
// bound in device pixels grown by grow), the short gaps
// between them, and before (after) each run that continues a subpath the pieces up to one that
// moves on, far from the area, so that a run starts (ends) where nothing it draws lies in the
// area. None when a piece is not finite.
std::optional<std::vector<char>> chooseParts(const std::vector<Pen::Piece>& pieces,
                                             const QTransform& toDevice, double grow,
                                             const QRect& area) {
  const size_t n = pieces.size();
  std::vector<char> core(n, 0);
  const double left = area.left() - kPartMargin, right = area.right() + 1 + kPartMargin;
  const double top = area.top() - kPartMargin, bottom = area.bottom() + 1 + kPartMargin;
  for (size_t i = 0; i < n; ++i) {
    const QRectF c = pieces[i].controls;
    if (!std::isfinite(c.left()) || !std::isfinite(c.top()) || !std::isfinite(c.right()) ||
        !std::isfinite(c.bottom()))
      return std::nullopt;
    const QRectF d = toDevice.mapRect(c).adjusted(-grow, -grow, grow, grow);
    if (!std::isfinite(d.left()) || !std::isfinite(d.right()) || !std::isfinite(d.top()) ||
        !std::isfinite(d.bottom()))
      return std::nullopt;
    core[i] = d.right() >= left && d.left() <= right && d.bottom() >= top && d.top() <= bottom;
  }
  // Short gaps are drawn: fewer subpaths, and runs never meet end to end.
  size_t last = n;  // the latest chosen piece
  for (size_t i = 0; i < n; ++i) {
    if (!core[i]) continue;
    if (last != n && i - last - 1 <= kPartGap)
      for (size_t k = last + 1; k < i; ++k) core[k] = 1;
    last = i;
  }
  std::vector<char> chosen = core;
  for (size_t i = 0; i < n; ++i) {
    if (!core[i]) continue;
    if (i > 0 && !core[i - 1] && !pieces[i].startsSubpath)
      for (size_t k = i; k-- > 0 && !core[k];) {
        chosen[k] = 1;
        if (pieces[k].startsSubpath || movesOn(pieces[k])) break;
      }
    if (i + 1 < n && !core[i + 1] && !pieces[i + 1].startsSubpath)
      for (size_t k = i + 1; k < n && !core[k] && !pieces[k].startsSubpath; ++k) {
        chosen[k] = 1;
        if (movesOn(pieces[k])) break;
      }
  }
  return chosen;
}

}  // namespace

bool FGraphicTrace::drawPart(QPainter& canvas) {
  if (isDrawing || !pathReleased_ || boundPending_ || !canvas.hasClipping()) return false;
  // The bound kept must be the path's at the present scale and width.
  const PixelScale scale = pixelScaleFor(pen_->curWidth, pen_->curHeight);
  if (scale.sx != releasedScale_.sx || scale.sy != releasedScale_.sy ||
      pen_->width != releasedWidth_)
    return false;
  const FSinglePathDrawer::Paint& paint = singlePathDrawer.paint;
  FSinglePathDrawer drawer;
  drawer.paint = paint;
  if (!drawer.drawsItself(canvas)) return false;
  const QRect area = FCoverageStrip::drawableArea(canvas);
  const QTransform toDevice = canvas.deviceTransform();
  // The round stroke is drawn under a similarity only: its half width in device pixels.
  const double grow =
      hasNormalPen() ? paint.strokeWidth / 2 * std::sqrt(std::abs(toDevice.determinant())) : 0;
  // A stroke inside the clip is drawn whole.
  const QRectF whole = toDevice.mapRect(releasedBound_).adjusted(-grow, -grow, grow, grow);
  if (QRectF(area).adjusted(kPartMargin, kPartMargin, -kPartMargin, -kPartMargin).contains(whole))
    return false;

  std::unique_ptr<Pen> pen;
  if (hasNormalPen())
    pen = std::make_unique<NormalBezierPen>();
  else
    pen = std::make_unique<FountainPenWithSpeed>();
  pen->setCanvasSize(pen_->curWidth, pen_->curHeight);
  pen->width = pen_->width;
  std::vector<Pen::Piece> pieces;
  pen->measuring = &pieces;
  buildPathOf(*pen, points);
  pen->measuring = nullptr;
  const std::optional<std::vector<char>> chosen = chooseParts(pieces, toDevice, grow, area);
  if (!chosen) return false;
  const size_t drawn = size_t(std::count(chosen->begin(), chosen->end(), char(1)));
  if (drawn > 0) {
    pen->chosen = &*chosen;
    buildPathOf(*pen, points);
    pen->chosen = nullptr;
    drawer.path = std::move(pen->path);
    if (!drawer.drawItself(canvas)) return false;
  }
  lastPartDrawn = PartDrawn{pieces.size(), drawn};
  return true;
}

void FGraphicTrace::onDraw(QPainter& canvas) {
  if (!shown) return;
  preparePaint();
  lastPartDrawn.reset();
  if (drawPart(canvas)) return;
  // A stroke being drawn has its path built piece by piece as its samples arrive; any other is
  // built from its samples at the current pixel scale.
  if (!isDrawing || pathReleased_) buildPath();
  singlePathDrawer.path = pen_->path;
  singlePathDrawer.draw(canvas);
}

void FGraphicTrace::releaseDrawingData() {
  // A committed stroke lives in the cache picture: its path is built again when next drawn.
  if (layerKind == kLayerCommitted && !isDrawing && !pathReleased_) releasePath();
}

QRectF FGraphicTrace::getBound() {
  if (boundPending_) {
    buildPath();
    releasePath();
  }
  const double grow = hasNormalPen() ? pen_->width : 2;
  const QRectF path = pathReleased_ ? releasedBound_ : pen_->path.boundingRect();
  const QRectF r = path.adjusted(-grow, -grow, grow, grow);
  if (!transformMatrix) return r;
  return transformMatrix->toTransform().mapRect(r);
}

bool FGraphicTrace::intersect(QPointF a, QPointF b) {
  const auto& transformedPoints = this->transformedPoints();
  if (!shown || transformedPoints.size() < 2) return false;
  const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
  const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
  QPointF prev = toPixels(transformedPoints.front().point);
  for (size_t i = 1; i < transformedPoints.size(); ++i) {
    const QPointF cur = toPixels(transformedPoints[i].point);
    const double bl = std::min(prev.x(), cur.x()), br = std::max(prev.x(), cur.x());
    const double bt = std::min(prev.y(), cur.y()), bb = std::max(prev.y(), cur.y());
    if (right > bl && br > left && bottom > bt && bb > top) return true;
    prev = cur;
  }
  return false;
}

std::pair<QPointF, QPointF> FGraphicTrace::pointBox() const {
  const auto& all = transformedPoints();
  if (all.empty()) return {};
  QPointF low = all.front().point, high = low;
  for (const auto& p : all) {
    low = QPointF(std::min(low.x(), p.point.x()), std::min(low.y(), p.point.y()));
    high = QPointF(std::max(high.x(), p.point.x()), std::max(high.y(), p.point.y()));
  }
  // Scaling by positive factors keeps the order: these are the extremes of the points' pixels.
  return {toPixels(low), toPixels(high)};
}

bool FGraphicTrace::intersectPath(const QPainterPath& lasso) {
  for (const auto& p : transformedPoints())
    if (lasso.contains(toPixels(p.point))) return true;
  return false;
}

FGraphicPtr FGraphicTrace::clone() {
  auto copy = std::make_shared<FGraphicTrace>();
  copy->gid = makeCloneGid();
  copy->setCanvasSize(curWidth, curHeight);
  copy->setPen(penType());
  copy->setPenSize(penSize);
  copy->setPenColor(getPenColor());
  copy->sharePointListOf(*this);
  copy->setTransformMatrix(transformMatrix);
  copy->setRelativeMatrix(relativeMatrix);
  copy->layerKind = kLayerCommitted;
  copy->modify(getProps());
  copy->setTransformedPointList();
  copy->transformPoints();
  return copy;
}

Json FGraphicTrace::getProps() {
  Json props = FGraphic::getProps();
  props["color"] = Utils::colorToHex(getPenColor());
  props["alpha"] = alpha;
  return props;
}

bool FGraphicTrace::modify(const Json& props) {
  if (!props.is_object()) return false;
  // Check every value first, so that a bad map changes nothing.
  std::optional<QColor> color;
  if (const auto it = props.find("color"); it != props.end() && it->is_string()) {
    color = Utils::hexToColor(it->get<std::string>());
    if (!color) return false;
  }
  std::optional<int> newAlpha;
  if (const auto it = props.find("alpha"); it != props.end()) {
    newAlpha = it->is_number_integer() ? Utils::_convertNumber<int>(*it) : std::nullopt;
    if (!newAlpha) return false;
  }
  if (!FGraphic::modify(props)) return false;
  if (color) setPenColor(*color);
  // A peer may send any integer; the stroke is drawn with 0..255 only.
  if (newAlpha) alpha = std::clamp(*newAlpha, 0, 255);
  return true;
}

void FGraphicTrace::release() {
  refit_.reset();
  points.clear();
  transformedPoints_.clear();
  mirrorsPoints_ = true;  // both empty
}

QPointF FGraphicTrace::toPixels(QPointF normalised) const {
  const auto [sx, sy] = pixelScale();
  return QPointF(normalised.x() * sx, normalised.y() * sy);
}
