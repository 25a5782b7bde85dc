#pragma once

#include <string>

#include "ui/cursor_indicator/cursor_controller.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_white_board_status_toolbar.h"
#include "utils/value_notifier.h"

// The tests' one door to values no command sets: a stroke width no host size offers, a session
// state, a laser sender, the peers' dot shown, a reset progress text.
class BoardStateTestPeer {
 public:
  static ToolSettings& tools(FWhiteBoardStatusState& s) { return s.toolbar().tools_; }
  static SessionLink& session(FWhiteBoardStatusState& s) { return s.mars().session_; }
  static CursorController& cursorController(FWhiteBoardStatusState& s) {
    return s.toolbar().cursorController_;
  }
  static ValueNotifier<std::string>& statusText(FWhiteBoardStatusState& s) {
    return s.mars().statusText_;
  }
};
