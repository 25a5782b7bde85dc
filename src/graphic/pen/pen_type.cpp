/*
 * Maps each pen to its numeric code and its text name, and finds the pen for a code through pt(),
 * so the codes stand in one place.
 */
#include "graphic/pen/pen_type.h"

int PenType::pt() const {
  switch (v_) {
    case FUNTAINPEN:
      return 1;
    case NORMALPEN:
      return 2;
    case FOUNTAINPEN_WITHSPEED:
      return 3;
    case PRESSURES:
      return 4;
  }
  return 1;
}

PenType PenType::fromInt(long long code) {
  // Code 3 gives FOUNTAINPEN_WITHSPEED; 0 or 5 matches no pen and falls through.
  for (Value v : {FUNTAINPEN, NORMALPEN, FOUNTAINPEN_WITHSPEED, PRESSURES})
    if (PenType(v).pt() == code) return v;
  return FUNTAINPEN;
}

std::string PenType::name() const {
  switch (v_) {
    case FUNTAINPEN:
      return "FUNTAINPEN";
    case NORMALPEN:
      return "NORMALPEN";
    case FOUNTAINPEN_WITHSPEED:
      return "FOUNTAINPEN_WITHSPEED";
    case PRESSURES:
      return "PRESSURES";
  }
  return "FUNTAINPEN";
}
