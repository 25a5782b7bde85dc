#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// Collects the debug lines written while it lives (one at a time).
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handler);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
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
  static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) {
    lines().push_back(msg);
  }
  QtMessageHandler previous_;
};
