#pragma once

#include <QColor>

#include "gesture/f_gesture.h"
#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"

// Base of the tool gestures that draw or erase: the properties the tool commands push in.
class FGestureTrace : public FGesture {
 public:
  FGestureTrace* toolSettings() override { return this; }
  // The arrow kind, for the tool that draws arrows; the others have none.
  virtual void setLineType(LineType) {}
  // Ends what is being typed, for the tool that takes text.
  virtual void finishTextInput() {}

  int alpha = 255;
  int penType = 2;  // a PenType code
  QColor color = QColor(0, 0, 0, 0);
  double size = 25.0;
  FShapeTransparentType fill = FShapeTransparentType::fullyTransparent;
};
