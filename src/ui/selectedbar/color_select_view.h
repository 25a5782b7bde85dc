#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>
#include <vector>

// Nine preset colours and a more-colours item in a grid of five columns.
class ColorSelectView : public QWidget {
  Q_OBJECT
 public:
  explicit ColorSelectView(QWidget* parent = nullptr);

  // The first preset is white on a dark board outside the infinite canvas, else black.
  static std::vector<QColor> presets(bool whiteFirst);
  void setWhiteFirst(bool whiteFirst);
  void setCurrent(std::optional<QColor> color);
  // The item under a point: 0..8 a preset, 9 more colours, -1 none.
  int itemAt(QPointF p) const;
  QRectF itemRect(int item) const;
  // The hover halo fades in over this time.
  static constexpr int kHaloFadeMs = 180;

 signals:
  void colorPicked(const QColor& color);
  void moreColors();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Presses stop here: on the board below they would end the selection.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHover(int item);

  bool whiteFirst_ = false;
  std::optional<QColor> current_;
  int hover_ = -1;
  // The halo's opacity under the mouse, 0 to 1.
  QVariantAnimation haloFade_;
};
