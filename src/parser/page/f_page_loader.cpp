/*
 * Finds the loader for a type id taken from a message, with null for an id that has none, and
 * fills the tables of the board's own loader once, in its constructor.
 */
#include "parser/page/f_page_loader.h"

#include "parser/page/f_page_bg_codecs.h"
#include "parser/page/f_page_codecs.h"

namespace {

template <typename Map>
typename Map::mapped_type findByType(const Map& map, int type) {
  const auto it = map.find(type);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

std::shared_ptr<FGraphicLoader> FPageLoader::getGraphicLoader(int type) const {
  return findByType(graphicLoaders, type);
}

std::shared_ptr<FActionLoader> FPageLoader::getActionLoader(int type) const {
  // Null also while no action registry has been made, as in a plain FPageLoader.
  return actionManagerLoader ? actionManagerLoader->getActionLoader(type) : nullptr;
}

std::shared_ptr<FPageBgLoader> FPageLoader::getBgLoader(int type) const {
  return findByType(bgLoaders, type);
}

// The loader halves of the codecs of f_page_codecs.h, then the backgrounds.
FSimplePageLoader::FSimplePageLoader() {
  // Made first, because the lambda below binds a reference to the object it points to.
  actionManagerLoader = std::make_shared<FActionManagerLoader>();
  addPageCodecs<true>([&actions = *actionManagerLoader](
                          int code, auto codec) { actions.addActionLoader(code, codec); },
                      [this](int code, auto codec) { addGraphicLoader(code, codec); });
  registerPageBgLoaders(bgLoaders);
}
