#pragma once

#include <malloc.h>

#include <QFile>
#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "action/f_action_type.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page_manager.h"
#include "painter/f_painter_host.h"

// The board's own debug lines would drown the figures; warnings still show.
inline void quietDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints them: the figures of a
// shared machine mean little without them.
inline void printLoad(const char* when) {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  std::printf("load average %s: %s, %s, %s\n", when, one.c_str(), five.c_str(), fifteen.c_str());
}

// Megabytes of a /proc/self/status line ("VmRSS:", "VmHWM:").
inline double statusMb(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(key)) continue;
    const QList<QByteArray> parts = line.simplified().split(' ');
    return parts.size() >= 2 ? parts[1].toDouble() / 1024 : 0;
  }
  return 0;
}

// The resident high-water mark starts again from the current size.
inline void resetPeak() {
  QFile refs("/proc/self/clear_refs");
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The heap in use, in megabytes.
inline double heapMb() {
  const auto m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024 * 1024);
}

// The code tables and drawer size a benchmark needs, set as the board's start-up sets them.
inline void setUpBenchBoard(int width, int height) {
  qInstallMessageHandler(quietDebugLines);
  FGraphicType::initialize();
  FActionType::initialize();
  TRNDrawerMessageType::initialize();
  WBBgType::baseIndex = 2;
  WBBgType::bitmap = 99;
  WBBgType::initialized();
  GlobalDataManager::instance().setDrawerWidth(width);
  GlobalDataManager::instance().setDrawerHeight(height);
}

// A board state for driving the painter outside a window: one page manager, a fixed size, and
// the last redraw task the painter asked for (with a count, and nothing kept per task).
class BenchPainterHost : public FPainterHost {
 public:
  BenchPainterHost(int width, int height)
      : size(width, height), manager(std::make_shared<FPageManager>(width, height)) {}
  QSizeF canvasSize() const override { return size; }
  QSizeF viewLogicalSize() const override { return size; }
  double devicePixelRatio() const override { return 1.0; }
  std::shared_ptr<FPageManager> pageManager() const override { return manager; }
  void setupRectList(FDrawerType type, const FGraphicPtr& g) override {
    last = {type, g};
    ++tasks;
  }
  void setupRedrawCallback() override {}
  void allTransformBySizeChange(const QString&) override {}
  void cancelSelectGestures() override {}
  bool shouldResize() const override { return false; }
  void clearRepaintValues() override {}

  QSizeF size;
  std::shared_ptr<FPageManager> manager;
  std::pair<FDrawerType, FGraphicPtr> last{FDrawerType::end, nullptr};
  int tasks = 0;
};
