#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// The short notice in the middle of the window when the server cannot be reached, or why the
// board does not take input yet. At most one toast exists; each showToast keeps it up until 3 s
// after that call, with the text of that call.
class ToastUtils {
 public:
  static constexpr const char* kText = "服务器连接失败";
  static constexpr int kDurationMs = 3000;

  // Shows the toast over the window that holds the context, or keeps the shown one.
  static void showToast(QWidget* context);
  static void showToast(QWidget* context, const QString& text);

  static bool isShown() { return shown_; }
  // The toast's view while it is shown.
  static QWidget* entry() { return entry_; }
  // Milliseconds until the toast goes; -1 when none is pending.
  static int remainingTime();

  // Tests use a shorter life and start without a toast.
  static void setDurationForTests(int ms) { durationMs_ = ms; }
  static void resetForTests();

 private:
  static void _dismiss();

  static inline QPointer<QWidget> entry_;
  static inline bool shown_ = false;
  static inline QPointer<QTimer> timer_;
  static inline int durationMs_ = kDurationMs;
};

// The toast's view: a dark, half-transparent rounded box with the text in white, kept centred in
// its window. It lets pointer input through to the board.
class ToastContent : public QWidget {
 public:
  ToastContent(QWidget* window, const QString& text);

  QString text() const { return text_; }
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QString text_;
};
