#pragma once

#include "parser/graphic/f_graphic_loader.h"
#include "parser/graphic/f_graphic_saver.h"

// Texts: the text, its colour, font size and position.

class FGraphicTextSaver : public FGraphicSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FGraphic& graphic) override;
};

class FGraphicTextLoader : public FGraphicLoader {
 protected:
  FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;
};
