/*
 * Builds the root window around a single board widget that fills a layout without margins, then
 * initializes the window service with this window. Questions about the current board are forwarded
 * to that widget.
 */
#include "app/my_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "ui/f_white_board.h"
#include "ui/f_whiteboard_status.h"
#include "ui/window_service.h"
#include "utils/network_source.h"

// arguments is declared before home_, so it is already filled when the board receives it.
MyApp::MyApp(QStringList args, QWidget* parent)
    : QWidget(parent), arguments(std::move(args)), home_(new FWhiteBoard(arguments, this)) {
  setWindowTitle(QString());
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(home_);
  WindowService::instance().ensureInitialized(this);
  // Here rather than on the host's JoinWhiteBoard, which would wait for it.
  loadNetworkBackend();
}

FWhiteboardStatus* MyApp::board() const { return home_->board(); }
