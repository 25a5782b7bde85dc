/*
 * Fills a JSON object with the state common to graphics and passes it to the codec's typed step,
 * whose result, empty or not, is returned unchanged.
 */
#include "parser/graphic/f_graphic_saver.h"

#include "parser/parser_utils.h"

std::optional<Json> FGraphicSaver::save4Remote(FGraphic& graphic) {
  Json map = Json::object();
  map["id"] = graphic.gid;
  map["transform"] =
      graphic.transformMatrix ? ParserUtils::matrixToFloatArray(*graphic.transformMatrix) : Json();
  map["type"] = graphic.getType();
  // Despite the key's name, 1 stands for a shown graphic, which is how FGraphicLoader reads it.
  map["delete"] = graphic.shown ? 1 : 0;
  map["props"] = graphic.getProps();
  map["nl_p_x"] = double(graphic.nameLabelStart.x());
  map["nl_p_y"] = double(graphic.nameLabelStart.y());
  map["curWidth"] = graphic.curWidth;
  map["curHeight"] = graphic.curHeight;
  return saveChildToString(std::move(map), graphic);
}
