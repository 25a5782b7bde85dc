/*
 * Watches one window through an event filter and passes its resize and close events to the
 * registered listeners. Each resize is reported at once and also restarts a single-shot timer, so
 * onWindowResized comes only after kQuietMs without another resize.
 */
#include "ui/window_service.h"

#include <QEvent>
#include <algorithm>

WindowService& WindowService::instance() {
  static WindowService service;
  return service;
}

WindowService::WindowService() {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, &WindowService::notifyResized);
}

void WindowService::ensureInitialized(QWidget* window) {
  // Moves the filter when the window changes, so the old one no longer reports.
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

void WindowService::addListener(WindowListener* listener) {
  // A listener added twice is still called once per event.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void WindowService::removeListener(WindowListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

bool WindowService::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::Resize) {
      const auto copy = listeners_;  // a listener may remove itself
      for (auto* l : copy) l->onWindowResize();
      quiet_.start();
    } else if (event->type() == QEvent::Close) {
      // One removed during the round is still called from the copy, so it must stay alive until
      // the round ends.
      const auto copy = listeners_;
      for (auto* l : copy) l->onWindowClose();
    }
  }
  // Passes the event on, so the window still handles it.
  return QObject::eventFilter(watched, event);
}

void WindowService::notifyResized() {
  const auto copy = listeners_;
  for (auto* l : copy) l->onWindowResized();
}
