#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget board;
  board.setWindowTitle(QStringLiteral("Whiteboard"));
  board.setStyleSheet(QStringLiteral("background: black;"));
  board.resize(1600, 900);
  board.show();
  return app.exec();
}
