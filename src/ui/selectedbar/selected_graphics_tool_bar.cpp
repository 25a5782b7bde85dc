/*
 * Builds a fixed-size row of self-painted buttons on a card and passes their clicks on as signals,
 * without acting on the selection itself. Each button holds a drawing function that runs over its
 * press or hover shade. The colour button's function reads the toolbar's "swatch" property, which
 * setColor writes, so the colour travels through that property and a repaint. setSameCategory
 * shows or hides the colour button together with its divider.
 */
#include "ui/selectedbar/selected_graphics_tool_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <functional>

#include "ui/selectedbar/panel_card.h"
#include "ui/selectedbar/selected_graphic_controller.h"

namespace {

using Icon = std::function<void(QPainter&, const QRectF&)>;

// A flat button that paints its own icon, with a light press and hover shade.
class PaintedButton : public QAbstractButton {
 public:
  PaintedButton(QSize size, Icon icon, QWidget* parent)
      : QAbstractButton(parent), icon_(std::move(icon)) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; without it the hover shade
    // could appear or vanish late.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shade goes under the icon, and a press is darker than a hover: alpha 40 against 18.
    if (isDown() || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, isDown() ? 40 : 18));
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    icon_(p, QRectF(rect()));
  }

 private:
  Icon icon_;
};

QPen iconPen() {
  QPen pen(QColor(0x33, 0x33, 0x33), 1.8);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Two stacked sheets, the front one filled: raised on top or sunk below.
void drawStack(QPainter& p, const QRectF& r, bool top) {
  // The sheets are 11 square and overlap by 7 by 6 around the centre, which is what makes the
  // drawing order visible.
  const QPointF c = r.center();
  const QRectF back(c.x() - 4, c.y() - 8, 11, 11), front(c.x() - 8, c.y() - 3, 11, 11);
  p.setPen(iconPen());
  p.setBrush(Qt::white);
  const QRectF& lower = top ? back : front;
  const QRectF& upper = top ? front : back;
  p.drawRoundedRect(lower, 2, 2);
  p.setBrush(QColor(0x33, 0x33, 0x33));
  p.drawRoundedRect(upper, 2, 2);
  if (!top) {  // the filled sheet lies behind: redraw the white one over it
    p.setBrush(Qt::white);
    p.drawRoundedRect(front, 2, 2);
  }
}

void drawCopy(QPainter& p, const QRectF& r) {
  const QPointF c = r.center();
  p.setPen(iconPen());
  // The back sheet is only an outline; the white fill of the front one then covers the lines that
  // would cross it.
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 8, 11, 13), 2, 2);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 4, 11, 13), 2, 2);
}

void drawBin(QPainter& p, const QRectF& r) {
  const QPointF c = r.center();
  p.setPen(iconPen());
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(c.x() - 8, c.y() - 5), QPointF(c.x() + 8, c.y() - 5));
  p.drawLine(QPointF(c.x() - 3, c.y() - 8), QPointF(c.x() + 3, c.y() - 8));
  // Left open at the top, where the lid line already runs at the same height. The sides taper from
  // 12 wide to 10.
  QPainterPath can;
  can.moveTo(c.x() - 6, c.y() - 5);
  can.lineTo(c.x() - 5, c.y() + 8);
  can.lineTo(c.x() + 5, c.y() + 8);
  can.lineTo(c.x() + 6, c.y() - 5);
  p.drawPath(can);
  p.drawLine(QPointF(c.x() - 2, c.y() - 2), QPointF(c.x() - 2, c.y() + 5));
  p.drawLine(QPointF(c.x() + 2, c.y() - 2), QPointF(c.x() + 2, c.y() + 5));
}

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 32);
  // A plain child widget does not fill its background by itself; without this the palette colour
  // set below would not show.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(0xFFE5E5E5));
  line->setPalette(pal);
  return line;
}

}  // namespace

SelectedGraphicsToolBar::SelectedGraphicsToolBar(QWidget* parent) : QWidget(parent) {
  setFixedSize(SelectedGraphicController::kToolbarSize.toSize());
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  // The vertical margins leave 56 - 18 = 38, exactly the height of the colour button.
  row->setContentsMargins(10, 9, 10, 9);
  row->setSpacing(4);
  // The lambda captures the toolbar, so property() reads the toolbar's value and not the button's.
  // It runs at each paint and falls back to grey when no colour is set. The toolbar is the
  // button's parent and so outlives it.
  color_ = new PaintedButton(
      QSize(38, 38),
      [this](QPainter& p, const QRectF& r) {
        const QVariant v = property("swatch");
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        p.setBrush(v.isValid() ? v.value<QColor>() : QColor(Qt::gray));
        p.drawEllipse(r.center(), 12, 12);
      },
      this);
  color_->setToolTip("Color");
  colorDivider_ = divider(this);
  auto* top = new PaintedButton(
      QSize(32, 32), [](QPainter& p, const QRectF& r) { drawStack(p, r, true); }, this);
  auto* bottom = new PaintedButton(
      QSize(32, 32), [](QPainter& p, const QRectF& r) { drawStack(p, r, false); }, this);
  auto* copy = new PaintedButton(QSize(32, 32), drawCopy, this);
  auto* del = new PaintedButton(QSize(32, 32), drawBin, this);
  top->setToolTip("Top");
  bottom->setToolTip("Bottom");
  copy->setToolTip("Copy");
  del->setToolTip("Delete");
  row->addWidget(color_);
  row->addSpacing(4);
  row->addWidget(colorDivider_);
  row->addSpacing(4);
  row->addWidget(top);
  row->addWidget(bottom);
  row->addSpacing(4);
  row->addWidget(divider(this));
  row->addSpacing(4);
  row->addWidget(copy);
  row->addWidget(del);
  // Takes up the spare width, so the buttons stay together at the left when the colour button is
  // hidden.
  row->addStretch();
  top->setObjectName("Top");
  bottom->setObjectName("Bottom");
  copy->setObjectName("Copy");
  del->setObjectName("Delete");
  color_->setObjectName("Color");
  connect(color_, &QAbstractButton::clicked, this, &SelectedGraphicsToolBar::colorClicked);
  connect(top, &QAbstractButton::clicked, this, &SelectedGraphicsToolBar::topClicked);
  connect(bottom, &QAbstractButton::clicked, this, &SelectedGraphicsToolBar::bottomClicked);
  connect(copy, &QAbstractButton::clicked, this, &SelectedGraphicsToolBar::copyClicked);
  connect(del, &QAbstractButton::clicked, this, &SelectedGraphicsToolBar::deleteClicked);
}

void SelectedGraphicsToolBar::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SelectedGraphicsToolBar::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void SelectedGraphicsToolBar::setColor(std::optional<QColor> color) {
  // An invalid QVariant removes the dynamic property, which the paint function sees as no colour.
  setProperty("swatch", color ? QVariant(*color) : QVariant());
  // The property belongs to the toolbar, so the button has to be told to repaint.
  color_->update();
}

// Hidden widgets take no room in the layout, so the other buttons move left; the toolbar's own
// size stays fixed.
void SelectedGraphicsToolBar::setSameCategory(bool same) {
  color_->setVisible(same);
  colorDivider_->setVisible(same);
}

void SelectedGraphicsToolBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Painted before the child buttons, which therefore lie on top of the card.
  paintPanelCard(p, rect());
}
