#pragma once

#include <QColor>

// Content graphics whose exact black or white follows the page background.
class FAutoUpdateColorInterface {
 public:
  virtual ~FAutoUpdateColorInterface() = default;
  virtual QRgb getGraphicColor() = 0;  // ARGB
  virtual void setGraphicColor(QRgb argb) = 0;
};
