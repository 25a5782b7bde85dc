/*
 * Checks the name label graphic from creation to pixels: text cutting, the factory, requests,
 * colours, box placement, drawing and JSON updates. Fixture tests share a page and a clock value
 * that they set by hand. A request goes through initialNameLabel, which either returns null or
 * gives a hidden label that the page's graphic manager also holds in its lists. The drawing tests
 * then paint such a label into an image and probe single pixels.
 */
#include "graphic/f_graphic_name_label.h"

#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "page/name_label_checker.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;

using namespace pagetest;

namespace {

class NameLabelTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // setClock is static and the lambda captures this fixture, so each test must install its own
    // before making a request. Writing to clock then moves time without waiting.
    NameLabelChecker::setClock([this] { return clock; });
    page = std::make_shared<FPage>();
  }
  std::shared_ptr<FGraphicNameLabel> request(const FUserInfoPtr& user,
                                             QPointF start = QPointF(0.5, 0.5)) {
    return FGraphicNameLabel::initialNameLabel(start, user, page);
  }
  int64_t clock = 1'700'000'000'000;
  FPagePtr page;
};

struct TruncateCase {
  const char* name;
  QString text;
  QString expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units

// The limit counts UTF-16 units, but a character is never split. After 15 letters the emoji takes
// units 16 and 17, so it is dropped whole and 15 remain; after 14 it takes units 15 and 16 and
// stays. An "e" at unit 16 with its accent at 17 goes as a whole too.
const TruncateCase kTruncateCases[] = {
    {"TwentyCharactersShowFirstSixteen", "abcdefghijklmnopqrst", "abcdefghijklmnop"},
    {"SixteenShowWhole", "abcdefghijklmnop", "abcdefghijklmnop"},
    {"ShortShowsWhole", "Ann", "Ann"},
    {"ChineseCutAtSixteen", QString::fromUtf8("一二三四五六七八九十甲乙丙丁戊己庚辛"),
     QString::fromUtf8("一二三四五六七八九十甲乙丙丁戊己")},
    {"SurrogatePairAcrossTheCutIsDropped", QString(15, 'a') + kEmoji + "b", QString(15, 'a')},
    {"SurrogatePairBeforeTheCutIsKept", QString(14, 'a') + kEmoji + "bc",
     QString(14, 'a') + kEmoji},
    {"AccentStaysWithItsLetter", QString(15, 'a') + "e" + QChar(0x0301) + "xyz", QString(15, 'a')},
};

class TruncateTest : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateTest, CutsAtCharacterBoundary) {
  EXPECT_EQ(FGraphicNameLabel::_truncateText(GetParam().text), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Names, TruncateTest, ::testing::ValuesIn(kTruncateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NameLabelTest, FactoryMakesLabelsOfType42) {
  const auto g = FGraphicAppGenerator::generateGraphic(42);
  ASSERT_TRUE(std::dynamic_pointer_cast<FGraphicNameLabel>(g));
  EXPECT_EQ(g->getType(), 42);
  // rfind with start 0 can match only at the very beginning, so this is a prefix test; the rest of
  // the id is left open.
  EXPECT_EQ(g->gid.rfind("g_1_", 0), 0u) << g->gid;
}

TEST_F(NameLabelTest, NewLabelIsHiddenStoredAndCarriesTheAuthor) {
  auto user = makeUser("100", FRoleType::owner, "Alice");
  const auto label = request(user, QPointF(0.25, 0.5));
  ASSERT_TRUE(label);
  EXPECT_FALSE(label->shown);
  EXPECT_EQ(label->layerKind, FGraphic::kLayerNameLabel);
  EXPECT_EQ(label->name, "Alice");
  EXPECT_EQ(label->ts, clock);
  // The start is a fraction of the 1600 by 900 screen: 0.25 * 1600 = 400 and 0.5 * 900 = 450.
  EXPECT_EQ(label->position, QPointF(400, 450));
  EXPECT_EQ(label->screenRect, QRectF(0, 0, 1600, 900));
  EXPECT_EQ(label->backgroundColor, QColor("#077DFF"));
  ASSERT_TRUE(label->userInfo);
  // The shared pointers are compared by address, so this needs a separate object; the number below
  // ties it to the same user.
  EXPECT_NE(label->userInfo, user) << "a clone of the author";
  EXPECT_EQ(label->userInfo->qxNumber, "100");
  const auto& store = *page->graphicManager;
  EXPECT_THAT(store.nameLabelList, ElementsAre(label));
  EXPECT_THAT(store.mainList, ElementsAre(label));
  EXPECT_TRUE(store.nameLabelChecker.isRunning());
}

TEST_F(NameLabelTest, CachedAuthorGetsNoLabel) {
  auto user = makeUser("100");
  user->isCacheMsg = true;
  EXPECT_EQ(request(user), nullptr);
  EXPECT_TRUE(page->graphicManager->mainList.empty());
}

// Requests by one user at these times (ms after the first): which are granted.
TEST_F(NameLabelTest, OneLabelPerUserWithinThreePointOneSecondsOfLastRequest) {
  struct Req {
    int64_t at;
    bool granted;
  };
  // A refused request restarts the wait too. The one at 4000 comes 3000 after the refusal at 1000
  // and fails, while 7200 comes 3200 after that and passes. 10300 is exactly 3100 later and still
  // fails, so the limit itself is excluded; 13402 passes at 3101 after the refusal at 10301.
  const Req reqs[] = {{0, true},      {1000, false},  {4000, false}, {7200, true},
                      {10300, false}, {10301, false}, {13402, true}};
  auto user = makeUser("100");
  auto other = makeUser("200");
  const int64_t t0 = clock;
  for (const auto& r : reqs) {
    clock = t0 + r.at;
    EXPECT_EQ(request(user) != nullptr, r.granted) << "at " << r.at;
  }
  // Goes back to a time at which the first user was refused, so a wait shared between users would
  // show up here.
  clock = t0 + 1000;
  EXPECT_TRUE(request(other)) << "the wait is per user";
}

TEST_F(NameLabelTest, UsersGetColoursInTurnAndKeepThemOnThePage) {
  std::vector<std::string> got;
  for (const char* n : {"1", "2", "3", "4", "1"})
    got.push_back(page->graphicManager->getNextColor(n));
  EXPECT_THAT(got, ElementsAre("#077DFF", "#24B353", "#FF4F47", "#077DFF", "#077DFF"));

  // The turn is shared by all pages: a user may get another colour elsewhere.
  auto other = std::make_shared<FPage>();
  // Users 1 to 4 took four turns of a three-colour cycle, so the next is the second colour. Had
  // the repeated "1" used up a turn, this would be the third.
  EXPECT_EQ(other->graphicManager->getNextColor("1"), "#24B353");
  page->graphicManager->clearAll();
  // The next turn would now give the third colour, so getting the second again shows that the
  // user's own entry survived clearAll.
  EXPECT_EQ(page->graphicManager->getNextColor("2"), "#24B353") << "kept through a reset";
}

TEST_F(NameLabelTest, BoxEndsAtPositionAndIsPulledInsideTheScreen) {
  const auto label = request(makeUser("100", FRoleType::owner, "Bob"), QPointF(0.5, 0.5));
  const QRectF box = label->getBound();
  EXPECT_DOUBLE_EQ(box.right(), 800);
  EXPECT_DOUBLE_EQ(box.bottom(), 450);
  const QFontMetricsF fm(FGraphicNameLabel::labelFont());
  // The box is the text width plus 32 and the line height plus 10, measured with the label's own
  // font.
  EXPECT_NEAR(box.width(), fm.horizontalAdvance("Bob") + 32, 1e-9);
  EXPECT_NEAR(box.height(), fm.height() + 10, 1e-9);

  clock += 5000;
  const auto corner = request(makeUser("200", FRoleType::owner, "Bob"), QPointF(0, 0));
  // A box ending at (0, 0) would lie wholly off the screen, so it is shifted to begin there. The
  // position must follow the shift, and asking for the bound again must not move it further.
  const QRectF moved = corner->getBound();
  EXPECT_DOUBLE_EQ(moved.left(), 0);
  EXPECT_DOUBLE_EQ(moved.top(), 0);
  EXPECT_DOUBLE_EQ(corner->position.x(), moved.right()) << "the position stays moved";
  EXPECT_EQ(corner->getBound(), moved);
}

TEST_F(NameLabelTest, DrawsRoundedBoxInItsColourWithWhiteText) {
  const auto label = request(makeUser("100", FRoleType::owner, "WWWW"), QPointF(0.5, 0.5));
  // New labels start hidden and draw skips hidden ones, so without this the image would stay
  // black.
  label->shown = true;
  QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  QPainter p(&img);
  label->draw(p);
  p.end();
  EXPECT_TRUE(label->drawn);
  const QRect box = label->getBound().toRect();
  // Four pixels in at mid height is clear of both the rounded corners and the strip searched for
  // text below.
  EXPECT_EQ(img.pixelColor(box.left() + 4, box.center().y()), QColor("#077DFF"));
  EXPECT_EQ(img.pixelColor(box.left(), box.top()), QColor(Qt::black)) << "rounded corner";
  int white = 0;
  // The background has a lightness of (255 + 7) / 2 = 131, so only pixels of the white text can
  // pass 200.
  for (int x = box.left() + 16; x < box.right() - 16; ++x)
    for (int y = box.top() + 5; y < box.bottom() - 5; ++y)
      if (img.pixelColor(x, y).lightness() > 200) ++white;
  EXPECT_GT(white, 0);
}

TEST_F(NameLabelTest, HiddenLabelIsNotDrawnButSnapshotDrawsIt) {
  const auto label = request(makeUser("100"));
  QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  QPainter p(&img);
  label->draw(p);
  EXPECT_FALSE(label->drawn);
  // shown is never set here, so snapShot has to draw regardless of it. The check before this call
  // shows that the plain draw had not already done so.
  label->snapShot(p);
  p.end();
  EXPECT_TRUE(label->drawn);
  const QRect box = label->getBound().toRect();
  EXPECT_EQ(img.pixelColor(box.left() + 4, box.center().y()), QColor("#077DFF"));
}

TEST_F(NameLabelTest, ModifyReadsColourForms) {
  FGraphicNameLabel label;
  // In the three-digit form each digit is doubled: F0A becomes FF, 00, AA.
  EXPECT_TRUE(label.modify(Json{{"color", "#F0A"}}));
  EXPECT_EQ(label.backgroundColor, QColor(0xFF, 0x00, 0xAA));
  // The leading # is optional, and eight digits start with alpha: 80 is alpha, then 11, 22 and 33
  // are red, green and blue.
  EXPECT_TRUE(label.modify(Json{{"color", "80112233"}}));
  EXPECT_EQ(label.backgroundColor, QColor::fromRgba(0x80112233));
  // A wrong length or a non-hex digit makes modify return false and leaves the previous colour in
  // place.
  EXPECT_FALSE(label.modify(Json{{"color", "#12"}}));
  EXPECT_FALSE(label.modify(Json{{"color", "#GGHHII"}}));
  EXPECT_EQ(label.backgroundColor, QColor::fromRgba(0x80112233));
  // A numeric name is turned into text, and start is scaled by the screen as in a request: 0.5 *
  // 1600 = 800.
  EXPECT_TRUE(label.modify(Json{{"name", 42}, {"index", 7}, {"start", {{"x", 0.5}, {"y", 0.0}}}}));
  EXPECT_EQ(label.name, "42");
  EXPECT_EQ(label.index, -1) << "index is not read";
  EXPECT_EQ(label.position, QPointF(800, 0));
}

}  // namespace
