#pragma once

#include "ui/f_white_board_status_state.h"

// A board without a host: the local gestures built and the pen selected, so it draws at once.
inline void startStandaloneDrawing(FWhiteBoardStatusState& state) {
  state.buildLocalGestures();
  state.setDrawEnabled(true);
  state.disableCustomCursor();
  state._updateCursorByDiy(state.penCursor);
  state.selectPenTool();
}
