// Prints what dragging a selection of 20 strokes costs per step, through 60 steps, on pages of
// 100 and of 10 000 strokes: the raise of a selection spread over the page (a whole recording on
// the workers, which also keeps what lies below the selection and the selection alone, until on
// screen, and the longest stall of the UI thread meanwhile, which must stay under a frame), the
// start (the press until the first frame of the drag, which must come within 50 ms), the transform
// drawer's step (graphics moved, cache picture made anew) plus the frame that shows it. A step must
// cost about the same on both pages and stay under a frame (16 ms); the full rebuild that each step
// would otherwise be is printed beside it. Then, as the user meets it: a press 0, 100 and 500 ms
// after the lasso ends (the raise may still be recorded on the workers) until the first frame that
// shows the selection moved (goal 50 ms), twenty more steps, and leaving the selection (a tool
// change) until the cache is done, with the longest UI slice of each (goal 16 ms); the same for a
// scale and a turn; and the lasso's end until the selection's frame is on screen (goal 100 ms),
// each step of a lasso; and each button of the selection's toolbar (raise, lower, recolour,
// delete) until its change is on screen and the cache is done, with the longest UI slice (goal
// 16 ms). Page sizes given as arguments replace 100 and 10 000. The machine's load is printed at
// the start and the end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "action/f_action_app_generator.h"
#include "action/f_action_select.h"
#include "action/f_action_transform_graphic.h"
#include "action/f_action_type.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/f_simple_drawer_msg.h"
#include "message/queue/f_simple_message_queue.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_painter_host.h"
#include "painter/f_white_board_painter.h"
#include "ui/selectedbar/selected_graphic_controller.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kPointsPerStroke = 200;
constexpr int kSelected = 20;
constexpr int kSteps = 60;

FGraphicTracePtr makeStroke(QRandomGenerator& rng) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(30);
  trace->setPenColor(QColor::fromHsv(rng.bounded(360), 200, 200));
  trace->setCanvasSize(3840, 2160);
  std::vector<PenPoint> samples;
  double x = rng.generateDouble(), y = rng.generateDouble();
  for (int i = 0; i < kPointsPerStroke; ++i) {
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 0.01, 0.0, 1.0);
    samples.emplace_back(1000 + i * 16, QPointF(x, y), 0.5);
  }
  trace->setPointList(samples);
  trace->setTransformedPointList();
  return trace;
}

double ms(const std::function<void()>& step) {
  QElapsedTimer timer;
  timer.start();
  step();
  return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
  int strokes;
  double selectMs;
  double raiseStallMs;
  double startMs;
  double medianStepMs;
  double worstStepMs;
  double endMs;
  double fullRebuildMs;
};

// The selection's frame around its graphics, handed to the selection as its UI.
std::shared_ptr<FGraphicSelected> frameSelection(FActionSelect& select) {
  std::optional<QRectF> bound;
  for (const auto& g : *select.selectedList)
    bound = bound ? bound->united(g->getBound()) : g->getBound();
  auto frame = std::make_shared<FGraphicSelected>();
  frame->setCircleRadius(5);
  frame->setSelectedRect(*bound);
  select.setSelectedUI(frame);
  return frame;
}

// A page of random committed strokes with its painter, recorded once.
struct StrokePage {
  StrokePage(int strokes, quint32 seed) : host(kWidth, kHeight) {
    QRandomGenerator rng(seed);
    page = host.manager->generatePage();
    host.manager->selectPage(0);
    for (int i = 0; i < strokes; ++i) {
      auto trace = makeStroke(rng);
      trace->layerKind = FGraphic::kLayerCommitted;
      page->graphicManager->addGraphic(trace);
      all.push_back(trace);
    }
    painter = std::make_shared<FWhiteBoardPainter>();
    page->setPainter(painter);
    page->reload();
    painter->setWhiteboardStatus(&host);
  }
  // A frame of the painter on the screen image; the longest UI slice counts it.
  void paintFrame(std::optional<FRedrawModel> model = std::nullopt) {
    stall = std::max(stall, ms([&] {
                       QPainter canvas(&screen);
                       painter->getPainter(std::move(model), false, false)
                           .paint(canvas, QSizeF(kWidth, kHeight));
                     }));
  }
  // One pass of the event loop, then a millisecond for the workers.
  void spin() {
    stall = std::max(stall, ms([] { QCoreApplication::processEvents(); }));
    QThread::msleep(1);
  }
  bool settled() const { return painter->queue()->pending().empty() && !painter->isRebuilding(); }
  // Until nothing waits or records for a few idle waits (with `frames`, a frame each pass); the
  // time since `since` to the last change, the idle waits left out.
  double settle(const QElapsedTimer& since, bool frames = false) {
    QElapsedTimer idle;
    idle.start();
    while (!settled() || idle.elapsed() < 4 * FSimpleMessageQueue::kIdleWaitMs) {
      if (!settled()) idle.restart();
      spin();
      if (frames) paintFrame();
    }
    return double(since.nsecsElapsed()) / 1e6 - 4 * FSimpleMessageQueue::kIdleWaitMs;
  }

  BenchPainterHost host;
  FPagePtr page;
  std::vector<FGraphicPtr> all;
  std::shared_ptr<FWhiteBoardPainter> painter;
  QImage screen{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  double stall = 0;
};

// What a lasso takes: the strokes that lie together, here the kSelected nearest to a point.
void selectNearest(FActionSelect& select, std::vector<FGraphicPtr> all, QPointF at) {
  const auto distance = [&](const FGraphicPtr& g) {
    const QPointF c = g->getBound().center() - at;
    return c.x() * c.x() + c.y() * c.y();
  };
  std::partial_sort(
      all.begin(), all.begin() + kSelected, all.end(),
      [&](const FGraphicPtr& a, const FGraphicPtr& b) { return distance(a) < distance(b); });
  for (int i = 0; i < kSelected; ++i) select.selectedList->push_back(all[i]);
}

Figures measure(int strokes) {
  StrokePage board(strokes, 42);
  const FPagePtr& page = board.page;
  const std::vector<FGraphicPtr>& all = board.all;
  const std::shared_ptr<FWhiteBoardPainter>& painter = board.painter;

  QImage screen(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const auto paintFrame = [&](std::optional<FRedrawModel> model) {
    QPainter canvas(&screen);
    painter->getPainter(std::move(model), false, false).paint(canvas, QSizeF(kWidth, kHeight));
  };
  paintFrame(std::nullopt);

  // A selection of 20 strokes spread through the drawing order, raised with its frame on top.
  auto user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  auto select = std::make_shared<FActionSelect>(page);
  for (int i = 0; i < kSelected; ++i) select->selectedList->push_back(all[i * strokes / kSelected]);
  const auto frame = frameSelection(*select);
  select->selected();
  page->graphicManager->addGraphic(frame);
  // The raise records on the workers while the old picture shows: its cost to the UI thread is
  // the longest slice the thread spends before the raised selection is on screen. The press
  // comes once it is.
  QElapsedTimer raise;
  raise.start();
  double raiseStallMs = ms([&] { painter->raiseSelection(page); });
  while (painter->isRebuilding()) {
    raiseStallMs = std::max(raiseStallMs, ms([] { QCoreApplication::processEvents(); }));
    QThread::msleep(1);
  }
  const double selectMs = double(raise.nsecsElapsed()) / 1e6;

  auto action = FActionAppGenerator::generateActionAs<FActionTransformGraphic>(
      page, FActionType::action_transformgraphic, user);
  action->setGraphics(select->selectedList);
  action->setSelectedUI(frame);
  action->transformType = TransformType::translate;
  action->start();
  const auto deliver = [&](int type) {
    painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(action)));
  };

  Figures f{strokes, selectMs, raiseStallMs, 0, 0, 0, 0, 0};
  // The press on the frame until its first frame is painted.
  f.startMs = ms([&] {
    deliver(TRNDrawerMessageType::transformgraphic_start);
    paintFrame(FRedrawModel(FDrawerType::transform, nullptr));
  });
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    action->doing(Matrix4::translationValues(4, 2));
    steps.push_back(ms([&] {
      deliver(TRNDrawerMessageType::transformgraphic_doing);
      paintFrame(FRedrawModel(FDrawerType::transform, frame));
    }));
  }
  std::sort(steps.begin(), steps.end());
  f.medianStepMs = steps[steps.size() / 2];
  f.worstStepMs = steps.back();
  action->end();
  f.endMs = ms([&] { deliver(TRNDrawerMessageType::transformgraphic_end); });
  f.fullRebuildMs = ms([&] { FActionNormalDrawer(painter.get()).drawToCacheLayer(action); });
  return f;
}

// What the user meets after the lasso ends: a press at a given delay (the raise may still be
// recorded on the workers) until the first frame that shows the selection moved, and leaving
// the selection (a tool change) with the longest slice of the UI thread until the cache is done.
struct AfterLasso {
  TransformType kind;
  int delayMs;
  double firstMovedMs;
  double pressStallMs;
  double leaveMs;
  double leaveStallMs;
};

// One step of a drag of this kind about the selection's centre.
Matrix4 dragStep(TransformType kind, QPointF centre) {
  const Matrix4 to = Matrix4::translationValues(centre.x(), centre.y());
  const Matrix4 from = Matrix4::translationValues(-centre.x(), -centre.y());
  switch (kind) {
    case TransformType::scale:
      return to * Matrix4::diagonal3Values(1.02, 1.02) * from;
    case TransformType::rotate:
      return to * Matrix4::rotationZ(0.02) * from;
    default:
      return Matrix4::translationValues(4, 2);
  }
}

const char* kindName(TransformType kind) {
  switch (kind) {
    case TransformType::scale:
      return "scale";
    case TransformType::rotate:
      return "rotate";
    default:
      return "move";
  }
}

// Steps of each drag after its first move, each followed by a frame.
constexpr int kDragSteps = 20;

std::vector<AfterLasso> measureAfterLasso(int strokes, TransformType kind,
                                          const std::vector<int>& delays) {
  StrokePage board(strokes, 43);
  const FPagePtr& page = board.page;
  const std::vector<FGraphicPtr>& all = board.all;
  const FRedrawModel drag(FDrawerType::transform, nullptr);
  QElapsedTimer sinceStart;
  sinceStart.start();
  board.paintFrame(drag);
  board.settle(sinceStart);
  auto user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  std::vector<AfterLasso> out;
  for (int d : delays) {
    // The lasso ends: the selection is raised with its frame on top, as the select gesture does.
    auto select = std::make_shared<FActionSelect>(page);
    selectNearest(*select, all, QPointF(kWidth * (0.3 + d / 1000.0), kHeight * 0.5));
    const auto frame = frameSelection(*select);
    QElapsedTimer sinceLasso;
    sinceLasso.start();
    select->selected();
    page->graphicManager->addGraphic(frame);
    board.stall = 0;
    while (sinceLasso.elapsed() < d) board.spin();
    // What the screen shows at the press; the first frame that differs shows the move.
    board.paintFrame(drag);
    const QImage before = board.screen;
    // The press and the first move.
    QElapsedTimer press;
    press.start();
    auto action = FActionAppGenerator::generateActionAs<FActionTransformGraphic>(
        page, FActionType::action_transformgraphic, user);
    action->setGraphics(select->selectedList);
    action->setSelectedUI(frame);
    action->transformType = kind;
    action->start();
    const QPointF centre = frame->getBound().center();
    action->doing(dragStep(kind, centre));
    double firstMoved = -1;
    while (firstMoved < 0 && press.elapsed() < 60000) {
      board.spin();
      board.paintFrame(drag);
      if (board.screen != before) firstMoved = double(press.nsecsElapsed()) / 1e6;
    }
    // The drag goes on, a step a frame.
    for (int i = 0; i < kDragSteps; ++i) {
      action->doing(dragStep(kind, centre));
      board.spin();
      board.paintFrame(drag);
    }
    action->end();
    board.settle(press);
    const double pressStall = board.stall;
    // A tool change leaves the selection.
    board.stall = 0;
    QElapsedTimer leave;
    leave.start();
    page->graphicManager->removeGraphic(frame);
    select->unSelect();
    board.settle(leave);
    board.paintFrame(drag);
    const double leaveMs =
        double(leave.nsecsElapsed()) / 1e6 - 4 * FSimpleMessageQueue::kIdleWaitMs;
    out.push_back({kind, d, firstMoved, pressStall, leaveMs, board.stall});
  }
  return out;
}

// The lasso's end until the first frame that shows the selection's frame, with the longest UI
// slice meanwhile (no press follows).
struct LassoToFrame {
  double shownMs;
  double stallMs;
};

LassoToFrame measureLassoToFrame(int strokes) {
  StrokePage board(strokes, 44);
  const FPagePtr& page = board.page;
  board.paintFrame();
  while (!board.settled()) board.spin();
  board.paintFrame();
  const QImage before = board.screen;
  auto select = std::make_shared<FActionSelect>(page);
  selectNearest(*select, board.all, QPointF(kWidth * 0.5, kHeight * 0.5));
  const auto frame = frameSelection(*select);
  board.stall = 0;
  QElapsedTimer sinceLasso;
  sinceLasso.start();
  select->selected();
  page->graphicManager->addGraphic(frame);
  double shown = -1;
  while (shown < 0 && sinceLasso.elapsed() < 60000) {
    board.spin();
    board.paintFrame();
    if (board.screen != before) shown = double(sinceLasso.nsecsElapsed()) / 1e6;
  }
  return {shown, board.stall};
}

// Each step of a lasso drawn round a circle across the page: what the move costs the UI thread
// (finding what the lasso crosses), median and worst.
std::pair<double, double> measureLassoSteps(int strokes) {
  StrokePage board(strokes, 46);
  auto select = std::make_shared<FActionSelect>(board.page);
  const QPointF centre(kWidth * 0.5, kHeight * 0.5);
  const auto along = [&](int i) {
    const double a = i * 2 * M_PI / 60;
    return centre + QPointF(std::cos(a) * kWidth * 0.3, std::sin(a) * kHeight * 0.3);
  };
  select->start(along(0));
  std::vector<double> steps;
  for (int i = 1; i <= 60; ++i) steps.push_back(ms([&] { select->doing(along(i)); }));
  std::sort(steps.begin(), steps.end());
  return {steps[steps.size() / 2], steps.back()};
}

// A button of the selection's toolbar, clicked 100 ms after the lasso ends (the raise may still
// be recorded on the workers): the click until the first frame that shows its change, until the
// cache is done, and the longest UI slice meanwhile. Raise, lower and delete leave the selection,
// as the toolbar does; a recolour keeps it, and leaving it then is timed as well.
enum class Button { raise, lower, recolour, remove };

const char* buttonName(Button b) {
  switch (b) {
    case Button::raise:
      return "raise";
    case Button::lower:
      return "lower";
    case Button::recolour:
      return "recolour";
    default:
      return "delete";
  }
}

struct ButtonFigures {
  double shownMs;
  double doneMs;
  double stallMs;
  double leaveMs = -1;
  double leaveStallMs = -1;
};

ButtonFigures measureButton(int strokes, Button button) {
  StrokePage board(strokes, 45);
  const FPagePtr& page = board.page;
  QElapsedTimer start;
  start.start();
  board.paintFrame();
  board.settle(start, true);
  auto select = std::make_shared<FActionSelect>(page);
  select->userInfo = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  selectNearest(*select, board.all, QPointF(kWidth * 0.5, kHeight * 0.5));
  const auto frame = frameSelection(*select);
  QElapsedTimer sinceLasso;
  sinceLasso.start();
  select->selected();
  page->graphicManager->addGraphic(frame);
  while (sinceLasso.elapsed() < 100) {
    board.spin();
    board.paintFrame();
  }
  const QImage before = board.screen;
  const auto leave = [&] {
    page->graphicManager->removeGraphic(frame);
    select->unSelect();
  };
  SelectedGraphicController toolbar;
  board.stall = 0;
  QElapsedTimer click;
  click.start();
  switch (button) {
    case Button::raise:
      toolbar.topItemClick(select, nullptr);
      leave();
      break;
    case Button::lower:
      toolbar.bottomItemClick(select, nullptr);
      leave();
      break;
    case Button::recolour:
      // A pick in the colour panel previews; closing the panel commits it.
      toolbar.makeModifyAction(select, QColor(20, 20, 20));
      toolbar.makeModifyAction(select, QColor(20, 20, 20), true);
      break;
    case Button::remove:
      toolbar.deleteItemClick(select, nullptr);
      leave();
      break;
  }
  double shown = -1;
  while (shown < 0 && click.elapsed() < 60000) {
    board.spin();
    board.paintFrame();
    if (board.screen != before) shown = double(click.nsecsElapsed()) / 1e6;
  }
  ButtonFigures f{shown, board.settle(click, true), board.stall};
  if (button == Button::recolour) {
    board.stall = 0;
    QElapsedTimer left;
    left.start();
    leave();
    f.leaveMs = board.settle(left, true);
    f.leaveStallMs = board.stall;
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  setUpBenchBoard(kWidth, kHeight);

  printLoad("at the start");
  std::printf("board %dx%d, drag of %d strokes through %d steps, times in ms\n", kWidth, kHeight,
              kSelected, kSteps);
  std::printf("%8s %8s %13s %12s %12s %11s %8s %18s\n", "strokes", "select", "select stall",
              "first frame", "step median", "step worst", "end", "full rebuild/step");
  std::vector<Figures> all;
  std::vector<int> sizes = {100, 10000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(kSelected, std::atoi(argv[i])));
  }
  for (int n : sizes) {
    const Figures f = measure(n);
    all.push_back(f);
    std::printf("%8d %8.1f %13.1f %12.1f %12.3f %11.3f %8.3f %18.1f\n", f.strokes, f.selectMs,
                f.raiseStallMs, f.startMs, f.medianStepMs, f.worstStepMs, f.endMs, f.fullRebuildMs);
  }
  if (all.size() == 2)
    std::printf("from %d to %d strokes: step x%.2f\n", all[0].strokes, all[1].strokes,
                all[1].medianStepMs / all[0].medianStepMs);
  std::printf("\nafter the lasso ends (%d of %d-point strokes selected), times in ms\n", kSelected,
              kPointsPerStroke);
  std::printf("%8s %26s %12s\n", "strokes", "selection frame shown", "stall");
  for (int n : sizes) {
    const LassoToFrame l = measureLassoToFrame(n);
    std::printf("%8d %26.1f %12.1f\n", n, l.shownMs, l.stallMs);
  }
  std::printf("\neach step of a lasso round a circle across the page, times in ms\n");
  std::printf("%8s %12s %12s\n", "strokes", "step median", "step worst");
  for (int n : sizes) {
    const auto [median, worst] = measureLassoSteps(n);
    std::printf("%8d %12.2f %12.2f\n", n, median, worst);
  }
  std::printf("%8s %7s %8s %18s %12s %14s %12s\n", "strokes", "drag", "press at",
              "first moved frame", "drag stall", "leave (done)", "leave stall");
  for (int n : sizes) {
    std::vector<AfterLasso> rows;
    for (TransformType kind :
         {TransformType::translate, TransformType::scale, TransformType::rotate}) {
      const auto more = measureAfterLasso(n, kind, {0, 100, 500});
      rows.insert(rows.end(), more.begin(), more.end());
    }
    for (const AfterLasso& a : rows) {
      std::printf("%8d %7s %8d %18.1f %12.1f %14.1f %12.1f\n", n, kindName(a.kind), a.delayMs,
                  a.firstMovedMs, a.pressStallMs, a.leaveMs, a.leaveStallMs);
    }
  }
  std::printf("\na toolbar button clicked 100 ms after the lasso ends, times in ms\n");
  std::printf("%8s %9s %13s %12s %12s %14s %12s\n", "strokes", "button", "change shown", "done",
              "stall", "leave (done)", "leave stall");
  for (int n : sizes) {
    for (Button b : {Button::raise, Button::lower, Button::recolour, Button::remove}) {
      const ButtonFigures f = measureButton(n, b);
      std::printf("%8d %9s %13.1f %12.1f %12.1f", n, buttonName(b), f.shownMs, f.doneMs, f.stallMs);
      if (f.leaveMs >= 0)
        std::printf(" %14.1f %12.1f\n", f.leaveMs, f.leaveStallMs);
      else
        std::printf(" %14s %12s\n", "-", "-");
    }
  }
  printLoad("at the end");
  return 0;
}
