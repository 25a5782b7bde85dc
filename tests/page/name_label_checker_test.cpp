/*
 * Checks the timed removal of name labels: drawing a shown label puts it under watch, and once it
 * is older than three seconds the checker hides it and posts a delete action to the painter. Label
 * age comes from a clock the tests set by hand, but the checker itself runs on the real event
 * loop, so a clock change takes effect only once a test waits. The recording painter only stores
 * messages, so a test that wants the deletion carried out calls updateEnd on the action itself.
 */
#include "page/name_label_checker.h"

#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include "action/f_action_delete.h"
#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "message/trn_drawer_message_type.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::IsEmpty;

using namespace pagetest;

namespace {

class NameLabelCheckerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // The lambda reads the member afresh at each call, so a test moves time on just by adding to
    // it.
    NameLabelChecker::setClock([this] { return clock; });
    page = std::make_shared<FPage>();
    painter = std::make_shared<RecordingDrawRequester>();
    page->setPainter(painter);
    user = makeUser("100", FRoleType::owner, "Alice");
    GlobalDataManager::instance().userInfo = user;
  }

  // What a drawing action does at its end: show the label from now, and the painter draws it.
  std::shared_ptr<FGraphicNameLabel> showLabel(const FUserInfoPtr& author) {
    auto label = FGraphicNameLabel::initialNameLabel(QPointF(0.5, 0.5), author, page);
    if (!label) return nullptr;
    label->shown = true;
    label->ts = clock;
    // The picture is thrown away; the label has to be drawn because one that was never drawn does
    // not expire.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    label->draw(p);
    return label;
  }

  std::vector<std::shared_ptr<FActionDelete>> deletesPosted() const {
    std::vector<std::shared_ptr<FActionDelete>> out;
    // Built anew from the recorded messages at each call, in the order they were posted, so it can
    // be polled inside waitUntil.
    for (const auto& m : painter->simpleOfType(TRNDrawerMessageType::delete_end))
      out.push_back(m->getActionAs<FActionDelete>());
    return out;
  }

  NameLabelChecker& checker() { return page->graphicManager->nameLabelChecker; }

  int64_t clock = 1'700'000'000'000;
  FPagePtr page;
  std::shared_ptr<RecordingDrawRequester> painter;
  FUserInfoPtr user;
};

TEST_F(NameLabelCheckerTest, RetiresDrawnLabelOnFirstCheckAfterThreeSeconds) {
  const auto label = showLabel(user);
  ASSERT_TRUE(label);
  ASSERT_TRUE(checker().isRunning());

  clock += 3000;
  // Real time for the checker to run in, so that a deletion posted too early would show up here.
  QTest::qWait(80);
  EXPECT_THAT(deletesPosted(), IsEmpty()) << "exactly 3000 ms is not yet expired";
  EXPECT_TRUE(label->shown);

  clock += 1;
  ASSERT_TRUE(waitUntil([&] { return !deletesPosted().empty(); }));
  const auto del = deletesPosted().front();
  ASSERT_TRUE(del);
  EXPECT_EQ(del->graphics, std::vector<FGraphicPtr>{label});
  EXPECT_TRUE(del->isDeleteGraphic);
  EXPECT_FALSE(del->isSend2Remote);
  EXPECT_EQ(del->userInfo, user);
  // The label is hidden as soon as the deletion is posted, before the painter has acted on it.
  EXPECT_FALSE(label->shown);
  EXPECT_THAT(page->actionManager->getActions(), IsEmpty());
  // The delete takes the label off the picture in its own area: no whole page is drawn again.
  EXPECT_THAT(painter->simpleOfType(TRNDrawerMessageType::redraw), IsEmpty());
  const auto types = painter->types();
  EXPECT_NE(std::find(types.begin(), types.end(), TRNDrawerMessageType::delete_end), types.end());
  for (const int t : painter->types()) EXPECT_NE(t, TRNDrawerMessageType::send_remote_action);

  // Until the painter takes the message the label is still stored: it is not deleted twice.
  QTest::qWait(80);
  EXPECT_EQ(deletesPosted().size(), 1u);

  // Plays the painter's part: carrying out the action is what takes the label out of the store.
  del->updateEnd();
  EXPECT_THAT(page->graphicManager->nameLabelList, IsEmpty());
  EXPECT_FALSE(checker().isRunning()) << "stops with nothing left to watch";

  clock += 3200;
  ASSERT_TRUE(showLabel(user));
  EXPECT_TRUE(checker().isRunning()) << "the next label starts it again";
}

TEST_F(NameLabelCheckerTest, LabelNeverDrawnNeverExpires) {
  auto label = FGraphicNameLabel::initialNameLabel(QPointF(0.5, 0.5), user, page);
  ASSERT_TRUE(label);
  clock += 60'000;
  QTest::qWait(80);
  EXPECT_THAT(deletesPosted(), IsEmpty());
  // The label is still in the store, so there is something left to watch.
  EXPECT_TRUE(checker().isRunning());
}

TEST_F(NameLabelCheckerTest, EachExpiredLabelGetsItsOwnDeletion) {
  const auto first = showLabel(user);
  clock += 1000;
  const auto second = showLabel(makeUser("200", FRoleType::participant, "Bob"));
  ASSERT_TRUE(first && second);
  // The first label is now 1000 + 2500 = 3500 ms old and the second 2500 ms, so only the first is
  // past the limit. Another 1000 ms brings the second to 3500 ms. The first deletion is never
  // carried out here, yet the total stays at two because it is not posted again.
  clock += 2500;
  ASSERT_TRUE(waitUntil([&] { return !deletesPosted().empty(); }));
  QTest::qWait(40);
  ASSERT_EQ(deletesPosted().size(), 1u) << "only the older one is past 3 s";
  EXPECT_EQ(deletesPosted()[0]->graphics.front(), first);
  clock += 1000;
  ASSERT_TRUE(waitUntil([&] { return deletesPosted().size() == 2; }));
  EXPECT_EQ(deletesPosted()[1]->graphics.front(), second);
}

TEST_F(NameLabelCheckerTest, SweepingLabelsStopsTheChecker) {
  ASSERT_TRUE(showLabel(user));
  // Clearing the labels stops the checker at once, without waiting for its next run.
  page->graphicManager->clearAllNameLabel();
  EXPECT_FALSE(checker().isRunning());
  clock += 10'000;
  QTest::qWait(40);
  EXPECT_THAT(deletesPosted(), IsEmpty());
}

}  // namespace
