/*
 * Converts between the board's values and their JSON forms, and checks what comes in from peers.
 * The strict reads build on each other: a point is read through the real-number read, a canvas
 * size through the lookup and the integer read. They throw at the first bad value, so a caller
 * that gets a result holds a checked one. Sizes are clamped instead, and the made-graphics count
 * reports its bound by returning false.
 */
#include "parser/parser_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "graphic/f_graphic_trace.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "parser/format_error.h"

namespace {

// Leading and trailing blanks are tolerated, as the peers' number parser does.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of blanks alone becomes empty, which both text-to-number reads refuse.
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

QColor ParserUtils::hexStringToColor(const std::string& text, const std::string& key) {
  if (const auto color = Utils::hexToColor(text)) return *color;
  throw FormatError(key, "not a colour text: " + text);
}

std::string ParserUtils::colorToString(const QColor& c, bool withAlpha) {
  return withAlpha ? Utils::colorToHex8(c) : Utils::colorToHex(c);
}

Json ParserUtils::matrixToFloatArray(const Matrix4& m) {
  Json out = Json::array();
  // These are the slots floatArray2Matrix fills again: 0, 1, 4 and 5 hold the linear part, 12 and
  // 13 the shift. The other ten are not sent and come back as identity values.
  for (int i : {0, 1, 4, 5, 12, 13}) out.push_back(MathUtils::keepDecimal(12, m[i]));
  return out;
}

Matrix4 ParserUtils::floatArray2Matrix(const std::vector<double>& v) {
  // The indexing below is unchecked, so a short list has to stop here. Items after the sixth are
  // ignored.
  if (v.size() < 6) throw std::out_of_range("a matrix needs six numbers");
  return Matrix4({v[0], v[1], 0, 0, v[2], v[3], 0, 0, 0, 0, 1, 0, v[4], v[5], 0, 1});
}

bool ParserUtils::isUsableMatrix(const Matrix4& m) {
  for (double x : m.storage())
    if (!std::isfinite(x)) return false;
  // Signed area factor of the linear part. Halving both axes gives 0.25 and passes; scaling both
  // by 1e-7 gives about 1e-14 and fails. The absolute value lets mirrored graphics through (-1),
  // and the finite test is needed because huge finite entries can overflow when multiplied.
  const double det = m[0] * m[5] - m[1] * m[4];
  return std::isfinite(det) && std::abs(det) >= kMinMatrixDeterminant;
}

Json ParserUtils::penPoint2FloatArray(const std::vector<PenPoint>& points) {
  Json out = Json::array();
  for (const auto& p : points) {
    Json entry = Json::array({MathUtils::keepDecimal(PenPoint::kSentDecimals, p.point.x()),
                              MathUtils::keepDecimal(PenPoint::kSentDecimals, p.point.y())});
    // Without a pressure above 0 the entry has two numbers instead of three, so a reader must
    // check its length.
    if (p.pressure && *p.pressure > 0) entry.push_back(*p.pressure);
    out.push_back(std::move(entry));
  }
  return out;
}

const Json* ParserUtils::find(const Json& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  // Points into the map itself, so it is valid only while the map lives and that entry stays in
  // place. A null pointer means an absent key or a map that is not an object; a key holding JSON
  // null still gives a pointer.
  return it == map.end() ? nullptr : &*it;
}

std::string ParserUtils::requireString(const Json& map, const std::string& key) {
  const Json* v = find(map, key);
  if (!v || !v->is_string()) throw FormatError(key, "not a text");
  return v->get<std::string>();
}

int ParserUtils::requireInt(const Json& value, const std::string& key) {
  const auto n = value.is_number_integer() ? Utils::_convertNumber<int>(value) : std::nullopt;
  if (!n) throw FormatError(key, "not an integer");
  return *n;
}

double ParserUtils::requireReal(const Json& value, const std::string& key) {
  if (!value.is_number()) throw FormatError(key, "not a number");
  const double d = value.get<double>();
  if (!std::isfinite(d)) throw FormatError(key, "not a finite number");
  return d;
}

double ParserUtils::realFromText(const Json& value, const std::string& key) {
  if (value.is_number()) return requireReal(value, key);
  std::string s = trimmed(Utils::textOf(value));
  // std::from_chars takes no leading plus sign, so "+5" is parsed as "5".
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  double d = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The end check refuses trailing characters: "12px" parses as 12 but stops at "p". A number too
  // large for a double, such as "1e999", is caught by the error code.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    throw FormatError(key, "not a number: " + Utils::textOf(value));
  // std::from_chars reads "inf" and "nan" without an error, so they have to be refused separately.
  if (!std::isfinite(d)) throw FormatError(key, "not a finite number");
  return d;
}

long long ParserUtils::intFromText(const Json& value, const std::string& key) {
  if (value.is_number_integer()) {
    if (auto n = Utils::_convertNumber<long long>(value)) return *n;
    throw FormatError(key, "integer out of range");
  }
  std::string s = trimmed(Utils::textOf(value));
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  long long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Parsing "3.5" stops at the dot, so the end check refuses it instead of cutting it to 3.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    throw FormatError(key, "not an integer: " + Utils::textOf(value));
  return n;
}

const Json& ParserUtils::requireList(const Json& value, const std::string& key) {
  if (!value.is_array()) throw FormatError(key, "not a list");
  if (value.size() > kMaxListItems)
    throw FormatError(key, "more than " + std::to_string(kMaxListItems) + " items");
  // Hands back the caller's own value, not a copy; it must outlive the use of the result.
  return value;
}

QPointF ParserUtils::requirePoint(const Json& entry, const std::string& key) {
  // More than two items are fine, since a pen sample may carry its pressure third; that item is
  // not checked here.
  if (!entry.is_array() || entry.size() < 2)
    throw FormatError(key, "a point is not a list of two numbers");
  return QPointF(requireReal(entry[0], key), requireReal(entry[1], key));
}

std::optional<std::pair<int, int>> ParserUtils::readCanvasSize(const Json& map) {
  const Json* w = find(map, "curWidth");
  const Json* h = find(map, "curHeight");
  if (!w && !h) return std::nullopt;
  if (!w) throw FormatError("curWidth", "missing beside curHeight");
  if (!h) throw FormatError("curHeight", "missing beside curWidth");
  // The type and int range are checked before the clamp: 250000 becomes 100000 and -5 becomes 0,
  // but 800.5 throws.
  const int width = std::clamp(requireInt(*w, "curWidth"), 0, kMaxCanvasSide);
  const int height = std::clamp(requireInt(*h, "curHeight"), 0, kMaxCanvasSide);
  return std::make_pair(width, height);
}

double ParserUtils::clampStrokeSize(double size) {
  // Zero and below mean "not set yet" to the shapes and pens: keep that meaning.
  return std::clamp(size, -1.0, kMaxStrokeSize);
}

double ParserUtils::clampFontSize(double size) {
  return std::clamp(size, kMinFontSize, kMaxFontSize);
}

size_t ParserUtils::madePointsOf(const FGraphic& graphic) {
  const auto* trace = dynamic_cast<const FGraphicTrace*>(&graphic);
  // An empty trace still counts as one sample, so no graphic is free against the point bound.
  return trace ? std::max<size_t>(1, trace->points.size()) : 1;
}

bool ParserUtils::MadeCount::add(const FGraphic& graphic) {
  ++graphics;
  points += madePointsOf(graphic);
  // Both bounds are inclusive: the 5000th graphic passes and the 5001st fails. The totals are
  // raised before the test and never lowered, so once a stroke of 20 samples takes 199990 to
  // 200010, later calls return false too.
  return graphics <= kMaxMadeGraphics && points <= kMaxMadePoints;
}
