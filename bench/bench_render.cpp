// Prints, for pages of N committed strokes, what one frame costs when it replays the cache layer,
// what committing one more stroke to the cache costs, and what a full rebuild of the cache costs.
// A frame and a commit must stay flat as N grows; only the rebuild grows with the page.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "ui/f_painter_host.h"
#include "ui/f_white_board_painter.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kPointsPerStroke = 200;

// A board state of a fixed size that only counts what the painter asks of it.
class BenchHost : public FPainterHost {
 public:
  QSizeF canvasSize() const override { return QSizeF(kWidth, kHeight); }
  QSizeF viewLogicalSize() const override { return canvasSize(); }
  double devicePixelRatio() const override { return 1.0; }
  std::shared_ptr<FPageManager> pageManager() const override { return manager; }
  void setupRectList(FDrawerType, const FGraphicPtr&) override { ++tasks; }
  void setupRedrawCallback() override {}
  void allTransformBySizeChange(const QString&) override {}
  void cancelSelectGestures() override {}
  bool shouldResize() const override { return false; }
  void clearRepaintValues() override {}

  std::shared_ptr<FPageManager> manager;
  int tasks = 0;
};

// A wandering stroke of kPointsPerStroke samples somewhere on the board.
FGraphicTracePtr makeStroke(QRandomGenerator& rng) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(30);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  std::vector<PenPoint> samples;
  double x = rng.generateDouble();
  double y = rng.generateDouble();
  for (int i = 0; i < kPointsPerStroke; ++i) {
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    samples.emplace_back(1000 + i * 16, QPointF(x, y), 0.5);
  }
  trace->setPointList(samples);
  return trace;
}

// Median of the runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& step) {
  std::vector<double> ms;
  QElapsedTimer timer;
  for (int i = 0; i < runs; ++i) {
    timer.start();
    step();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

struct Figures {
  int strokes;
  double frameMs;
  double liveFrameMs;
  double commitMs;
  double rebuildMs;
};

Figures measure(int strokes) {
  QRandomGenerator rng(42);
  BenchHost host;
  host.manager = std::make_shared<FPageManager>(kWidth, kHeight);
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
  painter->setWhiteboardStatus(&host);  // records both layers from the page

  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const auto paintFrame = [&](std::optional<FRedrawModel> model) {
    QPainter canvas(&screen);
    painter->getPainter(std::move(model), false, false).paint(canvas, QSizeF(kWidth, kHeight));
  };
  paintFrame(std::nullopt);  // the first frame takes the paint size

  Figures f{strokes, 0, 0, 0, 0};
  // Each rebuild draws every stroke again: a few runs suffice, one for the largest page.
  f.rebuildMs = medianMs(strokes >= 10000 ? 1 : 3, [&] { painter->onStart(); });
  f.frameMs = medianMs(60, [&] { paintFrame(std::nullopt); });
  const FGraphicTracePtr inProgress = makeStroke(rng);
  f.liveFrameMs = medianMs(60, [&] { paintFrame(FRedrawModel(FDrawerType::doing, inProgress)); });

  // A stroke that has been drawn and whose end reaches the trace drawer.
  std::vector<std::shared_ptr<TRNDrawerDrawTraceMsg>> ends;
  for (int i = 0; i < 30; ++i) {
    auto action = std::make_shared<FActionDrawTrace>(page);
    action->traceGraphic = makeStroke(rng);
    action->traceGraphic->layerKind = FGraphic::kLayerDrawing;
    page->graphicManager->addGraphic(action->traceGraphic);
    ends.push_back(
        std::make_shared<TRNDrawerDrawTraceMsg>(TRNDrawerMessageType::drawtrace_end, action));
  }
  size_t next = 0;
  f.commitMs = medianMs(int(ends.size()), [&] { painter->onDoingMessage(ends[next++]); });
  return f;
}

void quietDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  qInstallMessageHandler(quietDebugLines);
  FGraphicType::initialize();
  FActionType::initialize();
  TRNDrawerMessageType::initialize();
  WBBgType::baseIndex = 2;
  WBBgType::bitmap = 99;
  WBBgType::initialized();
  GlobalDataManager::instance().setDrawerWidth(kWidth);
  GlobalDataManager::instance().setDrawerHeight(kHeight);

  std::printf("board %dx%d, %d points per stroke, median times in ms\n", kWidth, kHeight,
              kPointsPerStroke);
  std::printf("%8s %12s %16s %12s %14s\n", "strokes", "cache frame", "frame + stroke", "commit",
              "full rebuild");
  std::vector<Figures> all;
  for (int n : {100, 1000, 10000}) {
    const Figures f = measure(n);
    all.push_back(f);
    std::printf("%8d %12.3f %16.3f %12.3f %14.1f\n", f.strokes, f.frameMs, f.liveFrameMs,
                f.commitMs, f.rebuildMs);
  }
  const Figures& k1 = all[1];
  const Figures& k10 = all[2];
  std::printf("from 1000 to 10000 strokes: frame x%.2f, commit x%.2f, full rebuild x%.1f\n",
              k10.frameMs / k1.frameMs, k10.commitMs / k1.commitMs, k10.rebuildMs / k1.rebuildMs);
  return 0;
}
