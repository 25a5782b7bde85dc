/*
 * Checks how page backgrounds are read from and written to JSON, through one loader and one saver
 * per background id. Each test starts with both registries filled, picks a codec by id, and
 * compares colours, reported types and the exact text written back. Grid, line and dot backgrounds
 * are covered mostly by one table of defaults, while picture backgrounds have a test of their own
 * because they carry a URL and treat odd values differently. The last test fixes the rules for
 * colour values on their own.
 */
#include "parser/page/f_page_bg_codecs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "painter/custom_painter/grid_drawable.h"
#include "parser/format_error.h"
#include "tests/test_support.h"

namespace {

class PageBgCodecsTest : public WbTest {
 protected:
  // The registries are filled after the base set-up has run, and anew for each test, so no test
  // sees entries left by another.
  void SetUp() override {
    WbTest::SetUp();
    registerPageBgLoaders(loaders);
    registerPageBgSavers(savers);
  }
  // Asking for an id that was not registered throws from `at`, which fails the test at once.
  std::shared_ptr<FPageBgDrawable> load(int id, const char* json) {
    return loaders.at(id)->load(Json::parse(json));
  }
  std::map<int, std::shared_ptr<FPageBgLoader>> loaders;
  std::map<int, std::shared_ptr<FPageBgSaver>> savers;
};

// The second colour of each kind: its line, axis or dot colour.
QRgb secondColour(const FPageBgDrawable& bg) {
  // A dot background keeps this colour in its own field, so the line colour would be the wrong one
  // to read.
  if (auto dot = dynamic_cast<const DotDrawable*>(&bg)) return dot->dotColor.rgba();
  return bg.getLineColor().rgba();
}

struct CodecCase {
  int id;
  int reportedId;
  const char* secondKey;  // "lc", "dc" or none
  QRgb bg;
  QRgb second;
};

// Id 5 reports type 9, the only row where the two differ. Rows without a second key still expect
// opaque black there, and the dot row defaults to a nearly transparent colour with alpha 0C, 12 of
// 255.
const CodecCase kCases[] = {
    {3, 3, "lc", 0xFFF1F3F6, 0xFF000000},   {5, 9, nullptr, 0xFF565657, 0xFF000000},
    {6, 6, "lc", 0xFFF1F3F6, 0xFF000000},   {7, 7, "lc", 0xFFF1F3F6, 0xFF000000},
    {8, 8, "dc", 0xFF565657, 0x0CE4E7EA},   {9, 9, nullptr, 0xFF565657, 0xFF000000},
    {10, 10, "lc", 0xFFF1F3F6, 0xFF000000}, {11, 11, "lc", 0xFF565657, 0xFF000000},
    {12, 12, "lc", 0xFFF1F3F6, 0xFF000000}, {13, 13, "lc", 0xFFF1F3F6, 0xFF000000},
    {15, 15, "lc", 0xFFFFFFFF, 0xFF000000},
};

TEST_F(PageBgCodecsTest, EveryIdHasALoaderAndASaver) {
  for (int id : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 99}) {
    EXPECT_TRUE(loaders.count(id)) << id;
    EXPECT_TRUE(savers.count(id)) << id;
  }
  // All twelve ids were just found, so a size of twelve also proves that nothing else is
  // registered.
  EXPECT_EQ(loaders.size(), 12u);
  EXPECT_EQ(savers.size(), 12u);
}

TEST_F(PageBgCodecsTest, ColourTableByTypeId) {
  struct ColourForm {
    const char* json;              // the value of "c"
    std::optional<QRgb> expected;  // none: the default stays
  };
  // A whole number is taken as the full ARGB value, alpha included: 855638016 is 0x33000000. A
  // fraction, null or list leaves the default, while text of three digits is read as a plain
  // number, with no alpha added.
  const ColourForm forms[] = {
      {R"("F1F3F6")", 0xFFF1F3F6}, {R"("#80112233")", 0x80112233}, {R"("0x112233")", 0xFF112233},
      {"4294967295", 0xFFFFFFFF},  {"855638016", 0x33000000},      {"1.5", std::nullopt},
      {"null", std::nullopt},      {"[1]", std::nullopt},          {R"("#fff")", 0x00000FFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id);
    const auto plain = loaders.at(c.id)->load(Json::object());
    EXPECT_EQ(plain->getType(), c.reportedId);
    EXPECT_EQ(plain->getBgColor().rgba(), c.bg);
    EXPECT_EQ(secondColour(*plain), c.second);
    for (const auto& f : forms) {
      SCOPED_TRACE(f.json);
      const auto bg = loaders.at(c.id)->load(Json::parse(std::string(R"({"c":)") + f.json + "}"));
      EXPECT_EQ(bg->getBgColor().rgba(), f.expected.value_or(c.bg));
      EXPECT_EQ(secondColour(*bg), c.second);
    }
    if (!c.secondKey) continue;
    // The keys stand in the order the saver writes them, because the text is compared below and a
    // swapped pair would fail.
    const Json withSecond = {{c.secondKey, "#FFFF0000"}, {"c", "#FF010203"}};
    const auto bg = loaders.at(c.id)->load(withSecond);
    EXPECT_EQ(secondColour(*bg), 0xFFFF0000u);
    // Written back: the second colour first, the background colour second.
    EXPECT_EQ(savers.at(bg->getType())->save(bg).dump(), withSecond.dump());
  }
}

TEST_F(PageBgCodecsTest, DefaultsAsWritten) {
  EXPECT_EQ(savers.at(8)->save(std::make_shared<DotDrawable>()).dump(),
            R"({"dc":"#0CE4E7EA","c":"#FF565657"})");
  EXPECT_EQ(savers.at(3)->save(std::make_shared<GridDrawable>()).dump(),
            R"({"lc":"#FF000000","c":"#FFF1F3F6"})");
  // The plain background read under 5 is written under 9.
  const auto plain = load(5, R"({"c":"#FF112233"})");
  EXPECT_EQ(plain->getType(), 9);
  EXPECT_EQ(savers.at(9)->save(plain).dump(), R"({"c":"#FF112233"})");
  // Keys of other kinds are ignored.
  EXPECT_EQ(load(3, R"({"dc":"#FFFF0000","p":"x"})")->getLineColor().rgba(), 0xFF000000u);
}

TEST_F(PageBgCodecsTest, BitmapBackgroundsCarryOnlyTheirUrl) {
  // Only "p" may reach the drawable; the two path keys are there to show that they are passed
  // over.
  const auto bg = std::dynamic_pointer_cast<FPagePathBitmapDrawable>(
      load(99, R"({"p":"https://example.com/a.png","localPath":"/etc/passwd","l":"/etc"})"));
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->url, "https://example.com/a.png");
  EXPECT_TRUE(bg->localPath.isEmpty()) << "a peer never names a local file";
  EXPECT_FALSE(bg->unloaded);
  EXPECT_EQ(bg->getBgColor().rgba(), 0xFF565657u);
  EXPECT_EQ(savers.at(99)->save(bg).dump(), R"({"p":"https://example.com/a.png","c":"#FF565657"})");
  // Even a path set on this board must stay out of the message, since it would tell peers about
  // local files.
  bg->localPath = "/home/me/secret.png";
  EXPECT_EQ(savers.at(99)->save(bg).dump().find("secret"), std::string::npos);

  // Differs from the other kinds, where a null colour keeps the default: here the result is fully
  // transparent.
  EXPECT_EQ(load(99, R"({"c":null})")->getBgColor().rgba(), 0u) << "present but not a colour";
  EXPECT_EQ(load(99, R"({"c":"#80FFFFFF"})")->getBgColor().rgba(), 0x80FFFFFFu);
  // Given a drawable of another kind, this saver returns an empty object, while saver 3 throws in
  // the next test.
  EXPECT_EQ(savers.at(99)->save(std::make_shared<GridDrawable>()), Json::object());
}

TEST_F(PageBgCodecsTest, MalformedValuesThrow) {
  // The last text has 17 hexadecimal digits, more than 64 bits can hold, so it is refused and not
  // cut to its low bits as nine digits are.
  for (const char* json : {R"({"c":"zz"})", R"({"c":"0X112233"})", R"({"c":""})",
                           R"({"lc":"#GG0000"})", R"({"c":"11223344556677889"})"}) {
    SCOPED_TRACE(json);
    EXPECT_THROW(load(3, json), FormatError);
  }
  EXPECT_THROW(load(99, R"({"p":5})"), std::invalid_argument);
  EXPECT_THROW(savers.at(3)->save(std::make_shared<DotDrawable>()), std::invalid_argument);
}

TEST_F(PageBgCodecsTest, ColourTextRules) {
  EXPECT_EQ(FPageBgColorCodec::read("#1A2B3C")->rgba(), 0xFF1A2B3Cu);
  EXPECT_EQ(FPageBgColorCodec::read("1a2b3c")->rgba(), 0xFF1A2B3Cu);
  // Both prefixes may stand together, and eight digits bring their own alpha.
  EXPECT_EQ(FPageBgColorCodec::read("#0x801A2B3C")->rgba(), 0x801A2B3Cu);
  EXPECT_EQ(FPageBgColorCodec::read("1FF000000")->rgba(), 0xFF000000u) << "low 32 bits";
  // Numbers are cut to 32 bits like text, and -1 has all of them set.
  EXPECT_EQ(FPageBgColorCodec::read(-1)->rgba(), 0xFFFFFFFFu);
  // Writing puts the alpha first and always gives eight digits, so an opaque red starts with FF.
  EXPECT_EQ(FPageBgColorCodec::write(QColor(255, 0, 0)), "#FFFF0000");
  EXPECT_EQ(FPageBgColorCodec::write(QColor::fromRgba(0x0A0B0C0D)), "#0A0B0C0D");
}

}  // namespace
