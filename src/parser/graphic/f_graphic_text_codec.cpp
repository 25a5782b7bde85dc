/*
 * Converts a text graphic to and from JSON. The loader starts from a default text and overrides
 * only what the object gives; a present value that its reader refuses throws and ends the whole
 * load.
 */
#include "parser/graphic/f_graphic_text_codec.h"

#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_type.h"
#include "model/utils.h"
#include "parser/format_error.h"
#include "parser/parser_utils.h"

std::optional<Json> FGraphicTextSaver::saveChildToString(Json map, FGraphic& graphic) {
  auto* text = dynamic_cast<FGraphicText*>(&graphic);
  if (!text) return std::nullopt;
  map["g_text"] = text->text;
  map["g_color"] = ParserUtils::colorToString(text->color, false);
  map["g_fontsize"] = double(text->fontSize);
  map["g_p_x"] = double(text->x);
  map["g_p_y"] = double(text->y);
  map["pt"] = FGraphicType::typeText;
  return map;
}

FGraphicPtr FGraphicTextLoader::loadChildToGraphic4Remote(const Json& map) {
  auto text = std::make_shared<FGraphicText>();
  applyCanvasSize(map, *text);
  // Converted rather than required to be a string, so a number sent as the text does not fail the
  // load.
  if (const Json* t = ParserUtils::find(map, "g_text")) text->text = Utils::textOf(*t);
  if (const Json* size = ParserUtils::find(map, "g_fontsize"))
    text->fontSize = ParserUtils::clampFontSize(ParserUtils::realFromText(*size, "g_fontsize"));
  // Stricter than the text above: the colour must be a JSON string before it reaches the colour
  // parser.
  if (ParserUtils::find(map, "g_color"))
    text->color =
        ParserUtils::hexStringToColor(ParserUtils::requireString(map, "g_color"), "g_color");
  const Json* x = ParserUtils::find(map, "g_p_x");
  const Json* y = ParserUtils::find(map, "g_p_y");
  // Position is applied as a pair: with "g_p_x" alone the text stays at its default place, and the
  // lone value is not even checked.
  if (x && y)
    text->setPosition(ParserUtils::requireReal(*x, "g_p_x"), ParserUtils::requireReal(*y, "g_p_y"));
  return text;
}
