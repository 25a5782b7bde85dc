#pragma once

#include "parser/action/f_action_loader.h"
#include "parser/action/f_action_saver.h"

// Undo and redo markers: their own id ("g_undo_id" / "g_redo_id") and the id of the action they
// undo or redo ("g_undo_action_id" / "g_redo_action_id").
class FActionUndoSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionUndoLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

class FActionRedoSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionRedoLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};
