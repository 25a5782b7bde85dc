// Prints how long a trace takes to rebuild and draw its whole stroke, as it does at every draw.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"

namespace {

std::vector<PenPoint> wavySamples(int count) {
  std::vector<PenPoint> samples;
  for (int i = 0; i < count; ++i) {
    const double x = 0.05 + 0.9 * i / count;
    const double y = 0.5 + 0.3 * std::sin(i * 0.05) + 0.05 * std::sin(i * 0.9);
    samples.emplace_back(i * 16, QPointF(x, y), 0.5 + 0.3 * std::sin(i * 0.3));
  }
  return samples;
}

void run(const char* name, PenType type, int count) {
  FGraphicTrace trace;
  trace.setPen(type);
  trace.setPenSize(12);
  for (const auto& s : wavySamples(count)) trace.addPoint(s);
  QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
  const int rounds = 20;
  QElapsedTimer timer;
  timer.start();
  for (int r = 0; r < rounds; ++r) {
    img.fill(Qt::transparent);
    QPainter p(&img);
    trace.draw(p);
  }
  const double drawMs = double(timer.nsecsElapsed()) / 1e6 / rounds;
  timer.restart();
  for (int r = 0; r < rounds; ++r) trace.setPointList(trace.points);
  const double rebuildMs = double(timer.nsecsElapsed()) / 1e6 / rounds;
  std::printf("%-18s %5d samples: %8.3f ms per draw, of which %8.3f ms rebuild the path\n", name,
              count, drawMs, rebuildMs);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  GlobalDataManager::instance().setDrawerWidth(1600);
  GlobalDataManager::instance().setDrawerHeight(900);
  for (int count : {100, 200, 1000, 5000}) {
    run("normal bezier pen", PenType::NORMALPEN, count);
    run("fountain pen", PenType::FOUNTAINPEN_WITHSPEED, count);
  }
  return 0;
}
