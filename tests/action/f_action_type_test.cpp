/*
 * Ties a sample of action type constants to their numeric codes and names, and checks the size of
 * the name table and the answer for a code beyond it.
 */
#include "action/f_action_type.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class FActionTypeTest : public WbTest {};

TEST_F(FActionTypeTest, CodesAndNames) {
  const struct {
    int constant;
    int code;
    const char* name;
  } cases[] = {
      {FActionType::action_drawtrace, 0, "action_drawtrace"},
      {FActionType::action_recterasure, 1, "action_recterasure"},
      {FActionType::action_select, 6, "action_select"},
      {FActionType::action_fqselect, 13, "action_fqselect"},
      {FActionType::action_drawequilateraltriangle, 21, "action_drawequilateraltriangle"},
      {FActionType::action_modifygraphic, 26, "action_modifygraphic"},
      {FActionType::action_drawtext, 42, "action_drawtext"},
      {FActionType::action_roate_recterasure, 48, "action_roate_recterasure"},
      {FActionType::action_normal_trace, 56, "action_normal_trace"},
      {FActionType::action_undo, 61, "action_undo"},
      {FActionType::action_redo, 62, "action_redo"},
      {FActionType::action_drawcapsulerect, 65, "action_drawcapsulerect"},
      {FActionType::action_recognize_text, 67, "action_recognize_text"},
  };
  for (const auto& c : cases) {
    // The literal code is used for both checks, so a renumbered constant and a shifted name table
    // fail separately.
    EXPECT_EQ(c.constant, c.code);
    EXPECT_EQ(FActionType::nameOf(c.code), c.name);
  }
  EXPECT_EQ(FActionType::names().size(), 68u);
  // The table holds 68 names and codes start at 0, so 68 is the first code past its end.
  EXPECT_EQ(FActionType::nameOf(68), "UNKNOWN-68");
}

}  // namespace
