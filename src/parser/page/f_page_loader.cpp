#include "parser/page/f_page_loader.h"

#include "parser/action/f_action_draw_codecs.h"
#include "parser/action/f_action_edit_codecs.h"
#include "parser/action/f_action_marker_codecs.h"
#include "parser/graphic/f_graphic_shape_codecs.h"
#include "parser/graphic/f_graphic_text_codec.h"
#include "parser/graphic/f_graphic_trace_codec.h"
#include "parser/page/f_page_bg_codecs.h"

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
  return actionManagerLoader ? actionManagerLoader->getActionLoader(type) : nullptr;
}

std::shared_ptr<FPageBgLoader> FPageLoader::getBgLoader(int type) const {
  return findByType(bgLoaders, type);
}

// One line per codec, in this order: actions 14 15 2 1 0 62 61 65 22 64 24 17 21 19 63 67 9 26
// 7 8; graphics 1 9 13 45 15 12 14 16 43 30; backgrounds 8 9 99 10 12 13 7 3 6 11 15 5.
FSimplePageLoader::FSimplePageLoader() {
  actionManagerLoader = std::make_shared<FActionManagerLoader>();
  auto& a = *actionManagerLoader;
  a.addActionLoader(14, std::make_shared<FActionDrawLineLoader>());
  a.addActionLoader(15, std::make_shared<FActionDrawArrowLineLoader>());
  a.addActionLoader(2, std::make_shared<FActionClearAllLoader>());
  a.addActionLoader(1, std::make_shared<FActionRectErasureLoader>());
  a.addActionLoader(0, std::make_shared<FActionDrawTraceLoader>());
  a.addActionLoader(62, std::make_shared<FActionRedoLoader>());
  a.addActionLoader(61, std::make_shared<FActionUndoLoader>());
  a.addActionLoader(65, std::make_shared<FActionDrawCapsuleLoader>());
  a.addActionLoader(22, std::make_shared<FActionDrawHexagonLoader>());
  a.addActionLoader(64, std::make_shared<FActionDrawRhombusLoader>());
  a.addActionLoader(24, std::make_shared<FActionDrawParallelogramLoader>());
  a.addActionLoader(17, std::make_shared<FActionDrawCircleLoader>());
  a.addActionLoader(21, std::make_shared<FActionDrawTriangleLoader>());
  a.addActionLoader(19, std::make_shared<FActionDrawRectLoader>());
  a.addActionLoader(63, std::make_shared<FActionDrawPentagonLoader>());
  a.addActionLoader(67, std::make_shared<FActionDrawTextLoader>());
  a.addActionLoader(9, std::make_shared<FActionCopyLoader>());
  a.addActionLoader(26, std::make_shared<FActionModifyGraphicLoader>());
  a.addActionLoader(7, std::make_shared<FActionTransformGraphicLoader>());
  a.addActionLoader(8, std::make_shared<FActionDeleteLoader>());

  addGraphicLoader(1, std::make_shared<FGraphicTraceLoader>());
  addGraphicLoader(9, std::make_shared<FGraphicLineLoader>());
  addGraphicLoader(13, std::make_shared<FGraphicArrowLineLoader>());
  addGraphicLoader(45, std::make_shared<FGraphicCapsuleLoader>());
  addGraphicLoader(15, std::make_shared<FGraphicHexagonLoader>());
  addGraphicLoader(12, std::make_shared<FGraphicCircleLoader>());
  addGraphicLoader(14, std::make_shared<FGraphicTriangleLoader>());
  addGraphicLoader(16, std::make_shared<FGraphicQuadrilateralLoader>());
  addGraphicLoader(43, std::make_shared<FGraphicPentagonLoader>());
  addGraphicLoader(30, std::make_shared<FGraphicTextLoader>());
  registerPageBgLoaders(bgLoaders);
}
