/*
 * Turns the "bg" object of a page status into a background drawable and back. A load starts from a
 * drawable with its own defaults and overwrites only what the object carries in a readable form; a
 * save casts the drawable to its kind and writes its colours as text. Patterns that differ only in
 * their drawable class share one pair of templates, stamped out by a macro, while dots, the plain
 * background and the picture have bodies of their own. The two register functions expand one table
 * of rows, so that a background code gets its loader and its saver together.
 */
#include "parser/page/f_page_bg_codecs.h"

#include <cstdint>
#include <stdexcept>

#include "model/color_constants.h"
#include "model/utils.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/coordinate_grid_drawable.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/empty_bg_drawable.h"
#include "painter/custom_painter/english_drawable.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "painter/custom_painter/four_line_staff_drawable.h"
#include "painter/custom_painter/grid_dense_drawable.h"
#include "painter/custom_painter/grid_drawable.h"
#include "painter/custom_painter/horizontal_stripes_drawable.h"
#include "painter/custom_painter/tianzige_drawable.h"
#include "painter/custom_painter/vertical_stripes_drawable.h"
#include "parser/parser_utils.h"

namespace {

// Line colour and background colour: every ruled pattern.
template <typename D>
std::shared_ptr<FPageBgDrawable> loadRuled(const Json& object) {
  // A key that is missing, or whose value is no colour, leaves the default of D in place, so an
  // empty object gives the pattern in its default colours.
  auto d = std::make_shared<D>();
  if (auto c = FPageBgColorCodec::readKey(object, "c")) d->setBgColor(*c);
  if (auto lc = FPageBgColorCodec::readKey(object, "lc")) d->setLineColor(*lc);
  return d;
}

// Gives the drawable as the kind the saver writes. A null background fails the cast just as
// another kind does, so both throw before a colour is read.
template <typename D>
std::shared_ptr<D> own(const std::shared_ptr<FPageBgDrawable>& background) {
  auto d = std::dynamic_pointer_cast<D>(background);
  if (!d) throw std::invalid_argument("background of another kind");
  return d;
}

// The reverse of loadRuled, with the same two keys. D needs getLineColor and getBgColor.
template <typename D>
Json saveRuled(const std::shared_ptr<FPageBgDrawable>& background) {
  const auto d = own<D>(background);
  Json o = Json::object();
  o["lc"] = FPageBgColorCodec::write(d->getLineColor());
  o["c"] = FPageBgColorCodec::write(d->getBgColor());
  return o;
}

}  // namespace

std::optional<QColor> FPageBgColorCodec::read(const Json& value, const char* key) {
  if (value.is_string()) return ParserUtils::hexStringToColor(value.get<std::string>(), key);
  // Asked before is_number_integer, which holds for unsigned values too. The mask keeps the low 32
  // bits: 0x1FF000000 gives 0xFF000000, opaque black. fromRgba keeps the alpha byte, which the
  // QColor constructor taking a QRgb would ignore.
  if (value.is_number_unsigned()) {
    return QColor::fromRgba(static_cast<QRgb>(value.get<uint64_t>() & 0xFFFFFFFFu));
  }
  // Reached by signed values, such as a colour sent as a negative 32-bit number: -16777216 widens
  // to 0xFFFFFFFFFF000000, and the cast to QRgb leaves 0xFF000000.
  if (value.is_number_integer()) {
    return QColor::fromRgba(static_cast<QRgb>(static_cast<uint64_t>(value.get<int64_t>())));
  }
  // A float, a boolean, null or a container is not an error: the caller sees no colour and keeps
  // what it had.
  return std::nullopt;
}

std::string FPageBgColorCodec::write(const QColor& color) { return Utils::colorToHex8(color); }

// Hands the key on to read(), so that a format error names the field it came from. No result can
// mean a missing key or an unreadable value; a caller that must tell them apart has to look for
// the key itself.
std::optional<QColor> FPageBgColorCodec::readKey(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return read(*it, key);
}

// Pastes the prefix into the two class names declared in the header: FGridDrawable defines
// FGridDrawableBgLoader::load and FGridDrawableBgSaver::save.
#define WB_RULED_CODEC(Prefix, Drawable)                                                 \
  std::shared_ptr<FPageBgDrawable> Prefix##BgLoader::load(const Json& object) const {    \
    return loadRuled<Drawable>(object);                                                  \
  }                                                                                      \
  Json Prefix##BgSaver::save(const std::shared_ptr<FPageBgDrawable>& background) const { \
    return saveRuled<Drawable>(background);                                              \
  }

// A pattern fits here when a line colour and a background colour are all it stores. A new one also
// needs its two classes declared in the header and a row in the table of codes below.
WB_RULED_CODEC(FGridDrawable, GridDrawable)
WB_RULED_CODEC(FGridDenseDrawable, GridDenseDrawable)
WB_RULED_CODEC(FTianzigeDrawable, TianzigeDrawable)
WB_RULED_CODEC(FFourLineStaffDrawable, FourLineStaffDrawable)
WB_RULED_CODEC(FCoordinateGridDrawable, CoordinateGridDrawable)
WB_RULED_CODEC(FHorizontalStripesDrawable, HorizontalStripesDrawable)
WB_RULED_CODEC(FVerticalStripesDrawable, VerticalStripesDrawable)
WB_RULED_CODEC(FEnglishDrawable, EnglishDrawable)
#undef WB_RULED_CODEC

std::shared_ptr<FPageBgDrawable> FDotDrawableBgLoader::load(const Json& object) const {
  // Dots keep their colour in dotColor and under "dc"; an "lc" in the object is not read.
  auto d = std::make_shared<DotDrawable>();
  if (auto c = FPageBgColorCodec::readKey(object, "c")) d->setBgColor(*c);
  if (auto dc = FPageBgColorCodec::readKey(object, "dc")) d->dotColor = *dc;
  return d;
}

Json FDotDrawableBgSaver::save(const std::shared_ptr<FPageBgDrawable>& background) const {
  const auto d = own<DotDrawable>(background);
  Json o = Json::object();
  o["dc"] = FPageBgColorCodec::write(d->dotColor);
  o["c"] = FPageBgColorCodec::write(d->getBgColor());
  return o;
}

// Serves two codes, empty and emptySecond, through two rows of the table.
std::shared_ptr<FPageBgDrawable> FEmptyDrawableBgLoader::load(const Json& object) const {
  auto d = std::make_shared<EmptyBgDrawable>();
  if (auto c = FPageBgColorCodec::readKey(object, "c")) d->setBgColor(*c);
  return d;
}

Json FEmptyDrawableBgSaver::save(const std::shared_ptr<FPageBgDrawable>& background) const {
  const auto d = own<EmptyBgDrawable>(background);
  Json o = Json::object();
  o["c"] = FPageBgColorCodec::write(d->getBgColor());
  return o;
}

std::shared_ptr<FPageBgDrawable> FPagePathBitmapDrawableLoader::load(const Json& object) const {
  auto d = std::make_shared<FPagePathBitmapDrawable>();
  // This transparent start survives in one case: "c" is present but is no colour, as in "c": true.
  // A missing "c" is replaced by the dark default below.
  d->setBgColor(QColor::fromRgba(0));
  if (object.is_object()) {
    if (const auto p = object.find("p"); p != object.end()) {
      // A null "p" throws as well; only an absent one leaves the URL as the drawable made it.
      if (!p->is_string()) throw std::invalid_argument("type error: \"p\" is not a text");
      d->url = QString::fromStdString(p->get<std::string>());
    }
  }
  // Looks for the key itself, because readKey answers a missing and an unreadable "c" alike and
  // the two end in different colours here.
  if (!object.is_object() || !object.contains("c")) {
    d->setBgColor(DefaultBgColors::DarkBgColor());
  } else if (auto c = FPageBgColorCodec::readKey(object, "c")) {
    d->setBgColor(*c);
  }
  return d;
}

Json FPagePathBitmapDrawableSaver::save(const std::shared_ptr<FPageBgDrawable>& background) const {
  const auto d = std::dynamic_pointer_cast<FPagePathBitmapDrawable>(background);
  Json o = Json::object();
  if (!d) return o;
  o["p"] = d->url.toStdString();
  o["c"] = FPageBgColorCodec::write(d->getBgColor());
  return o;
}

// Each background code with its codecs, F<Codec>Loader and F<Codec>Saver; both registries are
// filled from these rows.
#define WB_PAGE_BACKGROUNDS(X)                      \
  X(grid, GridDrawableBg)                           \
  X(emptySecond, EmptyDrawableBg)                   \
  X(tianzige, TianzigeDrawableBg)                   \
  X(gridDense, GridDenseDrawableBg)                 \
  X(dot, DotDrawableBg)                             \
  X(empty, EmptyDrawableBg)                         \
  X(fourLineStaff, FourLineStaffDrawableBg)         \
  X(coordinateGrid, CoordinateGridDrawableBg)       \
  X(horizontalStripes, HorizontalStripesDrawableBg) \
  X(verticalStripes, VerticalStripesDrawableBg)     \
  X(english, EnglishDrawableBg)                     \
  X(bitmap, PagePathBitmapDrawable)

// The codec name is pasted between F and Loader, so the picture's row has no "Bg" in it: its class
// is FPagePathBitmapDrawableLoader. An entry already in the table under one of these codes is
// replaced.
void registerPageBgLoaders(std::map<int, std::shared_ptr<FPageBgLoader>>& t) {
#define WB_ADD_BG_LOADER(code, Codec) t[WBBgType::code] = std::make_shared<F##Codec##Loader>();
  WB_PAGE_BACKGROUNDS(WB_ADD_BG_LOADER)
#undef WB_ADD_BG_LOADER
}

void registerPageBgSavers(std::map<int, std::shared_ptr<FPageBgSaver>>& t) {
#define WB_ADD_BG_SAVER(code, Codec) t[WBBgType::code] = std::make_shared<F##Codec##Saver>();
  WB_PAGE_BACKGROUNDS(WB_ADD_BG_SAVER)
#undef WB_ADD_BG_SAVER
}

#undef WB_PAGE_BACKGROUNDS
