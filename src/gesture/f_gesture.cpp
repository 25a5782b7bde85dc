/*
 * Implements the gesture tree: an event goes to a gesture's own handler, then depth first through
 * its children until one takes it. The page is shared down the same tree, so handlers at any depth
 * work on one page.
 */
#include "gesture/f_gesture.h"

#include "model/global_data_manager.h"

bool FGesture::onTouchEvent(const FPointerEvent&, QObject*) { return false; }

void FGesture::stop() {
  for (const auto& child : children) {
    if (child) child->stop();
  }
}

void FGesture::setEnable(bool value) {
  // The flag changes only after start() or stop() has run, so isEnabled() still gives the old
  // value inside them.
  if (value == enabled_) return;
  if (enabled_) {
    stop();
  } else {
    start();
  }
  enabled_ = value;
}

bool FGesture::dispatchEvent(const FPointerEvent& event, QObject* context) {
  if (onTouchEvent(event, context)) return true;
  return dispatchTouchEvent2Child(event, context);
}

bool FGesture::dispatchTouchEvent2Child(const FPointerEvent& event, QObject* context) {
  for (const auto& child : children) {
    // A disabled child hides its whole subtree, even descendants that are enabled themselves.
    if (!child || !child->isEnabled()) continue;
    if (child->onTouchEvent(event, context)) return true;
    if (child->dispatchTouchEvent2Child(event, context)) return true;
  }
  return false;
}

void FGesture::attachPage(const std::shared_ptr<FPage>& p) {
  page = p;
  attachPageToChildren(*this, p);
}

void FGesture::attachPageToChildren(const FGesture& gesture, const std::shared_ptr<FPage>& p) {
  for (const auto& child : gesture.children) {
    if (!child) continue;
    child->page = p;
    attachPageToChildren(*child, p);
  }
}

void FGesture::addChildGesture(const std::shared_ptr<FGesture>& child) {
  if (!child) return;
  children.push_back(child);
  // A child added before the page is known gets it later, through attachPage.
  if (page) child->attachPage(page);
}

QPointF FGesture::normalisedPoint(QPointF viewPosition) {
  const auto& g = GlobalDataManager::instance();
  // The drawer size is never zero once laid out; guard anyway so a point is never infinite.
  const double w = g.getDrawerWidth() > 0 ? g.getDrawerWidth() : 1;
  const double h = g.getDrawerHeight() > 0 ? g.getDrawerHeight() : 1;
  return QPointF((viewPosition.x() - g.offsetX) / w, (viewPosition.y() - g.offsetY) / h);
}
