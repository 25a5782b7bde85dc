#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <set>

#include "gesture/f_pointer_event.h"
#include "utils/value_notifier.h"

class FWhiteBoardStatusState;
class QPainter;
class QTabletEvent;
class QTouchEvent;

// The board view: a black backdrop with the current page's canvas centred on it. It holds no
// state of its own: it paints what the board state says and hands pointer input to it.
class FWhiteboardStatus : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMousePointer = 1;
  static constexpr int kStylusPointer = 2;
  static constexpr int kTouchPointerBase = 100;

  explicit FWhiteboardStatus(QStringList arguments, QWidget* parent = nullptr);
  ~FWhiteboardStatus() override;

  FWhiteBoardStatusState& state() { return *state_; }
  // The canvas box, centred in the view.
  QRectF canvasRect() const;

 signals:
  // Around every frame: before the painter reads the repaint values, after it has painted.
  void framePainting();
  void framePainted();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  bool event(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void onRebuild();
  void refreshCursor(QPointF position);
  void handleTouch(QTouchEvent* event);
  // Downs only inside the canvas; moves and ups only for pointers that went down there.
  void route(const FPointerEvent& e);
  // Laser mode: entering, hovering over and leaving the canvas move the laser pointer.
  void trackLaser(QPointF position);
  void paintLaserDot(QPainter& p);

  std::unique_ptr<FWhiteBoardStatusState> state_;
  std::set<int> pressedPointers_;
  bool shownOnce_ = false;
  bool laserInside_ = false;
  QPointF laserLast_;
  // Repaint when either laser dot moves or shows.
  ValueNotifier<QPointF>::Subscription localDotWatch_;
  ValueNotifier<QPointF>::Subscription peerDotWatch_;
  ValueNotifier<bool>::Subscription peerDotShownWatch_;
};
