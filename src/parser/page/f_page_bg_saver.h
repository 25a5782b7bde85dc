#pragma once

#include "model/json_types.h"
#include "painter/custom_painter/f_page_bg_drawable.h"

// Writes a page background as the "bg" object of the page status.
class FPageBgSaver {
 public:
  virtual ~FPageBgSaver() = default;
  virtual Json save(FPageBgDrawable& background) = 0;
};
