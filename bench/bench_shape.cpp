// Prints what drawing one shape costs on pages of 100 and 10 000 committed strokes: the start,
// 30 doing steps each followed by the frame that shows the shape live, and the end that commits
// it to the cache layer. None of it may grow with the page: only undo and redo rebuild the page.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "action/f_action_draw_shapes.h"
#include "action/f_action_type.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/f_draw_requester.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_painter_host.h"
#include "painter/f_white_board_painter.h"

namespace {

// Times a rectangle's life through the board's own action and painter classes, on a page filled
// beforehand with random strokes. For each page size, main has measure build the page, painter and
// host, then draw several rectangles and return medians. Each action call sends its messages
// synchronously into the painter, whose latest redraw request lands in host.last; the next
// paintFrame takes that pair, so the call and its frame share one timing. The page must be loaded
// and painted once before timing starts, or the first shape would also pay for recording the
// strokes.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kPointsPerStroke = 200;
constexpr int kDoingSteps = 30;
constexpr int kShapes = 15;

// Hands every message straight to the painter's drawers, so that a step is timed with its
// drawing and without the queue's idle waits.
class DirectRequester : public FDrawRequester {
 public:
  explicit DirectRequester(FWhiteBoardPainter& p) : painter(p) {}
  void requestDraw(std::shared_ptr<TRNDrawerMessage> message) override {
    painter.onDoingMessage(message);
  }
  // Held by reference and not kept alive from here: the painter must exist for as long as messages
  // are delivered.
  FWhiteBoardPainter& painter;
};

FGraphicTracePtr makeStroke(QRandomGenerator& rng) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(30);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  std::vector<PenPoint> samples;
  double x = rng.generateDouble();
  double y = rng.generateDouble();
  for (int i = 0; i < kPointsPerStroke; ++i) {
    // A random walk: each sample moves at most 0.005 per axis, and the clamp keeps it within 0 to
    // 1.
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    samples.emplace_back(1000 + i * 16, QPointF(x, y), 0.5);
  }
  trace->setPointList(samples);
  return trace;
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty. With 15
// values it picks index 7, the true middle; with 450 it picks index 225, the upper of the two
// middle ones.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each median is taken on its own, so start, 30 doing steps and end need not add up to totalMs.
struct Figures {
  int strokes;
  double startMs;
  double doingMs;  // one doing step with its live frame
  double endMs;
  double totalMs;
};

Figures measure(int strokes) {
  // The fixed seed makes runs comparable: the smaller page holds the same strokes as the beginning
  // of the larger one.
  QRandomGenerator rng(42);
  BenchPainterHost host(kWidth, kHeight);
  const FPagePtr page = host.manager->generatePage();
  host.manager->selectPage(0);
  for (int i = 0; i < strokes; ++i) {
    auto trace = makeStroke(rng);
    trace->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(trace);
  }
  auto painter = std::make_shared<FWhiteBoardPainter>();
  page->setPainter(painter);
  page->reload();
  painter->setWhiteboardStatus(&host);
  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  // The QPainter is local, so it has finished on the image before the caller reads the timer.
  const auto paintFrame = [&](std::optional<FRedrawModel> model) {
    QPainter canvas(&screen);
    painter->getPainter(std::move(model), false, false).paint(canvas, QSizeF(kWidth, kHeight));
  };
  paintFrame(std::nullopt);  // takes the paint size and records the page once
  auto direct = std::make_shared<DirectRequester>(*painter);
  // Swapped in only now, so the reload above still went to the painter itself.
  page->setPainter(direct);

  std::vector<double> starts, doings, ends, totals;
  QElapsedTimer timer;
  for (int n = 0; n < kShapes; ++n) {
    auto action = std::make_shared<FActionDrawRect>(page);
    auto rect = FGraphicAppGenerator::generateGraphicAs<FGraphicQuadrilateral>(
        FGraphicType::typeQuadrilateral);
    rect->setStrokeColor(Qt::red);
    rect->setStrokeSize(6);
    rect->setCanvasSize(3840, 2160);
    // Shapes are not removed again, so the nth one is drawn on a page that already holds the
    // earlier ones. This setup stays outside the timing.
    page->graphicManager->addGraphic(rect);
    action->shapeGraphic = rect;
    const QPointF s(0.1 + 0.05 * n, 0.2);
    double total = 0;
    timer.start();
    action->start(FShapePointMap{{"start", s}, {"end", s}});
    paintFrame(FRedrawModel(host.last.first, host.last.second));
    starts.push_back(double(timer.nsecsElapsed()) / 1e6);
    total += starts.back();
    for (int i = 1; i <= kDoingSteps; ++i) {
      // Restarting here leaves the bookkeeping of the previous step out of the figure; total sums
      // the timed laps only.
      timer.start();
      // The offset counts from s, not from the previous step: step 30 puts the corner at s + (0.3,
      // 0.45).
      action->doing(FShapePointMap{{"end", s + QPointF(0.01 * i, 0.015 * i)}});
      paintFrame(FRedrawModel(host.last.first, host.last.second));
      doings.push_back(double(timer.nsecsElapsed()) / 1e6);
      total += doings.back();
    }
    timer.start();
    action->end();
    paintFrame(FRedrawModel(host.last.first, host.last.second));
    ends.push_back(double(timer.nsecsElapsed()) / 1e6);
    total += ends.back();
    totals.push_back(total);
  }
  return {strokes, median(starts), median(doings), median(ends), median(totals)};
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Has to precede measure, which creates graphics by the type codes set up here.
  setUpBenchBoard(kWidth, kHeight);

  std::printf(
      "board %dx%d, one rectangle: start, %d doing steps with their frames, end; "
      "median ms of %d shapes\n",
      kWidth, kHeight, kDoingSteps, kShapes);
  std::printf("%8s %10s %18s %10s %16s\n", "strokes", "start", "doing + frame", "end",
              "whole shape");
  measure(100);  // warms up fonts, paint engines and caches
  std::vector<Figures> all;
  for (int n : {100, 10000}) {
    const Figures f = measure(n);
    all.push_back(f);
    std::printf("%8d %10.3f %18.3f %10.3f %16.2f\n", f.strokes, f.startMs, f.doingMs, f.endMs,
                f.totalMs);
  }
  // Relies on the loop's order, smaller page first: 2 ms and 3 ms would print x1.50, and a value
  // near 1 means no growth.
  std::printf("from 100 to 10000 strokes: whole shape x%.2f\n", all[1].totalMs / all[0].totalMs);
  std::fflush(stdout);
  return 0;
}
