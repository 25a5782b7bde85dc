#pragma once

#include <QColor>

#include "gesture/f_gesture.h"
#include "graphic/pen/f_shape_transparent_type.h"

// Base of the tool gestures that draw or erase: the properties the tool commands push in.
class FGestureTrace : public FGesture {
 public:
  int alpha = 255;
  int penType = 2;  // a PenType code
  QColor color = QColor(0, 0, 0, 0);
  double size = 25.0;
  FShapeTransparentType fill = FShapeTransparentType::fullyTransparent;
};
