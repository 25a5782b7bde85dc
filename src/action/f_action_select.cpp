/*
 * Turns one drag into a list of picked graphics and then looks after the frame around them.
 * onStart copies the page's shown graphics into candidates; the press point, the crossed segments
 * and the enclosed area at the end move hits from there to selectedList, so a picked graphic is
 * not tested again. Handlers queue raw points in pendingPoints, which updateDoing drains into the
 * smoothed lasso, while lassoPath keeps the raw outline for the final area test.
 */
#include "action/f_action_select.h"

#include <QDebug>
#include <algorithm>

#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/f_image_constants.h"
#include "page/f_page.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionSelect::FActionSelect(const std::shared_ptr<FPage>& page) : FAction(page) {}

int FActionSelect::getType() const { return FActionType::action_select; }

void FActionSelect::onStart(const FActionData& data) {
  const auto* p = std::any_cast<QPointF>(&data);
  const auto page = getPage();
  candidates.clear();
  if (page && page->graphicManager) {
    for (const auto& g : page->graphicManager->mainList)
      if (g && g->shown) candidates.push_back(g);
  }
  // Data that holds no point still starts a gesture, at (0, 0).
  const QPointF start = p ? *p : QPointF();
  lasso = std::make_shared<FGraphicDashLine>();
  lasso->layerKind = FGraphic::kLayerDrawing;
  lasso->moveTo(start);
  lassoPath = QPainterPath();
  // With Qt's default odd-even rule, an area the lasso circles twice would count as outside;
  // winding keeps it inside.
  lassoPath.setFillRule(Qt::WindingFill);
  lassoPath.moveTo(start);
  lastPoint = start;
  checkPointSelected(start, start);
  post(T::selected_start);
}

void FActionSelect::onDoing(const FActionData& data) {
  const auto* p = std::any_cast<QPointF>(&data);
  if (!p) return;
  lassoPath.lineTo(*p);
  if (lastPoint) checkLineSelected(*lastPoint, *p);
  lastPoint = *p;
  pendingPoints.push_back(*p);
  post(T::selected_doing);
}

void FActionSelect::onEnd(const FActionData&) {
  // Picks by area before posting, so selectedList is complete when the message goes out.
  finalizeSelection();
  post(T::selected_end);
}

void FActionSelect::onUndo() { post(T::select_undo); }

void FActionSelect::pick(const FGraphicPtr& g) {
  selectedList->push_back(g);
  // Erasing shifts the elements of candidates, so callers must not be iterating over it, nor pass
  // a reference into it.
  std::erase(candidates, g);
}

void FActionSelect::checkPointSelected(QPointF a, QPointF b) {
  // Candidates run bottom first: the press picks the lowest graphic under the point, one at most.
  for (const auto& g : candidates) {
    if (g->shown && g->intersect(a, b)) {
      // The copy keeps the pointer valid while pick erases the element that g refers to; the
      // return then leaves the loop before its iterators are used again.
      pick(FGraphicPtr(g));
      return;
    }
  }
}

void FActionSelect::checkLineSelected(QPointF a, QPointF b) {
  if (candidates.empty()) return;
  // The boxes are taken once and kept for later segments, so a stroke's points must stay put
  // during the drag.
  if (!boxesTaken_) {
    boxesTaken_ = true;
    for (const auto& g : candidates)
      if (const auto* trace = dynamic_cast<const FGraphicTrace*>(g.get()))
        strokeBoxes_.emplace(g.get(), trace->pointBox());
  }
  const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
  const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
  // The test each of a stroke's segments takes, on the box of all of them.
  const auto mayCross = [&](const FGraphic* g) {
    const auto box = strokeBoxes_.find(g);
    // Graphics other than strokes have no box and go straight to the exact test.
    if (box == strokeBoxes_.end()) return true;
    const auto& [low, high] = box->second;
    // The comparisons are strict, so touching is not crossing: a segment from x 0 to 10 misses a
    // box whose low x is 10.
    return right > low.x() && high.x() > left && bottom > low.y() && high.y() > top;
  };
  // Hits are gathered first because pick erases from candidates, which would break a loop running
  // over it.
  FGraphicList crossed;
  for (const auto& g : candidates)
    if (g->shown && mayCross(g.get()) && g->intersect(a, b)) crossed.push_back(g);
  const auto page = getPage();
  for (const auto& g : crossed) {
    if (std::find(selectedList->begin(), selectedList->end(), g) == selectedList->end()) pick(g);
    if (!page || !page->graphicManager) continue;
    for (const auto& label : page->graphicManager->nameLabelList) {
      if (label->ownerGid != g->gid) continue;
      label->shown = false;
      qDebug().noquote() << QString::fromStdString("FActionSelect 移除了 " + g->gid +
                                                   " 的namelabel");
    }
  }
}

void FActionSelect::finalizeSelection() {
  // Loops over a copy, since pick shrinks candidates on each hit.
  const FGraphicList snapshot = candidates;
  for (const auto& g : snapshot)
    if (g->shown && g->intersectPath(lassoPath)) pick(g);
}

// The end points have one neighbour and average two values: x of 0, 3, 9 gives 1.5, 4, 6. A single
// point comes back unchanged.
std::vector<QPointF> FActionSelect::_applyMovingAverage(const std::vector<QPointF>& points) {
  const int n = static_cast<int>(points.size());
  if (n <= 1) return points;
  std::vector<QPointF> out;
  out.reserve(points.size());
  for (int i = 0; i < n; ++i) {
    const int from = std::max(i - 1, 0), to = std::min(i + 1, n - 1);
    QPointF sum;
    for (int k = from; k <= to; ++k) sum += points[k];
    out.push_back(sum / (to - from + 1));
  }
  return out;
}

std::optional<QRectF> FActionSelect::updateDoing() {
  if (pendingPoints.empty()) return std::nullopt;
  smoothWindow.insert(smoothWindow.end(), pendingPoints.begin(), pendingPoints.end());
  // Bounds the window while keeping enough context for the next mean: 5 points plus 2 new ones
  // make 7, cut to the newest 3.
  if (smoothWindow.size() > 6) smoothWindow.erase(smoothWindow.begin(), smoothWindow.end() - 3);
  const std::vector<QPointF> smoothed = _applyMovingAverage(smoothWindow);
  if (!smoothed.empty() && lasso) {
    if (lasso->isEmpty()) {
      lasso->moveTo(smoothed.front());
      for (size_t i = 1; i < smoothed.size(); ++i) lasso->line2(smoothed[i]);
    } else {
      // Adds one point per call however many were pending: the mean of the window's last two.
      lasso->line2(smoothed.back());
    }
  }
  pendingPoints.clear();
  if (!lasso) return std::nullopt;
  return lasso->getBound();
}

std::optional<QRectF> FActionSelect::updateEnd() {
  std::optional<QRectF> area;
  if (selectedUI) area = selectedUI->getBound();
  if (lasso) {
    area = area ? area->united(lasso->getBound()) : lasso->getBound();
    // Drawn no more: the frames after this one leave it off.
    lasso->layerKind = FGraphic::kLayerNormal;
  }
  return area;
}

void FActionSelect::selected() {
  const auto page = getPage();
  if (!getPainter()) return;
  if (page && page->graphicManager) page->graphicManager->bringToFrontTemporary(*selectedList);
  post(T::selected_selected);
}

void FActionSelect::unSelect() {
  const auto page = getPage();
  if (!getPainter()) return;
  if (page && page->graphicManager) page->graphicManager->restoreFromFront(*selectedList);
  post(T::selected_unselect);
}

void FActionSelect::setSelectedUI(const FGraphicSelectedPtr& frame) {
  selectedUI = frame;
  // Runs after the frame is stored, because it writes the select type into selectedUI.
  checkSelectUIType();
  if (!frame || !FImageConstants::images) return;
  if (const auto& icon = (*FImageConstants::images)[1])
    frame->setRotationHandleBitmap(*icon, kRotationIconSize);
}

void FActionSelect::checkSelectUIType() {
  // An empty or text-only selection gives noPoint; one shown graphic of another type is enough for
  // normal.
  const bool anyNonText = std::any_of(
      selectedList->begin(), selectedList->end(),
      [](const auto& g) { return g && g->shown && g->getType() != FGraphicType::typeText; });
  if (selectedUI) selectedUI->selectType = anyNonText ? SelectType::normal : SelectType::noPoint;
}

int FActionSelect::checkTransformState(QPointF p) const {
  return selectedUI ? selectedUI->checkTransformState(p) : FGraphicSelected::kHitNone;
}

void FActionSelect::post(int type) {
  // The lock yields nothing unless a shared_ptr owns the action; then no message is posted.
  if (const auto self = weak_from_this().lock())
    postDrawMessage(std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self)));
}
