/*
 * Finds the saver for the type id of an action, graphic or background, with null for an id that
 * has none, and fills the board's own tables once, in its constructor.
 */
#include "parser/page/f_page_saver.h"

#include "parser/page/f_page_bg_codecs.h"
#include "parser/page/f_page_codecs.h"

namespace {

template <typename Map>
typename Map::mapped_type lookUp(const Map& map, int type) {
  const auto it = map.find(type);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

std::shared_ptr<FGraphicSaver> FPageSaver::getGraphicSaver(int type) const {
  return lookUp(graphicSavers, type);
}

std::shared_ptr<FActionSaver> FPageSaver::getActionSaver(int type) const {
  // Null also while no action registry has been made, as in a plain FPageSaver.
  return actionManagerSaver ? actionManagerSaver->getActionSaver(type) : nullptr;
}

std::shared_ptr<FPageBgSaver> FPageSaver::getBgSaver(int type) const {
  return lookUp(bgSavers, type);
}

// The saver halves of the codecs of f_page_codecs.h, then the backgrounds.
FSimplePageSaver::FSimplePageSaver() {
  // Has to exist before addPageCodecs, whose first lambda holds a reference to it.
  actionManagerSaver = std::make_shared<FActionManagerSaver>();
  addPageCodecs<false>([&actions = *actionManagerSaver](
                           int code, auto codec) { actions.addActionSaver(code, codec); },
                       [this](int code, auto codec) { addGraphicSaver(code, codec); });
  registerPageBgSavers(bgSavers);
}
