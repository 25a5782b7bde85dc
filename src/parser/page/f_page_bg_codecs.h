#pragma once

#include <QColor>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/json_types.h"
#include "painter/custom_painter/f_page_bg_drawable.h"

// Page backgrounds in the page status: "bgt" picks the codec, "bg" holds the colours ("c",
// "lc", "dc", as "#AARRGGBB") and, for a picture, its URL ("p").

// Makes a background with its own defaults and overwrites what the object carries. A colour text
// that is not hexadecimal, or a URL that is not text, throws: the message carrying it is not
// applied any further.
class FPageBgLoader {
 public:
  virtual ~FPageBgLoader() = default;
  virtual std::shared_ptr<FPageBgDrawable> load(const Json& object) const = 0;
};

// Writes a background of its own kind (chosen by the background's type id).
class FPageBgSaver {
 public:
  virtual ~FPageBgSaver() = default;
  virtual Json save(const std::shared_ptr<FPageBgDrawable>& background) const = 0;
};

// The colour rules of background objects.
class FPageBgColorCodec {
 public:
  // Text: the colour rule of every peer colour (ParserUtils::hexStringToColor); a FormatError
  // naming the key when not hexadecimal. An integer: 32-bit ARGB. Any other kind: none.
  static std::optional<QColor> read(const Json& value, const char* key = "c");
  static std::string write(const QColor& color);
  // Reads the key when present.
  static std::optional<QColor> readKey(const Json& object, const char* key);
};

// One loader and one saver per background id (the plain background's second id, 5, included).
void registerPageBgLoaders(std::map<int, std::shared_ptr<FPageBgLoader>>& table);
void registerPageBgSavers(std::map<int, std::shared_ptr<FPageBgSaver>>& table);

#define WB_BG_CODEC(Name, Base)                                               \
  class Name : public Base {                                                  \
   public:                                                                    \
    std::shared_ptr<FPageBgDrawable> load(const Json& object) const override; \
  };
#define WB_BG_SAVER(Name)                                                         \
  class Name : public FPageBgSaver {                                              \
   public:                                                                        \
    Json save(const std::shared_ptr<FPageBgDrawable>& background) const override; \
  };

WB_BG_CODEC(FGridDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FGridDenseDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FTianzigeDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FDotDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FEmptyDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FFourLineStaffDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FCoordinateGridDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FHorizontalStripesDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FVerticalStripesDrawableBgLoader, FPageBgLoader)
WB_BG_CODEC(FEnglishDrawableBgLoader, FPageBgLoader)
// The URL only: the picture is fetched by the page's URL background, never read from a path
// that a peer names.
WB_BG_CODEC(FPagePathBitmapDrawableLoader, FPageBgLoader)

WB_BG_SAVER(FGridDrawableBgSaver)
WB_BG_SAVER(FGridDenseDrawableBgSaver)
WB_BG_SAVER(FTianzigeDrawableBgSaver)
WB_BG_SAVER(FDotDrawableBgSaver)
WB_BG_SAVER(FEmptyDrawableBgSaver)
WB_BG_SAVER(FFourLineStaffDrawableBgSaver)
WB_BG_SAVER(FCoordinateGridDrawableBgSaver)
WB_BG_SAVER(FHorizontalStripesDrawableBgSaver)
WB_BG_SAVER(FVerticalStripesDrawableBgSaver)
WB_BG_SAVER(FEnglishDrawableBgSaver)
// An empty object for anything but a bitmap background; never the local path.
WB_BG_SAVER(FPagePathBitmapDrawableSaver)

#undef WB_BG_CODEC
#undef WB_BG_SAVER
