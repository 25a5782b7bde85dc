#pragma once

#include <string>

#include "model/json_types.h"

// The kind chosen with the line and shape tools; "plt" is the position in declaration order and
// travels as "lineType".
class LineType {
 public:
  enum Value {
    LINE,
    SOLID_SINGLE,
    SOLID_DOUBLE,
    HOLLOW_SINGLE,
    HOLLOW_DOUBLE,
    PARALLELOGRAM,
    CAPSULE,
    RHOMBUS,
    HEXAGON,
    CIRCLE,
    TRIANGLE,
    RECT,
    PENTAGON,
  };
  static constexpr int kCount = PENTAGON + 1;

  constexpr LineType(Value v) : v_(v) {}  // NOLINT: used like the enumeration it wraps
  constexpr operator Value() const { return v_; }

  int plt() const { return static_cast<int>(v_); }
  // LINE for any code outside the table.
  static LineType fromInt(long long code);
  // A code, a text holding a code or a value name; LINE (with a log line for other types) else.
  static LineType fromObject(const Json& value);
  static LineType fromObject(LineType value) { return value; }
  std::string name() const;
  std::string toString() const { return "LineType." + name(); }

 private:
  Value v_;
};
