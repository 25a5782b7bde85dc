#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

// Notified while the board's window is resized, when a resize has ended, and on close.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowResize() {}
  virtual void onWindowResized() {}
  virtual void onWindowClose() {}
};

// The desktop window service: watches the top-level window of the board. Qt reports every
// step of a resize but not its end, so a resize ends after kQuietMs without another step.
class WindowService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kQuietMs = 150;

  static WindowService& instance();

  // Watches the window from now on (the board's top-level window).
  void ensureInitialized(QWidget* window);
  QWidget* window() const { return window_; }
  void addListener(WindowListener* listener);
  void removeListener(WindowListener* listener);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowService();
  void notifyResized();

  QPointer<QWidget> window_;
  QTimer quiet_;
  std::vector<WindowListener*> listeners_;
};
