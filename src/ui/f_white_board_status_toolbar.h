#pragma once

#include <QColor>
#include <optional>
#include <string>

#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"
#include "graphic/pen/pen_type.h"

// The host's tool commands: the words of their messages and what each selects.
class FWhiteBoardStatusToolbar {
 public:
  // "s" 2, "sm" 3, "m" 4, "ml" 5, "l" 6: pen, marker and shape sizes.
  static std::optional<int> strokeSizeOfWord(const std::string& word);
  // "s" 20, "sm" 24, "m" 28, "l" 32 ("ml" is no text size).
  static std::optional<int> textSizeOfWord(const std::string& word);
  // "line", "solidArrow", ... "pentagon".
  static std::optional<LineType> lineTypeOfWord(const std::string& word);
  // "fill" solid, "translucent" semi-transparent, anything else fully transparent.
  static FShapeTransparentType fillOfWord(const std::string& word);
  // "normal" NORMALPEN, "pressure" PRESSURES.
  static std::optional<PenType> penTypeOfWord(const std::string& word);
  // An optional "#" and exactly 3, 6 or 8 hexadecimal digits: RGB doubled, RRGGBB opaque,
  // AARRGGBB.
  static std::optional<QColor> colorOfText(const std::string& text);
};
