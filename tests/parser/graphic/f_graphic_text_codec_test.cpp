/*
 * Checks the text graphic's saver for exact keys and order, and its loader for defaults, clamping
 * and refusals. The tests are compiled just when WB_HAS_TEXT_GRAPHIC is defined. Sizes are limited
 * on reading and not on writing, so a saved graphic need not load back with the same font size.
 */
#include "parser/graphic/f_graphic_text_codec.h"

#ifdef WB_HAS_TEXT_GRAPHIC

#include <gtest/gtest.h>

#include "graphic/f_graphic_text.h"
#include "parser/parser_utils.h"
#include "tests/test_support.h"

namespace {

class GraphicTextCodecTest : public WbTest {
 protected:
  // An empty result means that the loader refused the input or returned another kind of graphic.
  std::shared_ptr<FGraphicText> load(const std::string& fields) {
    const std::string text =
        std::string(R"({"id":"g")") + (fields.empty() ? "" : ",") + fields + "}";
    return std::dynamic_pointer_cast<FGraphicText>(loader.load4Remote(Json::parse(text)));
  }
  FGraphicTextSaver saver;
  FGraphicTextLoader loader;
};

TEST_F(GraphicTextCodecTest, WritesTextKeysAfterTheCommonOnes) {
  FGraphicText text;
  text.gid = "g";
  text.text = "你好";
  text.color = QColor(1, 2, 3);
  // Saved as 28.0, although the loader cuts even 24 down to kMaxFontSize.
  text.fontSize = 28;
  text.setPosition(0.25, 0.5);
  const auto g = saver.save4Remote(text);
  ASSERT_TRUE(g);
  Json typed = Json::object();
  bool past = false;
  // Copies what follows "curHeight", so the saver must write its own keys after that one.
  for (auto it = g->begin(); it != g->end(); ++it) {
    if (past) typed[it.key()] = it.value();
    if (it.key() == "curHeight") past = true;
  }
  EXPECT_EQ(
      typed.dump(),
      R"({"g_text":"你好","g_color":"#010203","g_fontsize":28.0,"g_p_x":0.25,"g_p_y":0.5,"pt":30})");
}

TEST_F(GraphicTextCodecTest, ReadsTextKeys) {
  struct Case {
    const char* name;
    const char* fields;
    bool loads;
    std::string text;
    double fontSize;
    QPointF position;
  };
  // The position is taken as a pair: x alone leaves both at 0. Text and number are not
  // interchangeable everywhere: the size "0.05" is converted, but "0.1" as a coordinate refuses
  // the graphic.
  const Case cases[] = {
      {"all",
       R"("g_text":"hi","g_fontsize":0.026,"g_color":"#FF0000","g_p_x":0.1,"g_p_y":0.2)",
       true,
       "hi",
       0.026,
       {0.1, 0.2}},
      {"x without y", R"("g_p_x":0.1)", true, "", 14, {0, 0}},
      {"no text", R"("g_fontsize":"0.05")", true, "", 0.05, {0, 0}},
      {"text as number", R"("g_text":12)", true, "12", 14, {0, 0}},
      // Sizes are fractions of the board's height: a pixel size would fill the board.
      {"size clamped", R"("g_fontsize":24)", true, "", ParserUtils::kMaxFontSize, {0, 0}},
      {"tiny size clamped", R"("g_fontsize":1e-9)", true, "", ParserUtils::kMinFontSize, {0, 0}},
      {"colour not a text", R"("g_color":123456)", false, "", 0, {}},
      {"position not a number", R"("g_p_x":"0.1","g_p_y":0.2)", false, "", 0, {}},
      {"size not a number", R"("g_fontsize":"big")", false, "", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = load(c.fields);
    ASSERT_EQ(bool(t), c.loads);
    // Refused cases end here, so their remaining expected values are just fillers.
    if (!t) continue;
    EXPECT_EQ(t->text, c.text);
    EXPECT_EQ(t->fontSize, c.fontSize);
    EXPECT_EQ(QPointF(t->x, t->y), c.position);
  }
}

}  // namespace

#endif
