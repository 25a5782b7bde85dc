#pragma once

#include <string>

#include "action/f_action_modify_graphic.h"
#include "parser/action/f_action_loader.h"
#include "parser/action/f_action_saver.h"

// The edit actions name the graphics they change by id. Their readers only collect: what an
// edit does to the page happens once the action is accepted into a history (replayed by the
// painter, or applied by the remote loader when it does not replay).

// "g_create": the strokes the eraser cut out, "g_del": the graphics it hid.
class FActionRectErasureSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString4Remote(Json map, FAction& action) override;
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

// Erased graphics that are not the author's own are left out: an eraser only ever erases its own
// user's graphics.
class FActionRectErasureLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction4Remote(const Json& map, const FPagePtr& page) override;
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

// "g_del": what was cleared, "g_clear_type": the scope.
class FActionClearAllSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString4Remote(Json map, FAction& action) override;
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionClearAllLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction4Remote(const Json& map, const FPagePtr& page) override;
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

// The matrix travels relative to the drawer size, so a reader of another size places the same
// move in its own pixels.
class FActionTransformGraphicSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionTransformGraphicLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

class FActionDeleteSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionDeleteLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

// The copies' ids name their sources; the reader clones the sources and places the clones by
// the offset, a fraction of its own drawer size.
class FActionCopySaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionCopyLoader : public FActionLoader {
 public:
  // Offsets beyond this many drawer sizes are clamped: no toolbar makes them, and a huge one
  // would put the copies out of any number's reach.
  static constexpr double kMaxOffsetRatio = 1000.0;

 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

// "g_modify": the graphics, "g_o_map" / "g_m_map": their props before and after.
class FActionModifyGraphicSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionModifyGraphicLoader : public FActionLoader {
 public:
  // A peer's props map checked whole: every value an object, a "color" colour text, an "alpha"
  // an integer, an "index" an integer not below zero. Throws std::runtime_error naming the
  // first fault; nothing is taken from a map that fails.
  static FPropsMap readPropsMap(const Json& value);

 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};
