// Prints the memory of a PNG export of pages of 10 000 and 100 000 handwritten strokes of 200
// points: what the page holds before (live heap, arenas and mapped blocks, per point; resident
// size), and the peak resident size while the page is drawn and written, which must stay under
// 1 GB at 100 000 strokes. The export's time is printed beside it.
#include <malloc.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPointsPerStroke = 200;

FGraphicTracePtr makeExportStroke(QRandomGenerator& rng) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(6);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  std::vector<PenPoint> samples;
  double x = rng.generateDouble(), y = rng.generateDouble();
  for (int i = 0; i < kPointsPerStroke; ++i) {
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    samples.emplace_back(1000 + i * 16, QPointF(x, y), 0.5);
  }
  trace->setPointList(samples);
  trace->setTransformedPointList();
  trace->end(std::nullopt);
  trace->layerKind = FGraphic::kLayerCommitted;
  trace->releaseDrawingData();  // as once the cache holds it
  return trace;
}

void measure(int strokes, const QString& dir) {
  QRandomGenerator rng(5);
  auto manager = std::make_shared<FPageManager>(kWidth, kHeight);
  const FPagePtr page = manager->generatePage();
  malloc_trim(0);
  const double heapBefore = heapMb();
  const double rssBefore = statusMb("VmRSS:");
  for (int i = 0; i < strokes; ++i) page->graphicManager->addGraphic(makeExportStroke(rng));
  malloc_trim(0);
  const double heap = heapMb() - heapBefore;
  const double rss = statusMb("VmRSS:");
  const double points = double(strokes) * kPointsPerStroke;

  resetPeak();
  QElapsedTimer timer;
  timer.start();
  const QImage image = page->snapShotToImage(kWidth, kHeight);
  const bool saved = image.save(dir + "/page.png", "PNG");
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  const double peak = std::max(statusMb("VmHWM:"), statusMb("VmRSS:"));
  std::printf("%8d %12.1f %10.0f %12.0f %12.0f %12.0f %10.0f%s\n", strokes,
              heap * 1024 * 1024 / points, rss - rssBefore, rss, peak, peak - rss, ms,
              saved ? "" : "  (not saved)");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  setUpBenchBoard(kWidth, kHeight);
  QTemporaryDir dir;
  std::printf("PNG export of a page at %dx%d, strokes of %d points; memory in MB\n", kWidth,
              kHeight, kPointsPerStroke);
  std::printf("%8s %12s %10s %12s %12s %12s %10s\n", "strokes", "heap B/point", "page RSS",
              "RSS before", "peak RSS", "peak above", "export ms");
  for (int n : {10000, 100000}) measure(n, dir.path());
  return 0;
}
