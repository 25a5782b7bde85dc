#pragma once

#include <QStringList>
#include <QWidget>

class FWhiteBoard;
class FWhiteboardStatus;

// The application's root window: no title, the board as its only page.
class MyApp : public QWidget {
  Q_OBJECT
 public:
  explicit MyApp(QStringList arguments, QWidget* parent = nullptr);

  FWhiteBoard* home() const { return home_; }
  FWhiteboardStatus* board() const;
  const QStringList arguments;

 private:
  FWhiteBoard* home_;  // child widget, owned by Qt
};
