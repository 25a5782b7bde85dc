#pragma once

#include <cstdint>
#include <memory>

#include "action/f_action.h"
#include "model/json_types.h"
#include "page/f_page_manager.h"
#include "parser/page/f_page_saver.h"

// Builds the three messages the board sends its peers: one action, the page status, the canvas
// size. Each is a JSON object ready for Utils::convertComplexMapToJson.
class FSimpleSaver4Remote : public FSimplePageSaver {
 public:
  // "a" (when a saver is registered for the action's type), "g" (when the action holds a graphic
  // and a saver is registered for its type), "ts", "a_cp_id".
  Json saveAction4Remote(FAction& action, int64_t ts) const;
  // "cp" (null without a page manager), "pd", "ts" (now).
  Json saveWBStatus4Remote(const FPageManager* pageManager) const;
  // "ws_w", "ws_h", "type".
  Json saveWBCanvasSize4Remote(int width, int height, int type) const;
};
