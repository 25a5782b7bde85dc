/*
 * Checks how a page ties its background, painter, graphics store and action history together, and
 * how it renders itself to an image. A counting background records the unload, reload and painter
 * calls the page makes on it, while a recording painter keeps the messages posted to it. The
 * background tests depend on call order: what the page does with a background differs before and
 * after a painter is attached, and before and after a reload. The snapshot tests share one scene
 * and judge the result by reading single pixels back.
 */
#include "page/f_page.h"

#include <gmock/gmock.h>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "message/trn_drawer_message_type.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace pagetest;

namespace {

// A background that fills with one colour and counts what the page asks of it.
class CountingBackground : public FPageBgDrawable {
 public:
  // The colour is a member of the base class, so it is assigned in the body and cannot go in the
  // initialiser list.
  explicit CountingBackground(int type, QColor color = Qt::blue) : type_(type) { bgColor = color; }
  void draw(QPainter& canvas, QSizeF size) override {
    canvas.fillRect(QRectF(QPointF(0, 0), size), bgColor);
  }
  int getType() const override { return type_; }
  void unload() override { ++unloads; }
  void reload() override { ++reloads; }
  void setWhiteboardDrawable(const std::shared_ptr<FDrawRequester>& p) override {
    givenPainter = p;
    ++painterHandOffs;
  }
  int unloads = 0;
  int reloads = 0;
  int painterHandOffs = 0;
  std::shared_ptr<FDrawRequester> givenPainter;

 private:
  int type_;
};

class FPageTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    painter = std::make_shared<RecordingDrawRequester>();
  }
  FPagePtr page;
  std::shared_ptr<RecordingDrawRequester> painter;
};

TEST_F(FPageTest, NewPageHasDotBackgroundOwnStoreAndHistory) {
  EXPECT_EQ(page->id, "");
  ASSERT_TRUE(page->background);
  EXPECT_EQ(page->background->getType(), WBBgType::dot);
  EXPECT_EQ(page->actionManager->page, page.get());
  EXPECT_EQ(page->graphicManager->page, page.get());
  EXPECT_EQ(page->actionManager->limit, 2147483647);
  EXPECT_FALSE(page->isLoaded);
  EXPECT_EQ(page->getPainter(), nullptr);
  EXPECT_EQ(page->bmmem, 124416000);
  EXPECT_EQ(page->bcmem, 0);
}

TEST_F(FPageTest, PatternBackgroundPostsBgChangedOnlyWithPainter) {
  auto first = std::make_shared<CountingBackground>(WBBgType::grid);
  // No painter is attached yet, so there is nowhere to post the change to.
  page->setBackground(first);
  EXPECT_THAT(painter->messages, IsEmpty());

  page->setPainter(painter);
  auto second = std::make_shared<CountingBackground>(WBBgType::grid);
  page->setBackground(second);
  EXPECT_EQ(first->unloads, 1);
  EXPECT_EQ(page->background, second);
  // Exactly one message is demanded, so this also shows that setPainter posted nothing for the
  // background stored before it.
  ASSERT_THAT(painter->types(), ElementsAre(TRNDrawerMessageType::bg_changed));
  const auto msg = painter->simpleOfType(TRNDrawerMessageType::bg_changed).front();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(msg->getData()));
  EXPECT_FALSE(msg->isRemoteMode);
  // A pattern needs no loading, so unlike a bitmap it is not reloaded when it is set on a page
  // with a painter.
  EXPECT_EQ(second->reloads, 0);
}

TEST_F(FPageTest, BitmapBackgroundLoadsWhenPageHasPainter) {
  auto bitmap = std::make_shared<CountingBackground>(WBBgType::bitmap);
  page->setBackground(bitmap);
  EXPECT_EQ(bitmap->reloads, 0) << "without a painter it is only stored";
  EXPECT_EQ(bitmap->painterHandOffs, 0);

  // Attaching the painter hands it on to the background already stored. The count of one after the
  // next call shows that attaching and reloading together load the bitmap once, not twice.
  page->setPainter(painter);
  EXPECT_EQ(bitmap->givenPainter, painter);
  page->reload();
  EXPECT_EQ(bitmap->reloads, 1);

  auto next = std::make_shared<CountingBackground>(WBBgType::bitmap);
  // With a painter in place the swap does everything at once: the old bitmap is unloaded, and the
  // new one gets the painter and is loaded without another page reload.
  page->setBackground(next);
  EXPECT_EQ(bitmap->unloads, 1);
  EXPECT_EQ(next->givenPainter, painter);
  EXPECT_EQ(next->reloads, 1);
  EXPECT_THAT(painter->messages, IsEmpty()) << "the bitmap posts bg_changed itself once loaded";
}

TEST_F(FPageTest, UnloadOnlyActsOnLoadedPage) {
  auto bg = std::make_shared<CountingBackground>(WBBgType::grid);
  page->setBackground(bg);
  page->setPainter(painter);
  // The page was never reloaded, so this call must change nothing: the background is left alone
  // and the painter stays attached.
  page->unload();
  EXPECT_EQ(bg->unloads, 0);
  EXPECT_EQ(page->getPainter(), painter);

  page->reload();
  EXPECT_TRUE(page->isLoaded);
  EXPECT_EQ(bg->reloads, 1);
  GlobalDataManager::instance().userInfo = makeUser("1");
  // Gives the store a label to sweep; without one the check for an empty list at the end would
  // hold anyway.
  auto label = FGraphicNameLabel::initialNameLabel(QPointF(0.5, 0.5), makeUser("1"), page);
  ASSERT_TRUE(label);
  page->unload();
  EXPECT_FALSE(page->isLoaded);
  EXPECT_EQ(bg->unloads, 1);
  EXPECT_EQ(page->getPainter(), nullptr);
  EXPECT_THAT(page->graphicManager->nameLabelList, IsEmpty()) << "the store swept its labels";
}

TEST_F(FPageTest, ResetEmptiesHistoryAndStore) {
  auto user = makeUser("1");
  // History and store are both filled first, so that the checks below fail if reset leaves either
  // of them out.
  page->actionManager->addAction(makeAction(page, "a1", user));
  auto g = std::make_shared<BoxGraphic>(0, 0, 4);
  g->gid = "g1";
  page->graphicManager->addGraphic(g);
  page->reset();
  EXPECT_THAT(page->actionManager->getActions(), IsEmpty());
  EXPECT_THAT(page->graphicManager->mainList, IsEmpty());
  EXPECT_THAT(page->graphicManager->idSet, IsEmpty());
}

TEST_F(FPageTest, CanvasSizeChangeRebuildsPixelTransformsFromRelativeOnes) {
  auto g = std::make_shared<BoxGraphic>(0, 0, 4);
  g->gid = "g1";
  page->graphicManager->addGraphic(g);
  // The relative matrix holds fractions of the drawer size. With a drawer of 800 by 400, 0.1
  // becomes 0.1 * 800 = 80 pixels across and 0.25 becomes 0.25 * 400 = 100 pixels down.
  g->setRelativeMatrix(Matrix4::translationValues(0.1, 0.25));
  GlobalDataManager::instance().setDrawerWidth(800);
  GlobalDataManager::instance().setDrawerHeight(400);
  page->updateGraphicSizeAfterCanvasSizeChanged();
  ASSERT_TRUE(g->transformMatrix);
  EXPECT_DOUBLE_EQ(g->transformMatrix->translationX(), 80);
  EXPECT_DOUBLE_EQ(g->transformMatrix->translationY(), 100);
  // Counted since the graphic was made, so the rebuild calls the hook once and the earlier steps
  // do not call it.
  EXPECT_EQ(g->transformEnds, 1);
}

// A drawer of 200 by 100 with a blue background and a red square that covers 20 to 60 on both
// axes. The sample points in the tests follow from these numbers, so changing the scene means
// moving them too.
class SnapshotTest : public FPageTest {
 protected:
  void SetUp() override {
    // Must run first, since it creates the page that the rest of this method fills.
    FPageTest::SetUp();
    GlobalDataManager::instance().setDrawerWidth(200);
    GlobalDataManager::instance().setDrawerHeight(100);
    page->setBackground(std::make_shared<CountingBackground>(WBBgType::grid, Qt::blue));
    auto box = std::make_shared<BoxGraphic>(20, 20, 40, Qt::red);
    box->gid = "box";
    page->graphicManager->addGraphic(box);
    auto user = makeUser("1", FRoleType::owner, "Label");
    GlobalDataManager::instance().userInfo = user;
    // A label over the top right corner: it must not show in the picture.
    label = FGraphicNameLabel::initialNameLabel(QPointF(1.0, 0.5), user, page);
    // A hidden label would be missing from the picture for that reason alone, and the test would
    // prove nothing.
    label->shown = true;
  }
  std::shared_ptr<FGraphicNameLabel> label;
};

TEST_F(SnapshotTest, DrawerSizeGivesBackgroundAndGraphicsWithoutLabels) {
  const QImage img = page->snapShotToImage(200, 100);
  ASSERT_EQ(img.size(), QSize(200, 100));
  EXPECT_EQ(img.pixelColor(40, 40), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(100, 80), QColor(Qt::blue));
  const QRectF box = label->getBound();
  // The label's centre lies outside the square, so blue here means that the label was left out.
  EXPECT_EQ(img.pixelColor(box.center().toPoint()), QColor(Qt::blue));
}

TEST_F(SnapshotTest, OtherSizeScalesTheSamePicture) {
  // Half the drawer size: the square's 20 to 60 becomes 10 to 30, so (20, 20) is its centre, while
  // (5, 5) and (50, 40) lie outside it.
  const QImage img = page->snapShotToImage(100, 50);
  ASSERT_EQ(img.size(), QSize(100, 50));
  EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(50, 40), QColor(Qt::blue));
}

TEST_F(SnapshotTest, GivenImageReplacesBackground) {
  QImage bg(10, 10, QImage::Format_ARGB32_Premultiplied);
  bg.fill(Qt::green);
  const QImage img = page->snapShotToImage(200, 100, bg);
  // This point is far beyond the given image's own 10 by 10 pixels, so green here shows that the
  // image is spread over the whole canvas and not drawn once at its own size.
  EXPECT_EQ(img.pixelColor(190, 90), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(40, 40), QColor(Qt::red));
}

TEST_F(SnapshotTest, EmptySizeGivesNullImage) {
  // One side of zero or less is enough to get a null image, even when the other side is valid.
  EXPECT_TRUE(page->snapShotToImage(0, 100).isNull());
  EXPECT_TRUE(page->snapShotToImage(100, -1).isNull());
}

}  // namespace
