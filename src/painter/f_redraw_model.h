#pragma once

#include <memory>

#include "graphic/f_graphic.h"
#include "painter/f_drawer_type.h"

// What one frame draws live: the kind of the redraw task and, for start and doing, its graphic.
struct FRedrawModel {
  FRedrawModel(FDrawerType type, FGraphicPtr g) : drawerType(type), graphic(std::move(g)) {}

  FDrawerType drawerType;
  FGraphicPtr graphic;
};
