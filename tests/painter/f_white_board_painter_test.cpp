/*
 * Drives a white-board painter against a fake host and reads the outcome from counters, layers,
 * posted messages and the pixels of painted frames. The fixture builds a page manager with two
 * pages and attaches the painter to the first, but leaves the host to the test, since giving the
 * painter its host is what creates the message queue. Messages then take one of two paths: handed
 * straight to the painter, which acts at once, or posted to the queue, which handles them only
 * when the event loop runs. Some of the outcome lives in process-wide data, such as the drawer
 * size.
 */
#include "painter/f_white_board_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "page/interface/f_on_page_listener.h"
#include "tests/action/plain_action.h"
#include "tests/painter/solid_test_graphics.h"
#include "tests/test_support.h"
#include "tests/ui/fake_painter_host.h"

namespace {

using T = TRNDrawerMessageType;

// Takes the codes it lists and records what reaches it.
class ProbeDrawer : public FActionNormalDrawer {
 public:
  ProbeDrawer(FWhiteBoardPainter* p, std::vector<int> listed) : FActionNormalDrawer(p) {
    codes = std::move(listed);
  }
  void doingWithMessage(const TRNDrawerMessagePtr& m) override { seen.push_back(m->type); }
  std::vector<int> seen;
};

class PageEvents : public FOnPageListener {
 public:
  void onPageSelected(const FPagePtr&, const FPagePtr&) override {}
  void onPageUndoEnable(const FPagePtr& page, bool) override { undoReports.push_back(page); }
  void onPageRedoEnable(const FPagePtr&, bool) override {}
  void onPageClearEnable(const FPagePtr&, bool) override {}
  // The page noted is the one the listener is called with, so a send that took the wrong page
  // shows up here.
  void onSendAction2Remote(const FPagePtr& page, const std::shared_ptr<FAction>&,
                           int64_t) override {
    sent.push_back(page);
  }
  std::vector<FPagePtr> undoReports;
  std::vector<FPagePtr> sent;
};

class WhiteBoardPainterTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    host.manager = std::make_shared<FPageManager>(400, 300);
    host.manager->addListener(&events);
    pageA = host.manager->generatePage();
    pageB = host.manager->generatePage();
    // Pages are numbered in the order they were generated, so 0 is pageA and the later
    // selectPage(1) calls mean pageB.
    host.manager->selectPage(0);
    // No host yet: a test that needs one calls setWhiteboardStatus itself and can first arrange
    // the canvas, pages or background that its first frame should find.
    painter = std::make_shared<FWhiteBoardPainter>();
    pageA->setPainter(painter);
    pageA->reload();
  }
  // The manager was given the bare address of events. Members die in reverse order, so events goes
  // before the host and its manager, and the listener has to be taken off first.
  void TearDown() override { host.manager->removeListener(&events); }

  // One frame of the board canvas for these repaint values.
  QImage frame(std::optional<FRedrawModel> model = std::nullopt, bool redraw = false,
               bool resize = false) {
    QImage img(host.canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    painter->getPainter(std::move(model), redraw, resize).paint(p, host.canvas);
    return img;
  }

  void addCommitted(const FPagePtr& page, const std::shared_ptr<SolidRectGraphic>& g) {
    // This only puts the graphic in the page's store. It shows in a frame once the cache is
    // recorded again, for instance by the first frame or by one with redraw set.
    g->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(g);
  }

  FakePainterHost host;
  PageEvents events;
  FPagePtr pageA;
  FPagePtr pageB;
  std::shared_ptr<FWhiteBoardPainter> painter;
};

TEST_F(WhiteBoardPainterTest, ListedCodeNeverReachesThePaintersOwnTable) {
  painter->setWhiteboardStatus(&host);
  auto probe = std::make_unique<ProbeDrawer>(painter.get(), std::vector<int>{T::redraw});
  ProbeDrawer* seen = probe.get();
  // The probe goes in front of the built-in drawers. The painter now owns it, so the bare pointer
  // kept above is good only while the probe stays in this list.
  painter->drawers().insert(painter->drawers().begin(), std::move(probe));
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::redraw, pageA));
  EXPECT_EQ(seen->seen, std::vector<int>{T::redraw});
  EXPECT_EQ(host.redrawRequests, 0);
  // A code that nobody lists goes to the painter's table.
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::first_draw));
  EXPECT_EQ(host.redrawRequests, 1);
}

TEST_F(WhiteBoardPainterTest, TraceDrawerComesFirstAndOwnsTheTraceCodes) {
  ASSERT_FALSE(painter->drawers().empty());
  const auto& first = *painter->drawers().front();
  for (int code : {T::drawtrace_start, T::drawtrace_drawing, T::drawtrace_end, T::drawtrace_undo,
                   T::drawtrace_redo, T::drawtrace_invalidate, T::drawtrace_namelabel_add}) {
    EXPECT_TRUE(first.handles(code)) << code;
  }
}

// Before the host is set there is no queue, and a request made then is lost, not kept for later:
// the queue that setWhiteboardStatus starts is empty.
TEST_F(WhiteBoardPainterTest, RequestDrawWithoutQueueIsDropped) {
  painter->requestDraw(std::make_shared<FSimpleDrawerMsg>(T::redraw));
  EXPECT_EQ(painter->queue(), nullptr);
  painter->setWhiteboardStatus(&host);
  ASSERT_NE(painter->queue(), nullptr);
  EXPECT_TRUE(painter->queue()->isRunning());
  EXPECT_TRUE(painter->queue()->pending().empty());
}

TEST_F(WhiteBoardPainterTest, FirstFrameTakesThePaintSize) {
  host.canvas = QSizeF(0, 0);
  painter->setWhiteboardStatus(&host);  // layers of the zero canvas size before the first layout
  host.canvas = QSizeF(400, 300);
  addCommitted(pageA, std::make_shared<SolidRectGraphic>(QRectF(10, 10, 20, 20), Qt::red));
  const QImage img = frame();
  auto& global = GlobalDataManager::instance();
  EXPECT_EQ(global.getDrawerWidth(), 400);
  EXPECT_EQ(global.getDrawerHeight(), 300);
  EXPECT_DOUBLE_EQ(global.offsetX, 50);
  EXPECT_DOUBLE_EQ(global.offsetY, 50);
  // Taking the size cancels the selection once. A test that counts cancels for another reason must
  // therefore not paint a first frame before it.
  EXPECT_EQ(host.selectCancels, 1);
  EXPECT_EQ(painter->layerSize(), QSizeF(400, 300));
  ASSERT_NE(painter->cacheLayer(), nullptr);
  EXPECT_EQ(painter->cacheLayer()->width(), 400);
  EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::red));
  EXPECT_GE(host.repaintClears, 1);
}

// Layer identity is told by address. A resize to the same size keeps the object; with layerRebuild
// set the same call replaces it and clears the flag, so one request gives one rebuild.
TEST_F(WhiteBoardPainterTest, ResizeToTheSameSizeKeepsTheLayersUnlessPending) {
  painter->setWhiteboardStatus(&host);
  frame();  // the first frame takes the size
  const FSimpleDrawLayer* cache = painter->cacheLayer();
  frame(std::nullopt, false, true);
  EXPECT_EQ(painter->cacheLayer(), cache);
  host.layerRebuild = true;
  frame(std::nullopt, false, true);
  EXPECT_NE(painter->cacheLayer(), cache);
  EXPECT_FALSE(host.layerRebuild);
}

// frame() passes no resize flag here. The rebase comes from the first frame taking its size, and
// it reaches the host once.
TEST_F(WhiteBoardPainterTest, ResizeOnAnInfiniteCanvasRebasesTransforms) {
  GlobalDataManager::instance().isInfinity = true;
  painter->setWhiteboardStatus(&host);
  frame();
  EXPECT_EQ(host.transforms.size(), 1u);
}

TEST_F(WhiteBoardPainterTest, FrameDrawsTheGraphicLiveOnlyForStartAndDoing) {
  addCommitted(pageA, std::make_shared<SolidRectGraphic>(QRectF(0, 0, 20, 20), Qt::red));
  painter->setWhiteboardStatus(&host);
  frame();
  auto live = std::make_shared<SolidRectGraphic>(QRectF(100, 100, 20, 20), Qt::blue);
  auto overlay = std::make_shared<SolidRectGraphic>(QRectF(100, 100, 20, 20), Qt::blue,
                                                    FGraphicType::typePathRect);
  struct Case {
    FDrawerType type;
    FGraphicPtr graphic;
    bool liveShown;
  };
  // A start frame shows the plain graphic but not the overlay, a doing frame shows both, and end
  // and undo leave out the graphic they carry. Red at (10, 10) must survive in all of them, since
  // it comes from the cache; blue at (110, 110) must not linger from the case before.
  const Case cases[] = {
      {FDrawerType::start, live, true},     {FDrawerType::start, overlay, false},
      {FDrawerType::doing, live, true},     {FDrawerType::doing, overlay, true},
      {FDrawerType::doing, nullptr, false}, {FDrawerType::end, live, false},
      {FDrawerType::undo, live, false},
  };
  for (const auto& c : cases) {
    const QImage img = frame(FRedrawModel(c.type, c.graphic));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red)) << toString(c.type);
    EXPECT_EQ(img.pixelColor(110, 110) == QColor(Qt::blue), c.liveShown) << toString(c.type);
  }
}

TEST_F(WhiteBoardPainterTest, FullRedrawRecordsThePageAgain) {
  pageA->background = std::make_shared<SolidBackground>(Qt::yellow);
  painter->setWhiteboardStatus(&host);
  frame();
  addCommitted(pageA, std::make_shared<SolidRectGraphic>(QRectF(0, 0, 20, 20), Qt::red));
  EXPECT_EQ(frame().pixelColor(10, 10), QColor(Qt::yellow));  // not in the cache yet
  const QImage img = frame(std::nullopt, true);
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(200, 200), QColor(Qt::yellow));
}

// Detaching the old page has to come before loading the new one: with pageB on both sides, the
// reverse order would leave it unloaded and without a painter.
TEST_F(WhiteBoardPainterTest, PageChangeUnloadsTheOldPageAndReloadsTheNew) {
  painter->setWhiteboardStatus(&host);
  painter->onDoingMessage(std::make_shared<TRNPageMsg>(T::fpage_change, pageA, pageB));
  EXPECT_FALSE(pageA->isLoaded);
  EXPECT_EQ(pageA->getPainter(), nullptr);
  EXPECT_TRUE(pageB->isLoaded);
  EXPECT_EQ(pageB->getPainter(), painter);
  EXPECT_EQ(host.redrawRequests, 1);
  // The same page on both sides stays loaded and is attached again.
  painter->onDoingMessage(std::make_shared<TRNPageMsg>(T::fpage_change, pageB, pageB));
  EXPECT_TRUE(pageB->isLoaded);
  EXPECT_EQ(pageB->getPainter(), painter);
  EXPECT_EQ(host.redrawRequests, 2);
}

TEST_F(WhiteBoardPainterTest, BackgroundChangeRecordsTheBackgroundLayer) {
  painter->setWhiteboardStatus(&host);
  frame();
  pageA->background = std::make_shared<SolidBackground>(Qt::green);
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::bg_changed));
  ASSERT_TRUE(painter->backgroundLayer()->picture());
  EXPECT_EQ(painter->backgroundLayer()->picture()->pixelColor(5, 5), QColor(Qt::green));
  EXPECT_EQ(host.redrawRequests, 1);
  // Without a current page nothing is recorded and no redraw follows.
  FakePainterHost pageless;
  painter->setWhiteboardStatus(&pageless);
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::bg_changed));
  EXPECT_EQ(host.redrawRequests, 1);
  EXPECT_EQ(pageless.redrawRequests, 0);
}

TEST_F(WhiteBoardPainterTest, PageResetClearsThePageAndPostsStatusAndRedraw) {
  painter->setWhiteboardStatus(&host);
  auto action = std::make_shared<PlainAction>(pageA);
  // The action needs an author: the history is kept per user and doesn't take an action without
  // one. Otherwise the emptiness check below would prove nothing.
  action->userInfo = std::make_shared<FUserInfo>("7", FRoleType::owner, "Ann");
  pageA->actionManager->addAction(action);
  addCommitted(pageA, std::make_shared<SolidRectGraphic>(QRectF(0, 0, 20, 20), Qt::red));
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::page_reset, pageA));
  EXPECT_TRUE(pageA->graphicManager->mainList.empty());
  EXPECT_TRUE(pageA->actionManager->getActions().empty());
  std::vector<int> posted;
  // The posts are read before the event loop runs, so they are still waiting. Redraw comes last,
  // after the two status updates.
  for (const auto& m : painter->queue()->pending()) posted.push_back(m->type);
  EXPECT_EQ(posted, (std::vector<int>{T::update_clear_item_status, T::update_undo_redo_item_status,
                                      T::redraw}));
  // Without a page: nothing follows.
  auto empty = std::make_shared<FWhiteBoardPainter>();
  empty->setWhiteboardStatus(&host);
  empty->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::page_reset));
  EXPECT_TRUE(empty->queue()->pending().empty());
}

// An action to be sent keeps to the page it was made on, whatever page is current. The status
// codes in the next test do the opposite.
TEST_F(WhiteBoardPainterTest, SendGoesThroughTheActionsOwnPage) {
  painter->setWhiteboardStatus(&host);
  auto action = std::make_shared<PlainAction>(pageA);
  host.manager->selectPage(1);  // the user switched pages before the send was handled
  painter->onDoingMessage(
      std::make_shared<TRNDrawerSendActionMsg>(T::send_remote_action, FActionPtr(action)));
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0], pageA);
}

TEST_F(WhiteBoardPainterTest, StatusCodesActOnTheCurrentPage) {
  painter->setWhiteboardStatus(&host);
  host.manager->selectPage(1);
  auto action = std::make_shared<PlainAction>(pageA);
  // Without a current user the forced report does nothing.
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(
      T::update_undo_redo_item_status_by_force, FActionPtr(action)));
  EXPECT_TRUE(events.undoReports.empty());
  GlobalDataManager::instance().userInfo =
      std::make_shared<FUserInfo>("7", FRoleType::owner, "Ann");
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(
      T::update_undo_redo_item_status_by_force, FActionPtr(action)));
  ASSERT_EQ(events.undoReports.size(), 1u);
  // pageB is current while the action belongs to pageA: the action's page isn't used for the
  // report.
  EXPECT_EQ(events.undoReports[0], pageB);
}

// The map's "actions" list is what gets released. Neither the filled list nor the empty one may
// ask for a redraw; the count covers both messages.
TEST_F(WhiteBoardPainterTest, UpdateGraphicReleasesTheDroppedActions) {
  painter->setWhiteboardStatus(&host);
  auto a = std::make_shared<PlainAction>(pageA);
  auto b = std::make_shared<PlainAction>(pageA);
  auto map =
      std::make_shared<FDrawerMap>(FDrawerMap{{"actions", FDrawerActionList{a, b}}, {"p", pageA}});
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::update_graphic, map));
  EXPECT_TRUE(a->released);
  EXPECT_TRUE(b->released);
  auto none = std::make_shared<FDrawerMap>(FDrawerMap{{"actions", FDrawerActionList{}}});
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::update_graphic, none));
  EXPECT_EQ(host.redrawRequests, 0);
}

TEST_F(WhiteBoardPainterTest, ResizeLayerFitsTheLayersToThePaintSize) {
  painter->setWhiteboardStatus(&host);
  // A paint of another size than the canvas: the layers keep the canvas size.
  QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  // The paint size is remembered even though the layers stay at the canvas width of 400.
  // resize_layer carries no size of its own and works from this last paint.
  painter->getPainter(std::nullopt, false, true).paint(p, QSizeF(200, 100));
  p.end();
  ASSERT_EQ(painter->cacheLayer()->width(), 400);
  ASSERT_TRUE(painter->cacheLayer()->picture());
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::resize_layer));
  EXPECT_EQ(painter->cacheLayer()->width(), 200);
  EXPECT_EQ(painter->backgroundLayer()->height(), 100);
  // The old picture no longer fits and is dropped, hence the redraw request. The check above that
  // a picture existed gives this one its meaning.
  EXPECT_FALSE(painter->cacheLayer()->picture());
  EXPECT_EQ(host.redrawRequests, 1);
}

// No frame is painted first, because the first one cancels the selection too and would make the
// count 2.
TEST_F(WhiteBoardPainterTest, CancelSelectStopsTheSelectGestures) {
  painter->setWhiteboardStatus(&host);
  painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::cancel_select_status));
  EXPECT_EQ(host.selectCancels, 1);
}

TEST_F(WhiteBoardPainterTest, OwnPostsGoThroughTheQueue) {
  painter->setWhiteboardStatus(&host);
  painter->updateClearItemStatus();
  painter->updateUndoRedoItemStatus();
  painter->updateUndoRedoItemStatusByForce();
  painter->cancelSelectStatus();
  painter->relayoutDrawer();
  std::vector<int> posted;
  for (const auto& m : painter->queue()->pending()) posted.push_back(m->type);
  EXPECT_EQ(posted, (std::vector<int>{T::update_clear_item_status, T::update_undo_redo_item_status,
                                      T::update_undo_redo_item_status_by_force,
                                      T::cancel_select_status, T::resize_layer}));
  // The queue needs a running event loop; three idle periods leave it time to wake and work
  // through all five messages.
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  EXPECT_TRUE(painter->queue()->pending().empty());
  EXPECT_EQ(host.selectCancels, 1);
  EXPECT_EQ(host.redrawRequests, 1);
}

}  // namespace
