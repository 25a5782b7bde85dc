/*
 * Fills the page with one FWhiteboardStatus child, built from the member arguments because args
 * has been moved from by then.
 */
#include "ui/f_white_board.h"

#include <QVBoxLayout>

#include "ui/f_whiteboard_status.h"

FWhiteBoard::FWhiteBoard(QStringList args, QWidget* parent)
    : QWidget(parent), arguments(std::move(args)), board_(new FWhiteboardStatus(arguments, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(board_);
}
