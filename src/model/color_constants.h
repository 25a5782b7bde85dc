/*
 * Gives the board's default pen, marker and background colours as references to shared constants,
 * which callers need not copy.
 */
#pragma once

#include <QColor>

class ColorConstants {
 public:
  static const QColor& colorTypeOne();  // default pen colour
  static const QColor& colorTypeSix();  // default marker colour
};

class DefaultBgColors {
 public:
  static const QColor& LightBgColor();
  static const QColor& DarkBgColor();
  static const QColor& DotColor();
  static const QColor& ForegroundColor();
};
