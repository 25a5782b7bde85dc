#pragma once

#include <string>

// Fill mode of a closed shape; "value" travels as the shape's "type".
class FShapeTransparentType {
 public:
  enum Value { fullyTransparent = 0, semiTransparent = 1, solid = 2 };

  constexpr FShapeTransparentType(Value v) : v_(v) {}  // NOLINT: used like the enumeration
  constexpr operator Value() const { return v_; }

  int value() const { return static_cast<int>(v_); }
  // Throws std::invalid_argument for a code outside the table.
  static FShapeTransparentType fromInt(long long code);
  std::string name() const;
  std::string toString() const { return "FShapeTransparentType." + name(); }

 private:
  Value v_;
};
