#include "app/board_main.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include "app/my_app.h"
#include "painter/f_cache_renderer.h"
#include "plugins/host_messenger.h"
#include "ui/cursor_indicator/custom_cursor_manager.h"
#include "utils/private_runtime_dir.h"

int boardMain(int argc, char** argv, const std::function<void(MyApp&)>& extend) {
  const PrivateRuntimeDir runtimeDir;
  QApplication app(argc, argv);
  // Declared after the application, so it runs once the window is gone and before the
  // application (and its fonts) go: page recordings still on the workers end first.
  struct WorkersDone {
    ~WorkersDone() {
      FCacheRenderer::recordingPool()->waitForDone();
      QThreadPool::globalInstance()->waitForDone();
    }
  } workersDone;
  CustomCursorManager::registerCursors(CustomCursorManager::startupCursors());

  // The first launch argument is the second item: the program's name comes first.
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  // The host names its channel; the board connects once it is shown and can answer.
  auto& host = HostMessenger::instance();
  if (host.setupFromArguments(arguments)) {
    // A board without its host has nobody to serve: it closes like its window would.
    // Deferred: a refused connection is reported while the window is still being shown.
    host.onClosed = [] { QTimer::singleShot(0, [] { QApplication::closeAllWindows(); }); };
  }
  MyApp root(arguments);
  root.resize(1600, 900);
  if (extend) extend(root);
  root.show();
  const int code = app.exec();
  host.setTransport(nullptr);  // the socket goes before the application object
  return code;
}
