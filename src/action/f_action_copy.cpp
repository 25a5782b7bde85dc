/*
 * Places copies on a page and lets undo hide them and redo show them again. Copies come either
 * from cloning sources on this board or from a ready list that is shifted by the stored offset.
 * Ending or redoing takes a new applied order and posts a message; the painter-side hooks then
 * switch visibility and report the area to repaint. After a resize, resetTransformState clears the
 * matrices and updateFrame4CanvasSizeChanged places the copies again, in that order.
 */
#include "action/f_action_copy.h"

#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_copy_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/matrix4.h"
#include "page/f_page.h"

using T = TRNDrawerMessageType;

FActionCopy::FActionCopy(const std::shared_ptr<FPage>& page) : FAction(page) {
  const auto& g = GlobalDataManager::instance();
  // The screen size at creation, kept as the reference for scaling the offset in infinity mode.
  canvasSize = QSizeF(g.screenWidth, g.screenHeight);
}

int FActionCopy::getType() const { return FActionType::action_copy; }

void FActionCopy::setCopyList(const std::vector<FGraphicPtr>& sources) {
  copyList.clear();
  const auto p = getPage();
  for (const auto& source : sources) {
    const FGraphicPtr copy = source ? source->clone() : nullptr;
    if (!copy) continue;
    // The copy takes over the action's author, so userInfo must be set before this method is
    // called.
    copy->userInfo = userInfo;
    copyList.push_back(copy);
    if (p && p->graphicManager) p->graphicManager->addGraphic(copy);
  }
}

void FActionCopy::justSetCopyList(const std::vector<FGraphicPtr>& copies) {
  copyList.clear();
  // Uses the ratios as they are now, so they must be set first; the defaults of -1 would shift by
  // a whole drawer width and height.
  const Matrix4 offset = offsetMatrix();
  for (const auto& copy : copies) {
    if (!copy) continue;
    copy->userInfo = userInfo;
    copy->transform(offset);
    copy->transformEnd();
    copyList.push_back(copy);
  }
}

void FActionCopy::addCopiesToPage() {
  const auto p = getPage();
  if (!p || !p->graphicManager) return;
  for (const auto& copy : copyList) p->graphicManager->addGraphic(copy);
}

// With a ratio of 0.1 and a drawer 1000 wide, the copy lies 100 pixels to the right of its source.
Matrix4 FActionCopy::offsetMatrix() const {
  const auto& g = GlobalDataManager::instance();
  return Matrix4::translationValues(offsetRatioX * g.getDrawerWidth(),
                                    offsetRatioY * g.getDrawerHeight());
}

// The stored ratios stay as they are, and a later placement after a resize goes by them, not by dx
// and dy.
void FActionCopy::moveCopies(double dx, double dy) {
  for (const auto& copy : copyList) {
    copy->transform(Matrix4::translationValues(dx, dy));
    copy->transformEnd();
  }
}

void FActionCopy::onStart(const FActionData&) {
  const auto p = getPage();
  if (!p || !p->graphicManager) return;
  for (const auto& copy : copyList) p->graphicManager->addGraphic(copy);
}

// Each doing step counts as a full end: it takes a new applied order and posts copy_end.
void FActionCopy::onDoing(const FActionData& data) { onEnd(data); }

void FActionCopy::onEnd(const FActionData&) {
  // Set before the message is posted, so the order is in place when the painter side takes it.
  appliedOrder_ = nextAppliedOrder();
  const auto self = weak_from_this().lock();
  if (self) postDrawMessage(std::make_shared<TRNCopyMsg>(T::copy_end, FActionPtr(self)));
}

void FActionCopy::onAsync() { onEnd({}); }

void FActionCopy::onUndo() { sendTRNDrawerMessage(T::copy_undo); }

void FActionCopy::onRedo() {
  // Undone across a resize: the replay reset the copies but had no reason to place them.
  if (needsPlacement_) updateFrame4CanvasSizeChanged();
  appliedOrder_ = nextAppliedOrder();
  sendTRNDrawerMessage(T::copy_redo);
}

void FActionCopy::release() {
  for (const auto& copy : copyList) copy->release();
  copyList.clear();
  hidden_.clear();
}

std::optional<QRectF> FActionCopy::dirtyArea() const { return boundsWithMargin(copyList); }

std::optional<QRectF> FActionCopy::setShown(bool shown) {
  shown ? hidden_.showAgain(copyList, ownStepsAfter()) : hidden_.hide(copyList, ownStepsAfter());
  return dirtyArea();
}

// The end changes no visibility and only reports the area.
std::optional<QRectF> FActionCopy::updateEnd() { return dirtyArea(); }
std::optional<QRectF> FActionCopy::updateUndo() { return setShown(false); }
std::optional<QRectF> FActionCopy::updateRedo() { return setShown(true); }

void FActionCopy::resetTransformState() {
  for (const auto& copy : copyList) {
    // Only a matrix that exists is reset; an absent one stays absent.
    if (copy->transformMatrix) copy->setTransformMatrix(Matrix4::identity());
    if (copy->relativeMatrix) copy->setRelativeMatrix(Matrix4::identity());
  }
  needsPlacement_ = !copyList.empty();
}

// The last marker counts, so a copy of a copy leads to its direct source: "g1_c_2_c_5" gives
// "g1_c_2", "g1_c_2" gives "g1", and "g1" gives none.
std::optional<std::string> FActionCopy::sourceIdOf(const std::string& copyId) {
  const auto at = copyId.rfind("_c_");
  if (at == std::string::npos) return std::nullopt;
  return copyId.substr(0, at);
}

FGraphicPtr FActionCopy::sourceOf(const FGraphicPtr& copy) const {
  const auto sourceId = copy ? sourceIdOf(copy->gid) : std::nullopt;
  const auto p = getPage();
  if (!sourceId || !p || !p->graphicManager) return nullptr;
  return p->graphicManager->getGraphicById(*sourceId);
}

void FActionCopy::updateFrame4CanvasSizeChanged() {
  needsPlacement_ = false;
  if (copyList.empty()) return;
  const auto& g = GlobalDataManager::instance();
  double sx = g.getDrawerWidth(), sy = g.getDrawerHeight();
  // In infinity mode the offset is scaled by the stored canvas size over the current screen size.
  // A drawer 2000 wide, a canvas of 800 and a screen of 1000 give 1600, so a ratio of 0.1 shifts
  // by 160. The checks keep the divisors above zero.
  if (g.isInfinity && g.screenWidth > 0 && g.screenHeight > 0) {
    sx = sx * canvasSize.width() / g.screenWidth;
    sy = sy * canvasSize.height() / g.screenHeight;
  }
  for (const auto& copy : copyList) {
    if (sourceIdOf(copy->gid)) {
      const FGraphicPtr source = sourceOf(copy);
      // A copy whose id names a source that the page does not hold is left unplaced; one whose id
      // names no source still gets the offset below.
      if (!source) continue;
      // The source's matrix goes on before the offset, so the source must have been brought up to
      // date before this runs.
      if (source->transformMatrix) {
        copy->transform(*source->transformMatrix);
        copy->transformEnd();
      }
    }
    copy->transform(Matrix4::translationValues(offsetRatioX * sx, offsetRatioY * sy));
    copy->transformEnd();
  }
}

void FActionCopy::sendTRNDrawerMessage(int type) {
  const auto self = weak_from_this().lock();
  if (!self) return;
  auto message = std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self));
  // An author marked for cached messages counts as remote here too.
  message->isRemoteMode = userInfo && (userInfo->isRemoteMode || userInfo->isCacheMsg);
  postDrawMessage(message);
}
