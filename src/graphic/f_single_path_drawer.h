#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <optional>

// Paints one path with one paint (the stroke of a trace).
class FSinglePathDrawer {
 public:
  // What a paint carries: defaults are those of a new paint (anti-aliased, stroked, butt caps,
  // miter joins, source-over, opaque black).
  struct Paint {
    enum class Style { stroke, fill };
    QColor color = QColor(0, 0, 0);
    Style style = Style::stroke;
    double strokeWidth = 0;  // 0: a hairline
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 4;
    bool antiAlias = true;
    QPainter::CompositionMode blendMode = QPainter::CompositionMode_SourceOver;
  };

  // Nothing until a path is set.
  void draw(QPainter& canvas) const;
  // The same through Qt's stroker and fill only: what draw's own rasteriser must match.
  void drawWithQt(QPainter& canvas) const;
  // The same by the own rasterisers only: false, drawing nothing, when they cannot draw it.
  bool drawItself(QPainter& canvas) const;
  // Whether drawItself draws with this paint on this painter (a path it declines aside).
  bool drawsItself(const QPainter& canvas) const;

  Paint paint;
  std::optional<QPainterPath> path;

 private:
  bool ownStroke() const;
};
