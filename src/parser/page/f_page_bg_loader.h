#pragma once

#include "model/json_types.h"
#include "painter/custom_painter/f_page_bg_drawable.h"

// Builds a page background from the "bg" object of a page status.
class FPageBgLoader {
 public:
  virtual ~FPageBgLoader() = default;
  virtual FPageBgDrawablePtr load(const Json& object) = 0;
};
