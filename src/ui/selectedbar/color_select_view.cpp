/*
 * Paints a card of round swatches and maps the mouse to an item number that drives the hover halo
 * and the choice. Painting and hit testing both take their geometry from itemRect, so they cannot
 * drift apart. A release only emits a signal; the ring marking the current colour moves when
 * setCurrent is called.
 */
#include "ui/selectedbar/color_select_view.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>

#include "ui/selectedbar/panel_card.h"
#include "ui/selectedbar/selected_graphic_controller.h"

namespace {
constexpr int kColumns = 5;
constexpr double kSwatch = 28;
constexpr double kCell = 46;
constexpr double kTop = 10;
}  // namespace

// The fade is the view's child, so that it can be found (and its clock driven) from outside.
ColorSelectView::ColorSelectView(QWidget* parent) : QWidget(parent), haloFade_(this) {
  setFixedSize(SelectedGraphicController::kPanelSize.toSize());
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  haloFade_.setStartValue(0.0);
  haloFade_.setEndValue(1.0);
  haloFade_.setDuration(kHaloFadeMs);
  // The halo's strength is read from the animation during painting, so each step needs a repaint.
  connect(&haloFade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The list must stay at nine colours: painting and picking take item 9 for the more-colours item.
std::vector<QColor> ColorSelectView::presets(bool whiteFirst) {
  std::vector<QColor> list = {whiteFirst ? QColor(Qt::white) : QColor(Qt::black)};
  for (const QRgb c : {0xFF939699u, 0xFFE62222u, 0xFFFF6A0Du, 0xFFF7B500u, 0xFF00BF50u, 0xFF44D7B6u,
                       0xFF006FFFu, 0xFF6236FFu})
    list.push_back(QColor::fromRgba(c));
  return list;
}

void ColorSelectView::setWhiteFirst(bool whiteFirst) {
  whiteFirst_ = whiteFirst;
  update();
}

void ColorSelectView::setCurrent(std::optional<QColor> color) {
  current_ = color;
  update();
}

// Item 7 is row 1, column 2: its centre lies at left + 115 and 79, and its swatch spans 65 to 93
// downwards.
QRectF ColorSelectView::itemRect(int item) const {
  const double left = (width() - kColumns * kCell) / 2;
  const int row = item / kColumns, col = item % kColumns;
  const QPointF c(left + col * kCell + kCell / 2, kTop + row * kCell + kCell / 2);
  return QRectF(c.x() - kSwatch / 2, c.y() - kSwatch / 2, kSwatch, kSwatch);
}

int ColorSelectView::itemAt(QPointF p) const {
  for (int i = 0; i < 10; ++i) {
    // The margin makes each target 36 wide in a cell of 46, so targets never overlap and the first
    // hit is the only one.
    if (itemRect(i).adjusted(-4, -4, 4, 4).contains(p)) return i;
  }
  return -1;
}

void ColorSelectView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPanelCard(p, rect());
  const auto colors = presets(whiteFirst_);
  // More colours is marked unless a preset matches, so also when no colour is set. rgb() leaves
  // out transparency, so a half transparent colour still marks its preset.
  int marked = 9;
  for (int i = 0; i < 9; ++i) {
    if (current_ && current_->rgb() == colors[i].rgb()) marked = i;
  }
  for (int i = 0; i < 10; ++i) {
    const QRectF r = itemRect(i);
    if (i == hover_) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, qRound(30 * haloFade_.currentValue().toDouble())));
      p.drawEllipse(r.adjusted(-5, -5, 5, 5));
    }
    if (i == marked) {
      p.setPen(QPen(QColor(0x00, 0x6F, 0xFF), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(r.adjusted(-4, -4, 4, 4));
    }
    if (i < 9) {
      // Without a rim, a white first swatch would vanish on the white card.
      p.setPen(i == 0 ? QPen(QColor(0xCC, 0xCC, 0xCC), 1) : QPen(Qt::NoPen));
      p.setBrush(colors[i]);
    } else {
      QConicalGradient sweep(r.center(), 0);
      const QColor stops[] = {Qt::red,
                              QColor(0xFF, 0x8C, 0x00),
                              Qt::yellow,
                              Qt::green,
                              Qt::blue,
                              QColor(0x4B, 0x00, 0x82),
                              QColor(0x80, 0x00, 0x80)};
      for (int s = 0; s < 7; ++s) sweep.setColorAt(s / 7.0, stops[s]);
      // The seven stops end at 6/7; red again at 1 closes the circle without a seam.
      sweep.setColorAt(1.0, Qt::red);
      p.setPen(Qt::NoPen);
      p.setBrush(sweep);
    }
    p.drawEllipse(r);
  }
}

void ColorSelectView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ColorSelectView::mouseReleaseEvent(QMouseEvent* event) {
  const int item = itemAt(event->position());
  if (item < 0) return;
  if (item == 9) {
    emit moreColors();
    return;
  }
  emit colorPicked(presets(whiteFirst_)[static_cast<size_t>(item)]);
}

void ColorSelectView::mouseMoveEvent(QMouseEvent* event) { setHover(itemAt(event->position())); }

void ColorSelectView::leaveEvent(QEvent*) { setHover(-1); }

void ColorSelectView::setHover(int item) {
  // Moves within one item must not restart the fade.
  if (item == hover_) return;
  hover_ = item;
  haloFade_.stop();
  haloFade_.setCurrentTime(0);
  if (item >= 0) haloFade_.start();
  update();
}
