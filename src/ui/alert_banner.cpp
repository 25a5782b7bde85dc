/*
 * Shows the alert of an AlertMessageHolder as a rounded, coloured strip centred across its parent.
 * The holder drives it: its listener and the first read in the constructor both end in
 * showAlert(). The close button only clears the holder, and hiding is left to showAlert(). place()
 * fits the strip to text and parent, again on each parent resize while it is not hidden.
 */
#include "ui/alert_banner.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kIconSize = 20;
constexpr int kPadding = 12;
constexpr int kSpacing = 10;

QPixmap warningIcon() {
  QPixmap pm(kIconSize, kIconSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath triangle;
  // The 2-pixel pen reaches 1 pixel past the path, so the 1.5 and 2 pixel insets keep the outline
  // inside the pixmap.
  triangle.moveTo(kIconSize / 2.0, 1.5);
  triangle.lineTo(kIconSize - 1.5, kIconSize - 2.0);
  triangle.lineTo(1.5, kIconSize - 2.0);
  triangle.closeSubpath();
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(triangle);
  // The stroke from 7.5 to 12.5 and the dot at 15.5 form an exclamation mark inside the triangle.
  p.drawLine(QPointF(kIconSize / 2.0, 7.5), QPointF(kIconSize / 2.0, 12.5));
  p.drawPoint(QPointF(kIconSize / 2.0, 15.5));
  return pm;
}

QIcon closeIcon() {
  QPixmap pm(kIconSize, kIconSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 5), QPointF(kIconSize - 5, kIconSize - 5));
  p.drawLine(QPointF(kIconSize - 5, 5), QPointF(5, kIconSize - 5));
  return QIcon(pm);
}

}  // namespace

AlertBanner::AlertBanner(AlertMessageHolder& holder, QWidget* parent)
    : QWidget(parent),
      holder_(holder),
      icon_(new QLabel(this)),
      text_(new QLabel(this)),
      close_(new QToolButton(this)) {
  // Leaves the corners outside the rounded rectangle see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding, kPadding / 2, kPadding);
  row->setSpacing(kSpacing);
  icon_->setPixmap(warningIcon());
  icon_->setFixedSize(kIconSize, kIconSize);
  text_->setWordWrap(true);
  text_->setStyleSheet(QStringLiteral("color: white;"));
  close_->setIcon(closeIcon());
  close_->setIconSize(QSize(kIconSize, kIconSize));
  close_->setAutoRaise(true);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addWidget(text_, 1);
  row->addWidget(close_, 0, Qt::AlignTop);
  connect(close_, &QToolButton::clicked, this, &AlertBanner::dismissAlert);
  // A child gets no event when its parent is resized, so the parent's events are watched.
  if (parent) parent->installEventFilter(this);

  subscription_ = holder_.listen([this](const std::optional<AlertMessage>& a) { showAlert(a); });
  // Picks up an alert that was set before this banner began to listen.
  showAlert(holder_.value());
}

void AlertBanner::dismissAlert() {
  if (subscription_.active()) holder_.setValue(std::nullopt);
}

void AlertBanner::showAlert(const std::optional<AlertMessage>& alert) {
  if (!alert) {
    hide();
    return;
  }
  color_ = alert->color;
  text_->setText(QString::fromStdString(alert->text));
  // The text must be set by now, because place() measures it.
  place();
  show();
  raise();
}

void AlertBanner::place() {
  const int areaWidth = parentWidget() ? parentWidget()->width() : 800;
  // The floor of 160 wins over the side margins when the parent is very narrow.
  const int maxWidth = std::max(160, areaWidth - 2 * kSideMargin);
  const QMargins m = layout()->contentsMargins();
  // Everything across the strip but the text. With a close button 24 wide this is 12 + 6 + 20 + 20
  // + 24 = 82; under a limit of 760, a 300-pixel text keeps its width and gives a strip of 382,
  // while a 900-pixel text gets 678 and wraps.
  const int chrome = m.left() + m.right() + 2 * kSpacing + kIconSize + close_->sizeHint().width();
  const int natural = QFontMetrics(text_->font()).horizontalAdvance(text_->text()) + 2;
  const int textWidth = std::max(1, std::min(natural, maxWidth - chrome));
  text_->setFixedWidth(textWidth);
  const int textHeight = std::max(text_->heightForWidth(textWidth), text_->sizeHint().height());
  const int height = std::max(textHeight, kIconSize) + m.top() + m.bottom();
  const int width = textWidth + chrome;
  setFixedSize(width, height);
  move((areaWidth - width) / 2, kTop);
}

bool AlertBanner::eventFilter(QObject* watched, QEvent* event) {
  // isHidden() is true only after an explicit hide, so a shown banner is still placed while its
  // parent is invisible.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) place();
  return QWidget::eventFilter(watched, event);
}

void AlertBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor fill = color_;
  // Applied to a copy, so color_ keeps the alert's own alpha; 235 of 255 is about 92 percent
  // opaque.
  fill.setAlpha(235);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
