#pragma once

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

// Codes of FActionType and FGraphicType, spelled out so that this header needs neither table.
WB_DRAW_ACTION_CODEC(FActionDrawLine, 14, 9)
WB_DRAW_ACTION_CODEC(FActionDrawArrowLine, 15, 13)
WB_DRAW_ACTION_CODEC(FActionDrawCircle, 17, 12)
WB_DRAW_ACTION_CODEC(FActionDrawRect, 19, 16)
WB_DRAW_ACTION_CODEC(FActionDrawTriangle, 21, 14)
WB_DRAW_ACTION_CODEC(FActionDrawHexagon, 22, 15)
WB_DRAW_ACTION_CODEC(FActionDrawParallelogram, 24, 16)
WB_DRAW_ACTION_CODEC(FActionDrawPentagon, 63, 43)
WB_DRAW_ACTION_CODEC(FActionDrawRhombus, 64, 16)
WB_DRAW_ACTION_CODEC(FActionDrawCapsule, 65, 45)
WB_DRAW_ACTION_CODEC(FActionDrawText, 67, 30)

#undef WB_DRAW_ACTION_CODEC
