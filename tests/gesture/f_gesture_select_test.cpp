#include "gesture/f_gesture_select.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSemaphore>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/pen/pen_type.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "model/global_data_manager.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_action_drawer/f_action_transform_graphic_drawer.h"
#include "painter/f_cache_renderer.h"
#include "tests/action/select_test_support.h"
#include "tests/held_recording_workers.h"
#include "tests/log_capture.h"
#include "ui/selectedbar/selected_graphic_controller.h"

namespace {

// Drives the select tool as the board view does: pointer events in view pixels (no offsets here).
struct ScaleOrTurnCase {
  const char* what;
  bool turns;
};
constexpr ScaleOrTurnCase kScaleOrTurnCases[] = {{"a scale by the bottom-right handle", false},
                                                 {"a turn by the handle", true}};

class SelectGestureTest : public SelectBoardTest {
 protected:
  void SetUp() override {
    SelectBoardTest::SetUp();
    gesture = std::make_shared<FGestureSelect>();
    gesture->userInfo = user;
    gesture->attachPage(page);
  }

  bool send(FPointerEvent::Kind kind, QPointF p, int pointer = 1) {
    FPointerEvent e;
    e.kind = kind;
    e.pointer = pointer;
    e.position = p;
    return gesture->onTouchEvent(e, nullptr);
  }
  void down(QPointF p, int id = 1) { send(FPointerEvent::Kind::down, p, id); }
  void move(QPointF p, int id = 1) { send(FPointerEvent::Kind::move, p, id); }
  bool up(QPointF p, int id = 1) { return send(FPointerEvent::Kind::up, p, id); }

  // A lasso along the rectangle's sides.
  void lassoAlong(QRectF o) {
    down(o.topLeft());
    move(o.topRight());
    move(o.bottomRight());
    move(o.bottomLeft());
    up(o.bottomLeft());
  }
  // A lasso drawn round the rectangle.
  void lassoAround(QRectF r) {
    lassoAlong(r.adjusted(-20, -20, 20, 20));
    settle();
  }

  // Press at a, move by each step, release; answers the transform action of the drag.
  FActionTransformGraphicPtr dragOnFrame(QPointF a, const std::vector<QPointF>& steps) {
    down(a);
    const auto action = gesture->selectedTouchProcess.transformAction;
    QPointF p = a;
    for (QPointF s : steps) {
      p += s;
      move(p);
      settle();
    }
    up(p);
    settle();
    return action;
  }

  FActionTransformGraphicDrawer* transformDrawer() {
    for (const auto& d : painter->drawers())
      if (auto* t = dynamic_cast<FActionTransformGraphicDrawer*>(d.get())) return t;
    return nullptr;
  }

  QColor at(int x, int y) { return cacheAt(x, y); }

  // The page recorded whole, one graphic after another, beside the painter's own cache.
  QImage fullRecording() {
    const FSimpleDrawLayer* cache = painter->cacheLayer();
    FSimpleDrawLayer layer(cache->width(), cache->height(), cache->devicePixelRatio());
    FCacheRenderer renderer;
    renderer.drawAll(layer, painter->backgroundLayer(), page->graphicManager.get());
    return *layer.picture();
  }

  // A fresh page: translucent graphics crowd round a dark one at (170, 120, 40, 40), which a
  // press at (190, 140) picks, and a label lies across it. Answers one below it, and it.
  std::pair<PickRectPtr, PickRectPtr> crowdedPage() {
    gesture->stop();
    settle();
    page->graphicManager->clearAll();
    QRandomGenerator rng(11);
    PickRectPtr under;
    for (int i = 0; i < 80; ++i) {
      const QRectF r(rng.bounded(360), rng.bounded(260), 40, 30);
      if (r.adjusted(-1, -1, 1, 1).contains(QPointF(190, 140))) continue;  // the press picks ours
      auto g = addRect(r, QColor::fromHsv(rng.bounded(360), 200, 220, 130));
      if (!under && r.intersects(QRectF(170, 120, 40, 40))) under = g;
    }
    auto moved = addRect({170, 120, 40, 40}, QColor(0, 0, 0, 200));
    for (int i = 0; i < 30; ++i) {
      const QRectF r(rng.bounded(360), rng.bounded(260), 30, 30);
      if (r.adjusted(-1, -1, 1, 1).contains(QPointF(190, 140))) continue;  // the press picks ours
      addRect(r, QColor(0, 200, 0, 120));
    }
    auto label = std::make_shared<PickRect>(QRectF(150, 110, 50, 20), QColor(7, 125, 255));
    label->layerKind = FGraphic::kLayerNameLabel;
    page->graphicManager->addGraphic(label);
    painter->onStart();
    return {under, moved};
  }

  // A fresh page of opaque rectangles in a grid, each overlapping its neighbours.
  void gridPage() {
    gesture->stop();
    settle();
    page->graphicManager->clearAll();
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 19; ++x)
        addRect(QRectF(x * 20 + 4, y * 20 + 4, 24, 24),
                QColor::fromHsv((x * 37 + y * 11) % 360, 200, 220));
  }

  // Translucent rectangles round (120, 90, 140, 100), then three wavy strokes inside it, which a
  // lasso there takes alone; answers the strokes.
  std::vector<FGraphicPtr> addStrokesAmidRects(QRandomGenerator& rng, int rects, int strokeAlpha);

  // A new page of those strokes amid 90 rectangles, with nothing under way.
  std::vector<FGraphicPtr> startOverWithStrokes(QRandomGenerator& rng) {
    gesture->stop();
    settle();
    page->graphicManager->clearAll();
    return addStrokesAmidRects(rng, 90, 200);
  }

  // The press on the selection's bottom-right handle (or its turn handle) and the pointer's
  // position after each step of a scale (or a turn about the frame's centre).
  std::function<QPointF(int)> scaleOrTurn(bool turns, QPointF& press) {
    const auto frame = gesture->selectAction->selectedUI;
    const QPointF centre = *frame->getCornerPoint(8);
    if (!turns) {
      press = *frame->getCornerPoint(4);
      return [at = press](int i) { return at + QPointF(3.5 * i, 2.25 * i); };
    }
    press = QPointF(frame->currentPoints[8], frame->currentPoints[9] - 15);
    const double r = centre.y() - press.y();
    return [centre, r](int i) {
      const double a = -M_PI / 2 + i * 0.13;
      return centre + QPointF(r * std::cos(a), r * std::sin(a));
    };
  }

  // Every message reached its drawer; a recording on the workers may still run.
  void deliver() {
    QTest::qWait(4 * FSimpleMessageQueue::kIdleWaitMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painter->queue()->pending().empty(); }, 10000));
  }

  std::shared_ptr<FGestureSelect> gesture;
};

TEST_F(SelectGestureTest, MoveLandsTheGraphicsAndUndoRedoReturnThem) {
  addRect({50, 50, 40, 40}, Qt::red);
  addRect({150, 50, 40, 40}, Qt::blue);
  lassoAround(QRectF(50, 50, 140, 40));
  ASSERT_TRUE(gesture->selectAction);
  ASSERT_EQ(gesture->selectAction->selectedList->size(), 2u);
  auto t = dragOnFrame({100, 70}, {{50, 50}, {50, 50}});
  ASSERT_TRUE(t);
  EXPECT_EQ(at(170, 170), QColor(Qt::red));
  EXPECT_EQ(at(270, 170), QColor(Qt::blue));
  EXPECT_EQ(at(70, 70), QColor(Qt::white));

  gesture->stop();  // undo ends the selection first
  ASSERT_TRUE(page->actionManager->undoAction().success);
  settle();
  EXPECT_EQ(at(70, 70), QColor(Qt::red));
  EXPECT_EQ(at(170, 70), QColor(Qt::blue));
  EXPECT_EQ(at(170, 170), QColor(Qt::white));
  ASSERT_TRUE(page->actionManager->redoAction().success);
  settle();
  EXPECT_EQ(at(170, 170), QColor(Qt::red));
}

TEST_F(SelectGestureTest, CornerScaleAndRotationLandAtTheirPixels) {
  auto g = addRect({100, 100, 100, 100}, Qt::red);
  lassoAround(g->rect);
  // Bottom-right corner by (+100, +100): twice the size about the top-left corner.
  dragOnFrame({200, 200}, {{100, 100}});
  EXPECT_EQ(at(290, 290), QColor(Qt::red));
  EXPECT_EQ(at(95, 150), QColor(Qt::white));
  gesture->stop();
  page->actionManager->undoAction();
  settle();
  EXPECT_EQ(at(150, 150), QColor(Qt::red));
  EXPECT_EQ(at(250, 250), QColor(Qt::white));
}

TEST_F(SelectGestureTest, QuarterTurnOfTheRotationHandle) {
  auto bar = addRect({100, 100, 100, 20}, Qt::red);
  lassoAround(bar->rect);
  const auto frame = gesture->selectAction->selectedUI;
  const QPointF c = *frame->getCornerPoint(8);  // (150, 110)
  const QPointF handle(frame->currentPoints[8], frame->currentPoints[9] - 15);
  const double r = c.y() - handle.y();
  // Along the arc in five steps, clockwise on the screen.
  down(handle);
  auto t = gesture->selectedTouchProcess.transformAction;
  for (int i = 1; i <= 5; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 10;
    move(c + QPointF(r * std::cos(a), r * std::sin(a)));
    EXPECT_TRUE(frame->isRotating);
  }
  settle();
  up(c + QPointF(r, 0));
  settle();
  EXPECT_FALSE(frame->isRotating);
  EXPECT_NEAR(std::atan2(t->absoluteMatrix->entry(1, 0), t->absoluteMatrix->entry(0, 0)), M_PI / 2,
              1e-9);
  EXPECT_EQ(at(150, 150), QColor(Qt::red));  // now upright: x 140..160, y 60..160
  EXPECT_EQ(at(110, 110), QColor(Qt::white));
  // The frame is refitted upright around the turned bar.
  EXPECT_NEAR(frame->getWidth(), 20, 1e-6);
  EXPECT_NEAR(frame->getHeight(), 100, 1e-6);
}

struct ScaleCase {
  const char* what;
  QRectF graphic;
  QPointF press;
  QPointF by;
  double sx, sy;
  QPointF fixed;  // a point the step keeps in place
};

TEST_F(SelectGestureTest, ScaleFactorsOfHandles) {
  const QRectF wide(100, 100, 200, 100), tall(100, 100, 100, 100);
  const ScaleCase cases[] = {
      {"top edge sideways", tall, {150, 100}, {30, 0}, 1, 1, {150, 200}},
      {"top edge up 10", tall, {150, 100}, {0, -10}, 1, 1.1, {150, 200}},
      {"bottom-right (+20, +10)", wide, {300, 200}, {20, 10}, 1.1, 1.1, {100, 100}},
      {"bottom-right (+20, -10)", wide, {300, 200}, {20, -10}, 1, 1, {100, 100}},
      {"left edge left 20", wide, {100, 150}, {-20, 0}, 1.1, 1, {300, 150}},
  };
  for (const auto& c : cases) {
    page->graphicManager->clearAll();
    gesture->stop();
    auto g = addRect(c.graphic, Qt::red);
    lassoAround(g->rect);
    auto t = dragOnFrame(c.press, {c.by});
    ASSERT_TRUE(t) << c.what;
    const Matrix4 m = t->absoluteMatrix.value_or(Matrix4::identity());
    EXPECT_NEAR(m.entry(0, 0), c.sx, 1e-9) << c.what;
    EXPECT_NEAR(m.entry(1, 1), c.sy, 1e-9) << c.what;
    const QPointF f = m.map(c.fixed);
    EXPECT_NEAR(f.x(), c.fixed.x(), 1e-9) << c.what;
    EXPECT_NEAR(f.y(), c.fixed.y(), 1e-9) << c.what;
  }
}

TEST_F(SelectGestureTest, FrameNeverShrinksBelowTenPixels) {
  auto g = addRect({100, 100, 100, 100}, Qt::red);
  lassoAround(g->rect);
  // One long step of the left edge past the right one: the factor would be negative.
  auto t = dragOnFrame({100, 150}, {{250, 0}});
  const Matrix4 m = *t->absoluteMatrix;
  for (double v : m.storage()) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(m.entry(0, 0), 0.1, 1e-9);
  EXPECT_NEAR(g->getBound().width(), 10, 1e-9);
  // Below the minimum no step shrinks it further, but it can still grow.
  gesture->stop();
  g->rect = QRectF(100, 100, 8, 100);
  g->transformMatrix.reset();
  lassoAround(g->rect);
  EXPECT_NEAR(dragOnFrame({108, 150}, {{-5, 0}})->absoluteMatrix->entry(0, 0), 1, 1e-12);
}

TEST_F(SelectGestureTest, PressOutsideEndsTheSelectionAndStartsALasso) {
  auto g = addRect({100, 100, 40, 40}, Qt::red);
  lassoAround(g->rect);
  const auto first = gesture->selectAction;
  ASSERT_TRUE(first && first->selectedUI);
  EXPECT_EQ(page->graphicManager->mainList.back(), first->selectedUI);
  down({350, 250});
  EXPECT_NE(gesture->selectAction, first);
  EXPECT_FALSE(gesture->selectAction->selectedUI);      // a new lasso
  EXPECT_EQ(page->graphicManager->mainList.back(), g);  // the frame is gone
  up({350, 250});
  EXPECT_FALSE(gesture->selectAction);  // it picked nothing
}

TEST_F(SelectGestureTest, DuplicateUpIsIgnoredAndLogged) {
  down({10, 10});
  EXPECT_TRUE(up({10, 10}));
  LogCapture log;
  EXPECT_FALSE(up({10, 10}));
  EXPECT_TRUE(log.contains("Ignored duplicate PointerUp/PointerCancel for pointer 1"));
}

TEST_F(SelectGestureTest, PressOnTheFrameWithoutMovingLeavesNoHistory) {
  auto g = addRect({100, 100, 40, 40}, Qt::red);
  lassoAround(g->rect);
  dragOnFrame({120, 120}, {});
  EXPECT_TRUE(page->actionManager->getActions().empty());

  // Nor does it drop what its user had undone.
  dragOnFrame({120, 120}, {{30, 0}});
  ASSERT_TRUE(page->actionManager->undoAction().success);
  settle();
  lassoAround(g->rect);
  dragOnFrame({120, 120}, {});
  const auto* queue = page->actionManager->queueOf(user->qxNumber);
  ASSERT_TRUE(queue);
  EXPECT_TRUE(queue->undoList.empty());
  EXPECT_EQ(queue->redoList.size(), 1u);
}

TEST_F(SelectGestureTest, EachDragStepRecordsTheLowerPartOnceAndMatchesAFullRebuild) {
  // A crowded page: the selection sits in the middle of the drawing order until raised.
  QRandomGenerator rng(7);
  std::vector<PickRectPtr> all;
  for (int i = 0; i < 60; ++i) {
    const QRectF r(rng.bounded(360), rng.bounded(260), 30, 30);
    if (r.adjusted(-1, -1, 1, 1).contains(QPointF(190, 140))) continue;  // the press picks ours
    all.push_back(addRect(r, QColor::fromHsv(rng.bounded(360), 200, 220, 160)));
  }
  auto moved = addRect({180, 130, 20, 20}, Qt::black);
  for (int i = 0; i < 20; ++i)
    addRect(QRectF(rng.bounded(360), rng.bounded(260), 30, 30), Qt::green);
  // Pick only the black one: a press right on it.
  down({190, 140});
  up({190, 140});
  settle();
  ASSERT_EQ(*gesture->selectAction->selectedList, std::vector<FGraphicPtr>{moved});
  auto* drawer = transformDrawer();
  const int before = drawer->belowRecordCount();
  auto t = dragOnFrame({190, 140}, {{5, 3}, {7, -2}, {-4, 6}, {10, 10}});
  EXPECT_EQ(drawer->belowRecordCount() - before, 1);
  EXPECT_GE(drawer->shiftedStepCount(), 3);  // whole-pixel steps after the first
  const QImage stepped = *painter->cacheLayer()->picture();
  FActionNormalDrawer(painter.get()).drawToCacheLayer(t);
  EXPECT_EQ(stepped, *painter->cacheLayer()->picture());
}

// What happens between the selection and the press on its frame, and where the drag's first
// frame takes what lies below the selection from.
struct FirstFrameCase {
  const char* what;
  std::function<void(const PickRectPtr& below)> between;
  bool kept;  // else recorded from the cache
};

TEST_F(SelectGestureTest, TheFirstFrameOfADragMatchesAFullRebuild) {
  const FirstFrameCase cases[] = {
      {"nothing", nullptr, true},
      {"a peer's stroke lands under the selection",
       [this](const PickRectPtr&) {
         auto peer = addRect({180, 125, 30, 30}, QColor(200, 0, 0, 150));
         painter->appendToCache(page, peer);
       },
       true},
      {"a label comes over it",
       [this](const PickRectPtr&) {
         auto label = std::make_shared<PickRect>(QRectF(185, 135, 40, 14), QColor(7, 125, 255));
         label->layerKind = FGraphic::kLayerNameLabel;
         page->graphicManager->addGraphic(label);
         painter->rebuildCacheForGraphics(page, {label});
       },
       true},
      {"a graphic below it is hidden",
       [this](const PickRectPtr& below) {
         below->shown = false;
         painter->updateCacheForVisibility(page, below, below->getBound());
       },
       false},
      {"a graphic below it changes",
       [this](const PickRectPtr& below) {
         below->color = Qt::darkMagenta;
         painter->rebuildCacheForGraphics(page, {below});
       },
       false},
      {"an area is recorded again",
       [this](const PickRectPtr&) { painter->rebuildCacheArea(page, QRectF(0, 0, 30, 30)); },
       false},
  };
  for (const auto& c : cases) {
    const auto [under, moved] = crowdedPage();
    ASSERT_TRUE(under);
    down({190, 140});
    up({190, 140});
    settle();
    ASSERT_EQ(*gesture->selectAction->selectedList, std::vector<FGraphicPtr>{moved}) << c.what;
    if (c.between) c.between(under);
    auto* drawer = transformDrawer();
    const int kept = drawer->belowKeptCount();
    const int fromCache = drawer->belowFromCacheCount();
    down({190, 140});
    const auto t = gesture->selectedTouchProcess.transformAction;
    move({203, 147});
    settle();
    EXPECT_EQ(drawer->belowKeptCount() - kept, c.kept ? 1 : 0) << c.what;
    EXPECT_EQ(drawer->belowFromCacheCount() - fromCache, c.kept ? 0 : 1) << c.what;
    const QImage first = *painter->cacheLayer()->picture();
    FActionNormalDrawer(painter.get()).drawToCacheLayer(t);
    EXPECT_EQ(first, *painter->cacheLayer()->picture()) << c.what;
    up({203, 147});
    settle();
  }
}

// What happens while the raise of a selection is still recorded on the workers.
struct PendingRaiseCase {
  const char* what;
  std::function<void()> meanwhile;
  bool kept;      // the drag's first frame below the selection comes from the raise's pictures
  bool dragging;  // the pointer is still down at the end
};

TEST_F(SelectGestureTest, WhileTheRaiseIsRecordedTheDragWaitsAndEndsAsAFullRebuild) {
  const PendingRaiseCase cases[] = {
      {"a drag starts",
       [this] {
         down({190, 140});
         move({203, 147});
       },
       true, true},
      {"a drag starts and ends",
       [this] {
         down({190, 140});
         move({203, 147});
         up({203, 147});
       },
       true, false},
      {"the selection is released",
       [this] {
         down({390, 290});
         up({390, 290});
       },
       false, false},
      {"another graphic is picked instead",
       [this] {
         addRect({320, 240, 30, 30}, QColor(0, 0, 200, 200));
         down({335, 255});
         up({335, 255});
       },
       false, false},
      {"a peer's stroke arrives, then a drag starts",
       [this] {
         auto peer = addRect({180, 125, 30, 30}, QColor(200, 0, 0, 150));
         painter->appendToCache(page, peer);
         down({190, 140});
         move({203, 147});
       },
       true, true},
  };
  for (const auto& c : cases) {
    crowdedPage();
    settle();
    auto* drawer = transformDrawer();
    const int records = drawer->belowRecordCount();
    const int kept = drawer->belowKeptCount();
    const int fromCache = drawer->belowFromCacheCount();
    const QImage old = *painter->cacheLayer()->picture();
    {
      HeldRecordingWorkers held;
      down({190, 140});
      up({190, 140});
      deliver();
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      c.meanwhile();
      deliver();
      // Nothing was recorded on this thread: the old picture stays.
      EXPECT_EQ(drawer->belowRecordCount(), records) << c.what;
      EXPECT_EQ(*painter->cacheLayer()->picture(), old) << c.what;
    }
    settle();
    EXPECT_EQ(drawer->belowKeptCount() - kept, c.kept ? 1 : 0) << c.what;
    EXPECT_EQ(drawer->belowFromCacheCount(), fromCache) << c.what;
    const QImage shown = *painter->cacheLayer()->picture();
    painter->rebuildCache(page);
    EXPECT_EQ(shown, *painter->cacheLayer()->picture()) << c.what;
    if (!c.dragging) continue;
    up({203, 147});
    settle();
  }
}

// Raising a selection on a small page records the graphics again on this thread, and leaves the
// background's picture as it was.
TEST_F(SelectGestureTest, RaisingOnASmallPageKeepsTheBackgroundPicture) {
  struct CountingBackground : SolidBackground {
    using SolidBackground::SolidBackground;
    void draw(QPainter& canvas, QSizeF size) override {
      ++draws;
      SolidBackground::draw(canvas, size);
    }
    int draws = 0;
  };
  const auto background = std::make_shared<CountingBackground>(Qt::white);
  page->background = background;
  addRect({170, 120, 40, 40}, QColor(0, 0, 0, 200));
  addRect({150, 100, 40, 40}, QColor(0, 0, 255, 120));
  painter->onStart();
  settle();
  const int draws = background->draws;
  down({190, 140});
  up({190, 140});
  settle();
  ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI);
  EXPECT_EQ(background->draws, draws);
  const QImage shown = *painter->cacheLayer()->picture();
  painter->rebuildCache(page);
  EXPECT_EQ(shown, *painter->cacheLayer()->picture());
}

// A drag ends and the selection is released while its raise is still recorded: the release
// records the whole page again, so the drag's last step is in that picture and nothing is drawn
// for it on this thread.
TEST_F(SelectGestureTest, ADragEndedAndReleasedDuringTheRaiseDrawsNothingMore) {
  const auto [under, moved] = crowdedPage();
  settle();
  auto* drawer = transformDrawer();
  const int records = drawer->belowRecordCount();
  {
    HeldRecordingWorkers held;
    down({190, 140});
    up({190, 140});
    deliver();
    ASSERT_TRUE(painter->cacheRecording());
    down({190, 140});
    move({203, 147});
    up({203, 147});
    down({390, 290});
    up({390, 290});
    deliver();
  }
  settle();
  EXPECT_EQ(drawer->belowRecordCount(), records);
  const QImage shown = *painter->cacheLayer()->picture();
  painter->rebuildCache(page);
  EXPECT_EQ(shown, *painter->cacheLayer()->picture());
}

// The page is left while the raise is still recorded and a step of the drag waits for it: the
// step belongs to the page left, and the page shown next gets none of it.
TEST_F(SelectGestureTest, AStepWaitingForTheRaiseIsNotDrawnOnThePageShownNext) {
  const struct {
    const char* what;
    bool ends;  // the drag ended before the page was left
  } cases[] = {{"the drag goes on", false}, {"the drag ended", true}};
  for (const auto& c : cases) {
    crowdedPage();
    settle();
    const FPagePtr next = host.manager->generatePage();
    next->background = std::make_shared<SolidBackground>(Qt::white);
    next->graphicManager->addGraphic(std::make_shared<PickRect>(QRectF(20, 20, 30, 30), Qt::red));
    {
      HeldRecordingWorkers held;
      down({190, 140});
      up({190, 140});
      deliver();
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      down({190, 140});
      move({203, 147});
      if (c.ends) up({203, 147});
      deliver();
      // As the board does on a page change: the gestures stop, the painter changes page, and
      // the next frame records the new page.
      gesture->stop();
      ASSERT_TRUE(host.manager->selectPage(static_cast<int>(host.manager->pages.size()) - 1));
      painter->requestDraw(
          std::make_shared<TRNPageMsg>(TRNDrawerMessageType::fpage_change, page, next));
      deliver();
      painter->onStart();
    }
    settle();
    const QImage shown = *painter->cacheLayer()->picture();
    painter->rebuildCache(next);
    EXPECT_EQ(shown, *painter->cacheLayer()->picture()) << c.what;
    // Back to the first page for the next case.
    ASSERT_TRUE(host.manager->selectPage(0));
    painter->requestDraw(
        std::make_shared<TRNPageMsg>(TRNDrawerMessageType::fpage_change, next, page));
    host.manager->pages.pop_back();
    gesture->attachPage(page);
    settle();
  }
}

TEST_F(SelectGestureTest, ShiftedTranslucentOverlapsMatchAFullRebuild) {
  for (int i = 0; i < 4; ++i) addRect(QRectF(10 * i, 5 * i, 100, 60), QColor(0, 0, 255, 120));
  auto a = addRect({150, 100, 60, 60}, QColor(255, 0, 0, 140));
  auto b = addRect({170, 120, 60, 60}, QColor(0, 160, 0, 100));
  lassoAround(QRectF(150, 100, 80, 80));
  ASSERT_EQ(gesture->selectAction->selectedList->size(), 2u);
  // Onto the blue ones, whole pixels each step.
  auto t = dragOnFrame({190, 140}, {{-30, -20}, {-30, -20}, {-30, -20}, {-10, -5}});
  const QImage stepped = *painter->cacheLayer()->picture();
  FActionNormalDrawer(painter.get()).drawToCacheLayer(t);
  const QImage full = *painter->cacheLayer()->picture();
  // Where the selected graphics overlap each other translucently, drawing them into a layer of
  // their own rounds once more: at most one level per channel.
  int worst = 0;
  for (int y = 0; y < full.height(); ++y) {
    for (int x = 0; x < full.width(); ++x) {
      const QRgb p = stepped.pixel(x, y), q = full.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  EXPECT_LE(worst, 1);
}

// A committed stroke through board pixels, with no transform matrix yet.
FGraphicTracePtr addStroke(const FPagePtr& page, const std::vector<QPointF>& pixels, QColor color) {
  const auto& global = GlobalDataManager::instance();
  const double w = global.getDrawerWidth(), h = global.getDrawerHeight();
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(5);
  trace->setPenColor(color);
  trace->setCanvasSize(int(w), int(h));
  std::vector<PenPoint> samples;
  int64_t t = 1000;
  for (const QPointF& p : pixels) samples.emplace_back(t += 16, QPointF(p.x() / w, p.y() / h), 0.5);
  trace->setPointList(samples);
  trace->setTransformedPointList();
  trace->layerKind = FGraphic::kLayerCommitted;
  page->graphicManager->addGraphic(trace);
  return trace;
}

std::vector<FGraphicPtr> SelectGestureTest::addStrokesAmidRects(QRandomGenerator& rng, int rects,
                                                                int strokeAlpha) {
  for (int i = 0; i < rects; ++i) {
    const QRectF r(rng.bounded(360), rng.bounded(260), 40, 30);
    if (r.intersects(QRectF(120, 90, 140, 100))) continue;  // the lasso holds only the strokes
    addRect(r, QColor::fromHsv(rng.bounded(360), 200, 220, 140));
  }
  std::vector<FGraphicPtr> strokes;
  for (int k = 0; k < 3; ++k) {
    std::vector<QPointF> wave;
    for (int i = 0; i <= 40; ++i)
      wave.emplace_back(150.3 + 2.05 * i, 110.7 + 25 * k + 6 * std::sin(i / 4.0));
    strokes.push_back(addStroke(page, wave, QColor::fromHsv(80 * k, 220, 160, strokeAlpha)));
  }
  return strokes;
}

// Strokes that were never transformed: the press and a move by whole pixels show them from the
// picture kept when they were raised, and each frame is the full recording's.
TEST_F(SelectGestureTest, AStrokeSelectionStartsFromTheRaisesPictureAndMatchesAFullRebuild) {
  QRandomGenerator rng(5);
  const std::vector<FGraphicPtr> strokes = addStrokesAmidRects(rng, 40, 255);
  for (int i = 0; i < 10; ++i)
    addRect(QRectF(rng.bounded(360), rng.bounded(260), 20, 20), QColor(0, 120, 0, 150));
  painter->onStart();
  settle();
  lassoAround(QRectF(160, 115, 70, 35));  // the lasso runs 20 px outside it
  ASSERT_TRUE(gesture->selectAction);
  ASSERT_EQ(*gesture->selectAction->selectedList, strokes);
  auto* drawer = transformDrawer();
  const int kept = drawer->belowKeptCount();
  const int shifted = drawer->shiftedStepCount();
  const QPointF press = gesture->selectAction->selectedUI->getBound().center();
  down(press);
  const auto t = gesture->selectedTouchProcess.transformAction;
  ASSERT_TRUE(t);
  settle();
  EXPECT_EQ(drawer->belowKeptCount() - kept, 1);
  EXPECT_EQ(drawer->shiftedStepCount() - shifted, 1);
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  move(press + QPointF(7, 4));
  settle();
  EXPECT_EQ(drawer->shiftedStepCount() - shifted, 2);
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  up(press + QPointF(7, 4));
  settle();
}

TEST_F(SelectGestureTest, AnotherDrawersRecordingRenewsTheLowerPart) {
  auto g = addRect({100, 100, 40, 40}, Qt::red);
  auto other = addRect({10, 10, 40, 40}, Qt::blue);
  lassoAround(g->rect);
  auto* drawer = transformDrawer();
  const int before = drawer->belowRecordCount();
  down({120, 120});
  auto t = gesture->selectedTouchProcess.transformAction;
  move({130, 120});
  settle();
  // Meanwhile a peer hides the blue one and its drawer rebuilds the picture.
  other->shown = false;
  FActionNormalDrawer(painter.get()).drawToCacheLayer(t);
  move({140, 120});
  settle();
  up({140, 120});
  settle();
  EXPECT_EQ(drawer->belowRecordCount() - before, 2);
  EXPECT_EQ(at(20, 20), QColor(Qt::white));
  EXPECT_EQ(at(125, 110), QColor(Qt::red));
}

// The frame painted now, as the board view would paint it, in the cache's pixel format.
static bool samePixels(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
         b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Leaving a selection (a tool change stops the gesture) puts its graphics back below what covered
// them: on a large page only where the selection lies is recorded again, on this thread; a
// selection over most of the page records the whole page on the workers, the old picture shown
// meanwhile. Either way the cache and the frame are those of a full recording.
TEST_F(SelectGestureTest, LeavingASelectionLeavesAFullRecording) {
  const struct {
    const char* what;
    bool wholeLasso;  // the lasso takes every graphic
    bool drags;       // the selection is moved before it is left
    bool onWorkers;   // the page is recorded whole again
  } cases[] = {
      {"a small selection", false, false, false},
      {"a small selection moved", false, true, false},
      {"every graphic", true, false, true},
      {"every graphic moved", true, true, true},
  };
  for (const auto& c : cases) {
    crowdedPage();
    if (c.wholeLasso) {
      // More than the area recording may cost on this thread.
      QRandomGenerator rng(5);
      for (int i = 0; i < 120; ++i)
        addRect(QRectF(rng.bounded(360), rng.bounded(260), 20, 20), QColor(90, 0, 160, 90));
      painter->onStart();
    }
    settle();
    if (c.wholeLasso) {
      lassoAround(QRectF(25, 25, 350, 250));
    } else {
      down({190, 140});
      up({190, 140});
      settle();
    }
    ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
    if (c.drags) dragOnFrame({190, 140}, {{6, 4}, {5, -3}});
    const quint64 whole = painter->cacheRecordingsStarted();
    gesture->stop();
    settle();
    EXPECT_EQ(painter->cacheRecordingsStarted() > whole, c.onWorkers) << c.what;
    EXPECT_TRUE(page->graphicManager->restorePositions.empty()) << c.what;
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
  }
}

// Undoing and redoing a move on a large page records again where the selection was and is.
TEST_F(SelectGestureTest, UndoAndRedoOfAMoveOnALargePageLeaveAFullRecording) {
  crowdedPage();
  settle();
  down({190, 140});
  up({190, 140});
  settle();
  auto t = dragOnFrame({190, 140}, {{12, 9}});
  ASSERT_TRUE(t);
  gesture->stop();
  settle();
  const quint64 whole = painter->cacheRecordingsStarted();
  ASSERT_TRUE(page->actionManager->undoAction().success);
  settle();
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  ASSERT_TRUE(page->actionManager->redoAction().success);
  settle();
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  EXPECT_EQ(painter->cacheRecordingsStarted(), whole);
}

// A scale or a turn of strokes pressed before the raise's pictures are in: once they are, every
// step (the later ones drawn from the paths the first built) leaves the cache and the frame a
// full recording's, and so does the release.
TEST_F(SelectGestureTest, AScaleOrATurnPressedBeforeTheRaiseIsInLeavesAFullRecording) {
  for (const auto& c : kScaleOrTurnCases) {
    QRandomGenerator rng(9);
    const std::vector<FGraphicPtr> strokes = startOverWithStrokes(rng);
    for (int i = 0; i < 30; ++i) {
      const QRectF r(rng.bounded(360), rng.bounded(260), 20, 20);
      if (!r.intersects(QRectF(120, 90, 140, 100))) addRect(r, QColor(0, 120, 0, 150));
    }
    painter->onStart();
    settle();
    QPointF press, p;
    std::function<QPointF(int)> step;
    {
      HeldRecordingWorkers held;
      lassoAlong(QRectF(140, 95, 110, 80));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
      ASSERT_EQ(*gesture->selectAction->selectedList, strokes) << c.what;
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      step = scaleOrTurn(c.turns, press);
      down(press);
      for (int i = 1; i <= 3; ++i) {
        move(p = step(i));
        deliver();
      }
    }
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    for (int i = 4; i <= 6; ++i) {
      move(p = step(i));
      settle();
      EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what << " step " << i;
      EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what << " step " << i;
    }
    up(p);
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
  }
}

// A scale or a turn whose selection is drawn on the workers: while a step is on its way the
// cache and the frame keep the picture of the step before; once it is in, the cache is a full
// recording's, at each later step and after the release.
TEST_F(SelectGestureTest, AScaleOrATurnDrawnOnTheWorkersKeepsTheOldPictureUntilItIsIn) {
  for (const auto& c : kScaleOrTurnCases) {
    QRandomGenerator rng(5);
    const std::vector<FGraphicPtr> strokes = startOverWithStrokes(rng);
    painter->onStart();
    settle();
    auto* drawer = transformDrawer();
    drawer->setStepOnWorkersFrom(0);
    lassoAlong(QRectF(140, 95, 110, 80));
    settle();
    ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
    ASSERT_EQ(*gesture->selectAction->selectedList, strokes) << c.what;
    QPointF press;
    const std::function<QPointF(int)> step = scaleOrTurn(c.turns, press);
    down(press);
    QPointF p = step(1);
    move(p);
    settle();
    const int onWorkers = drawer->workerStepCount();
    {
      HeldRecordingWorkers held;
      const QImage old = *painter->cacheLayer()->picture();
      const QImage shown = paint();
      move(p = step(2));
      deliver();
      EXPECT_TRUE(painter->isRebuilding()) << c.what;
      EXPECT_EQ(*painter->cacheLayer()->picture(), old) << c.what;
      EXPECT_TRUE(samePixels(paint(), shown)) << c.what;
      move(p = step(3));  // waits for the one on its way, then comes as the latest
      deliver();
      EXPECT_EQ(*painter->cacheLayer()->picture(), old) << c.what;
    }
    settle();
    EXPECT_EQ(drawer->workerStepCount() - onWorkers, 2) << c.what;
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    for (int i = 4; i <= 6; ++i) {
      move(p = step(i));
      settle();
      EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what << " step " << i;
    }
    up(p);
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    EXPECT_GT(drawer->workerStepCount() - onWorkers, 4) << c.what;
    drawer->setStepOnWorkersFrom(FActionTransformGraphicDrawer::kStepOnWorkersFrom);
  }
}

// A scale, a turn or a move of strokes pressed before the raise is in: each step shown meanwhile
// is drawn on the workers, the step before staying on screen until it is in, and then shows what
// drawing it on this thread shows. The release ends as a full recording either way.
TEST_F(SelectGestureTest, StepsShownBeforeTheRaiseIsInAreDrawnOnTheWorkersAsOnThisThread) {
  const struct {
    const char* what;
    std::optional<bool> turns;  // none: a move
  } cases[] = {{"a scale", false}, {"a turn", true}, {"a move", std::nullopt}};
  for (const auto& c : cases) {
    std::vector<QImage> frames[2];
    for (const bool onWorkers : {false, true}) {
      QRandomGenerator rng(9);
      const std::vector<FGraphicPtr> strokes = startOverWithStrokes(rng);
      painter->onStart();
      settle();
      painter->setMeanwhileOnWorkersFrom(onWorkers ? 0 : size_t(-1));
      const int drawnThere = painter->meanwhileWorkerStepCount();
      std::vector<QImage>& shown = frames[onWorkers];
      // What the screen shows once the step on its way is in.
      const auto showsStep = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !painter->drawsMeanwhileOnWorkers(); }, 20000));
        shown.push_back(paint());
      };
      HeldRecordingWorkers held;
      lassoAlong(QRectF(140, 95, 110, 80));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
      ASSERT_EQ(*gesture->selectAction->selectedList, strokes) << c.what;
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      showsStep();
      QPointF press;
      std::function<QPointF(int)> step;
      if (c.turns) {
        step = scaleOrTurn(*c.turns, press);
      } else {
        press = *gesture->selectAction->selectedUI->getCornerPoint(8);
        step = [press](int i) { return press + QPointF(2.5 * i, 1.75 * i); };
      }
      down(press);
      for (int i = 1; i <= 3; ++i) {
        move(step(i));
        deliver();
        showsStep();
      }
      {
        HeldRecordingWorkers steps({FCacheRenderer::stepPool()});
        const QImage before = paint();
        move(step(4));
        deliver();
        if (onWorkers) {
          EXPECT_TRUE(painter->drawsMeanwhileOnWorkers()) << c.what;
          EXPECT_TRUE(samePixels(paint(), before)) << c.what;
        }
      }
      showsStep();
      if (onWorkers) {
        EXPECT_GE(painter->meanwhileWorkerStepCount() - drawnThere, 5) << c.what;
      } else {
        EXPECT_EQ(painter->meanwhileWorkerStepCount(), drawnThere) << c.what;
      }
      up(step(4));
      deliver();
      held.release();
      settle();
      EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
      EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    }
    ASSERT_EQ(frames[0].size(), frames[1].size()) << c.what;
    for (size_t i = 0; i < frames[0].size(); ++i) {
      EXPECT_TRUE(samePixels(frames[1][i], frames[0][i])) << c.what << ", frame " << i;
      if (i > 1) {
        EXPECT_FALSE(samePixels(frames[1][i], frames[1][i - 1])) << c.what << ", " << i;
      }
    }
  }
  painter->setMeanwhileOnWorkersFrom(FWhiteBoardPainter::kMeanwhileOnWorkersFrom);
}

// A drag pressed before the raise's pictures are in follows the pointer at once: each frame
// shows the page as it is, the cache picture stays the old one, and once the pictures are in
// the cache is the full recording.
TEST_F(SelectGestureTest, ADragPressedBeforeTheRaiseIsInShowsEveryStepAsAFullRecording) {
  const struct {
    const char* what;
    bool ends;  // the pointer comes up before the pictures are in
  } cases[] = {{"the drag goes on", false}, {"the drag ended", true}};
  for (const auto& c : cases) {
    crowdedPage();
    settle();
    {
      HeldRecordingWorkers held;
      down({190, 140});
      up({190, 140});
      deliver();
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      const QImage old = *painter->cacheLayer()->picture();
      down({190, 140});
      for (const QPointF p : {QPointF(196, 144), QPointF(203, 147), QPointF(209, 150)}) {
        move(p);
        deliver();
        EXPECT_TRUE(painter->meanwhileLayer()) << c.what;
        EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what << " at " << p.x();
      }
      if (c.ends) {
        up({209, 150});
        deliver();
        EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
      }
      EXPECT_EQ(*painter->cacheLayer()->picture(), old) << c.what;
    }
    settle();
    EXPECT_FALSE(painter->meanwhileLayer()) << c.what;
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    if (!c.ends) {
      up({209, 150});
      settle();
    }
    gesture->stop();
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
  }
}

// A lasso over part of a crowded page takes more than this thread may record: the raise and the
// leaving record only where the selection, its frame and the labels lie, on the workers, while
// the old picture shows; a drag pressed before the raise is in waits for it. Each picture that
// comes in is a full recording's, and so is what a frame shows. (Opaque graphics: a drag of
// translucent ones that overlap each other rounds once more, see above.)
TEST_F(SelectGestureTest, RaisingAndLeavingALargeSelectionRecordItsAreasOnTheWorkers) {
  const struct {
    const char* what;
    bool drags;  // pressed and moved before the raise is in
  } cases[] = {{"left as it lay", false}, {"dragged, then left", true}};
  for (const auto& c : cases) {
    gridPage();
    auto label = std::make_shared<PickRect>(QRectF(150, 110, 50, 20), QColor(7, 125, 255));
    label->layerKind = FGraphic::kLayerNameLabel;
    page->graphicManager->addGraphic(label);
    painter->onStart();
    settle();
    const quint64 whole = painter->cacheRecordingsStarted();
    {
      HeldRecordingWorkers held;
      lassoAlong(QRectF(100, 100, 110, 90));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
      EXPECT_TRUE(painter->cacheRenderer().isRecordingAreas()) << c.what;
      if (c.drags) {
        down({155, 145});
        move({161, 149});
        move({166, 152});
        deliver();
        up({166, 152});
        deliver();
      }
    }
    settle();
    EXPECT_EQ(painter->cacheRecordingsStarted() - whole, 1u) << c.what;
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    {
      HeldRecordingWorkers held;
      const QImage shown = *painter->cacheLayer()->picture();
      gesture->stop();
      deliver();
      EXPECT_TRUE(painter->cacheRenderer().isRecordingAreas()) << c.what;
      EXPECT_EQ(*painter->cacheLayer()->picture(), shown) << c.what;
    }
    settle();
    EXPECT_TRUE(page->graphicManager->restorePositions.empty()) << c.what;
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
  }
}

// A toolbar button on a selection spread over a large page records its areas again on the
// workers, the picture shown as it was meanwhile, whether the raise's pictures are in or not.
TEST_F(SelectGestureTest, AToolbarButtonOnALargeSelectionRecordsItsAreasOnTheWorkers) {
  enum Button { recolour, remove, raise, lower };
  const struct {
    const char* what;
    Button button;
  } buttons[] = {{"recolour", recolour}, {"delete", remove}, {"raise", raise}, {"lower", lower}};
  for (const auto& b : buttons) {
    for (const bool raiseIn : {true, false}) {
      const std::string what = std::string(b.what) + (raiseIn ? "" : " before the raise is in");
      gridPage();
      painter->onStart();
      settle();
      SelectedGraphicController toolbar;
      const auto click = [&] {
        const auto select = gesture->selectAction;
        switch (b.button) {
          case recolour:
            toolbar.makeModifyAction(select, QColor(20, 20, 20), true);
            break;
          case remove:
            toolbar.deleteItemClick(select, gesture.get());
            break;
          case raise:
            toolbar.topItemClick(select, gesture.get());
            break;
          case lower:
            toolbar.bottomItemClick(select, gesture.get());
            break;
        }
      };
      auto held = std::make_unique<HeldRecordingWorkers>();
      lassoAlong(QRectF(90, 90, 140, 110));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << what;
      if (raiseIn) {
        held.reset();
        settle();
        held = std::make_unique<HeldRecordingWorkers>();
      }
      const quint64 before = painter->cacheRecordingsStarted();
      const QImage shown = *painter->cacheLayer()->picture();
      click();
      deliver();
      EXPECT_EQ(*painter->cacheLayer()->picture(), shown) << what;
      held.reset();
      settle();
      // What the button changed went to the workers, not to this thread once the raise was in.
      EXPECT_GT(painter->cacheRecordingsStarted(), before) << what;
      gesture->stop();
      settle();
      EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << what;
      EXPECT_TRUE(samePixels(paint(), fullRecording())) << what;
    }
  }
}

// A lasso over much of a crowded page: the part below the selection costs too much to record on
// this thread, yet the frame shows at once and a drag pressed before the raise is in moves the
// selection from the first step, over the old picture. Once the pictures are in, and after each
// later step and the release, the cache and the frame are a full recording's.
TEST_F(SelectGestureTest, ALargeSelectionShowsItsFrameAndFollowsTheDragBeforeTheRaiseIsIn) {
  const struct {
    const char* what;
    bool ends;  // the pointer comes up before the pictures are in
  } cases[] = {{"the drag goes on", false}, {"the drag ended", true}};
  for (const auto& c : cases) {
    gridPage();
    painter->onStart();
    settle();
    const QPointF press(165, 145);
    const QPointF shift(27, 16);
    QPointF at;  // inside a selected rectangle once moved, where the old picture differs
    {
      HeldRecordingWorkers held;
      const QImage old = paint();
      lassoAlong(QRectF(60, 60, 220, 170));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
      ASSERT_GT(gesture->selectAction->selectedList->size(), 40u) << c.what;
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      EXPECT_FALSE(samePixels(paint(), old)) << c.what << ": no frame";
      down(press);
      for (int i = 1; i <= 3; ++i) move(press + shift * i / 3.0);
      deliver();
      if (c.ends) {
        up(press + shift);
        deliver();
      }
      const QImage full = fullRecording();
      const QImage shown = paint();
      for (const auto& g : *gesture->selectAction->selectedList) {
        const QPoint p = (g->getBound().center()).toPoint();
        if (full.pixelColor(p) == old.pixelColor(p)) continue;
        at = p;
        break;
      }
      ASSERT_FALSE(at.isNull()) << c.what;
      EXPECT_EQ(shown.pixelColor(at.toPoint()), full.pixelColor(at.toPoint())) << c.what;
    }
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    if (!c.ends) {
      for (int i = 1; i <= 2; ++i) {
        move(press + shift + QPointF(5, 3) * i);
        settle();
        EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what << " step " << i;
        EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what << " step " << i;
      }
      up(press + shift + QPointF(10, 6));
      settle();
    }
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    gesture->stop();
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
  }
}

// The same lasso while every recording worker is busy: what lies below the selection and the
// selection alone are recorded apart for the stand-in, so that a drag pressed before the raise
// is in soon shows the page as it is, with nothing of the selection left where it was and no
// raised graphic under its neighbours, while the cache picture stays the old one.
TEST_F(SelectGestureTest, ADragBeforeTheRaiseIsInSoonShowsNoSelectionWhereItWas) {
  const struct {
    const char* what;
    std::vector<QPointF> steps;  // after the press, whole pixels
    bool ends;                   // the pointer comes up before the pictures are in
  } cases[] = {
      {"pressed, not moved", {}, false},
      {"moved", {{6, 4}, {13, 7}, {21, 12}}, false},
      {"moved and released", {{8, 3}, {19, 10}}, true},
  };
  for (const auto& c : cases) {
    gridPage();
    painter->onStart();
    settle();
    const QPointF press(165, 145);
    {
      HeldRecordingWorkers held;
      lassoAlong(QRectF(60, 60, 220, 170));
      deliver();
      ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI) << c.what;
      ASSERT_GT(gesture->selectAction->selectedList->size(), 40u) << c.what;
      ASSERT_TRUE(painter->cacheRecording()) << c.what;
      const QImage old = *painter->cacheLayer()->picture();
      down(press);
      for (const QPointF& step : c.steps) move(press + step);
      if (c.ends) up(press + c.steps.back());
      deliver();
      const QImage full = fullRecording();
      EXPECT_TRUE(QTest::qWaitFor([&] { return samePixels(paint(), full); }, 20000)) << c.what;
      EXPECT_TRUE(painter->cacheRecording()) << c.what;
      EXPECT_EQ(*painter->cacheLayer()->picture(), old) << c.what;
    }
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << c.what;
    if (!c.ends) {
      up(press + (c.steps.empty() ? QPointF() : c.steps.back()));
      settle();
    }
    gesture->stop();
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << c.what;
  }
}

// While a large selection's raise is recorded, a frame of another size than the cache (a resize
// whose own recording is not in yet) shows the old picture scaled with the selection as a frame
// of the cache's size shows it: moved, never gone.
TEST_F(SelectGestureTest, AFrameOfAnotherSizeShowsTheSelectionBeforeTheRaiseIsIn) {
  gridPage();
  painter->onStart();
  settle();
  const QPointF press(165, 145);
  HeldRecordingWorkers held;
  const QImage old = paint();
  lassoAlong(QRectF(60, 60, 220, 170));
  deliver();
  ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI);
  ASSERT_TRUE(painter->cacheRecording());
  for (const QPointF shift : {QPointF(0, 0), QPointF(27, 16)}) {
    if (!shift.isNull()) {
      down(press);
      for (int i = 1; i <= 3; ++i) move(press + shift * i / 3.0);
      deliver();
    }
    const QImage same = paint();
    ASSERT_FALSE(samePixels(same, old)) << "shifted by " << shift.x();
    for (const QSize other : {QSize(200, 150), QSize(480, 360)}) {
      QImage shown(other, QImage::Format_ARGB32_Premultiplied);
      shown.fill(Qt::white);
      {
        QPainter p(&shown);
        painter->getPainter(std::nullopt, false, false).paint(p, QSizeF(other));
      }
      // The old picture smoothly scaled once, as a resize's frames show it.
      const QImage scaled = same.scaled(other, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      EXPECT_TRUE(samePixels(shown, scaled))
          << other.width() << "x" << other.height() << ", shifted by " << shift.x();
    }
  }
  up(press + QPointF(27, 16));
  deliver();
  held.release();
  settle();
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  EXPECT_TRUE(samePixels(paint(), fullRecording()));
}

// On a large page whose pictures kept for a drag no longer hold (an area was recorded again
// since the raise), the drag's first step does not record what lies below the selection on this
// thread: the workers record it, and each settled step is a full recording's.
TEST_F(SelectGestureTest, ADragWhoseKeptPicturesWentRecordsBelowOnTheWorkers) {
  gridPage();
  painter->onStart();
  settle();
  lassoAlong(QRectF(60, 60, 220, 170));
  settle();
  ASSERT_TRUE(gesture->selectAction && gesture->selectAction->selectedUI);
  ASSERT_TRUE(painter->cacheRenderer().hasKeptBelow());
  painter->rebuildCacheArea(page, QRectF(0, 0, 30, 30));
  ASSERT_FALSE(painter->cacheRenderer().hasKeptBelow());
  auto* drawer = transformDrawer();
  const int fromCache = drawer->belowFromCacheCount();
  const int kept = drawer->belowKeptCount();
  const QPointF press(165, 145);
  down(press);
  for (int i = 1; i <= 3; ++i) {
    move(press + QPointF(6, 4) * i);
    settle();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << "step " << i;
    EXPECT_TRUE(samePixels(paint(), fullRecording())) << "step " << i;
  }
  up(press + QPointF(18, 12));
  settle();
  EXPECT_EQ(drawer->belowFromCacheCount(), fromCache);
  EXPECT_EQ(drawer->belowKeptCount() - kept, 1);
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  EXPECT_TRUE(samePixels(paint(), fullRecording()));
  gesture->stop();
  settle();
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
}

}  // namespace
