#pragma once

#include "action/f_action_type.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "parser/action/f_action_loader.h"
#include "parser/action/f_action_saver.h"

// The drawing actions travel with one typed key, "gid": the graphic they drew, which arrives
// beside the action in the same message and is on the page before the action is read.

// Shapes and text: the class is told by the action's type code.
class FActionDrawGraphicSaver : public FActionSaver {
 public:
  explicit FActionDrawGraphicSaver(int actionType) : actionType_(actionType) {}

 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;

 private:
  int actionType_;
};

// Made by the action factory under its code; "gid" must name a graphic of `graphicType` on the
// page, else no action is made.
class FActionDrawGraphicLoader : public FActionLoader {
 public:
  FActionDrawGraphicLoader(int actionType, int graphicType)
      : actionType_(actionType), graphicType_(graphicType) {}

 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;

 private:
  int actionType_;
  int graphicType_;
};

// The stroke is written only by its own class; read, it is made even when its graphic is gone.
class FActionDrawTraceSaver : public FActionSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FAction& action) override;
};

class FActionDrawTraceLoader : public FActionLoader {
 protected:
  FActionPtr loadChildToAction(const Json& map, const FPagePtr& page) override;
};

#define WB_DRAW_ACTION_CODEC(Name, actionCode, graphicCode)               \
  class Name##Saver : public FActionDrawGraphicSaver {                    \
   public:                                                                \
    Name##Saver() : FActionDrawGraphicSaver(actionCode) {}                \
  };                                                                      \
  class Name##Loader : public FActionDrawGraphicLoader {                  \
   public:                                                                \
    Name##Loader() : FActionDrawGraphicLoader(actionCode, graphicCode) {} \
  };

#define WB_SHAPE_ACTION_CODEC(Name, Graphic, graphicType, actionType, ...) \
  WB_DRAW_ACTION_CODEC(FActionDraw##Name, FActionType::actionType, FGraphicType::graphicType)
WB_SHAPE_KINDS(WB_SHAPE_ACTION_CODEC)
WB_DRAW_ACTION_CODEC(FActionDrawText, FActionType::action_recognize_text, FGraphicType::typeText)

#undef WB_SHAPE_ACTION_CODEC
#undef WB_DRAW_ACTION_CODEC
