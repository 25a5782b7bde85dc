// The board program with an input feeder, for end-to-end tests only: the same start-up as the
// shipped board, plus a local socket (named by WB_INPUT_FEEDER) through which a test draws.

#include "app/board_main.h"
#include "app/my_app.h"
#include "tests/session_board/input_feeder.h"

int main(int argc, char** argv) {
  return boardMain(argc, argv, [](MyApp& root) {
    const QString name = qEnvironmentVariable("WB_INPUT_FEEDER");
    if (!name.isEmpty()) new InputFeeder(root, name);  // owned by the window
  });
}
