#pragma once

#include <string>

// Which pen draws a free-hand trace. The codes travel as "pt" and start at 1.
class PenType {
 public:
  enum Value { FUNTAINPEN, NORMALPEN, FOUNTAINPEN_WITHSPEED, PRESSURES };

  constexpr PenType(Value v) : v_(v) {}  // NOLINT: used like the enumeration it wraps
  constexpr operator Value() const { return v_; }

  int pt() const;
  // The first value whose code matches; FUNTAINPEN for any other code.
  static PenType fromInt(long long code);
  std::string name() const;
  std::string toString() const { return "PenType." + name(); }

 private:
  Value v_;
};
