/*
 * Converts eight kinds of shape to and from JSON. Each saver checks the shape's class by a cast
 * and adds its keys to the map of common ones. Each loader starts from a default shape, sets
 * canvas size, stroke and fill first and the geometry last, and returns it for the common keys to
 * be applied. A line, arrow, circle, capsule or hexagon whose geometry is absent keeps its default
 * one, while a triangle, quadrilateral or pentagon without its vertices gives no graphic at all.
 */
#include "parser/graphic/f_graphic_shape_codecs.h"

#include <algorithm>
#include <vector>

#include "graphic/f_graphic_shape.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

namespace {

using Points = std::vector<QPointF>;

Json pointJson(QPointF p) { return Json::array({double(p.x()), double(p.y())}); }

Json pointsJson(const Points& points) {
  Json out = Json::array();
  for (const auto& p : points) out.push_back(pointJson(p));
  return out;
}

std::string colorText(const QColor& c) { return ParserUtils::colorToString(c, false); }

// "ps": the value's text as a real; the shape keeps the first size as its base.
void readStrokeSize(const Json& map, FGraphicShape& shape) {
  // Without the key the shape keeps the size it was constructed with. A size that is present is
  // clamped before the shape sees it, so the base size is never taken from an unclamped value.
  if (const Json* ps = ParserUtils::find(map, "ps"))
    shape.setStrokeSize(ParserUtils::clampStrokeSize(ParserUtils::realFromText(*ps, "ps")));
}

// "pc": the value's text through the colour parser; the circle wants a text.
void readStrokeColor(const Json& map, FGraphicShape& shape, bool requireText = false) {
  const Json* pc = ParserUtils::find(map, "pc");
  if (!pc) return;
  // The check has to come before Utils::textOf, which would otherwise turn a number into text and
  // let it through to the colour parser.
  if (requireText && !pc->is_string()) throw FormatError("pc", "not a text");
  shape.setStrokeColor(ParserUtils::hexStringToColor(Utils::textOf(*pc), "pc"));
}

// "pt" of a closed shape: an integer fill-mode code; an unknown code throws.
void readFillMode(const Json& map, FGraphicClosedShape& shape) {
  if (const Json* pt = ParserUtils::find(map, "pt"))
    shape.setShapeType(ParserUtils::requireInt(*pt, "pt"));
}

// A list of points, each a list whose items 0 and 1 are numbers; empty when the key is absent.
std::optional<Points> readPointList(const Json& map, const char* key) {
  const Json* v = ParserUtils::find(map, key);
  // An absent key gives nullopt, while a present but empty list gives an empty vector; a single
  // bad entry throws and discards the whole list.
  if (!v) return std::nullopt;
  Points out;
  for (const Json& entry : ParserUtils::requireList(*v, key))
    out.push_back(ParserUtils::requirePoint(entry, key));
  return out;
}

// "pps" / "ppe" of the lines: used only when a list of at least two items.
std::optional<QPointF> readLineEnd(const Json& map, const char* key) {
  const Json* v = ParserUtils::find(map, key);
  // Values that cannot be a point at all are ignored, but a list that is long enough is read
  // strictly: [5] leaves the end at its default, whereas a list of two items that requirePoint
  // refuses stops the load.
  if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
  return ParserUtils::requirePoint(*v, key);
}

}  // namespace

// ---- line -----------------------------------------------------------------------------------

std::optional<Json> FGraphicLineSaver::saveChildToString(Json map, FGraphic& g) {
  auto* line = dynamic_cast<FGraphicLine*>(&g);
  if (!line) return std::nullopt;
  map["pc"] = colorText(line->getStrokeColor());
  map["ps"] = double(line->baseStrokeSize);
  // The ends come from points and not from transformedPoints, because the matrix travels apart
  // under "transform" and the loader applies it again. Writing transformed ends would apply it
  // twice.
  map["pps"] = pointJson(line->points[0]);
  map["ppe"] = pointJson(line->points[1]);
  // A constant rather than a fill mode, since a line has no inside to fill; the loader does not
  // read it back.
  map["pt"] = FGraphicType::typeLine;
  return map;
}

FGraphicPtr FGraphicLineLoader::loadChildToGraphic4Remote(const Json& map) {
  auto line = std::make_shared<FGraphicLine>();
  applyCanvasSize(map, *line);
  readStrokeSize(map, *line);
  readStrokeColor(map, *line);
  // Both arrays get the same value, so the transformed copy agrees with the original even when the
  // object has no transform. The two ends are independent: one may be set while the other keeps
  // its default.
  if (const auto p = readLineEnd(map, "pps")) line->points[0] = line->transformedPoints[0] = *p;
  if (const auto p = readLineEnd(map, "ppe")) line->points[1] = line->transformedPoints[1] = *p;
  return line;
}

// ---- arrow line -----------------------------------------------------------------------------

std::optional<Json> FGraphicArrowLineSaver::saveChildToString(Json map, FGraphic& g) {
  auto* arrow = dynamic_cast<FGraphicArrowLine*>(&g);
  if (!arrow) return std::nullopt;
  map["pc"] = colorText(arrow->getStrokeColor());
  map["ps"] = double(arrow->baseStrokeSize);
  map["pps"] = pointJson(arrow->points[0]);
  map["ppe"] = pointJson(arrow->points[1]);
  map["pt"] = FGraphicType::typeArrowLine;
  // The line type is the one key an arrow line has beyond those of a plain line; the loader feeds
  // it to LineType::fromInt.
  map["plt"] = arrow->lineType.plt();
  return map;
}

FGraphicPtr FGraphicArrowLineLoader::loadChildToGraphic4Remote(const Json& map) {
  auto arrow = std::make_shared<FGraphicArrowLine>();
  applyCanvasSize(map, *arrow);
  readStrokeSize(map, *arrow);
  readStrokeColor(map, *arrow);
  // An absent key keeps the default line type. The value goes through intFromText, a different
  // read from the requireInt used for the fill mode.
  if (const Json* plt = ParserUtils::find(map, "plt"))
    arrow->lineType = LineType::fromInt(ParserUtils::intFromText(*plt, "plt"));
  // Each end is set by its index through the arrow's own setter, instead of writing the point
  // arrays directly as the plain line does.
  if (const auto p = readLineEnd(map, "pps")) arrow->setPathPoint(0, *p);
  if (const auto p = readLineEnd(map, "ppe")) arrow->setPathPoint(1, *p);
  return arrow;
}

// ---- circle ---------------------------------------------------------------------------------

std::optional<Json> FGraphicCircleSaver::saveChildToString(Json map, FGraphic& g) {
  auto* circle = dynamic_cast<FGraphicCircle*>(&g);
  if (!circle) return std::nullopt;
  map["cx"] = double(circle->getCenter().x());
  map["cy"] = double(circle->getCenter().y());
  map["pc"] = colorText(circle->getStrokeColor());
  map["ps"] = double(circle->baseStrokeSize);
  map["cr"] = double(circle->radius);
  // For closed shapes "pt" carries the fill-mode code, which readFillMode takes back on load, and
  // not the kind of shape as it does for the lines.
  map["pt"] = circle->shapeType.value();
  return map;
}

FGraphicPtr FGraphicCircleLoader::loadChildToGraphic4Remote(const Json& map) {
  auto circle = std::make_shared<FGraphicCircle>();
  applyCanvasSize(map, *circle);
  readStrokeSize(map, *circle);
  // The last argument makes the colour strict: a numeric "pc" throws here, while the other shapes
  // first convert it to text.
  readStrokeColor(map, *circle, true);
  readFillMode(map, *circle);
  const Json* cx = ParserUtils::find(map, "cx");
  const Json* cy = ParserUtils::find(map, "cy");
  const Json* cr = ParserUtils::find(map, "cr");
  // The circle is set only when all three values are there; with "cx" and "cy" but no "cr" it
  // keeps its default centre and radius. Note the argument order of setCircle: radius first, then
  // x and y.
  if (cx && cy && cr)
    circle->setCircle(ParserUtils::realFromText(*cr, "cr"), ParserUtils::realFromText(*cx, "cx"),
                      ParserUtils::realFromText(*cy, "cy"));
  return circle;
}

// ---- capsule --------------------------------------------------------------------------------

std::optional<Json> FGraphicCapsuleSaver::saveChildToString(Json map, FGraphic& g) {
  auto* capsule = dynamic_cast<FGraphicCapsule*>(&g);
  if (!capsule) return std::nullopt;
  const QRectF& r = capsule->rect;
  map["pc"] = colorText(capsule->getStrokeColor());
  map["ps"] = double(capsule->baseStrokeSize);
  // Four corners, starting at left/top and going round by right/top: a rectangle from (10, 20) to
  // (110, 70) gives (10, 20), (110, 20), (110, 70), (10, 70). The loader relies on items 0 and 2
  // being opposite corners.
  map["rect"] = pointsJson({QPointF(r.left(), r.top()), QPointF(r.right(), r.top()),
                            QPointF(r.right(), r.bottom()), QPointF(r.left(), r.bottom())});
  map["pt"] = capsule->shapeType.value();
  return map;
}

FGraphicPtr FGraphicCapsuleLoader::loadChildToGraphic4Remote(const Json& map) {
  auto capsule = std::make_shared<FGraphicCapsule>();
  applyCanvasSize(map, *capsule);
  readStrokeSize(map, *capsule);
  readStrokeColor(map, *capsule);
  readFillMode(map, *capsule);
  // Fewer than four corners leave the default rectangle, and corners after the fourth are ignored,
  // though each one must still be a valid point.
  if (const auto corners = readPointList(map, "rect"); corners && corners->size() >= 4) {
    const QPointF a = (*corners)[0], c = (*corners)[2];
    // Sorting the coordinates accepts the opposite corners in either order: (110, 70) and (10, 20)
    // give left 10, top 20, right 110, bottom 70, so width and height are not negative.
    capsule->setCapsuleRect(QRectF(QPointF(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
                                   QPointF(std::max(a.x(), c.x()), std::max(a.y(), c.y()))));
  }
  return capsule;
}

// ---- hexagon --------------------------------------------------------------------------------

std::optional<Json> FGraphicHexagonSaver::saveChildToString(Json map, FGraphic& g) {
  auto* hexagon = dynamic_cast<FGraphicHexagon*>(&g);
  if (!hexagon) return std::nullopt;
  map["pc"] = colorText(hexagon->getStrokeColor());
  map["ps"] = double(hexagon->baseStrokeSize);
  map["pp"] = pointsJson(hexagon->points);
  map["pt"] = hexagon->shapeType.value();
  return map;
}

FGraphicPtr FGraphicHexagonLoader::loadChildToGraphic4Remote(const Json& map) {
  auto hexagon = std::make_shared<FGraphicHexagon>();
  applyCanvasSize(map, *hexagon);
  readStrokeSize(map, *hexagon);
  readStrokeColor(map, *hexagon);
  readFillMode(map, *hexagon);
  if (const Json* pp = ParserUtils::find(map, "pp")) {
    // Anything with a length may stand here; only six points are used, and six of anything
    // else is an error, as is a value without a length.
    if (!pp->is_array() && !pp->is_object() && !pp->is_string())
      throw FormatError("pp", "has no length");
    // A text is measured in the UTF-16 units of QString and not in its UTF-8 bytes, so "é" counts
    // as one. An object counts its members.
    const size_t length =
        pp->is_string() ? QString::fromStdString(pp->get<std::string>()).size() : pp->size();
    // A list of five points is passed over and the default hexagon stays, whereas the six-letter
    // text "abcdef" gets in here and throws.
    if (length == 6) {
      if (!pp->is_array()) throw FormatError("pp", "not a list");
      Points v;
      for (const Json& entry : *pp) v.push_back(ParserUtils::requirePoint(entry, "pp"));
      // The indices are in range because the list has exactly six items and each of them either
      // added a point or threw.
      hexagon->setPathPoint(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
  }
  return hexagon;
}

// ---- triangle, quadrilateral, pentagon ------------------------------------------------------

namespace {

// Shared by the three polygons, which differ only in class and in the key of the vertex list; it
// gives nothing when the graphic is not a Polygon.
template <typename Polygon>
std::optional<Json> savePolygon(Json map, FGraphic& g, const char* key) {
  auto* polygon = dynamic_cast<Polygon*>(&g);
  if (!polygon) return std::nullopt;
  map["ps"] = double(polygon->baseStrokeSize);
  map["pc"] = colorText(polygon->getStrokeColor());
  map[key] = pointsJson(polygon->points);
  map["pt"] = polygon->shapeType.value();
  return map;
}

// Colour, size and fill of a new polygon, and its vertex list (empty when absent).
template <typename Polygon>
std::pair<std::shared_ptr<Polygon>, Points> loadPolygon(const Json& map, const char* key) {
  auto polygon = std::make_shared<Polygon>();
  FGraphic& base = *polygon;
  // applyCanvasSize is a protected member of FGraphicLoader and out of reach of this free
  // function, so the same steps are repeated here.
  if (const auto size = ParserUtils::readCanvasSize(map))
    base.setCanvasSize(size->first, size->second);
  readStrokeSize(map, *polygon);
  readStrokeColor(map, *polygon);
  readFillMode(map, *polygon);
  // An absent key and an empty list look the same to the callers, and both fail their vertex count
  // checks.
  return {polygon, readPointList(map, key).value_or(Points{})};
}

}  // namespace

std::optional<Json> FGraphicTriangleSaver::saveChildToString(Json map, FGraphic& g) {
  return savePolygon<FGraphicTriangle>(std::move(map), g, "pp");
}

FGraphicPtr FGraphicTriangleLoader::loadChildToGraphic4Remote(const Json& map) {
  auto [triangle, v] = loadPolygon<FGraphicTriangle>(map, "pp");
  // Three vertices are the minimum and further ones are ignored, unlike the exact counts asked of
  // the quadrilateral and pentagon. An empty result makes load4Remote return nothing without
  // logging.
  if (v.size() < 3) return nullptr;
  triangle->setTrianglePoint(v[0], v[1], v[2]);
  // applyCommonKeys calls transformEnd only when the object has a transform list, so this call
  // covers a triangle that comes without one.
  triangle->transformEnd();
  return triangle;
}

std::optional<Json> FGraphicQuadrilateralSaver::saveChildToString(Json map, FGraphic& g) {
  // The key is the one the capsule uses, but here it holds four free vertices, not the corners of
  // an upright rectangle.
  return savePolygon<FGraphicQuadrilateral>(std::move(map), g, "rect");
}

FGraphicPtr FGraphicQuadrilateralLoader::loadChildToGraphic4Remote(const Json& map) {
  auto [quad, v] = loadPolygon<FGraphicQuadrilateral>(map, "rect");
  // Exactly four are needed: a list of three or five gives no graphic, where the capsule would
  // keep its default rectangle for three and accept five.
  if (v.size() != 4) return nullptr;
  quad->setQuadrilateralPoint(v[0], v[1], v[2], v[3]);
  quad->transformEnd();
  return quad;
}

std::optional<Json> FGraphicPentagonSaver::saveChildToString(Json map, FGraphic& g) {
  return savePolygon<FGraphicPentagon>(std::move(map), g, "pp");
}

FGraphicPtr FGraphicPentagonLoader::loadChildToGraphic4Remote(const Json& map) {
  auto [pentagon, v] = loadPolygon<FGraphicPentagon>(map, "pp");
  // A list of any length but five gives no graphic, so the five indices below are in range.
  if (v.size() != 5) return nullptr;
  pentagon->setPentagonPoints(v[0], v[1], v[2], v[3], v[4]);
  pentagon->transformEnd();
  return pentagon;
}
