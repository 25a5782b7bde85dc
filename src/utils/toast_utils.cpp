/*
 * Shows one notice centred over a window and removes it after a delay. showToast gives the toast
 * on screen a new text or creates one as a child of the window, then restarts a shared single-shot
 * timer whose timeout calls _dismiss. The view sizes itself to its text and watches its window to
 * stay centred.
 */
#include "utils/toast_utils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kPaddingX = 24;
constexpr int kPaddingY = 14;
constexpr qreal kRadius = 10;
}  // namespace

void ToastUtils::showToast(QWidget* context) { showToast(context, QString::fromUtf8(kText)); }

void ToastUtils::showToast(QWidget* context, const QString& text) {
  if (timer_) timer_->stop();
  // entry_ turns null when the window takes the toast down with it, while shown_ is still true;
  // testing both lets the next call create a new toast.
  if (shown_ && entry_) {
    if (auto* toast = dynamic_cast<ToastContent*>(entry_.data())) toast->setText(text);
    entry_->update();
  } else if (context && context->window()) {
    shown_ = true;
    auto* toast = new ToastContent(context->window(), text);  // owned by the window
    toast->show();
    toast->raise();
    entry_ = toast;
  } else {
    return;
  }
  if (!timer_) {
    // Owned by the application, not by a window, so closing a window does not end it.
    timer_ = new QTimer(QCoreApplication::instance());
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);  // a coarse timer may end the 3 s early
    QObject::connect(timer_, &QTimer::timeout, [] { _dismiss(); });
  }
  timer_->start(durationMs_);
}

int ToastUtils::remainingTime() {
  return timer_ && timer_->isActive() ? timer_->remainingTime() : -1;
}

void ToastUtils::_dismiss() {
  if (timer_) timer_->stop();
  if (entry_) {
    entry_->hide();
    // Deleted from the event loop, but entry_ is cleared at once: a showToast before the deletion
    // builds a new toast instead of reusing this one.
    entry_->deleteLater();
  }
  entry_ = nullptr;
  shown_ = false;
}

void ToastUtils::resetForTests() {
  _dismiss();
  durationMs_ = kDurationMs;
}

ToastContent::ToastContent(QWidget* window, const QString& text) : QWidget(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);
  // A child gets no event when its parent is resized, so the window's own events are watched.
  window->installEventFilter(this);
  setText(text);
}

void ToastContent::setText(const QString& text) {
  text_ = text;
  const QFontMetrics fm(font());
  // The size has to be set before place, which centres by it.
  resize(fm.horizontalAdvance(text_) + 2 * kPaddingX, fm.height() + 2 * kPaddingY);
  place();
}

void ToastContent::place() {
  if (!parentWidget()) return;
  const QSize area = parentWidget()->size();
  // In a window 800 wide, a toast 200 wide starts at x = 300.
  move((area.width() - width()) / 2, (area.height() - height()) / 2);
}

bool ToastContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void ToastContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 178));
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text_);
}
