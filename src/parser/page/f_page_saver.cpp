#include "parser/page/f_page_saver.h"

#include "parser/action/f_action_draw_codecs.h"
#include "parser/action/f_action_edit_codecs.h"
#include "parser/action/f_action_marker_codecs.h"
#include "parser/graphic/f_graphic_shape_codecs.h"
#include "parser/graphic/f_graphic_text_codec.h"
#include "parser/graphic/f_graphic_trace_codec.h"
#include "parser/page/f_page_bg_codecs.h"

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
  return actionManagerSaver ? actionManagerSaver->getActionSaver(type) : nullptr;
}

std::shared_ptr<FPageBgSaver> FPageSaver::getBgSaver(int type) const {
  return lookUp(bgSavers, type);
}

// One line per codec, in this order: actions 14 2 15 0 1 61 62 17 21 19 63 65 22 64 24 67 9 26
// 7 8; graphics 9 13 1 12 14 16 43 45 15 30; backgrounds 8 9 99 10 12 13 7 3 6 11 15 5.
FSimplePageSaver::FSimplePageSaver() {
  actionManagerSaver = std::make_shared<FActionManagerSaver>();
  auto& a = *actionManagerSaver;
  a.addActionSaver(14, std::make_shared<FActionDrawLineSaver>());
  a.addActionSaver(2, std::make_shared<FActionClearAllSaver>());
  a.addActionSaver(15, std::make_shared<FActionDrawArrowLineSaver>());
  a.addActionSaver(0, std::make_shared<FActionDrawTraceSaver>());
  a.addActionSaver(1, std::make_shared<FActionRectErasureSaver>());
  a.addActionSaver(61, std::make_shared<FActionUndoSaver>());
  a.addActionSaver(62, std::make_shared<FActionRedoSaver>());
  a.addActionSaver(17, std::make_shared<FActionDrawCircleSaver>());
  a.addActionSaver(21, std::make_shared<FActionDrawTriangleSaver>());
  a.addActionSaver(19, std::make_shared<FActionDrawRectSaver>());
  a.addActionSaver(63, std::make_shared<FActionDrawPentagonSaver>());
  a.addActionSaver(65, std::make_shared<FActionDrawCapsuleSaver>());
  a.addActionSaver(22, std::make_shared<FActionDrawHexagonSaver>());
  a.addActionSaver(64, std::make_shared<FActionDrawRhombusSaver>());
  a.addActionSaver(24, std::make_shared<FActionDrawParallelogramSaver>());
  a.addActionSaver(67, std::make_shared<FActionDrawTextSaver>());
  a.addActionSaver(9, std::make_shared<FActionCopySaver>());
  a.addActionSaver(26, std::make_shared<FActionModifyGraphicSaver>());
  a.addActionSaver(7, std::make_shared<FActionTransformGraphicSaver>());
  a.addActionSaver(8, std::make_shared<FActionDeleteSaver>());

  addGraphicSaver(9, std::make_shared<FGraphicLineSaver>());
  addGraphicSaver(13, std::make_shared<FGraphicArrowLineSaver>());
  addGraphicSaver(1, std::make_shared<FGraphicTraceSaver>());
  addGraphicSaver(12, std::make_shared<FGraphicCircleSaver>());
  addGraphicSaver(14, std::make_shared<FGraphicTriangleSaver>());
  addGraphicSaver(16, std::make_shared<FGraphicQuadrilateralSaver>());
  addGraphicSaver(43, std::make_shared<FGraphicPentagonSaver>());
  addGraphicSaver(45, std::make_shared<FGraphicCapsuleSaver>());
  addGraphicSaver(15, std::make_shared<FGraphicHexagonSaver>());
#ifdef WB_HAS_TEXT_GRAPHIC
  addGraphicSaver(30, std::make_shared<FGraphicTextSaver>());
#endif
  registerPageBgSavers(bgSavers);
}
