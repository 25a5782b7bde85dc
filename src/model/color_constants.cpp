/*
 * Supplies the board's fixed colours. Each is parsed from its hex text on the first call and kept
 * in a function static, so later calls return the same object.
 */
#include "model/color_constants.h"

#include "model/utils.h"

namespace {
// Text that hexToColor() cannot turn into a colour yields an invalid QColor instead of an error.
QColor fromHex(const char* text) { return Utils::hexToColor(text).value_or(QColor()); }
}  // namespace

const QColor& ColorConstants::colorTypeOne() {
  static const QColor c = fromHex("#000000");
  return c;
}
const QColor& ColorConstants::colorTypeSix() {
  static const QColor c = fromHex("#00BF50");
  return c;
}
const QColor& DefaultBgColors::LightBgColor() {
  static const QColor c = fromHex("#F1F3F6");
  return c;
}
const QColor& DefaultBgColors::DarkBgColor() {
  static const QColor c = fromHex("#565657");
  return c;
}
const QColor& DefaultBgColors::DotColor() {
  static const QColor c = fromHex("#0CE4E7EA");
  return c;
}
const QColor& DefaultBgColors::ForegroundColor() {
  static const QColor c = fromHex("#000000");
  return c;
}
