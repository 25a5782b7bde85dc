/*
 * Checks the table of message names against the numeric codes and the constants that carry them.
 * The table is shared by the whole class: reset empties it and initialize fills it, and the tests
 * that only look names up expect it to be filled before they start. Lookups cover single codes at
 * the edges as well as whole runs of consecutive codes.
 */
#include "message/trn_drawer_message_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

class TRNDrawerMessageTypeTest : public WbTest {};

TEST_F(TRNDrawerMessageTypeTest, NamesOfCodes) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "redraw"},
      {12, "drawtrace_removefromacclerate"},
      {16, "receerasure_drawnecreat"},
      {69, "transformgraphic_start"},
      {229, "fpage_change"},
      {302, "recterasure_doing_object_immediately"},
      {306, "send_remote_action"},
      {336, "drawparallelogram_namelabel_add"},
      {337, "clear_all_namelabel_data"},  // shared with drawtext_namelabel_add; the later wins
      {338, "update_graphics_frame"},
      {341, "cancel_select_status"},
      {342, "UNKNOWN"},
      {-1, "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(T::nameOf(c.code), c.name) << c.code;
  // Codes 0 to 341 with one name each make 342 entries. The two names that share 337 take up a
  // single one.
  EXPECT_EQ(T::names().size(), 342u);
}

TEST_F(TRNDrawerMessageTypeTest, UnknownBeforeInitialize) {
  // The table outlives this test, so it has to be filled again before the end or later lookups in
  // the same process would all give UNKNOWN.
  T::reset();
  EXPECT_EQ(T::nameOf(0), "UNKNOWN");
  T::initialize();
  T::initialize();  // idempotent
  EXPECT_EQ(T::nameOf(0), "redraw");
  EXPECT_EQ(T::names().size(), 342u);
}

// Each kind's run of codes, checked by name so that a slip in the list shows here.
TEST_F(TRNDrawerMessageTypeTest, RunsOfTheKinds) {
  // The position in a list is the offset from the kind's first code: "end" is at index 2, so
  // drawline, starting at 75, has its end at 77.
  const std::vector<std::string> usual = {"start", "doing", "end", "undo", "redo", "invalidate"};
  // Two kinds use this order, so their first code is not their start. For drawrhombus, "start" is
  // at index 4, giving 321 + 4 = 325.
  const std::vector<std::string> scrambled = {"doing", "end",   "invalidate",
                                              "redo",  "start", "undo"};
  const std::vector<std::string> trace = {"start", "drawing", "end", "invalidate", "undo", "redo"};
  const struct {
    const char* prefix;
    int first;
    const std::vector<std::string>& phases;
  } runs[] = {
      {"drawtrace", 6, trace},
      {"transformgraphic", 69, usual},
      {"drawline", 75, usual},
      {"drawarrowline", 87, usual},
      {"drawcircle", 93, usual},
      {"drawrect", 105, usual},
      {"drawequilateraltriangle", 117, usual},
      {"drawtriangle", 123, usual},
      {"drawequilateralhexagon", 129, usual},
      {"drawparallelogram", 141, usual},
      {"modifygraphic", 153, usual},
      {"drawpentagon", 314, usual},
      {"drawrhombus", 321, scrambled},
      {"drawcapsule", 328, scrambled},
  };
  for (const auto& r : runs) {
    for (size_t i = 0; i < r.phases.size(); ++i) {
      EXPECT_EQ(T::nameOf(r.first + static_cast<int>(i)),
                std::string(r.prefix) + "_" + r.phases[i]);
    }
  }
}

// Tests the constants apart from the names, so a wrong constant shows even when the table is
// right. Two constants deliberately appear with the same code, 337.
TEST_F(TRNDrawerMessageTypeTest, ConstantsCarryTheirCodes) {
  const struct {
    int constant;
    int code;
  } cases[] = {
      {T::redraw, 0},
      {T::update_graphic, 2},
      {T::drawtrace_drawing, 7},
      {T::recterasure_end, 15},
      {T::copy_end, 58},
      {T::drawpic, 61},
      {T::drawrhombus_start, 325},
      {T::drawcapsule_undo, 333},
      {T::drawtrace_namelabel_add, 303},
      {T::drawtext_namelabel_add, 337},
      {T::clear_all_namelabel_data, 337},
      {T::update_graphics_frame, 338},
      {T::cancel_select_status, 341},
  };
  for (const auto& c : cases) EXPECT_EQ(c.constant, c.code);
}

}  // namespace
