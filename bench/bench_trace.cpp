// Prints how long a trace takes to rebuild and draw its whole stroke, as it does at every draw,
// and the CPU a full recording of a page spends per stroke on one worker (thread time, so the
// machine's load does not count): 10 000 strokes of 200 points at 1920x1080, as a page change
// records them.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_tiled_recorder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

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

// A wandering stroke of 200 samples somewhere on the board, as the other benches draw them: size
// 6 on the shared 3840-wide screen is 3 pixels at 1920.
FGraphicTracePtr wanderingStroke(QRandomGenerator& rng, PenType type, double size) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(type);
  trace->setPenSize(size);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  std::vector<PenPoint> samples;
  double x = rng.generateDouble(), y = rng.generateDouble();
  for (int i = 0; i < 200; ++i) {
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    samples.emplace_back(1000 + i * 16, QPointF(x, y), 0.3 + 0.6 * rng.generateDouble());
  }
  trace->setPointListUnbuilt(samples);
  trace->setTransformedPointList();
  trace->layerKind = FGraphic::kLayerCommitted;
  return trace;
}

double threadCpuMsNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The whole page recorded on one worker: the copies taken on this thread, then paths, the one
// band and the index on the worker. Best of three.
void cpuPerStroke(const char* name, PenType type, int strokes, double size = 6) {
  QRandomGenerator rng(42);
  auto manager = std::make_shared<FPageManager>(kWidth, kHeight);
  const FPagePtr page = manager->generatePage();
  for (int i = 0; i < strokes; ++i)
    page->graphicManager->addGraphic(wanderingStroke(rng, type, size));
  QThreadPool oneWorker;
  oneWorker.setMaxThreadCount(1);
  double best = 0, bestPaths = 0, bestBands = 0;
  for (int run = 0; run < 3; ++run) {
    QSemaphore finished;
    const double before = threadCpuMsNow();
    const auto job =
        FTiledRecorder::start(QSize(kWidth, kHeight), 1.0, nullptr, *page->graphicManager, false,
                              &oneWorker, [&finished] { finished.release(); });
    const double copies = threadCpuMsNow() - before;
    finished.acquire();
    const FTiledRecorder::Stats s = FTiledRecorder::stats(*job);
    double paths = 0, bands = 0;
    for (double part : s.pathCpuMs) paths += part;
    for (double part : s.bandCpuMs) bands += part;
    const double ms = copies + paths + bands + s.indexCpuMs;
    FTiledRecorder::takeBounds(*job);
    oneWorker.waitForDone();
    if (run == 0 || ms < best) {
      best = ms;
      bestPaths = paths;
      bestBands = bands;
    }
  }
  std::printf(
      "CPU per stroke, one worker, %-17s %d strokes of 200 points: %.3f ms (paths %.3f, "
      "drawing %.3f)\n",
      name, strokes, best / strokes, bestPaths / strokes, bestBands / strokes);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  setUpBenchBoard(kWidth, kHeight);
  cpuPerStroke("normal bezier pen", PenType::NORMALPEN, 10000);
  cpuPerStroke("fountain pen", PenType::FOUNTAINPEN_WITHSPEED, 10000);
  // 1.25 pixels wide: a size-3 pen on the real board, whose 1600-wide view shows the 3840-wide
  // shared screen.
  cpuPerStroke("normal pen, thin", PenType::NORMALPEN, 10000, 2.5);
  GlobalDataManager::instance().setDrawerWidth(1600);
  GlobalDataManager::instance().setDrawerHeight(900);
  for (int count : {100, 200, 1000, 5000}) {
    run("normal bezier pen", PenType::NORMALPEN, count);
    run("fountain pen", PenType::FOUNTAINPEN_WITHSPEED, count);
  }
  return 0;
}
