// Prints what one eraser sweep of 30 doing steps costs on pages of 100 and 10 000 handwritten
// strokes: the press (the page sorted for the hit tests), each doing step as the painter handles
// it (hit tests, hidden strokes, the cache picture redrawn around them), and for comparison a
// full rebuild of the cache. A doing step must cost about the same on both pages and stay under
// a frame (16 ms). A step redraws only the strokes near what it erased, so its cost follows how
// densely the page is written there, not how many strokes the page holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "action/f_action_rect_erasure.h"
#include "action/f_action_type.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_rect_erasure_msg.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_painter_host.h"
#include "painter/f_white_board_painter.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kPointsPerStroke = 200;
constexpr int kDoingSteps = 30;

// A short stroke of handwriting, about 40 x 20 pixels, anywhere on the board, sampled densely.
FGraphicTracePtr makeStroke(QRandomGenerator& rng, const FUserInfoPtr& author) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(30);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  trace->userInfo = author;
  std::vector<PenPoint> samples;
  double x = rng.generateDouble() * (kWidth - 40);
  double y = rng.generateDouble() * (kHeight - 20);
  for (int i = 0; i < kPointsPerStroke; ++i) {
    x += 0.18 + rng.generateDouble() * 0.09;
    y += (rng.generateDouble() - 0.5) * 0.36;
    samples.emplace_back(1000 + i * 16, QPointF(x / kWidth, y / kHeight), 0.5);
  }
  trace->setPointList(samples);
  trace->setTransformedPointList();
  trace->layerKind = FGraphic::kLayerCommitted;
  return trace;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Figures {
  int strokes;
  double pressMs;
  double medianStepMs;
  double maxStepMs;
  int erased;
  double rebuildMs;
};

Figures measure(int strokes) {
  QRandomGenerator rng(7);
  auto me = std::make_shared<FUserInfo>("me", FRoleType::owner, "Me");
  GlobalDataManager::instance().userInfo = me;
  BenchPainterHost host(kWidth, kHeight);
  const FPagePtr page = host.manager->generatePage();
  host.manager->selectPage(0);
  for (int i = 0; i < strokes; ++i) page->graphicManager->addGraphic(makeStroke(rng, me));

  auto painter = std::make_shared<FWhiteBoardPainter>();
  page->setPainter(painter);
  page->reload();
  painter->setWhiteboardStatus(&host);
  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter canvas(&screen);  // the first frame takes the paint size
    painter->getPainter(std::nullopt, false, false).paint(canvas, QSizeF(kWidth, kHeight));
  }

  Figures f{strokes, 0, 0, 0, 0, 0};
  QElapsedTimer t;
  // The rebuild of a large page runs on the workers: the sweep starts once it is in, as the
  // board's would.
  t.start();
  painter->onStart();
  while (painter->isRebuilding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  f.rebuildMs = msSince(t);

  // The messages go straight to the painter, as its queue would hand them over.
  auto action = std::make_shared<FActionRectErasure>(page);
  action->userInfo = me->clone();
  action->setErasureSize(26, 34);
  const auto post = [&](int type) {
    painter->onDoingMessage(std::make_shared<TRNRectErasureMsg>(type, action));
  };
  const double y = kHeight / 2.0;
  t.start();
  action->onStart(QPointF(400, y));
  post(TRNDrawerMessageType::recterasure_start);
  f.pressMs = msSince(t);
  std::vector<double> steps;
  for (int i = 1; i <= kDoingSteps; ++i) {
    t.start();
    action->onDoing(QPointF(400 + i * 25.0, y));
    post(TRNDrawerMessageType::recterasure_doing);
    // A step is done when the cache shows it, with any deferred part.
    while (painter->isRebuilding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    steps.push_back(msSince(t));
  }
  post(TRNDrawerMessageType::recterasure_end);
  post(TRNDrawerMessageType::receerasure_drawnecreat);
  f.erased = static_cast<int>(action->deletedGraphics.size());
  f.maxStepMs = *std::max_element(steps.begin(), steps.end());
  std::sort(steps.begin(), steps.end());
  f.medianStepMs = steps[steps.size() / 2];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  setUpBenchBoard(kWidth, kHeight);

  std::printf("eraser sweep: board %dx%d, %d doing steps, strokes of %d points, times in ms\n",
              kWidth, kHeight, kDoingSteps, kPointsPerStroke);
  std::printf("%8s %8s %12s %10s %8s %14s\n", "strokes", "press", "step median", "step max",
              "erased", "full rebuild");
  for (int n : {100, 10000}) {
    const Figures f = measure(n);
    std::printf("%8d %8.2f %12.3f %10.3f %8d %14.1f\n", f.strokes, f.pressMs, f.medianStepMs,
                f.maxStepMs, f.erased, f.rebuildMs);
  }
  return 0;
}
