#pragma once

#include <QPainter>
#include <QSizeF>
#include <functional>

// The board canvas's custom painter: clears the canvas, then runs the board painter's callback.
class FDrawPainter {
 public:
  using PaintCallback = std::function<void(QPainter& canvas, const QSizeF& size)>;

  explicit FDrawPainter(PaintCallback callback) : callback_(std::move(callback)) {}

  void paint(QPainter& canvas, const QSizeF& size) const;

 private:
  PaintCallback callback_;
};
