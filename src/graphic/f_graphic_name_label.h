#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "graphic/f_graphic.h"

class FPage;

// The author's name beside a new graphic: a filled rounded box with white text whose lower
// right corner is the position, kept inside the drawing area. Retired by the page's checker.
class FGraphicNameLabel : public FGraphic {
 public:
  static constexpr int kMaxNameLength = 16;
  static constexpr double kFontSize = 12;
  static constexpr double kMarginX = 16;
  static constexpr double kMarginY = 5;
  static constexpr double kCornerRadius = 4;

  FGraphicNameLabel();

  // A hidden label for the user on the page, anchored at a normalised point; none for an author
  // read from stored or peers' messages, or when the user asked less than 3.1 s before.
  static std::shared_ptr<FGraphicNameLabel> initialNameLabel(QPointF start,
                                                             const FUserInfoPtr& user,
                                                             const std::shared_ptr<FPage>& page);

  int getType() const override;
  // "color" (3, 6 or 8 hex digits), "name", "start" ([x, y] or {"x", "y"}, normalised), "ts".
  bool modify(const Json& props) override;
  // Pixels from the drawer size now; later size changes do not move it.
  void setPosition(double x, double y);
  // The box; moves the label into the screen rectangle for good when it sticks out.
  QRectF getBound() override;
  void onDraw(QPainter& canvas) override;
  // Drawn whatever the shown flag and matrix.
  void snapShot(QPainter& canvas) override;

  // At most 16 UTF-16 units, cut back to a whole character (never half a surrogate pair or a
  // base without its marks).
  static QString _truncateText(const QString& text);
  QRectF _adjustPositionToFitScreen(const QRectF& box);

  static QFont labelFont();

  std::string name = "unknown";
  QColor backgroundColor = QColor(0, 0, 0);
  QPointF position;
  bool drawn = false;
  int64_t ts = 0;
  std::optional<QRectF> screenRect;
};

using FGraphicNameLabelPtr = std::shared_ptr<FGraphicNameLabel>;
