/*
 * Pins down how numeric codes become actions: the id each one gets, what happens when a creator is
 * missing, throws or returns null, and which actions enter a page's history. The first group of
 * tests runs a generator of its own with stub creators, while the second registers stubs in the
 * shared app generator. One counter numbers the ids and also advances on calls that build nothing,
 * so the expected numbers depend on the order of calls.
 */
#include "action/f_action_generator.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "page/f_page.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

// Reports whatever type it was given, independent of the code it is registered under, so tests can
// tell the two apart.
class TypedAction : public FAction {
 public:
  TypedAction(const std::shared_ptr<FPage>& page, int type) : FAction(page), type_(type) {}
  int getType() const override { return type_; }

 private:
  int type_;
};

FActionGenerator::Creator reporting(int type) {
  // The type is captured by value because the creator outlives this call.
  return [type](const std::shared_ptr<FPage>& page) {
    return std::make_shared<TypedAction>(page, type);
  };
}

class FActionGeneratorTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page->id = "p_657080_1700000000000";
    gen.addCreator(14, reporting(14));
  }
  FPagePtr page = std::make_shared<FPage>();
  FActionGenerator gen;
};

int counterOf(const std::string& id) {
  // The pattern contains the page id from SetUp, and the two must be changed together. An id in
  // another format gives -1, so the counter checks also verify the format.
  static const std::regex re(R"(^p_657080_1700000000000_a_(\d+)_[A-Y]{3}_\d+\.\d{1,3}$)");
  std::smatch m;
  if (!std::regex_match(id, m, re)) return -1;
  return std::stoi(m[1]);
}

TEST_F(FActionGeneratorTest, IdFormatAndCounter) {
  auto a = gen.createAction(14, page);
  auto b = gen.createAction(14, page);
  EXPECT_EQ(gen.createAction(99, page), nullptr);  // unregistered: nothing, yet counted
  auto c = gen.createAction(14, page);
  ASSERT_TRUE(a && b && c);
  // The numbers are 1, 2 and 4, since the failed request for code 99 used up 3.
  EXPECT_EQ(counterOf(*a->id), 1) << *a->id;
  EXPECT_EQ(counterOf(*b->id), 2) << *b->id;
  EXPECT_EQ(counterOf(*c->id), 4) << *c->id;
  EXPECT_EQ(a->getPage(), page);
  EXPECT_TRUE(a->isSend2Remote);
  EXPECT_FALSE(a->state.has_value());
  EXPECT_EQ(a->userInfo, nullptr);
}

TEST_F(FActionGeneratorTest, SameMillisecondDiffersInCounter) {
  gen.setClock([] { return int64_t{1700000000250}; });
  auto a = gen.createAction(14, page);
  auto b = gen.createAction(14, page);
  EXPECT_NE(*a->id, *b->id);
  // With the clock fixed at 250 ms past the second, the trailing zero is dropped and .25 remains.
  EXPECT_EQ(a->id->substr(a->id->rfind('_') + 1), "1700000000.25");
  EXPECT_EQ(counterOf(*b->id) - counterOf(*a->id), 1);
}

TEST_F(FActionGeneratorTest, SecondsPartIsARealWithAtLeastOneDecimal) {
  // Trailing zeros go but one decimal stays: 120 ms becomes .12 and 0 ms becomes .0. Leading zeros
  // must be kept, or 1 ms would read as .1 instead of .001.
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {1700000000000, "1700000000.0"},   {1700000000500, "1700000000.5"},
      {1700000000120, "1700000000.12"},  {1700000000123, "1700000000.123"},
      {1700000000001, "1700000000.001"}, {1700000000999, "1700000000.999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FActionGenerator::secondsText(c.ms), c.text);
    gen.setClock([&] { return c.ms; });
    const std::string id = *gen.createAction(14, page)->id;
    EXPECT_EQ(id.substr(id.rfind('_') + 1), c.text);
  }
}

TEST_F(FActionGeneratorTest, LettersAreAToY) {
  std::set<char> seen;
  // 2000 ids give 6000 letters, enough that an even draw practically cannot miss one of the 25.
  for (int i = 0; i < 2000; ++i) {
    const std::string letters = gen.generateActionMapId();
    ASSERT_EQ(letters.size(), 3u);
    for (char ch : letters) {
      ASSERT_GE(ch, 'A');
      ASSERT_LE(ch, 'Y');
      seen.insert(ch);
    }
  }
  EXPECT_EQ(seen.size(), 25u);
}

TEST_F(FActionGeneratorTest, FailingCreatorsAreLoggedAndGiveNothing) {
  // The exception must not reach the caller; its text ends up in the log and the result is null.
  gen.addCreator(1, [](const std::shared_ptr<FPage>&) -> FActionPtr {
    throw std::runtime_error("lock unavailable");
  });
  gen.addCreator(2, [](const std::shared_ptr<FPage>&) -> FActionPtr { return nullptr; });
  LogCapture log;
  EXPECT_EQ(gen.createAction(1, page), nullptr);
  EXPECT_EQ(gen.createAction(2, page), nullptr);
  EXPECT_TRUE(log.contains("Error during action creation: lock unavailable"));
  EXPECT_TRUE(log.contains("Error during action creation: No constructor available for type: 2"));
  // The two failures used numbers 1 and 2.
  EXPECT_EQ(counterOf(*gen.createAction(14, page)->id), 3);
}

TEST_F(FActionGeneratorTest, UnregisteredCodeLogsNothing) {
  LogCapture log;
  EXPECT_EQ(gen.createAction(3, page), nullptr);
  // A code nobody registered is an ordinary case and stays silent, unlike a registered creator
  // that returns null.
  EXPECT_TRUE(LogCapture::lines().empty());
}

TEST_F(FActionGeneratorTest, AddCreatorReplaces) {
  gen.addCreator(14, reporting(15));
  EXPECT_EQ(gen.createAction(14, page)->getType(), 15);
}

// The app generator, with creators under codes the board itself does not build.
class FActionAppGeneratorTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page->id = "p_1";
    // This generator is shared, so the stubs remain registered until resetForTests is called.
    auto& g = FActionAppGenerator::instanceApp().generator();
    g.addCreator(3, reporting(0));  // made under one code, reporting another, like the stroke
    g.addCreator(4, reporting(FActionType::action_select));
    g.addCreator(5, reporting(FActionType::action_fqselect));
  }
  FPagePtr page = std::make_shared<FPage>();
  FUserInfoPtr user = std::make_shared<FUserInfo>("100", FRoleType::owner, "me");
};

TEST_F(FActionAppGeneratorTest, EveryActionButSelectionsEntersTheHistory) {
  const struct {
    int code;
    int reported;
    bool inHistory;
  } cases[] = {{3, 0, true}, {4, 6, false}, {5, 13, false}};
  // The selection types 6 and 13 are still returned to the caller with their user set; they are
  // merely left out of the page's history.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = FActionAppGenerator::generateActionWithUserInfo(page, c.code, user);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getType(), c.reported);
    EXPECT_EQ(a->userInfo, user);
    EXPECT_FALSE(a->state.has_value());
    EXPECT_EQ(page->actionManager->getActionById(a->id) == a, c.inHistory);
  }
}

TEST_F(FActionAppGeneratorTest, UnknownCodeGivesNothing) {
  EXPECT_EQ(FActionAppGenerator::generateActionWithUserInfo(page, 60, user), nullptr);
  EXPECT_TRUE(page->actionManager->getActions().empty());
}

TEST_F(FActionAppGeneratorTest, CounterRunsAcrossPages) {
  auto other = std::make_shared<FPage>();
  other->id = "p_2";
  auto a = FActionAppGenerator::generateActionWithUserInfo(page, 3, user);
  auto b = FActionAppGenerator::generateActionWithUserInfo(other, 3, user);
  // Both pages use the same counter, so the first action on the second page is numbered 2.
  EXPECT_EQ(a->id->rfind("p_1_a_1_", 0), 0u) << *a->id;
  EXPECT_EQ(b->id->rfind("p_2_a_2_", 0), 0u) << *b->id;
}

TEST_F(FActionAppGeneratorTest, ResetDropsTestCreators) {
  FActionAppGenerator::resetForTests();
  EXPECT_FALSE(FActionAppGenerator::instanceApp().generator().hasCreator(3));
}

}  // namespace
