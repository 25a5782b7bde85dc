#pragma once

#include <QPainter>
#include <QSizeF>
#include <functional>

// The board canvas's custom painter: clears the canvas, then runs the board painter's callback.
// A callback that sets every pixel itself (an opaque blit) spares the clear.
class FDrawPainter {
 public:
  using PaintCallback = std::function<void(QPainter& canvas, const QSizeF& size)>;

  explicit FDrawPainter(PaintCallback callback, bool callbackClears = false)
      : callback_(std::move(callback)), callbackClears_(callbackClears) {}

  void paint(QPainter& canvas, const QSizeF& size) const;

 private:
  PaintCallback callback_;
  bool callbackClears_;
};
