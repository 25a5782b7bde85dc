/*
 * Carries a transform through three matrices. absoluteMatrix is the whole gesture in board pixels,
 * used by undo, redo and invalidate; stepMatrix is the part not yet applied to the graphics;
 * relativeMatrix is the size-independent form from which the absolute one is rebuilt. Handlers
 * accumulate matrices and post messages, and the update methods apply them through applyToGraphics
 * and return the changed area. For a received action, setRelativeTransformMatrix and
 * makeAbsoluteTransformMatrix must come before transform4Async, which applies the pending step.
 */
#include "action/f_action_transform_graphic.h"

#include <QDebug>
#include <cmath>

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "page/f_page.h"

namespace {

using T = TRNDrawerMessageType;

bool isFinite(const Matrix4& m) {
  for (const double v : m.storage())
    if (!std::isfinite(v)) return false;
  return true;
}

std::optional<QRectF> unitedWith(const std::optional<QRectF>& a, const QRectF& b) {
  return a ? a->united(b) : b;
}

}  // namespace

int toCode(TransformType type) { return static_cast<int>(type); }

TransformType transformTypeFromCode(int code) {
  // Keeps the cast within the enumerators: codes 0 to 3 pass, while -1 or 4 gives none.
  if (code < 0 || code > toCode(TransformType::none)) return TransformType::none;
  return static_cast<TransformType>(code);
}

std::string toString(TransformType type) {
  // Indexed by the enumerator's code, so the order must match TransformType.
  static const char* const names[] = {"translate", "scale", "rotate", "none"};
  return std::string("TransformType.") + names[toCode(type)];
}

FActionTransformGraphic::FActionTransformGraphic(const std::shared_ptr<FPage>& page)
    : FAction(page) {
  const auto& g = GlobalDataManager::instance();
  canvasSize = QSizeF(g.screenWidth, g.screenHeight);
}

int FActionTransformGraphic::getType() const { return FActionType::action_transformgraphic; }

void FActionTransformGraphic::setSelectedUI(const FGraphicPtr& value) {
  if (auto frame = std::dynamic_pointer_cast<FGraphicSelected>(value)) selectedUI = frame;
}

QPointF FActionTransformGraphic::getCenter() const {
  if (!selectedUI) return QPointF(0, 0);
  return selectedUI->getCornerPoint(8).value_or(QPointF(0, 0));
}

PixelScale FActionTransformGraphic::scaleFactors() const {
  const auto& g = GlobalDataManager::instance();
  const double w = g.getDrawerWidth(), h = g.getDrawerHeight();
  // Also keeps a screen without size out of the division below.
  if (!g.isInfinity || g.screenWidth <= 0 || g.screenHeight <= 0) return {w, h};
  // On an infinite canvas a drawer width of 2000, a canvasSize width of 1000 and a screen width of
  // 1250 give 2000 * 1000 / 1250 = 1600.
  return {w * canvasSize.width() / g.screenWidth, h * canvasSize.height() / g.screenHeight};
}

bool FActionTransformGraphic::skips(const FGraphicPtr& g) const {
  if (!g) return true;
  const bool turnsOrScales =
      transformType == TransformType::scale || transformType == TransformType::rotate;
  return turnsOrScales && g->getType() == FGraphicType::typeText;
}

bool FActionTransformGraphic::isOwn() const {
  const auto& user = GlobalDataManager::instance().userInfo;
  // Without a user on the action or on this board, the action counts as own and is applied
  // unadjusted.
  return !userInfo || !user || userInfo->qxNumber == user->qxNumber;
}

std::optional<QRectF> FActionTransformGraphic::applyToGraphics(const Matrix4& m, bool finish,
                                                               bool inLogOrder) {
  // A peer's move goes under this board's own moves that the log holds after it.
  const auto page = inLogOrder && !isOwn() ? getPage() : nullptr;
  const FUnloggedMoves* own =
      page && page->graphicManager ? &page->graphicManager->unloggedMoves : nullptr;
  std::optional<QRectF> area;
  // The targets are collected before anything moves, so copies can be added to them without
  // touching the selection's shared list.
  std::vector<FGraphicPtr> moved;
  for (const auto& g : *graphics)
    if (!skips(g)) moved.push_back(g);
  // This board's copies of them that the log holds after this move were taken after it there.
  for (size_t i = 0; own && i < moved.size(); ++i) {
    for (const auto& copy : own->copiesOf(moved[i].get()))
      if (!skips(copy)) moved.push_back(copy);
  }
  for (const auto& g : moved) {
    // Each graphic gets its own adjusted matrix, as its unlogged moves may differ from its
    // neighbour's.
    g->transform(own ? own->under(g.get(), m) : m);
    if (finish) g->transformEnd();
    area = unitedWith(area, g->getBound());
  }
  return area;
}

// ---- UI side ----------------------------------------------------------------------------------

void FActionTransformGraphic::onStart(const FActionData&) {
  if (const auto page = getPage(); page && page->graphicManager) {
    for (const auto& label : page->graphicManager->nameLabelList) {
      for (const auto& g : *graphics)
        if (g && label->ownerGid == g->gid) label->shown = false;
    }
  }
  post(T::transformgraphic_start);
}

void FActionTransformGraphic::onDoing(const FActionData& data) {
  const auto* m = std::any_cast<Matrix4>(&data);
  if (!m) return;
  // The newest matrix goes on the left, so it acts after the earlier ones. Moves of 5 and 3 make
  // both matrices 8; once the painter has reset the step, a move of 2 gives step 2 and absolute
  // 10.
  absoluteMatrix = *m * absoluteMatrix.value_or(Matrix4::identity());
  stepMatrix = *m * stepMatrix;
  if (selectedUI) selectedUI->transformPoint(*m);
  post(T::transformgraphic_doing);
}

void FActionTransformGraphic::onEnd(const FActionData&) {
  post(T::transformgraphic_end);
  // A gesture that never delivered a matrix changed nothing, so it must not stay as an empty undo
  // step.
  if (!absoluteMatrix) {
    removeFromHistory();
    return;
  }
  // Kept current from the end on: a canvas resize re-places from it whether or not it was sent.
  refreshRelativeForm();
}

void FActionTransformGraphic::onAsync() {
  post(T::transformgraphic_end);
  // absoluteMatrix is empty here when makeAbsoluteTransformMatrix refused the relative matrix.
  if (!absoluteMatrix) removeFromHistory();
}

void FActionTransformGraphic::onUndo() { post(T::transformgraphic_undo); }

void FActionTransformGraphic::onRedo() {
  post(T::transformgraphic_redo);
  // Redo takes the relative form afresh, against the screen size of this moment.
  refreshRelativeForm();
}

// ---- painter side -----------------------------------------------------------------------------

std::optional<QRectF> FActionTransformGraphic::updateStart() {
  std::optional<QRectF> all;
  for (const auto& g : *graphics)
    if (g) all = unitedWith(all, g->getBound());
  // A dirty rectangle left by an earlier step wins over the graphics' bounds.
  if (!lastDirtyRect) lastDirtyRect = all;
  if (selectedUI) {
    selectedUI->clearMatrix();
    lastDirtyRect = unitedWith(lastDirtyRect, selectedUI->getBound());
  }
  startRect = lastDirtyRect;
  return startRect;
}

std::optional<QRectF> FActionTransformGraphic::updateDoing() {
  if (graphics->empty()) return std::nullopt;
  // Marked at the first applied step only, so later steps of the same drag keep its place in the
  // order.
  if (!appliedOrder_) markApplied();
  std::optional<QRectF> area;
  if (selectedUI) {
    selectedUI->transform(stepMatrix);
    selectedUI->transformEnd();
    area = selectedUI->getBound();
  }
  // finish stays false during the drag; updateEnd makes the call that runs transformEnd on the
  // graphics.
  if (const auto moved = applyToGraphics(stepMatrix, false)) area = unitedWith(area, *moved);
  // The step is now in the graphics; keeping it would apply it again next time.
  stepMatrix = Matrix4::identity();
  // Only the stored rectangle gets the margin, the returned area does not: x from 100 to 150 is
  // stored as 75 to 175.
  if (area) lastDirtyRect = area->adjusted(-25, -35, 25, 25);
  return area;
}

std::optional<QRectF> FActionTransformGraphic::updateEnd() {
  // Covers a gesture that ended before any updateDoing marked it.
  if (!appliedOrder_ && !graphics->empty()) markApplied();
  // Runs even when the step is the identity, because the graphics still need their transformEnd.
  std::optional<QRectF> area = applyToGraphics(stepMatrix, true);
  if (selectedUI) {
    selectedUI->transform(stepMatrix);
    selectedUI->transformEnd();
    area = unitedWith(area, selectedUI->getBound());
  }
  stepMatrix = Matrix4::identity();
  if (area) lastDirtyRect = area->adjusted(-15, -35, 15, 15);
  return area;
}

std::optional<QRectF> FActionTransformGraphic::applyWhole(const Matrix4& m) {
  const auto area = applyToGraphics(m, true);
  if (!area) return std::nullopt;
  return area->adjusted(-10, -35, 10, 10);
}

std::optional<QRectF> FActionTransformGraphic::updateUndo() {
  if (!absoluteMatrix) return std::nullopt;
  // Reverses the whole gesture at once, however many steps applied it. appliedOrder_ keeps its
  // value.
  return applyWhole(MathUtils::getReverseMatrix(*absoluteMatrix));
}

std::optional<QRectF> FActionTransformGraphic::updateRedo() {
  if (!absoluteMatrix) return std::nullopt;
  // A redo takes a new place in the order, after whatever was applied since the first time.
  markApplied();
  return applyWhole(*absoluteMatrix);
}

std::optional<QRectF> FActionTransformGraphic::updateInvalidate() {
  if (!absoluteMatrix) return std::nullopt;
  // Same reversal as updateUndo, but the returned area also covers the selection frame.
  auto area = applyToGraphics(MathUtils::getReverseMatrix(*absoluteMatrix), true);
  if (!area) return std::nullopt;
  if (selectedUI) area = area->united(selectedUI->getBound());
  return area->adjusted(-10, -35, 10, 10);
}

void FActionTransformGraphic::transform4Async() {
  if (!graphics->empty()) markApplied();
  applyToGraphics(stepMatrix, true);
  // Cleared so that a second call does not move the graphics again.
  stepMatrix = Matrix4::identity();
}

// ---- relative and absolute forms -------------------------------------------------------------

void FActionTransformGraphic::makeRelativeTransformMatrix() {
  if (!absoluteMatrix) return;
  const auto [sx, sy] = scaleFactors();
  const Matrix4 relative = MathUtils::absoluteToRelativeMatrix(*absoluteMatrix, sx, sy);
  // A drawing area of no size has no relative form; the last good one stays.
  if (!isFinite(relative)) return;
  relativeMatrix = relative;
  FGraphic::debugMatrix(*absoluteMatrix);
}

void FActionTransformGraphic::refreshRelativeForm() {
  const auto& g = GlobalDataManager::instance();
  // Must precede the conversion: scaleFactors reads canvasSize, and with both sizes equal its
  // ratio is 1.
  canvasSize = QSizeF(g.screenWidth, g.screenHeight);
  makeRelativeTransformMatrix();
}

bool FActionTransformGraphic::setRelativeTransformMatrix(const Matrix4& m) {
  if (!isFinite(m)) {
    qDebug().noquote() << "transform: matrix with a non-finite entry refused";
    return false;
  }
  relativeMatrix = m;
  return true;
}

void FActionTransformGraphic::makeAbsoluteTransformMatrix() {
  if (!isFinite(relativeMatrix)) {
    qDebug().noquote() << "transform: matrix with a non-finite entry refused";
    // Dropping the absolute matrix turns undo, redo and invalidate into no-ops, and the identity
    // step leaves the graphics in place.
    absoluteMatrix.reset();
    stepMatrix = Matrix4::identity();
    return;
  }
  const auto [sx, sy] = scaleFactors();
  setTransformMatrix(MathUtils::relativeToAbsoluteMatrix(relativeMatrix, sx, sy));
  // The whole transform becomes one pending step, which transform4Async or the painter then
  // applies.
  stepMatrix = *absoluteMatrix;
}

void FActionTransformGraphic::resetTransformState() {
  for (const auto& g : *graphics) {
    if (!g) continue;
    // Only a matrix that exists is reset; a graphic without one stays without.
    if (g->transformMatrix) g->transformMatrix = Matrix4::identity();
    if (g->relativeMatrix) g->relativeMatrix = Matrix4::identity();
  }
}

void FActionTransformGraphic::updateFrame4CanvasSizeChanged() {
  if (!isFinite(relativeMatrix)) return;
  const auto [sx, sy] = scaleFactors();
  // Lays the full transform rather than a difference, so the graphics must have had their earlier
  // matrices reset, or the move would count twice.
  setTransformMatrix(MathUtils::relativeToAbsoluteMatrix(relativeMatrix, sx, sy));
  // Laid again in the order they were applied, which already was the log's.
  applyToGraphics(*absoluteMatrix, true, /*inLogOrder=*/false);
}

void FActionTransformGraphic::post(int type) {
  const auto self = weak_from_this().lock();
  if (!self) return;
  auto message = std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self));
  message->isRemoteMode = userInfo && (userInfo->isRemoteMode || userInfo->isCacheMsg);
  postDrawMessage(std::move(message));
}

void FActionTransformGraphic::removeFromHistory() {
  const auto page = getPage();
  // Holding a shared pointer keeps the action alive while the manager drops its own.
  const auto self = weak_from_this().lock();
  if (self && page && page->actionManager) page->actionManager->removeAction(self);
}
