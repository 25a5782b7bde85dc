#pragma once

#include "parser/graphic/f_graphic_loader.h"
#include "parser/graphic/f_graphic_saver.h"

// Texts: the text, its colour, font size and position. Built with the text graphic; the
// registries add it under WB_HAS_TEXT_GRAPHIC.
#if __has_include("graphic/f_graphic_text.h")
#define WB_HAS_TEXT_GRAPHIC 1

class FGraphicTextSaver : public FGraphicSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FGraphic& graphic) override;
};

class FGraphicTextLoader : public FGraphicLoader {
 protected:
  FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;
};

#endif
