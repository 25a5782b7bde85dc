#pragma once

#include <QColor>
#include <QWidget>

// A hue ring around a saturation-value square. Every change of colour is reported at once.
class ToolbarColorWheel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWheelSize = 150;
  static constexpr int kRingWidth = 16;

  explicit ToolbarColorWheel(QWidget* parent = nullptr);

  QColor color() const { return QColor::fromHsvF(hue_, sat_, val_); }
  // A new initial colour replaces the current one; the same one keeps what was picked.
  void setInitialColor(std::optional<QColor> color);
  // Where the ring and the square lie in the widget.
  QRectF wheelRect() const;
  QRectF squareRect() const;
  // The point of the ring for a hue (0..1) and of the square for a saturation and value.
  QPointF ringPoint(double hue) const;
  QPointF squarePoint(double sat, double val) const;

 signals:
  void colorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Drag { none, ring, square };
  void pick(QPointF p);

  double hue_ = 0, sat_ = 0, val_ = 1;
  std::optional<QColor> initial_;
  Drag drag_ = Drag::none;
};
