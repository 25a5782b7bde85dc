#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

// Pixels that some piece of a stroke's path covers fully when filled on its own, and how many of
// those the drawn stroke leaves below alpha 200: holes where overlapping pieces cancel out.
struct PieceCoverage {
  int covered = 0;
  int holes = 0;
};

inline PieceCoverage pieceCoverage(const QImage& drawn, const QPainterPath& path) {
  QImage pieces(drawn.size(), QImage::Format_ARGB32_Premultiplied);
  pieces.fill(Qt::transparent);
  {
    QPainter p(&pieces);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QPolygonF& piece : path.toSubpathPolygons()) p.drawPolygon(piece);
  }
  PieceCoverage c;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      if (qAlpha(pieces.pixel(x, y)) < 255) continue;
      ++c.covered;
      if (qAlpha(drawn.pixel(x, y)) < 200) ++c.holes;
    }
  return c;
}
