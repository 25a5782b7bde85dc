#pragma once

#include <QColor>
#include <functional>
#include <optional>
#include <string>

#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"
#include "graphic/pen/pen_type.h"
#include "model/json_types.h"

class FWhiteBoardStatusState;

// The host's commands and the tool settings: turns each command into a tool choice, a property
// change, an undo, redo or clear of the current page, a session step, a canvas size or a page
// export. Works on the board state's own fields.
class FWhiteBoardStatusToolbar {
 public:
  explicit FWhiteBoardStatusToolbar(FWhiteBoardStatusState& state) : s_(state) {}

  // Makes the command handler the host plug-in's command callback; the resize callback rebuilds
  // the view for a new canvas size.
  void setupCallback(std::function<void()> resizeCallback);
  // One host command. Throws (logged by the plug-in) where a message cannot be used; what ran
  // before the failing step stays done.
  void onHostCommand(const std::string& type, const std::string& message,
                     const std::function<void()>& resizeCallback);

  void selectLineTool();
  void selectTextTool();
  void selectEraserTool();
  void selectSelectTool();
  void updateLineToolProps();
  void updateShapeToolProps();
  void updateTextToolProps();

  // On the current page; nothing without one.
  void undo();
  void redo();
  void clearAll();
  void stopActiveGesture();
  void finishTextGesture();

  // The gesture index that selectLineTool picks for a line type.
  static int gestureIndexOfLineType(LineType type);

  // "s" 2, "sm" 3, "m" 4, "ml" 5, "l" 6: pen, marker and shape sizes.
  static std::optional<int> strokeSizeOfWord(const std::string& word);
  // "s" 20, "sm" 24, "m" 28, "l" 32 ("ml" is no text size).
  static std::optional<int> textSizeOfWord(const std::string& word);
  // "line", "solidArrow", ... "pentagon".
  static std::optional<LineType> lineTypeOfWord(const std::string& word);
  // "fill" solid, "translucent" semi-transparent, anything else fully transparent.
  static FShapeTransparentType fillOfWord(const std::string& word);
  // "normal" NORMALPEN, "pressure" PRESSURES.
  static std::optional<PenType> penTypeOfWord(const std::string& word);

 private:
  void joinWhiteBoard(const Json& message);
  void windowResized(const Json& message, const std::function<void()>& resizeCallback);
  void snapShot(const Json& message);
  // A drawing tool: input on, the image cursor of the tool.
  void enableDrawingWith(const QString& cursorKey);

  FWhiteBoardStatusState& s_;
};
