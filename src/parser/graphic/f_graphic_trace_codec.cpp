/*
 * Reads and writes pen strokes, with the reading split so that the sample list can be parsed ahead
 * of the load. prepare runs readSamples and returns the samples with their entry count and path
 * length. loadStroke later takes that result, or runs readSamples itself when given none, so both
 * ways meet the same limits. Pen, size and colour are read in loadStroke either way.
 */
#include "parser/graphic/f_graphic_trace_codec.h"

#include <QDebug>
#include <QString>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "graphic/f_graphic_trace.h"
#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

std::optional<Json> FGraphicTraceSaver::saveChildToString(Json map, FGraphic& graphic) {
  auto* trace = dynamic_cast<FGraphicTrace*>(&graphic);
  if (!trace) return std::nullopt;
  map["pc"] = ParserUtils::colorToString(trace->getPenColor(), false);
  map["ps"] = double(trace->penSize);
  map["pt"] = trace->penType().pt();
  map["points"] = ParserUtils::penPoint2FloatArray(trace->points);
  return map;
}

namespace {

// One entry of "points": (0, 0) and pressure 1.0 unless the entry gives them.
PenPoint readPenPoint(const Json& entry) {
  PenPoint p(0, QPointF(0, 0), 1.0, 1);
  // Short entries are filled up, not refused: [3] stays at (0, 0) with pressure 1.0, [3, 4] gives
  // (3, 4) with pressure 1.0, and [3, 4, 1.7] has its pressure clamped to 1.0.
  if (entry.size() >= 2) p.point = ParserUtils::requirePoint(entry, "points");
  if (entry.size() >= 3)
    p.pressure = std::clamp(ParserUtils::requireReal(entry[2], "points"), 0.0, 1.0);
  return p;
}

void logRefusedStroke(const Json& map, size_t points, double length) {
  // The id is read leniently because this runs before applyCommonKeys has checked it; a missing
  // one is logged as an empty text.
  const Json* id = ParserUtils::find(map, "id");
  const std::string gid = id ? Utils::textOf(*id) : std::string();
  qDebug().noquote() << QStringLiteral(
                            "FGraphicTraceLoader: stroke %1 refused, %2 points %3 long (at most "
                            "%4 points %5 long)")
                            .arg(QString::fromStdString(gid))
                            .arg(points)
                            .arg(length, 0, 'f', 1)
                            .arg(FGraphicTraceLoader::kMaxRemotePoints)
                            .arg(FGraphicTraceLoader::kMaxRemoteLength, 0, 'f', 1);
}

}  // namespace

FGraphicTraceLoader::Samples FGraphicTraceLoader::readSamples(const Json& points) {
  const Json& entries = ParserUtils::requireList(points, "points");
  Samples samples;
  samples.entries = entries.size();
  // An oversized list is given up before a single sample is parsed. The entry count is already
  // stored, and loadStroke refuses the stroke by it.
  if (samples.entries > kMaxRemotePoints) return samples;
  samples.list.reserve(entries.size());
  // Entries that are not lists are skipped but still count towards the limit, so entries can
  // exceed the size of the list.
  for (const Json& entry : entries)
    if (entry.is_array()) samples.list.push_back(readPenPoint(entry).clone());
  samples.length = pathLength(samples.list);
  return samples;
}

std::unique_ptr<FGraphicPrepared> FGraphicTraceLoader::prepare(const Json& map) const {
  const Json* points = map.is_object() ? ParserUtils::find(map, "points") : nullptr;
  if (!points || !points->is_array()) return nullptr;
  try {
    // A list over the limit still gives a result, with the count and no samples, so the refusal
    // works even after dropPrepared has emptied the list in the object.
    return std::make_unique<Samples>(readSamples(*points));
  } catch (const std::exception&) {
    return nullptr;  // the load reads them again and logs why
  }
}

FGraphicPtr FGraphicTraceLoader::loadChildToGraphic4Remote(const Json& map) {
  return loadStroke(map, nullptr);
}

FGraphicPtr FGraphicTraceLoader::loadPreparedChild4Remote(
    const Json& map, std::unique_ptr<FGraphicPrepared> prepared) {
  // A null or foreign result casts to null and the samples are read from the map instead. The raw
  // pointer stays valid because prepared owns the object until this call returns.
  return loadStroke(map, dynamic_cast<Samples*>(prepared.get()));
}

// Erasing the key instead would make loadStroke skip its points block and lose the prepared
// samples.
void FGraphicTraceLoader::dropPrepared(Json& map) const {
  // Still a list: the load takes the samples from the prepared ones when there is one.
  if (const Json* points = ParserUtils::find(map, "points"))
    *const_cast<Json*>(points) = Json::array();
}

FGraphicPtr FGraphicTraceLoader::loadStroke(const Json& map, Samples* given) {
  auto trace = std::make_shared<FGraphicTrace>();
  applyCanvasSize(map, *trace);

  if (const Json* pt = ParserUtils::find(map, "pt"))
    trace->setPen(PenType::fromInt(ParserUtils::requireInt(*pt, "pt")));
  if (const Json* ps = ParserUtils::find(map, "ps"))
    trace->setPenSize(ParserUtils::clampStrokeSize(ParserUtils::realFromText(*ps, "ps")));
  // The colour is held back until "props" has been looked at, since it may come from there and has
  // to be set together with the alpha.
  std::optional<QColor> color;
  if (const Json* pc = ParserUtils::find(map, "pc"))
    color = ParserUtils::hexStringToColor(Utils::textOf(*pc), "pc");

  if (const Json* props = ParserUtils::find(map, "props")) {
    if (!props->is_object()) throw FormatError("props", "not an object");
    const Json* alphaValue = ParserUtils::find(*props, "alpha");
    if (!alphaValue) throw FormatError("props.alpha", "missing");
    // Out-of-range values are clamped, so 300 becomes 255. Alpha is required and read even when no
    // colour turns up to use it with.
    const int alpha = std::clamp(ParserUtils::requireInt(*alphaValue, "props.alpha"), 0, 255);
    // "pc" wins over the colour in "props", which is consulted only without it and only when it
    // contains a '#'. Any other text is passed over and the pen keeps its colour.
    if (!color) {
      const Json* c = ParserUtils::find(*props, "color");
      const std::string text = c ? Utils::textOf(*c) : std::string();
      if (text.find('#') != std::string::npos) {
        color = Utils::colorOfHostText(text);
        if (!color) throw FormatError("props.color", "not a colour text: " + text);
      }
    }
    if (color) {
      trace->setPenColor(*color);
      trace->modify(Json{{"color", ParserUtils::colorToString(*color, true)}, {"alpha", alpha}});
    }
  } else if (color) {
    trace->setPenColor(*color);
  }

  if (const Json* points = ParserUtils::find(map, "points"); points && points->is_array()) {
    // With a prepared result the map's list is not parsed; read then stays empty and samples
    // refers to the caller's object.
    Samples read = given ? Samples() : readSamples(*points);
    Samples& samples = given ? *given : read;
    if (samples.entries > kMaxRemotePoints) {
      // The length is logged as 0 because the samples of an oversized list were never read.
      logRefusedStroke(map, samples.entries, 0);
      return nullptr;
    }
    // Not finite or too long to draw in reasonable time: the same refusal.
    if (!(samples.length <= kMaxRemoteLength)) {
      // The negated comparison also catches NaN: NaN <= limit is false, so such a stroke ends up
      // here, which a plain > test would let through.
      logRefusedStroke(map, samples.list.size(), samples.length);
      return nullptr;
    }
    // Drawn on the workers first: a path built here would be thrown away.
    trace->adoptPointListUnbuilt(std::move(samples.list));
    // Runs after the trace has taken over the list. The samples were moved out, so a prepared
    // result serves one load only.
    trace->setTransformedPointList();
  }
  // An object without a list under "points" still gives a trace, with its pen set but no samples
  // adopted.
  return trace;
}
