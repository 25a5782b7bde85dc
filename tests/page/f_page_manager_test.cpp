#include "page/f_page_manager.h"

#include <gmock/gmock.h>

#include <regex>

#include "action/f_action_manager.h"
#include "model/utils.h"
#include "page/interface/f_on_page_listener.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace pagetest;

namespace {

class RecordingPageListener : public FOnPageListener {
 public:
  void onPageSelected(const FPagePtr& oldPage, const FPagePtr& newPage) override {
    selections.emplace_back(oldPage, newPage);
  }
  void onPageUndoEnable(const FPagePtr& page, bool enabled) override {
    calls.push_back(page->id + " undo " + (enabled ? "1" : "0"));
  }
  void onPageRedoEnable(const FPagePtr& page, bool enabled) override {
    calls.push_back(page->id + " redo " + (enabled ? "1" : "0"));
  }
  void onPageClearEnable(const FPagePtr& page, bool enabled) override {
    calls.push_back(page->id + " clear " + (enabled ? "1" : "0"));
  }
  void onSendAction2Remote(const FPagePtr& page, const FActionPtr& action,
                           int64_t timestamp) override {
    calls.push_back(page->id + " send " + action->id.value_or(""));
    lastTimestamp = timestamp;
  }
  std::vector<std::pair<FPagePtr, FPagePtr>> selections;
  std::vector<std::string> calls;
  int64_t lastTimestamp = 0;
};

class FPageManagerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    manager = std::make_shared<FPageManager>(1920, 1080);
    manager->addListener(&listener);
  }
  std::shared_ptr<FPageManager> manager;
  RecordingPageListener listener;
};

TEST_F(FPageManagerTest, FirstPageIsGeneratedThenSelected) {
  EXPECT_EQ(manager->cp, -1);
  EXPECT_EQ(manager->getActivePage(), nullptr);
  EXPECT_EQ(manager->pageWidth, 1920);
  EXPECT_EQ(manager->pageHeight, 1080);

  const FPagePtr page = manager->generatePage();
  ASSERT_TRUE(page);
  EXPECT_THAT(listener.selections, IsEmpty()) << "generating selects nothing";
  EXPECT_EQ(page->actionManager->delegate, manager.get());

  EXPECT_TRUE(manager->selectPage(0));
  EXPECT_EQ(manager->getActivePage(), page);
  ASSERT_EQ(listener.selections.size(), 1u);
  EXPECT_EQ(listener.selections[0].first, nullptr);
  EXPECT_EQ(listener.selections[0].second, page);
}

TEST_F(FPageManagerTest, SelectingCurrentOrMissingIndexTellsNobody) {
  const auto p0 = manager->generatePage();
  const auto p1 = manager->generatePage();
  manager->selectPage(0);
  listener.selections.clear();
  for (const int index : {0, -1, 2, 99}) EXPECT_FALSE(manager->selectPage(index)) << index;
  EXPECT_THAT(listener.selections, IsEmpty());
  EXPECT_EQ(manager->cp, 0);

  EXPECT_TRUE(manager->selectPage(1));
  ASSERT_EQ(listener.selections.size(), 1u);
  EXPECT_EQ(listener.selections[0].first, p0);
  EXPECT_EQ(listener.selections[0].second, p1);
}

TEST_F(FPageManagerTest, GeneratesNoPageBeyondHundredButPeersPagesAreAdded) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(manager->generatePage()) << i;
  EXPECT_EQ(manager->generatePage(), nullptr);
  EXPECT_EQ(manager->pages.size(), 100u);

  auto fromPeer = std::make_shared<FPage>();
  fromPeer->id = "p_peer";
  manager->addPage(fromPeer);
  EXPECT_EQ(manager->pages.size(), 101u);
  EXPECT_EQ(manager->getPageById("p_peer"), fromPeer);
  EXPECT_EQ(fromPeer->actionManager->delegate, nullptr) << "the loader links it";
}

TEST_F(FPageManagerTest, AddPageAtClampsIndex) {
  auto named = [](const std::string& id) {
    auto p = std::make_shared<FPage>();
    p->id = id;
    return p;
  };
  manager->addPage(named("b"));
  manager->addPageAt(named("a"), -5);
  manager->addPageAt(named("c"), 99);
  manager->addPageAt(named("x"), 1);
  std::vector<std::string> ids;
  for (const auto& p : manager->pages) ids.push_back(p->id);
  EXPECT_THAT(ids, ElementsAre("a", "x", "b", "c"));
  EXPECT_EQ(manager->getPageById("nope"), nullptr);
}

TEST_F(FPageManagerTest, PageIdsAreThreeNumbersAndEpochMilliseconds) {
  const std::regex form(R"(p_(\d\d)(\d\d)(\d\d)_(\d+))");
  for (int i = 0; i < 50; ++i) {
    const int64_t before = Utils::getCurrentTS();
    const auto page = manager->generatePage();
    const int64_t after = Utils::getCurrentTS();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(page->id, m, form)) << page->id;
    for (int k = 1; k <= 3; ++k) {
      const int n = std::stoi(m[k].str());
      EXPECT_GE(n, 65);
      EXPECT_LE(n, 89);
    }
    const int64_t ms = std::stoll(m[4].str());
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
  }
}

TEST_F(FPageManagerTest, PassesHistoryReportsToEveryListenerInOrder) {
  RecordingPageListener second;
  manager->addListener(&second);
  const auto page = manager->generatePage();
  GlobalDataManager::instance().userInfo = makeUser("100");
  page->actionManager->addAction(makeAction(page, "a1", makeUser("100")));
  page->actionManager->updateActionStatus("100");
  page->actionManager->updateClearItemStatus();
  const int64_t before = Utils::getCurrentTS();
  page->actionManager->sendAction2Remote(page->actionManager->getActionById(std::string("a1")));
  const std::string id = page->id;
  const std::vector<std::string> expected = {id + " undo 1", id + " clear 0", id + " send a1"};
  EXPECT_EQ(listener.calls, expected);
  EXPECT_EQ(second.calls, expected);
  EXPECT_GE(listener.lastTimestamp, before);

  manager->removeListener(&listener);
  page->actionManager->forceUpdateActionStatus();
  EXPECT_EQ(listener.calls.size(), 3u);
  EXPECT_EQ(second.calls.size(), 5u);
}

TEST_F(FPageManagerTest, ReleaseUnloadsLoadedPagesEmptiesListAndKeepsCp) {
  const auto p0 = manager->generatePage();
  const auto p1 = manager->generatePage();
  manager->selectPage(1);
  auto painter = std::make_shared<RecordingDrawRequester>();
  p1->setPainter(painter);
  p1->reload();
  manager->release();
  EXPECT_FALSE(p1->isLoaded);
  EXPECT_EQ(p1->getPainter(), nullptr);
  EXPECT_THAT(manager->pages, IsEmpty());
  EXPECT_EQ(manager->cp, 1);
  EXPECT_EQ(manager->getActivePage(), nullptr);
  // Pages still referenced elsewhere no longer report to the released manager.
  EXPECT_EQ(p0->actionManager->delegate, nullptr);
}

TEST_F(FPageManagerTest, PagesOutlivingTheirManagerStopReportingToIt) {
  FPagePtr kept = manager->generatePage();
  manager.reset();
  GlobalDataManager::instance().userInfo = makeUser("100");
  kept->actionManager->addAction(makeAction(kept, "a1", makeUser("100")));
  kept->actionManager->forceUpdateActionStatus();
  kept->actionManager->sendAction2Remote(kept->actionManager->getActions().front());
  EXPECT_THAT(listener.calls, IsEmpty());
}

}  // namespace
