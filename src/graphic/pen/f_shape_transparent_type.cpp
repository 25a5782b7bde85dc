/*
 * Maps fill-mode codes to values and values to names, each through its own switch, so a new mode
 * needs a case in both.
 */
#include "graphic/pen/f_shape_transparent_type.h"

#include <stdexcept>

FShapeTransparentType FShapeTransparentType::fromInt(long long code) {
  switch (code) {
    case fullyTransparent:
      return fullyTransparent;
    case semiTransparent:
      return semiTransparent;
    case solid:
      return solid;
    default:
      throw std::invalid_argument("Unknown TransparencyType value: " + std::to_string(code));
  }
}

std::string FShapeTransparentType::name() const {
  switch (v_) {
    case fullyTransparent:
      return "fullyTransparent";
    case semiTransparent:
      return "semiTransparent";
    case solid:
      return "solid";
  }
  // Reached only if v_ holds something outside the three enumerators.
  return "fullyTransparent";
}
