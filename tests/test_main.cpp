#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QThreadPool>

#include "painter/f_cache_renderer.h"
#include "utils/network_source.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Per-move lines would drown the output; the environment's rules still win.
  QLoggingCategory::setFilterRules(QStringLiteral("wb.verbose=false"));
  // The boards here count the network as reachable, whatever the machine's network service says.
  setPlatformNetworkAllowed(false);
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  // Recordings a test left on the workers end before the application goes.
  FCacheRenderer::recordingPool()->waitForDone();
  FCacheRenderer::areaPool()->waitForDone();
  QThreadPool::globalInstance()->waitForDone();
  return code;
}
