// Prints, for pages of N committed strokes, what one frame costs when it replays the cache layer,
// what committing one more stroke to the cache costs, what a full rebuild of the cache costs,
// what undo and redo of the latest stroke and of a stroke in the middle of the z-order cost next
// to redrawing the strokes that overlap it, and the bytes each stored point holds; the longest
// UI-thread slice of a page change and of a resize whose rebuild runs on the workers, with its
// wall time on all cores and on one; frames as the view paints them; and a pen drag at 125 Hz
// through the real view.
// `bench_render stalls [strokes] [runs]` prints only those two longest slices, run after run.
// A frame, a commit and the latest stroke's undo must stay flat as N grows.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRandomGenerator>
#include <QRegion>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "action/f_action_delete.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "page/name_label_checker.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/f_painter_host.h"
#include "painter/f_white_board_painter.h"
#include "tests/ui/standalone_drawing.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 6 on the shared 3840-wide screen: 3 pixels at 1920.
constexpr double kPenSize = 6;
constexpr int kPointsPerStroke = 200;

// A board state of a fixed size that only counts what the painter asks of it.
class BenchHost : public FPainterHost {
 public:
  QSizeF canvasSize() const override { return size; }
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
  QSizeF size{kWidth, kHeight};
  int tasks = 0;
};

// A wandering stroke of that many samples somewhere on the board.
FGraphicTracePtr makeStroke(QRandomGenerator& rng, int pointCount = kPointsPerStroke) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(kPenSize);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  std::vector<PenPoint> samples;
  double x = rng.generateDouble();
  double y = rng.generateDouble();
  for (int i = 0; i < pointCount; ++i) {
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
  double undoLatestMs;
  double redoLatestMs;
  double labelExpiryMs;
  double undoExpiredMs, redoExpiredMs;  // once the label is gone
  double undoMiddleMs;
  double redoMiddleMs;
  double overlapRedrawMs;
  double bytesPerPoint;
  double pageStallMs, pageWallAllMs, pageWallOneMs;
  double resizeStallMs, resizeWallAllMs, resizeWallOneMs;
  // The same longest slices in the UI thread's CPU time, which the machine's load leaves alone.
  double pageStallCpuMs, resizeStallCpuMs;
  // CPU time of the page change's recording on the workers: all parts, the paths, the longest
  // band and the bands together, and the index; for all cores and for one worker.
  struct Cpu {
    double totalMs, pathsMs, bandMaxMs, bandsMs, indexMs;
    int bands;
  } cpuAll, cpuOne;
};

Figures::Cpu cpuOf(const FTiledRecorder::Stats& s) {
  Figures::Cpu c{};
  for (double ms : s.pathCpuMs) c.pathsMs += ms;
  for (double ms : s.bandCpuMs) {
    c.bandsMs += ms;
    c.bandMaxMs = std::max(c.bandMaxMs, ms);
  }
  c.indexMs = s.indexCpuMs;
  c.totalMs = c.pathsMs + c.bandsMs + c.indexMs;
  c.bands = int(s.bandCpuMs.size());
  return c;
}

double timedMs(const std::function<void()>& step) {
  QElapsedTimer timer;
  timer.start();
  step();
  return double(timer.nsecsElapsed()) / 1e6;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A stretch of the UI thread: wall time and the thread's CPU time.
struct Slice {
  double wallMs = 0, cpuMs = 0;
  void keepLonger(const Slice& s) {
    wallMs = std::max(wallMs, s.wallMs);
    cpuMs = std::max(cpuMs, s.cpuMs);
  }
};

Slice timedSlice(const std::function<void()>& step) {
  const double cpu = threadCpuMs();
  const double wall = timedMs(step);
  return {wall, threadCpuMs() - cpu};
}

// Runs the event loop until the painter's rebuild is in; the longest single pass of the loop
// (what the UI thread spends at once) goes into longest.
void waitForRebuild(FWhiteBoardPainter& painter, Slice* longest = nullptr) {
  Slice most;
  while (painter.isRebuilding())
    most.keepLonger(timedSlice([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }));
  if (longest) longest->keepLonger(most);
}

// Allocated from the arenas and mapped on its own (images, large vectors).
size_t heapInUse() {
  const auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A page of that many committed strokes, each with its drawing action, on the host's manager.
std::vector<std::shared_ptr<FActionDrawTrace>> fillPage(BenchHost& host, QRandomGenerator& rng,
                                                        int strokes) {
  host.manager = std::make_shared<FPageManager>(kWidth, kHeight);
  const FPagePtr page = host.manager->generatePage();
  host.manager->selectPage(0);
  std::vector<std::shared_ptr<FActionDrawTrace>> actions;
  for (int i = 0; i < strokes; ++i) {
    auto action = std::make_shared<FActionDrawTrace>(page);
    auto trace = makeStroke(rng);
    trace->layerKind = FGraphic::kLayerCommitted;
    trace->setTransformedPointList();
    trace->end(std::nullopt);
    page->graphicManager->addGraphic(trace);
    action->traceGraphic = trace;
    actions.push_back(action);
  }
  return actions;
}

using PaintFrame = std::function<void(std::optional<FRedrawModel>, bool, bool, QSizeF)>;

// A page change (the full redraw's frame) as the UI thread lives through it: its longest slice,
// and the wall time until the new picture is in.
Slice pageChange(FWhiteBoardPainter& painter, const PaintFrame& paintFrame, double* wallMs) {
  QElapsedTimer wall;
  wall.start();
  Slice stall = timedSlice([&] { paintFrame(std::nullopt, true, false, QSizeF(kWidth, kHeight)); });
  waitForRebuild(painter, &stall);
  *wallMs = double(wall.nsecsElapsed()) / 1e6;
  return stall;
}

// A resize to 1600x900 and back: the longest slice of both, the second one's wall time; and,
// when asked for, the longer of the two frames painted right after each resize frame, while
// the old picture stands in.
Slice resizeAndBack(BenchHost& host, FWhiteBoardPainter& painter, const PaintFrame& paintFrame,
                    double* wallMs, double* meanwhileFrameMs = nullptr) {
  Slice stall;
  QElapsedTimer wall;
  for (const QSizeF size : {QSizeF(1600, 900), QSizeF(kWidth, kHeight)}) {
    host.size = size;
    wall.start();
    stall.keepLonger(timedSlice([&] { paintFrame(std::nullopt, false, true, size); }));
    if (meanwhileFrameMs && painter.isRebuilding()) {
      const Slice next = timedSlice([&] { paintFrame(std::nullopt, false, false, size); });
      *meanwhileFrameMs = std::max(*meanwhileFrameMs, next.wallMs);
    }
    waitForRebuild(painter, &stall);
  }
  *wallMs = double(wall.nsecsElapsed()) / 1e6;
  return stall;
}

Figures measure(int strokes) {
  QRandomGenerator rng(42);
  BenchHost host;
  const size_t heapBefore = heapInUse();
  const auto actions = fillPage(host, rng, strokes);
  const FPagePtr page = host.manager->getActivePage();

  auto painter = std::make_shared<FWhiteBoardPainter>();
  page->setPainter(painter);
  page->reload();
  painter->setWhiteboardStatus(&host);  // records both layers from the page

  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const PaintFrame paintFrame = [&](std::optional<FRedrawModel> model, bool redraw, bool resize,
                                    QSizeF size) {
    QPainter canvas(&screen);
    painter->getPainter(std::move(model), redraw, resize).paint(canvas, size);
  };
  const auto frame = [&](std::optional<FRedrawModel> model) {
    paintFrame(std::move(model), false, false, QSizeF(kWidth, kHeight));
  };
  frame(std::nullopt);  // the first frame takes the paint size

  Figures f{};
  f.strokes = strokes;
  // Each rebuild draws every stroke again: a few runs suffice, one for the largest page.
  f.rebuildMs = medianMs(strokes >= 10000 ? 1 : 3, [&] {
    painter->onStart();
    waitForRebuild(*painter);
  });
  // A page change (the full redraw's frame) and a resize (a frame at another size) as the UI
  // thread lives through them: the longest slice it spends, and the wall time until the new
  // picture is in, with all cores and with one worker.
  QThreadPool oneWorker;
  oneWorker.setMaxThreadCount(1);
  for (QThreadPool* pool : {FCacheRenderer::recordingPool(), &oneWorker}) {
    painter->cacheRenderer().setThreadPool(pool);
    const bool all = pool != &oneWorker;
    double wallMs = 0;
    Slice stall = pageChange(*painter, paintFrame, &wallMs);
    (all ? f.pageWallAllMs : f.pageWallOneMs) = wallMs;
    (all ? f.cpuAll : f.cpuOne) = cpuOf(painter->cacheRenderer().lastRebuildStats());
    if (all) f.pageStallMs = stall.wallMs;
    if (all) f.pageStallCpuMs = stall.cpuMs;
    stall = resizeAndBack(host, *painter, paintFrame, &wallMs);
    (all ? f.resizeWallAllMs : f.resizeWallOneMs) = wallMs;
    if (all) f.resizeStallMs = stall.wallMs;
    if (all) f.resizeStallCpuMs = stall.cpuMs;
  }
  painter->cacheRenderer().setThreadPool(FCacheRenderer::recordingPool());
  // What the page holds once drawn: samples, bounds and the index, paths dropped; the old
  // index is freed on a worker.
  FCacheRenderer::recordingPool()->waitForDone();
  const double layerBytes = 2.0 * kWidth * kHeight * 4;
  f.bytesPerPoint =
      (double(heapInUse() - heapBefore) - layerBytes) / (double(strokes) * kPointsPerStroke);

  // Undo and redo through the trace drawer, as the history posts them. The latest stroke is
  // committed through the drawer first, so that its pixels are kept.
  const auto send = [&](int code, const std::shared_ptr<FActionDrawTrace>& a) {
    painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(code, a));
  };
  {
    // As in a session: the stroke has an author, whose name label stands beside it for 3 s.
    auto author = std::make_shared<FUserInfo>("4711", FRoleType::participant, "Author");
    auto latest = std::make_shared<FActionDrawTrace>(page);
    latest->userInfo = author;
    latest->traceGraphic = makeStroke(rng);
    latest->traceGraphic->userInfo = author;
    latest->traceGraphic->layerKind = FGraphic::kLayerDrawing;
    const auto label = FGraphicNameLabel::initialNameLabel(
        latest->traceGraphic->points.front().point, author, page);
    page->graphicManager->addGraphic(latest->traceGraphic);
    if (label) {
      label->ownerGid = latest->traceGraphic->gid;
      label->shown = true;
      label->ts = NameLabelChecker::now();
    }
    send(TRNDrawerMessageType::drawtrace_end, latest);
    send(TRNDrawerMessageType::drawtrace_namelabel_add, latest);
    const auto undoRedo = [&](double& undoMs, double& redoMs) {
      std::vector<double> undo, redo;
      for (int i = 0; i < 21; ++i) {
        undo.push_back(timedMs([&] { send(TRNDrawerMessageType::drawtrace_undo, latest); }));
        redo.push_back(timedMs([&] { send(TRNDrawerMessageType::drawtrace_redo, latest); }));
      }
      std::sort(undo.begin(), undo.end());
      std::sort(redo.begin(), redo.end());
      undoMs = undo[undo.size() / 2];
      redoMs = redo[redo.size() / 2];
    };
    undoRedo(f.undoLatestMs, f.redoLatestMs);
    // The label's expiry, as its checker retires it, then undo and redo without it.
    if (label) {
      f.labelExpiryMs = timedMs([&] {
        label->shown = false;
        auto retire = std::make_shared<FActionDelete>(page);
        retire->setGraphics({label});
        retire->isDeleteGraphic = true;
        painter->onDoingMessage(
            std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::delete_end, retire));
        QCoreApplication::processEvents();
      });
    }
    undoRedo(f.undoExpiredMs, f.redoExpiredMs);
  }
  {
    const auto& middle = actions[actions.size() / 2];
    const QRectF area = middle->traceGraphic->getBound();
    // The floor: drawing the strokes that overlap the middle one, clipped to its bound.
    QImage scratch(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    f.overlapRedrawMs = medianMs(9, [&] {
      QPainter p(&scratch);
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipRect(area);
      for (const auto& g : painter->graphicIndex().query(area)) g->draw(p);
    });
    std::vector<double> undo, redo;
    QElapsedTimer timer;
    for (int i = 0; i < 9; ++i) {
      timer.start();
      send(TRNDrawerMessageType::drawtrace_undo, middle);
      undo.push_back(double(timer.nsecsElapsed()) / 1e6);
      timer.start();
      send(TRNDrawerMessageType::drawtrace_redo, middle);
      redo.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(undo.begin(), undo.end());
    std::sort(redo.begin(), redo.end());
    f.undoMiddleMs = undo[undo.size() / 2];
    f.redoMiddleMs = redo[redo.size() / 2];
  }
  f.frameMs = medianMs(60, [&] { frame(std::nullopt); });
  const FGraphicTracePtr inProgress = makeStroke(rng);
  f.liveFrameMs = medianMs(60, [&] { frame(FRedrawModel(FDrawerType::doing, inProgress)); });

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

// A frame as the view paints it: black backdrop, the painter's frame (cache blit and the stroke in
// progress), against the plain blit of one full image; and a drag step, in which the stroke grows
// by one sample and the frame repaints what that changed.
void measureFrames(int width, int height) {
  QRandomGenerator rng(7);
  BenchHost host;
  host.size = QSizeF(width, height);
  host.manager = std::make_shared<FPageManager>(width, height);
  const FPagePtr page = host.manager->generatePage();
  host.manager->selectPage(0);
  GlobalDataManager::instance().setDrawerWidth(width);
  GlobalDataManager::instance().setDrawerHeight(height);
  for (int i = 0; i < 1000; ++i) {
    auto trace = makeStroke(rng);
    trace->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(trace);
  }
  auto painter = std::make_shared<FWhiteBoardPainter>();
  page->setPainter(painter);
  painter->setWhiteboardStatus(&host);
  QImage screen(width, height, QImage::Format_ARGB32_Premultiplied);
  const FGraphicTracePtr inProgress = makeStroke(rng);
  inProgress->isDrawing = true;
  // As the view paints: the backdrop only around the canvas (none here), the frame clipped to
  // what it changes (whole, or one new piece of the stroke).
  const auto frame = [&](std::optional<FRedrawModel> model, QRect clip) {
    QPainter canvas(&screen);
    canvas.setClipRect(clip);
    for (const QRect& r : QRegion(screen.rect()).subtracted(QRegion(0, 0, width, height)))
      canvas.fillRect(r, Qt::black);
    painter->getPainter(std::move(model), false, false).paint(canvas, QSizeF(width, height));
  };
  frame(std::nullopt, screen.rect());
  const FRedrawModel live(FDrawerType::doing, inProgress);
  frame(live, screen.rect());
  const double frameMs = medianMs(60, [&] { frame(live, screen.rect()); });
  // A drag step: the stroke grows by one sample, and the frame repaints what the painter says
  // changed (found and painted within the step's time).
  QRandomGenerator walk(9);
  const auto dragStepMs = [&](const FGraphicTracePtr& stroke) {
    const FRedrawModel model(FDrawerType::doing, stroke);
    painter->repaintArea(model, false, false);
    frame(model, screen.rect());
    QPointF at = stroke->points.back().point;
    int64_t t = stroke->points.back().eventTime;
    return medianMs(60, [&] {
      at = QPointF(std::clamp(at.x() + (walk.generateDouble() - 0.5) * 0.01, 0.0, 1.0),
                   std::clamp(at.y() + (walk.generateDouble() - 0.5) * 0.01, 0.0, 1.0));
      PenPoint sample(t += 8, at, 0.5);
      stroke->addPoint(sample);
      stroke->pen().lineTo(sample.clone());
      const auto area = painter->repaintArea(model, false, false);
      frame(model, area ? area->toAlignedRect() : screen.rect());
    });
  };
  const double pieceMs = dragStepMs(inProgress);
  // The same while a stroke of 1500 samples is in progress.
  const FGraphicTracePtr longStroke = makeStroke(rng, 1500);
  longStroke->isDrawing = true;
  const double longPieceMs = dragStepMs(longStroke);
  const QImage full = *painter->cacheLayer()->picture();
  const double blitMs = medianMs(60, [&] {
    QPainter canvas(&screen);
    canvas.drawImage(QPointF(0, 0), full);
  });
  std::printf(
      "frame at %dx%d: whole %.3f ms, plain blit %.3f ms, frame/blit %.2f; a drag "
      "step (one more sample, its repaint) %.3f ms on a stroke of 200 samples, %.3f ms (1500)\n",
      width, height, frameMs, blitMs, frameMs / blitMs, pieceMs, longPieceMs);
  GlobalDataManager::instance().setDrawerWidth(kWidth);
  GlobalDataManager::instance().setDrawerHeight(kHeight);
}

// Whether filling kept stroke outlines would beat stroking again: 1000 strokes drawn both ways
// at 1080p, with the pixels that differ.
void measureOutlines() {
  QRandomGenerator rng(3);
  std::vector<FGraphicTracePtr> strokes;
  for (int i = 0; i < 1000; ++i) strokes.push_back(makeStroke(rng));
  std::vector<QPainterPath> outlines;
  std::vector<QPen> pens;
  const double outlineMs = timedMs([&] {
    for (const auto& t : strokes) {
      QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
      QPainter p(&probe);
      t->draw(p);  // builds the path at the current size
      const auto& paint = t->singlePathDrawer.paint;
      QPen pen(paint.color, paint.strokeWidth, Qt::SolidLine, paint.cap, paint.join);
      QPainterPathStroker stroker(pen);
      outlines.push_back(stroker.createStroke(*t->singlePathDrawer.path));
      pens.push_back(pen);
    }
  });
  size_t elements = 0;
  for (const auto& o : outlines) elements += size_t(o.elementCount());
  QImage stroked(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QImage filled(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const double strokeMs = medianMs(3, [&] {
    stroked.fill(Qt::transparent);
    QPainter p(&stroked);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < strokes.size(); ++i) {
      p.setPen(pens[i]);
      p.drawPath(*strokes[i]->singlePathDrawer.path);
    }
  });
  const double fillMs = medianMs(3, [&] {
    filled.fill(Qt::transparent);
    QPainter p(&filled);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < strokes.size(); ++i) {
      QPainterPath o = outlines[i];
      o.setFillRule(Qt::WindingFill);
      p.fillPath(o, pens[i].color());
    }
  });
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) differing += stroked.pixel(x, y) != filled.pixel(x, y);
  std::printf(
      "1000 strokes: stroke %.1f ms, fill of kept outlines %.1f ms (outlines built in "
      "%.1f ms, %.0f bytes each); %d pixels differ\n",
      strokeMs, fillMs, outlineMs, double(elements) * 24 / 1000, differing);
}

// A pen drag through the real view at 125 Hz on a page of 1000 strokes: the interval between
// painted frames, and from each move to the end of the first frame that shows it.
void measureDrag(int width, int height) {
  FWhiteboardStatus view(QStringList{});
  view.resize(width, height);
  view.show();
  FWhiteBoardStatusState& state = view.state();
  const auto settle = [](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  settle(200);
  startStandaloneDrawing(state);
  settle(200);
  QRandomGenerator rng(11);
  if (const auto page = state.activePage()) {
    for (int i = 0; i < 1000; ++i) {
      auto trace = makeStroke(rng);
      trace->layerKind = FGraphic::kLayerCommitted;
      page->graphicManager->addGraphic(trace);
    }
    state.setupRedrawCallback();
    settle(100);
    while (state.painter() && state.painter()->isRebuilding()) settle(20);
    settle(100);
  }
  const QRectF box = view.canvasRect();
  constexpr int kMoves = 1500;
  std::vector<qint64> sentAt(kMoves + 1, -1), paintedAt(kMoves + 1, -1);
  std::vector<qint64> frames;
  QElapsedTimer clock;
  clock.start();
  int64_t shownUpTo = -1;  // timestamp (ms) of the latest sample the frame being painted shows
  FGraphicTracePtr stroke;
  QObject::connect(&view, &FWhiteboardStatus::framePainting, [&] {
    shownUpTo = -1;
    if (!state.redrawModel() || !state.redrawModel()->graphic) return;
    auto trace = std::dynamic_pointer_cast<FGraphicTrace>(state.redrawModel()->graphic);
    if (trace && !trace->points.empty()) shownUpTo = trace->points.back().eventTime;
    if (trace) stroke = trace;
  });
  QObject::connect(&view, &FWhiteboardStatus::framePainted, [&] {
    const qint64 now = clock.nsecsElapsed();
    frames.push_back(now);
    for (int i = 0; i <= kMoves; ++i)
      if (sentAt[i] >= 0 && paintedAt[i] < 0 && 1000 + i * 8 <= shownUpTo) paintedAt[i] = now;
  });
  const auto send = [&](QEvent::Type type, int i) {
    const double t = double(i) / kMoves;
    const QPointF at(box.left() + box.width() * (0.1 + 0.8 * t),
                     box.top() + box.height() * (0.5 + 0.3 * std::sin(t * 20)));
    QMouseEvent e(
        type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(1000 + i * 8);
    sentAt[i] = clock.nsecsElapsed();
    QApplication::sendEvent(&view, &e);
  };
  send(QEvent::MouseButtonPress, 0);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  int next = 1;
  const qint64 start = clock.nsecsElapsed();
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Moves are due every 8 ms from the start; a late tick sends what is due.
    while (next <= kMoves && clock.nsecsElapsed() - start >= qint64(next) * 8000000)
      send(QEvent::MouseMove, next++);
  });
  timer.start(1);
  while (next <= kMoves) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  timer.stop();
  settle(100);
  const qint64 dragEnd = sentAt[kMoves];
  send(QEvent::MouseButtonRelease, kMoves);
  settle(200);
  // The moves whose sample the stroke kept (the pen drops one that comes sooner than its minimum
  // interval after the last; such a move shows with the next kept one).
  std::set<int64_t> kept;
  if (stroke)
    for (const PenPoint& p : stroke->points) kept.insert(p.eventTime);
  std::vector<double> intervals, latency, keptLatency;
  for (size_t i = 1; i < frames.size(); ++i)
    if (frames[i] <= dragEnd + 20000000 && frames[i - 1] >= start)
      intervals.push_back(double(frames[i] - frames[i - 1]) / 1e6);
  for (int i = 1; i < kMoves; ++i)
    if (paintedAt[i] >= 0) {
      latency.push_back(double(paintedAt[i] - sentAt[i]) / 1e6);
      if (kept.count(1000 + i * 8)) keptLatency.push_back(latency.back());
    }
  std::sort(intervals.begin(), intervals.end());
  std::sort(latency.begin(), latency.end());
  std::sort(keptLatency.begin(), keptLatency.end());
  const auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
  };
  std::printf(
      "drag of %d moves at 125 Hz, %dx%d view: %zu frames, interval median %.1f ms "
      "(p10 %.1f, p90 %.1f); move to end of paint median %.1f ms, max %.1f ms (%zu moves "
      "shown); of the %zu moves whose sample the stroke kept: median %.1f ms, p90 %.1f ms\n",
      kMoves, width, height, intervals.size() + 1, at(intervals, 0.5), at(intervals, 0.1),
      at(intervals, 0.9), at(latency, 0.5), latency.empty() ? 0.0 : latency.back(), latency.size(),
      keptLatency.size(), at(keptLatency, 0.5), at(keptLatency, 0.9));
}

// The dark page's dot background, recorded on the UI thread at join, page change and resize.
void measureDotBackground(int width, int height, double ratio) {
  QImage image(QSize(int(std::ceil(width * ratio)), int(std::ceil(height * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  DotDrawable dots;
  std::vector<double> ms;
  for (int i = 0; i < 15; ++i) {
    QPainter canvas(&image);
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QElapsedTimer timer;
    timer.start();
    dots.draw(canvas, QSizeF(width, height));
    ms.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("dot background %dx%d at ratio %.2f: median %.2f ms, max %.2f ms\n", width, height,
              ratio, ms[ms.size() / 2], ms.back());
}

// The longest UI slices of a page change and of a resize on one page, run after run, with the
// medians: what `bench_render stalls [strokes] [runs]` prints.
void measureStalls(int strokes, int runs) {
  QRandomGenerator rng(42);
  BenchHost host;
  fillPage(host, rng, strokes);
  const FPagePtr page = host.manager->getActivePage();
  auto painter = std::make_shared<FWhiteBoardPainter>();
  page->setPainter(painter);
  page->reload();
  painter->setWhiteboardStatus(&host);
  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const PaintFrame paintFrame = [&](std::optional<FRedrawModel> model, bool redraw, bool resize,
                                    QSizeF size) {
    QPainter canvas(&screen);
    painter->getPainter(std::move(model), redraw, resize).paint(canvas, size);
  };
  paintFrame(std::nullopt, false, false, QSizeF(kWidth, kHeight));
  waitForRebuild(*painter);
  std::vector<Slice> pages, resizes;
  std::vector<double> meanwhile;
  for (int i = 0; i < runs; ++i) {
    double wallMs = 0;
    pages.push_back(pageChange(*painter, paintFrame, &wallMs));
    meanwhile.push_back(0);
    resizes.push_back(resizeAndBack(host, *painter, paintFrame, &wallMs, &meanwhile.back()));
    std::printf(
        "run %d: page change %.1f ms (CPU %.1f), resize %.1f ms (CPU %.1f), a frame during "
        "the resize's recording %.1f ms\n",
        i + 1, pages.back().wallMs, pages.back().cpuMs, resizes.back().wallMs, resizes.back().cpuMs,
        meanwhile.back());
  }
  std::sort(meanwhile.begin(), meanwhile.end());
  const auto median = [](std::vector<Slice> v, double Slice::*field) {
    std::sort(v.begin(), v.end(),
              [&](const Slice& a, const Slice& b) { return a.*field < b.*field; });
    return v[v.size() / 2].*field;
  };
  std::printf(
      "%d strokes, %d runs: longest UI slice median: page change %.1f ms (CPU %.1f), resize "
      "%.1f ms (CPU %.1f); a frame during the resize's recording %.1f ms\n",
      strokes, runs, median(pages, &Slice::wallMs), median(pages, &Slice::cpuMs),
      median(resizes, &Slice::wallMs), median(resizes, &Slice::cpuMs),
      meanwhile[meanwhile.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  setUpBenchBoard(kWidth, kHeight);
  if (argc > 1 && std::string(argv[1]) == "stalls") {
    measureStalls(argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atoi(argv[3]) : 7);
    return 0;
  }

  std::printf("board %dx%d, %d points per stroke, median times in ms\n", kWidth, kHeight,
              kPointsPerStroke);
  std::printf(
      "undo/redo last: the latest stroke with its author's name label shown; label "
      "expiry, then undo/redo with the label gone\n");
  std::printf("%8s %12s %16s %12s %14s %10s %10s %10s %10s %10s %10s %14s %10s\n", "strokes",
              "cache frame", "frame + stroke", "commit", "full rebuild", "undo last", "redo last",
              "expiry", "undo gone", "undo mid", "redo mid", "overlap redraw", "B/point");
  std::vector<Figures> all;
  for (int n : {100, 1000, 10000}) {
    const Figures f = measure(n);
    all.push_back(f);
    std::printf(
        "%8d %12.3f %16.3f %12.3f %14.1f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %14.3f %10.1f\n",
        f.strokes, f.frameMs, f.liveFrameMs, f.commitMs, f.rebuildMs, f.undoLatestMs,
        f.redoLatestMs, f.labelExpiryMs, f.undoExpiredMs, f.undoMiddleMs, f.redoMiddleMs,
        f.overlapRedrawMs, f.bytesPerPoint);
  }
  const Figures& h = all[0];
  const Figures& k1 = all[1];
  const Figures& k10 = all[2];
  std::printf("from 1000 to 10000 strokes: frame x%.2f, commit x%.2f, full rebuild x%.1f\n",
              k10.frameMs / k1.frameMs, k10.commitMs / k1.commitMs, k10.rebuildMs / k1.rebuildMs);
  std::printf(
      "undo/redo of the latest labelled stroke, 10000 against 100 strokes: x%.2f / x%.2f; "
      "with the label gone: x%.2f / x%.2f\n",
      k10.undoLatestMs / h.undoLatestMs, k10.redoLatestMs / h.redoLatestMs,
      k10.undoExpiredMs / h.undoExpiredMs, k10.redoExpiredMs / h.redoExpiredMs);
  std::printf("middle stroke at 10000: undo %.2f x and redo %.2f x the redraw of its overlaps\n",
              k10.undoMiddleMs / k10.overlapRedrawMs, k10.redoMiddleMs / k10.overlapRedrawMs);
  std::printf("full rebuild per stroke at 10000: %.3f ms; bytes per stored point: %.1f\n",
              k10.rebuildMs / k10.strokes, k10.bytesPerPoint);
  std::printf(
      "\nfull rebuilds off the UI thread (%d cores): longest UI-thread slice (its CPU time), "
      "wall time with all cores / one worker, speed-up\n",
      FCacheRenderer::recordingPool()->maxThreadCount());
  for (const Figures& f : all) {
    std::printf(
        "%6d strokes: page change %.1f ms (%.1f), %.0f / %.0f ms (x%.1f); resize %.1f ms (%.1f), "
        "%.0f / %.0f ms (x%.1f); one worker %.3f ms per stroke\n",
        f.strokes, f.pageStallMs, f.pageStallCpuMs, f.pageWallAllMs, f.pageWallOneMs,
        f.pageWallOneMs / f.pageWallAllMs, f.resizeStallMs, f.resizeStallCpuMs, f.resizeWallAllMs,
        f.resizeWallOneMs, f.resizeWallOneMs / f.resizeWallAllMs, f.pageWallOneMs / f.strokes);
  }
  std::printf(
      "\nCPU time of a page change's recording (thread time, so the machine's load does "
      "not count): all parts = paths + bands + index, the longest band, and the speed-up "
      "the split allows (one worker's CPU time / the longest band's share)\n");
  for (const Figures& f : all) {
    for (const Figures::Cpu* c : {&f.cpuAll, &f.cpuOne}) {
      const double perStroke = c->totalMs / f.strokes;
      std::printf(
          "%6d strokes, %2d bands: %.0f ms = %.0f + %.0f + %.1f, longest band %.1f ms, "
          "%.3f ms per stroke\n",
          f.strokes, c->bands, c->totalMs, c->pathsMs, c->bandsMs, c->indexMs, c->bandMaxMs,
          perStroke);
    }
    const int threads = FCacheRenderer::recordingPool()->maxThreadCount();
    // On idle cores: paths spread over all threads, then the bands, the longest one last.
    const double idealAll =
        f.cpuAll.pathsMs / threads + std::max(f.cpuAll.bandsMs / threads, f.cpuAll.bandMaxMs);
    std::printf("%6d strokes: one worker's CPU %.0f ms against %.0f ms on %d idle cores: x%.1f\n",
                f.strokes, f.cpuOne.totalMs, idealAll, threads, f.cpuOne.totalMs / idealAll);
  }
  measureOutlines();
  measureDotBackground(1600, 900, 1.0);
  measureDotBackground(1600, 900, 1.25);
  measureDotBackground(1920, 1080, 2.0);
  measureFrames(1920, 1080);
  measureFrames(3840, 2160);
  measureDrag(1920, 1080);
  measureDrag(3840, 2160);
  return 0;
}
