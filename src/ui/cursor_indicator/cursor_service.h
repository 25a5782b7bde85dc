#pragma once

#include <QByteArray>
#include <QCursor>
#include <QString>
#include <map>

// The process's custom mouse cursors, registered from raw pixels under a key and set by key.
class CursorService {
 public:
  // Pixels are blue, green, red, alpha per pixel, row by row. Answers the key (the name).
  // A buffer too small for w x h registers nothing and answers an empty key.
  static QString registerCursor(const QString& name, const QByteArray& bgra, int w, int h,
                                double hotX, double hotY);
  static bool isRegistered(const QString& key);
  // The cursor of a key; the arrow for a key that was never registered.
  static QCursor cursorFor(const QString& key);
  // Tests start without cursors.
  static void resetForTests();

 private:
  static std::map<QString, QCursor>& registry();
};
