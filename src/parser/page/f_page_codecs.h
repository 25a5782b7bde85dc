#pragma once

#include <memory>
#include <type_traits>

#include "action/f_action_type.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "parser/action/f_action_draw_codecs.h"
#include "parser/action/f_action_edit_codecs.h"
#include "parser/action/f_action_marker_codecs.h"
#include "parser/graphic/f_graphic_shape_codecs.h"
#include "parser/graphic/f_graphic_text_codec.h"
#include "parser/graphic/f_graphic_trace_codec.h"

// The codecs of the actions and graphics that are not shapes (the shapes' come from
// graphic/f_shape_kinds.h), one row each: the FActionType or FGraphicType name and the codec's
// name, of which <Codec>Loader and <Codec>Saver are the two halves.
#define WB_ACTION_CODECS(X)                           \
  X(action_drawtrace, FActionDrawTrace)               \
  X(action_recognize_text, FActionDrawText)           \
  X(action_recterasure, FActionRectErasure)           \
  X(action_clearall, FActionClearAll)                 \
  X(action_undo, FActionUndo)                         \
  X(action_redo, FActionRedo)                         \
  X(action_copy, FActionCopy)                         \
  X(action_modifygraphic, FActionModifyGraphic)       \
  X(action_transformgraphic, FActionTransformGraphic) \
  X(action_delete, FActionDelete)

#define WB_GRAPHIC_CODECS(X)  \
  X(typeTrace, FGraphicTrace) \
  X(typeText, FGraphicText)

// Hands one half of every codec of the rows, the loaders or the savers, to the registries:
// addAction(FActionType code, codec) and addGraphic(FGraphicType code, codec). A geometry class
// that several shape kinds share comes once per kind.
template <bool kLoaders, typename AddAction, typename AddGraphic>
void addPageCodecs(AddAction addAction, AddGraphic addGraphic) {
#define WB_ADD_ACTION_CODEC(code, Codec) \
  addAction(FActionType::code,           \
            std::make_shared<std::conditional_t<kLoaders, Codec##Loader, Codec##Saver>>());
#define WB_ADD_GRAPHIC_CODEC(code, Codec) \
  addGraphic(FGraphicType::code,          \
             std::make_shared<std::conditional_t<kLoaders, Codec##Loader, Codec##Saver>>());
#define WB_ADD_SHAPE_CODECS(Name, Graphic, graphicType, actionType, ...) \
  WB_ADD_ACTION_CODEC(actionType, FActionDraw##Name) WB_ADD_GRAPHIC_CODEC(graphicType, Graphic)
  WB_SHAPE_KINDS(WB_ADD_SHAPE_CODECS)
  WB_ACTION_CODECS(WB_ADD_ACTION_CODEC)
  WB_GRAPHIC_CODECS(WB_ADD_GRAPHIC_CODEC)
#undef WB_ADD_SHAPE_CODECS
#undef WB_ADD_GRAPHIC_CODEC
#undef WB_ADD_ACTION_CODEC
}
