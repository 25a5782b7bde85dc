/*
 * Drives a rectangle eraser across a board of strokes and checks the cache picture, the tasks sent
 * to the host and the page's history. The drag goes through the action as start, doing and end in
 * view coordinates, and settle() lets the painter catch up before a pixel is read. A sweep takes
 * whole strokes, and only those of the eraser's own author. One test compares every step with a
 * page recorded from scratch, since a few sampled pixels would not show a wrong order or a stroke
 * drawn twice.
 */
#include "painter/f_action_drawer/f_action_rect_erasure_drawer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include "action/f_action_manager.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_rect_erasure_msg.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_simple_draw_layer.h"
#include "tests/action/eraser_test_support.h"
#include "tests/log_capture.h"

namespace {

using T = TRNDrawerMessageType;

class RectErasureDrawerTest : public EraserTest {
 protected:
  void SetUp() override {
    EraserTest::SetUp();
    showBoard();
    // Three upright strokes at x = 100, 200 and 300.
    for (double x : {100.0, 200.0, 300.0}) {
      std::vector<QPointF> pts;
      for (double y = 40; y <= 260; y += 20) pts.emplace_back(x, y);
      strokes.push_back(addTrace(pts, me));
    }
    painter->onStart();  // the strokes in the cache picture
  }

  FActionRectErasurePtr eraserInHistory() {
    auto a = FActionAppGenerator::generateActionAs<FActionRectErasure>(
        page, FActionType::action_recterasure, me->clone());
    a->setErasureSize(20, 20);
    return a;
  }

  // The view position of a board point: the frame centres the canvas in the view.
  static QPointF view(double x, double y) {
    const auto& g = GlobalDataManager::instance();
    return QPointF(x + g.offsetX, y + g.offsetY);
  }

  // Press at board (x0, y), drag to x1 in steps of 10, the painter catching up after each move.
  static void sweep(const FActionRectErasurePtr& a, double x0, double x1, double y) {
    a->start(view(x0, y));
    // The end is reached when the distance is a multiple of 10: 85 to 215 gives 13 moves, from 95
    // up to 215, passing the strokes at 100 and 200 but not the one at 300.
    for (double x = x0 + 10; x <= x1; x += 10) {
      a->doing(view(x, y));
      settle();
    }
  }

  bool hasTask(FDrawerType type) const {
    for (const auto& [t, g] : host.tasks)
      if (t == type) return true;
    return false;
  }

  const QColor blue = QColor(Qt::blue);
  const QColor white = QColor(Qt::white);
  std::vector<FGraphicTracePtr> strokes;
};

TEST_F(RectErasureDrawerTest, SweepErasesWhileDraggingThenUndoAndRedo) {
  ASSERT_EQ(cacheAt(100, 150), blue);
  auto a = eraserInHistory();
  sweep(a, 85, 215, 145);
  // Gone from the cache picture while the pointer is still down; the third stroke stays.
  EXPECT_EQ(cacheAt(100, 150), white);
  // Far from the sweep at y = 145: a touched stroke goes as a whole, not just where the eraser
  // passed.
  EXPECT_EQ(cacheAt(100, 50), white);
  EXPECT_EQ(cacheAt(200, 250), white);
  EXPECT_EQ(cacheAt(300, 150), blue);
  ASSERT_FALSE(host.tasks.empty());
  EXPECT_EQ(host.tasks.back().first, FDrawerType::doing);
  EXPECT_EQ(host.tasks.back().second, a->cursorRect);

  a->end(std::vector<QPointF>{view(215, 145)});
  settle();
  EXPECT_TRUE(hasTask(FDrawerType::end));
  EXPECT_TRUE(hasTask(FDrawerType::reCreate));
  EXPECT_EQ(a->deletedGraphics.size(), 2u);

  a->undo();
  settle();
  EXPECT_EQ(cacheAt(100, 150), blue);
  EXPECT_EQ(cacheAt(200, 150), blue);
  EXPECT_EQ(cacheAt(300, 150), blue);
  a->redo();
  settle();
  EXPECT_EQ(cacheAt(100, 150), white);
  EXPECT_EQ(cacheAt(200, 150), white);
  EXPECT_EQ(cacheAt(300, 150), blue);
}

// A crowded page of translucent strokes, mine and another user's: after every step of a sweep
// the cache holds what a full recording of the page gives.
TEST_F(RectErasureDrawerTest, EachStepOnACrowdedPageLeavesAFullRecordingsPixels) {
  // A fixed seed gives the same page in every run, so a failing step can be repeated.
  QRandomGenerator rng(23);
  for (int i = 0; i < 300; ++i) {
    std::vector<QPointF> pts;
    QPointF p(20 + rng.bounded(340), 20 + rng.bounded(240));
    for (int k = 0; k < 12; ++k) {
      pts.push_back(p);
      p += QPointF(1.5 + rng.generateDouble() * 2, (rng.generateDouble() - 0.5) * 4);
    }
    // Every third stroke, 100 of the 300, is the other user's. With alpha 150, a stroke drawn
    // twice or in the wrong order gives other pixels.
    addTrace(pts, i % 3 ? me : other, QColor::fromHsv(rng.bounded(360), 200, 200, 150),
             2 + rng.bounded(6));
  }
  // A page this large is recorded whole on the workers: wait for it too.
  const auto settled = [&] {
    settle();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return painter->queue()->pending().empty() && !painter->isRebuilding(); }, 10000));
  };
  painter->onStart();
  settled();
  const auto fullRecording = [&] {
    const FSimpleDrawLayer* cache = painter->cacheLayer();
    // Same size and pixel ratio as the cache, or the images could not compare equal. The new
    // renderer keeps nothing from earlier drawing.
    FSimpleDrawLayer layer(cache->width(), cache->height(), cache->devicePixelRatio());
    FCacheRenderer renderer;
    renderer.drawAll(layer, painter->backgroundLayer(), page->graphicManager.get());
    return *layer.picture();
  };
  auto a = eraserInHistory();
  a->start(view(40, 100));
  settled();
  for (int i = 1; i <= 12; ++i) {
    a->doing(view(40 + 25 * i, 100 + 8 * (i % 3)));
    settled();
    EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording()) << "step " << i;
  }
  a->end(std::vector<QPointF>{view(340, 100)});
  settled();
  // Without a deletion the comparisons above would also hold for a page that never changed.
  EXPECT_FALSE(a->deletedGraphics.empty());
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
  a->undo();
  settled();
  EXPECT_EQ(*painter->cacheLayer()->picture(), fullRecording());
}

TEST_F(RectErasureDrawerTest, AnotherUsersStrokesStay) {
  auto theirs = addHorizontal(20, 380, 120, other, Qt::red);
  painter->onStart();
  auto a = eraserInHistory();
  sweep(a, 20, 380, 120);
  a->end();
  settle();
  EXPECT_TRUE(theirs->shown);
  // x = 50 is clear of my three strokes, so only the other user's red can be here.
  EXPECT_EQ(cacheAt(50, 120), QColor(Qt::red));
}

TEST_F(RectErasureDrawerTest, EraseOfNothingLeavesTheHistoryWithoutAResultRebuild) {
  auto a = eraserInHistory();
  sweep(a, 20, 60, 20);  // above every stroke
  a->end();
  settle();
  EXPECT_TRUE(hasTask(FDrawerType::end));
  EXPECT_FALSE(hasTask(FDrawerType::reCreate));
  EXPECT_TRUE(page->actionManager->getActions().empty());
}

TEST_F(RectErasureDrawerTest, MessageWithoutAnAuthorIsDropped) {
  // Made without the generator, which is where eraserInHistory() passes the author; the size is
  // the same.
  auto a = std::make_shared<FActionRectErasure>(page);
  a->setErasureSize(20, 20);
  LogCapture log;
  a->start(view(90, 150));
  a->doing(view(110, 150));
  a->end();
  settle();
  EXPECT_TRUE(log.contains("message without an author dropped"));
  // The drag from 90 to 110 crosses this stroke at x = 100, so a message that got through would
  // have erased it.
  EXPECT_TRUE(strokes[0]->shown);
  EXPECT_EQ(cacheAt(100, 150), blue);
}

TEST_F(RectErasureDrawerTest, ImmediateObjectMessageChangesNothing) {
  auto a = eraserInHistory();
  const QImage before = *painter->cacheLayer()->picture();
  painter->onDoingMessage(
      std::make_shared<TRNRectErasureMsg>(T::recterasure_doing_object_immediately, a));
  // Nothing clears the list after SetUp, so its onStart() must not leave a task here either.
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_EQ(*painter->cacheLayer()->picture(), before);
}

}  // namespace
