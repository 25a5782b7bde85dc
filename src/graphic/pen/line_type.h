#pragma once

#include <string>

#include "model/json_types.h"

// Every kind in declaration order; a kind's name is its value's.
#define WB_LINE_TYPES(X) \
  X(LINE)                \
  X(SOLID_SINGLE)        \
  X(SOLID_DOUBLE)        \
  X(HOLLOW_SINGLE)       \
  X(HOLLOW_DOUBLE)       \
  X(PARALLELOGRAM)       \
  X(CAPSULE)             \
  X(RHOMBUS)             \
  X(HEXAGON)             \
  X(CIRCLE)              \
  X(TRIANGLE)            \
  X(RECT)                \
  X(PENTAGON)

// The kind chosen with the line and shape tools; "plt" is the position in declaration order and
// travels as "lineType".
class LineType {
 public:
#define WB_LINE_TYPE_VALUE(name) name,
  enum Value { WB_LINE_TYPES(WB_LINE_TYPE_VALUE) };
#undef WB_LINE_TYPE_VALUE
#define WB_LINE_TYPE_ONE(name) +1
  static constexpr int kCount = 0 WB_LINE_TYPES(WB_LINE_TYPE_ONE);
#undef WB_LINE_TYPE_ONE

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
