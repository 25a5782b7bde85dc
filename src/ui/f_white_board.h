#pragma once

#include <QStringList>
#include <QWidget>

class FWhiteboardStatus;

// The application's home page: shows the board view with the launch arguments.
class FWhiteBoard : public QWidget {
  Q_OBJECT
 public:
  explicit FWhiteBoard(QStringList arguments, QWidget* parent = nullptr);

  FWhiteboardStatus* board() const { return board_; }
  const QStringList arguments;

 private:
  FWhiteboardStatus* board_;  // child widget, owned by Qt
};
