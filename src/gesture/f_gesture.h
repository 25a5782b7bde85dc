#pragma once

#include <QObject>
#include <QPointF>
#include <memory>
#include <vector>

#include "gesture/f_pointer_event.h"
#include "model/f_user_info.h"

class FPage;

// Base of every input tool: turns the board view's pointer events into actions on its page.
class FGestureTrace;

class FGesture {
 public:
  virtual ~FGesture() = default;

  // What the tool commands write: none but for the gestures that draw, erase or take text.
  virtual FGestureTrace* toolSettings() { return nullptr; }

  // Handles one event; true when the gesture took it. The context is the board view.
  virtual bool onTouchEvent(const FPointerEvent& event, QObject* context);
  // Called when the gesture becomes active; must be safe to repeat.
  virtual void start() {}
  // Called when it stops being active; the base stops every child in order.
  virtual void stop();
  // Whether what the gesture is drawing goes on when its page gives way to another (a whole
  // history came) or starts over (a screen change), rather than ending where it stands.
  virtual bool drawsOnOverPageChange() const { return false; }
  // Its page gave way or started over: what it is drawing goes on on `page`, the newest of its
  // author's actions there. Safe to repeat.
  virtual void drawOnOn(const std::shared_ptr<FPage>& page) { (void)page; }

  // Runs stop (when enabled) or start (when disabled) on a change of the flag.
  void setEnable(bool value);
  bool isEnabled() const { return enabled_; }
  // The gesture's own handler first, then its children.
  bool dispatchEvent(const FPointerEvent& event, QObject* context);
  // Depth first over the enabled children; the first that takes the event wins.
  bool dispatchTouchEvent2Child(const FPointerEvent& event, QObject* context);
  // Gives the page to the gesture and its whole tree of children.
  void attachPage(const std::shared_ptr<FPage>& page);
  void addChildGesture(const std::shared_ptr<FGesture>& child);

  // ((x - offsetX) / drawer width, (y - offsetY) / drawer height), read at the call.
  static QPointF normalisedPoint(QPointF viewPosition);

  std::vector<std::shared_ptr<FGesture>> children;
  std::shared_ptr<FPage> page;
  FUserInfoPtr userInfo;

 private:
  static void attachPageToChildren(const FGesture& gesture, const std::shared_ptr<FPage>& page);

  bool enabled_ = true;
};

using FGesturePtr = std::shared_ptr<FGesture>;
