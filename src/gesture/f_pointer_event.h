#pragma once

#include <QPointF>
#include <cstdint>

// Kinds of pointing device a pointer event can come from.
enum class FPointerDevice { mouse, touch, stylus, invertedStylus, unknown };

// One pointer event as the board view hands it to the gestures.
struct FPointerEvent {
  enum class Kind { down, move, up };

  Kind kind = Kind::down;
  int pointer = 0;        // pointer id: one per finger, pen or mouse
  QPointF position;       // view pixels, in the frame of the centring offsets
  int64_t timeStamp = 0;  // microseconds
  double pressure = 1.0;
  FPointerDevice device = FPointerDevice::mouse;
};
