#pragma once

#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"
#include "graphic/pen/pen_type.h"
#include "model/json_types.h"
#include "plugins/pelorin_plugin.h"
#include "ui/cursor_indicator/cursor_controller.h"

class BoardStateTestPeer;
class FWhiteBoardStatusState;

// What the host's tool commands chose for each tool: the toolbar's settings.
struct ToolSettings {
  LineType lineType = LineType::LINE;
  QColor lineColor;
  int lineStrokeWidth = 0;
  FShapeTransparentType shapeTransparentType = FShapeTransparentType::fullyTransparent;
  PenType penType = PenType::NORMALPEN;
  QColor penColor;
  int penStrokeWidth = 0;
  int markerStrokeWidth = 0;
  QColor markerColor;
  int textFontSize = 20;
  QColor textColor = QColor(255, 255, 255);
};

// The host's commands and the tool settings: turns each command into a tool choice, a property
// change, an undo, redo or clear of the current page, a session step, a canvas size or a page
// export. The board state holds one; it owns the host's channel, the tool settings and the peers'
// laser dot.
class FWhiteBoardStatusToolbar {
 public:
  FWhiteBoardStatusToolbar(const FWhiteBoardStatusToolbar&) = delete;
  FWhiteBoardStatusToolbar& operator=(const FWhiteBoardStatusToolbar&) = delete;

  // Changed by the host's tool commands and initProps alone.
  const ToolSettings& tools() const { return tools_; }
  // The host's channel; its command handler is installed by setupCallback.
  PelorinPlugin& hostPlugin() { return hostPlugin_; }
  // The peers' laser dot; the session part feeds it, the window sizes it.
  const CursorController& cursorController() const { return cursorController_; }
  // A peer's laser message moves or hides the dot.
  void feedPeerDot(const std::string& text) { cursorController_.addData(text); }
  // The dot follows a canvas of this size.
  void fitPeerDot(double width, double height) {
    cursorController_.updateCursorPosition(width, height);
  }
  // The own laser is chosen: the peers' dot is hidden.
  void hidePeerDot() { cursorController_.visible.setValue(false); }
  // Disposal of the board: the peers' dot moves no more.
  void dispose() { cursorController_.dispose(); }
  // The start-up colours and widths of the pen, marker and shape tools.
  void initProps();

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

  // The words of the tool commands and what each selects, in the order the help lists them.
  static const std::vector<std::pair<std::string, int>>& strokeSizeWords();
  static const std::vector<std::pair<std::string, int>>& textSizeWords();
  static const std::vector<std::pair<std::string, LineType>>& shapeWords();
  static const std::vector<std::pair<std::string, FShapeTransparentType>>& styleWords();
  static const std::vector<std::pair<std::string, PenType>>& brushWords();

  // "s" 2, "sm" 3, "m" 4, "ml" 5, "l" 6: pen, marker and shape sizes.
  static std::optional<int> strokeSizeOfWord(const std::string& word);
  // "s" 20, "sm" 24, "m" 28, "l" 32 ("ml" is no text size).
  static std::optional<int> textSizeOfWord(const std::string& word);
  // The shape words of graphic/f_shape_kinds.h ("line", "solidArrow", ...).
  static std::optional<LineType> lineTypeOfWord(const std::string& word);
  // "fill" solid, "translucent" semi-transparent, anything else fully transparent.
  static FShapeTransparentType fillOfWord(const std::string& word);
  // "normal" NORMALPEN, "pressure" PRESSURES.
  static std::optional<PenType> penTypeOfWord(const std::string& word);

 private:
  friend class FWhiteBoardStatusState;
  friend class BoardStateTestPeer;
  explicit FWhiteBoardStatusToolbar(FWhiteBoardStatusState& state) : s_(state) {
    cursorController_.startListening();
  }

  void joinWhiteBoard(const Json& message);
  void windowResized(const Json& message, const std::function<void()>& resizeCallback);
  void snapShot(const Json& message);
  // A drawing tool: input on, the image cursor of the tool.
  void enableDrawingWith(const QString& cursorKey);

  FWhiteBoardStatusState& s_;
  PelorinPlugin hostPlugin_;
  ToolSettings tools_;
  CursorController cursorController_;
};
