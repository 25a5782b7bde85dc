/*
 * Turns a peer's JSON object into a graphic in two steps: the subclass builds it from its typed
 * keys, then the common keys set id, transform, label position and visibility on the result.
 * Strict reads deep inside signal a fault by throwing, and load4Remote catches it, so a
 * half-filled graphic is not handed out.
 */
#include "parser/graphic/f_graphic_loader.h"

#include <QDebug>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

namespace {

// Lenient: anything but a finite number gives -1.0.
double labelCoordinate(const Json& map, const char* key) {
  const double v = Utils::getValue<double>(map, key, -1.0);
  return std::isfinite(v) ? v : -1.0;
}

bool isPositiveInteger(const Json* v) {
  // Booleans and reals such as 1.0 do not count as integers here.
  if (!v || !v->is_number_integer()) return false;
  // Unsigned values are compared as unsigned, since one above the int64_t range would turn
  // negative in the signed read.
  return v->is_number_unsigned() ? v->get<uint64_t>() > 0 : v->get<int64_t>() > 0;
}

}  // namespace

FGraphicPtr FGraphicLoader::load4Remote(const Json& map,
                                        std::unique_ptr<FGraphicPrepared> prepared) {
  try {
    if (!map.is_object()) throw FormatError("g", "not an object");
    FGraphicPtr graphic = prepared ? loadPreparedChild4Remote(map, std::move(prepared))
                                   : loadChildToGraphic4Remote(map);
    if (!graphic) return nullptr;
    applyCommonKeys(map, *graphic);
    return graphic;
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("FGraphicLoader load4Remote: graphic skipped, ") +
                              QString::fromUtf8(e.what());
    return nullptr;
  }
}

void FGraphicLoader::applyCanvasSize(const Json& map, FGraphic& graphic) {
  if (const auto size = ParserUtils::readCanvasSize(map))
    graphic.setCanvasSize(size->first, size->second);
}

void FGraphicLoader::applyCommonKeys(const Json& map, FGraphic& graphic) {
  graphic.gid = ParserUtils::requireString(map, "id");
  if (const Json* t = ParserUtils::find(map, "transform"); t && t->is_array()) {
    // Missing trailing items stay zero and items past the sixth are ignored: [2, 0, 0, 2] is read
    // as 2, 0, 0, 2, 0, 0.
    std::vector<double> six(6, 0.0);
    for (size_t i = 0; i < std::min<size_t>(t->size(), 6); ++i)
      six[i] = ParserUtils::requireReal((*t)[i], "transform");
    const Matrix4 m = ParserUtils::floatArray2Matrix(six);
    // A singular matrix would hide the graphic for good: its inverse falls back to identity.
    if (!ParserUtils::isUsableMatrix(m)) throw FormatError("transform", "degenerate matrix");
    graphic.transformMatrix = m;
    graphic.transformEnd();
  }
  graphic.setNameLabelStartPointF(labelCoordinate(map, "nl_p_x"), labelCoordinate(map, "nl_p_y"));
  // The key reads opposite to its name: 1 means shown, while 0, a negative number, true or a
  // missing key hides the graphic.
  graphic.shown = isPositiveInteger(ParserUtils::find(map, "delete"));
}
