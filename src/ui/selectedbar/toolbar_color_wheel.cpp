/*
 * Lets the user pick a colour by hue on a ring and by saturation and value in the square inside
 * it. A press decides which part is dragged, and pick() then turns pointer positions into hue_,
 * sat_ and val_, repaints and emits colorChanged. Painting and hit testing share wheelRect() and
 * squareRect(), so a change of geometry reaches both.
 */
#include "ui/selectedbar/toolbar_color_wheel.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/selectedbar/panel_card.h"
#include "ui/selectedbar/selected_graphic_controller.h"

ToolbarColorWheel::ToolbarColorWheel(QWidget* parent) : QWidget(parent) {
  // The controller's kWheelSize is the whole widget, 182 by 262; the class's own constant of that
  // name is the ring's diameter, 150.
  setFixedSize(SelectedGraphicController::kWheelSize.toSize());
  setAttribute(Qt::WA_TranslucentBackground);
  setInitialColor(std::nullopt);
}

void ToolbarColorWheel::setInitialColor(std::optional<QColor> color) {
  // Compares with the last initial colour, not the picked one, and ignores alpha.
  if (initial_ && color && initial_->rgb() == color->rgb()) return;
  // Resetting to white in the middle of a drag would throw away the pick.
  if (!initial_ && !color && drag_ != Drag::none) return;
  initial_ = color;
  const QColor c = (color ? *color : QColor(Qt::white)).toHsv();
  // Qt gives greys a hue of -1; it is raised to 0 to keep hue_ within 0..1.
  hue_ = std::max(0.0, double(c.hsvHueF()));
  sat_ = c.hsvSaturationF();
  val_ = c.valueF();
  update();
}

QRectF ToolbarColorWheel::wheelRect() const {
  return QRectF((width() - kWheelSize) / 2.0, 16, kWheelSize, kWheelSize);
}

QRectF ToolbarColorWheel::squareRect() const {
  const QRectF w = wheelRect();
  // The square's corners lie on a circle 4 inside the ring: radius 75 - 16 - 4 = 55, side about
  // 77.8.
  const double inner = (kWheelSize / 2.0 - kRingWidth - 4) * std::sqrt(2.0);
  return QRectF(w.center().x() - inner / 2, w.center().y() - inner / 2, inner, inner);
}

QPointF ToolbarColorWheel::ringPoint(double hue) const {
  const QRectF w = wheelRect();
  const double r = kWheelSize / 2.0 - kRingWidth / 2.0;
  // Hue runs anticlockwise from the right, with y negated because widget y grows downwards. Hue
  // 0.25 gives the top, (91, 91 - 67) = (91, 24).
  const double a = hue * 2 * std::numbers::pi;
  return w.center() + QPointF(r * std::cos(a), -r * std::sin(a));
}

QPointF ToolbarColorWheel::squarePoint(double sat, double val) const {
  const QRectF s = squareRect();
  return QPointF(s.left() + sat * s.width(), s.top() + (1 - val) * s.height());
}

void ToolbarColorWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPanelCard(p, rect());

  const QRectF w = wheelRect();
  QConicalGradient hues(w.center(), 0);
  // fmod turns the last stop into hue 0, so the gradient closes on red without a seam.
  for (int i = 0; i <= 6; ++i)
    hues.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 1, 1));
  QPainterPath ring;
  ring.addEllipse(w);
  // Under the path's default odd-even fill, the inner ellipse cuts the hole.
  ring.addEllipse(w.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth));
  p.fillPath(ring, hues);

  const QRectF s = squareRect();
  QPainterPath square;
  square.addRoundedRect(s, 2, 2);
  QLinearGradient across(s.topLeft(), s.topRight());
  across.setColorAt(0, Qt::white);
  across.setColorAt(1, QColor::fromHsvF(hue_, 1, 1));
  p.fillPath(square, across);
  // Black laid over the white-to-hue blend scales it by the value, which matches HSV.
  QLinearGradient down(s.topLeft(), s.bottomLeft());
  down.setColorAt(0, QColor(0, 0, 0, 0));
  down.setColorAt(1, QColor(0, 0, 0, 255));
  p.fillPath(square, down);

  // Thumbs show the picked colour.
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(QColor::fromHsvF(hue_, 1, 1));
  p.drawEllipse(ringPoint(hue_), 6, 6);
  p.setBrush(color());
  p.drawEllipse(squarePoint(sat_, val_), 7, 7);
  // The picked colour below the wheel.
  p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
  // Still filled with the brush set for the square's thumb.
  p.drawRoundedRect(QRectF(16, w.bottom() + 20, width() - 32, 40), 6, 6);
}

void ToolbarColorWheel::pick(QPointF pos) {
  const QRectF s = squareRect();
  if (drag_ == Drag::square) {
    sat_ = std::clamp((pos.x() - s.left()) / s.width(), 0.0, 1.0);
    val_ = std::clamp(1 - (pos.y() - s.top()) / s.height(), 0.0, 1.0);
  } else if (drag_ == Drag::ring) {
    const QPointF d = pos - wheelRect().center();
    // atan2 gives -0.5..0.5 of a turn; straight down is -0.25 and becomes hue 0.75. Distance from
    // the centre does not count, so a drag may leave the ring.
    double a = std::atan2(-d.y(), d.x()) / (2 * std::numbers::pi);
    if (a < 0) a += 1;
    hue_ = a;
    // A hue on a colourless pick would show nothing: give it colour.
    if (sat_ < 0.05) sat_ = 1;
    if (val_ < 0.05) val_ = 1;
  } else {
    return;
  }
  update();
  emit colorChanged(color());
}

void ToolbarColorWheel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPointF pos = event->position();
  const QPointF d = pos - wheelRect().center();
  const double r = std::hypot(d.x(), d.y());
  if (squareRect().contains(pos)) {
    drag_ = Drag::square;
  } else if (r <= kWheelSize / 2.0 && r >= kWheelSize / 2.0 - kRingWidth - 2) {
    drag_ = Drag::ring;
  } else {
    drag_ = Drag::none;
  }
  // Makes a click without movement pick a colour too; outside both parts it does nothing.
  pick(pos);
}

void ToolbarColorWheel::mouseMoveEvent(QMouseEvent* event) { pick(event->position()); }

void ToolbarColorWheel::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::none; }
