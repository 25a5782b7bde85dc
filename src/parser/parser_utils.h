#pragma once

#include <QColor>
#include <QPointF>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "graphic/f_graphic.h"
#include "graphic/pen/pen_point.h"
#include "model/json_types.h"
#include "model/matrix4.h"

// The encodings every codec shares (colour texts, matrices as six numbers, pen samples as number
// lists) and the strict reads of peer values. Strict reads throw FormatError naming the key.
class ParserUtils {
 public:
  // Most items one list of a peer message may hold: a stroke of an hour at the pen's sampling
  // rate stays well below it, and a peer cannot make us copy an unbounded list.
  static constexpr size_t kMaxListItems = 100000;
  // What one peer message may make, all its graphics together (a copy's clones, an eraser's
  // pieces): so many graphics, holding so many samples (a shape or text counts as one). Each
  // sample made is drawn on every board and by every later joiner, so a short list of ids must
  // not turn into millions of them; a person's copy past either is not made on its own board.
  static constexpr size_t kMaxMadeGraphics = 5000;
  static constexpr size_t kMaxMadePoints = 200000;
  // The samples a graphic counts for against kMaxMadePoints.
  static size_t madePointsOf(const FGraphic& graphic);
  // What one action makes, counted graphic by graphic against both bounds. A peer's action is
  // read and the author's own copy is made under the same count, so that no board keeps what
  // its peers refuse.
  struct MadeCount {
    size_t graphics = 0;
    size_t points = 0;
    // Counts one more graphic; false once the count is past a bound.
    bool add(const FGraphic& graphic);
  };
  // Stroke and font sizes outside these are clamped: no tool makes them, and a huge width would
  // make every repaint of the page crawl. A text's font size is a fraction of the drawer height
  // (a tool size of 24 is stored as 24 / 918): from about a pixel to the board's height.
  static constexpr double kMaxStrokeSize = 200.0;
  static constexpr double kMinFontSize = 0.001;
  static constexpr double kMaxFontSize = 1.0;
  // Canvas sizes a graphic may claim to have been drawn for.
  static constexpr int kMaxCanvasSide = 100000;
  // A transform that shrinks the area below this factor makes a graphic vanish.
  static constexpr double kMinMatrixDeterminant = 1e-12;

  ParserUtils() = delete;

  // Utils::hexToColor; throws FormatError under `key` for text that is not hexadecimal.
  static QColor hexStringToColor(const std::string& text, const std::string& key = "color");
  // "#AARRGGBB" with alpha, "#RRGGBB" without; upper case.
  static std::string colorToString(const QColor& c, bool withAlpha);

  // [a, b, c, d, tx, ty], each cut to 12 decimals.
  static Json matrixToFloatArray(const Matrix4& m);
  // From the first six numbers; throws std::out_of_range for fewer.
  static Matrix4 floatArray2Matrix(const std::vector<double>& values);
  // Finite entries and a scale that keeps some area.
  static bool isUsableMatrix(const Matrix4& m);

  // [x, y] cut to 4 decimals, plus the pressure when it is above 0.
  static Json penPoint2FloatArray(const std::vector<PenPoint>& points);

  // ---- strict reads of peer values --------------------------------------------------------
  static const Json* find(const Json& map, const std::string& key);
  static std::string requireString(const Json& map, const std::string& key);
  // A JSON integer (not a real) that fits an int.
  static int requireInt(const Json& value, const std::string& key);
  // A finite number of either kind.
  static double requireReal(const Json& value, const std::string& key);
  // The value's text form parsed as a finite real ("0.1" and 0.1 alike).
  static double realFromText(const Json& value, const std::string& key);
  // The value's text form parsed as an integer ("3" and 3 alike, not 3.0).
  static long long intFromText(const Json& value, const std::string& key);
  // A list of at most kMaxListItems entries.
  static const Json& requireList(const Json& value, const std::string& key);
  // A list whose items 0 and 1 are finite numbers.
  static QPointF requirePoint(const Json& entry, const std::string& key);
  // "curWidth" and "curHeight": absent together, or both integers (clamped to 0..kMaxCanvasSide).
  static std::optional<std::pair<int, int>> readCanvasSize(const Json& map);
  static double clampStrokeSize(double size);
  static double clampFontSize(double size);
};
