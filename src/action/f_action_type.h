#pragma once

#include <map>
#include <string>

// Every action type in wire order; X(name) takes the next code. The codes travel in action
// messages, so entries are only ever appended.
#define WB_F_ACTION_TYPES(X)         \
  X(action_drawtrace)                \
  X(action_recterasure)              \
  X(action_clearall)                 \
  X(action_scaleall)                 \
  X(action_translateall)             \
  X(action_transformall)             \
  X(action_select)                   \
  X(action_transformgraphic)         \
  X(action_delete)                   \
  X(action_copy)                     \
  X(action_drawpic)                  \
  X(action_lineerasure)              \
  X(action_fqtransformgraphic)       \
  X(action_fqselect)                 \
  X(action_drawline)                 \
  X(action_drawarrowline)            \
  X(action_simpledashline)           \
  X(action_drawcircle)               \
  X(action_drawoval)                 \
  X(action_drawrect)                 \
  X(action_drawoblong)               \
  X(action_drawequilateraltriangle)  \
  X(action_drawequilateralhexagon)   \
  X(action_drawequilateraltrapezoid) \
  X(action_drawparallelogram)        \
  X(action_copyandtransform)         \
  X(action_modifygraphic)            \
  X(action_drawgrid)                 \
  X(action_drawarc)                  \
  X(action_drawprotractor)           \
  X(action_drawruler)                \
  X(action_draw_straightrulertag)    \
  X(action_draw_trianglerulertag)    \
  X(action_drawtag_transform)        \
  X(action_drawgrid_addordelete)     \
  X(action_drawcube)                 \
  X(action_drawcylinder)             \
  X(action_drawcone)                 \
  X(action_enlarggrid)               \
  X(action_ruler_straight)           \
  X(action_ruler_stretch)            \
  X(action_ruler_protractorrotate)   \
  X(action_drawtext)                 \
  X(action_draw3dcircle)             \
  X(action_drawhalf3dcircle)         \
  X(action_draw3dtriangle)           \
  X(action_draw3dpyramid)            \
  X(action_drawtriangle)             \
  X(action_roate_recterasure)        \
  X(action_draw_mindmap)             \
  X(action_delete_mindmapnode)       \
  X(action_add_mindmapnode)          \
  X(action_enlarge_mindmapnode)      \
  X(action_note)                     \
  X(action_showorhide_childmindmap)  \
  X(action_showmindmap_state)        \
  X(action_normal_trace)             \
  X(action_ruler_compass)            \
  X(action_rotate_compassfoot1)      \
  X(action_rotate_compass)           \
  X(action_newpage)                  \
  X(action_undo)                     \
  X(action_redo)                     \
  X(action_drawpentagon)             \
  X(action_drawrhombus)              \
  X(action_drawcapsulerect)          \
  X(action_recognize_drawtrace)      \
  X(action_recognize_text)

namespace f_action_type_detail {
#define WB_ACTION_ENUM_X(n) n,
enum Code : int { WB_F_ACTION_TYPES(WB_ACTION_ENUM_X) };
#undef WB_ACTION_ENUM_X
}  // namespace f_action_type_detail

// Action type codes. The codes are compile-time constants so that callers can switch on them;
// initialize() builds the code-to-name map used by log lines.
class FActionType {
 public:
#define WB_ACTION_CONST(n) static constexpr int n = f_action_type_detail::n;
  WB_F_ACTION_TYPES(WB_ACTION_CONST)
#undef WB_ACTION_CONST

  static void initialize();
  static const std::map<int, std::string>& names();
  // The map's name, or "UNKNOWN-" and the code.
  static std::string nameOf(int code);
  // Tests: back to the state before initialize().
  static void reset();
};
