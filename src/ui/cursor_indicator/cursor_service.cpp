/*
 * Builds cursors from raw pixel buffers and keeps them in one map shared by the static methods.
 * Registration must come before lookup, as cursorFor hands out a copy and a later registration
 * does not change it.
 */
#include "ui/cursor_indicator/cursor_service.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>

std::map<QString, QCursor>& CursorService::registry() {
  static std::map<QString, QCursor> cursors;
  return cursors;
}

QString CursorService::registerCursor(const QString& name, const QByteArray& bgra, int w, int h,
                                      double hotX, double hotY) {
  // Widened before multiplying, so large sizes do not overflow int. A longer buffer is accepted
  // and its tail ignored.
  if (w <= 0 || h <= 0 || bgra.size() < static_cast<qsizetype>(w) * h * 4) return {};
  QImage image(w, h, QImage::Format_ARGB32);
  const auto* px = reinterpret_cast<const uchar*>(bgra.constData());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const uchar* p = px + (static_cast<qsizetype>(y) * w + x) * 4;
      line[x] = qRgba(p[2], p[1], p[0], p[3]);
    }
  }
  // A hot spot on the far edge (w or h) names the last pixel for the platform.
  auto clampHot = [](double v, int extent) {
    // NaN and infinities become 0; for a width of 32, a hot spot of 32 becomes 31.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(extent - 1)));
  };
  // Registering a name again replaces its cursor.
  registry().insert_or_assign(
      name, QCursor(QPixmap::fromImage(image), clampHot(hotX, w), clampHot(hotY, h)));
  return name;
}

bool CursorService::isRegistered(const QString& key) { return registry().count(key) > 0; }

QCursor CursorService::cursorFor(const QString& key) {
  const auto it = registry().find(key);
  return it == registry().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void CursorService::resetForTests() { registry().clear(); }
