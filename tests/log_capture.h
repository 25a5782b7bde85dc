#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <vector>

// Collects the debug lines written while it lives (one at a time). The board's own lines go to
// the default category; they are captured whatever the environment's logging rules say.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handler);
    // Captures may nest: the filter goes in with the first and out with the last.
    if (liveCaptures()++ == 0)
      previousFilter() = QLoggingCategory::installFilter(&LogCapture::filter);
  }
  ~LogCapture() {
    if (--liveCaptures() == 0) QLoggingCategory::installFilter(previousFilter());
    qInstallMessageHandler(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  static std::vector<QString>& lines() {
    static std::vector<QString> l;
    return l;
  }
  bool contains(const QString& text) const {
    for (const auto& l : lines())
      if (l.contains(text)) return true;
    return false;
  }

 private:
  static int& liveCaptures() {
    static int n = 0;
    return n;
  }
  static QLoggingCategory::CategoryFilter& previousFilter() {
    static QLoggingCategory::CategoryFilter f = nullptr;
    return f;
  }
  static void filter(QLoggingCategory* category) {
    if (previousFilter()) previousFilter()(category);
    if (std::strcmp(category->categoryName(), "default") == 0) {
      category->setEnabled(QtDebugMsg, true);
    }
  }
  static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) {
    lines().push_back(msg);
  }
  QtMessageHandler previous_;
};
