#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QLocalServer>
#include <QObject>
#include <QPointF>
#include <string>

class BoardProbe;
class MyApp;

// Test-only: drives a board process from a test through a local socket. It posts the mouse and
// input-method events a user would make to the board's view and answers what the board holds.
// One command per line, one answer line each:
//   press|move|release X Y   left-button mouse events at view coordinates
//   press|move|release X Y P the same with a stylus pressing with pressure P (0 to 1)
//   hover X Y                a move without buttons; leave: the pointer leaves the view
//   type TEXT                commits TEXT to the focused text field ("no field" without one)
//   stats                    a JSON object describing the board (see InputFeeder::stats)
//   grab PATH                saves what the window shows as PNG
//   screen PATH              saves the canvas as the window last painted it (no new paint) as
//                            PNG; answers the board's own widgets shown over it, in canvas
//                            pixels: a JSON list of [x, y, width, height]
//   button NAME              clicks the shown button of that object name (the selection's
//                            toolbar: "Copy", "Top", "Bottom", "Delete", "Color"); "no button"
//                            without one
//   shown NAME               "yes" while a button of that name shows, else "no"
//   pick COLOR               picks COLOR ("#RRGGBB") on the shown colour panel ("no panel")
//   page                     the current page's graphics as peers receive them (see page())
//   watch, stall, joined, settled, memory   timings and sizes for benchmarks (see BoardProbe)
class InputFeeder : public QObject {
 public:
  InputFeeder(MyApp& root, const QString& socketName);

 private:
  void onConnection();
  std::string answer(const QString& line);
  std::string stats() const;
  std::string page() const;
  void mouse(QEvent::Type type, QPointF position, Qt::MouseButtons held);
  void stylus(QEvent::Type type, QPointF position, double pressure);
  quint64 nextTimestamp();

  MyApp& root_;
  BoardProbe* probe_;  // owned by the window
  QLocalServer server_;
  QElapsedTimer clock_;
  quint64 lastTimestamp_ = 0;
};
