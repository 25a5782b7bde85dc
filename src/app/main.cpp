#include <QApplication>

#include "app/my_app.h"
#include "ui/cursor_indicator/custom_cursor_manager.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CustomCursorManager::registerCursors(CustomCursorManager::startupCursors());

  // The first launch argument is the second item: the program's name comes first.
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  MyApp root(arguments);
  root.resize(1600, 900);
  root.show();
  // Started without the host's arguments: nobody will send the join or a tool, so the board
  // builds its gestures itself and starts with the pen.
  if (!FWhiteBoardStatusState::parseLaunchArguments(arguments).fromHost) {
    root.board()->state().startStandaloneDrawing();
  }
  return app.exec();
}
