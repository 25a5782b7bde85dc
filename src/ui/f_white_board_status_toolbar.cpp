/*
 * Turns the host's text commands into tool settings, page actions and session calls. A command
 * arrives through the callback set by setupCallback and goes to onHostCommand, which first
 * finishes a history replay and an open text input, then branches on the type. A tool branch reads
 * the JSON, stores the usable values in tools_, ends running presses, and activates a gesture on
 * the local dispatcher; for shapes and text the values are then copied into that gesture here. A
 * message of the wrong structure throws std::invalid_argument out of the callback, while an
 * unknown word or colour is only logged.
 */
#include "ui/f_white_board_status_toolbar.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_app_generator.h"
#include "action/f_action_clear_all.h"
#include "action/f_action_manager.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_type.h"
#include "action/f_action_undo4_remote.h"
#include "gesture/f_gesture_set.h"
#include "gesture/f_gesture_trace.h"
#include "graphic/f_shape_kinds.h"
#include "mars/mars_connection.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/json_limits.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "painter/f_white_board_painter.h"
#include "plugins/pelorin_plugin.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_page.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

// Exact, case-sensitive search from the front, so the first entry wins if a word is listed twice.
// No match gives nullopt, which leaves the choice between keeping a setting and using a default to
// the caller.
template <typename T>
std::optional<T> wordValue(const std::vector<std::pair<std::string, T>>& table,
                           const std::string& word) {
  for (const auto& [name, value] : table) {
    if (word == name) return value;
  }
  return std::nullopt;
}

// Commands that carry parameters: the message must be a JSON object.
Json parseObject(const std::string& message) {
  // The fields are looked up by key afterwards, so an array or a bare number is refused too,
  // although it is valid JSON.
  auto parsed = parseBoundedJson(message);
  if (!parsed) throw std::invalid_argument("the message is not JSON or nests too deep");
  if (!parsed->is_object()) throw std::invalid_argument("the message is not a JSON object");
  return std::move(*parsed);
}

// A key that must hold a text.
std::string requireText(const Json& object, const char* key) {
  // A missing key, a null and a value of another kind all end in the same error. The end() test
  // has to come first, since the iterator may not be read otherwise.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
  }
  return it->get<std::string>();
}

// An optional text: missing or null gives the empty text, another kind fails.
std::string optionalText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (!it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}

// True only for a JSON number equal to zero, such as 0 or 0.0. A missing key, a null and the text
// "0" all give false, and joinWhiteBoard relies on that for its defaults.
bool isNumberZero(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() && it->get<double>() == 0.0;
}

// Takes integers and fractions alike and returns them as double. The range is not checked here, so
// a negative or huge number passes.
double requireNumber(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
  }
  return it->get<double>();
}

}  // namespace

// Widths shared by the pen, the highlighter and the shapes: "m" gives 4. The table is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const std::vector<std::pair<std::string, int>>& FWhiteBoardStatusToolbar::strokeSizeWords() {
  static const std::vector<std::pair<std::string, int>> table{
      {"s", 2}, {"sm", 3}, {"m", 4}, {"ml", 5}, {"l", 6}};
  return table;
}

// Font sizes use their own table: "m" is 28 here but 4 as a stroke width, and "ml", a valid stroke
// word, is unknown for text.
const std::vector<std::pair<std::string, int>>& FWhiteBoardStatusToolbar::textSizeWords() {
  static const std::vector<std::pair<std::string, int>> table{
      {"s", 20}, {"sm", 24}, {"m", 28}, {"l", 32}};
  return table;
}

namespace {

// Each shape tool with the "shape" words that choose it, in the rows' order.
struct ShapeToolWords {
  // The index that selectLineTool hands to the dispatcher's setActiveGesture.
  int gesture;
  std::vector<std::pair<std::string, LineType>> words;
};

const std::vector<ShapeToolWords>& shapeToolWords() {
// WB_SHAPE_KINDS applies this macro to its rows. Only the gesture and the trailing word and
// LineType pairs are used; the other parameters are there because the macro must accept a full
// row. A new row therefore reaches both the word lookup and the gesture lookup without a change
// here.
#define WB_SHAPE_TOOL_WORDS(Name, Graphic, graphicType, actionType, gesture, Drawer, category, \
                            ...)                                                               \
  {gesture, {__VA_ARGS__}},
  static const std::vector<ShapeToolWords> tools{WB_SHAPE_KINDS(WB_SHAPE_TOOL_WORDS)};
#undef WB_SHAPE_TOOL_WORDS
  return tools;
}

}  // namespace

const std::vector<std::pair<std::string, LineType>>& FWhiteBoardStatusToolbar::shapeWords() {
  // The lambda runs once, on the first call, and joins the words of the tools into one flat list
  // in row order.
  static const auto table = [] {
    std::vector<std::pair<std::string, LineType>> all;
    for (const auto& tool : shapeToolWords())
      all.insert(all.end(), tool.words.begin(), tool.words.end());
    return all;
  }();
  return table;
}

const std::vector<std::pair<std::string, FShapeTransparentType>>&
FWhiteBoardStatusToolbar::styleWords() {
  // There is no word for an unfilled shape: fillOfWord gives fullyTransparent for whatever is not
  // listed here.
  static const std::vector<std::pair<std::string, FShapeTransparentType>> table{
      {"fill", FShapeTransparentType::solid},
      {"translucent", FShapeTransparentType::semiTransparent}};
  return table;
}

const std::vector<std::pair<std::string, PenType>>& FWhiteBoardStatusToolbar::brushWords() {
  static const std::vector<std::pair<std::string, PenType>> table{{"normal", PenType::NORMALPEN},
                                                                  {"pressure", PenType::PRESSURES}};
  return table;
}

// "sm" gives 3. An unknown word gives nullopt, and the tool branches then leave the current width
// alone.
std::optional<int> FWhiteBoardStatusToolbar::strokeSizeOfWord(const std::string& word) {
  return wordValue(strokeSizeWords(), word);
}

std::optional<int> FWhiteBoardStatusToolbar::textSizeOfWord(const std::string& word) {
  return wordValue(textSizeWords(), word);
}

std::optional<LineType> FWhiteBoardStatusToolbar::lineTypeOfWord(const std::string& word) {
  return wordValue(shapeWords(), word);
}

// Unlike the other lookups this one has an answer for each word, so it cannot tell an unknown
// style from a missing one. isStyleWord therefore asks the table directly.
FShapeTransparentType FWhiteBoardStatusToolbar::fillOfWord(const std::string& word) {
  return wordValue(styleWords(), word).value_or(FShapeTransparentType::fullyTransparent);
}

std::optional<PenType> FWhiteBoardStatusToolbar::penTypeOfWord(const std::string& word) {
  return wordValue(brushWords(), word);
}

namespace {

using Toolbar = FWhiteBoardStatusToolbar;
constexpr const char* kSizeStays = "the size stays";

// "color" of a tool message must be a text; one that is no colour is logged and changes nothing.
std::optional<QColor> toolColorOf(const std::string& type, const Json& m) {
  // A missing "color" throws, whereas a text that cannot be read as a colour gives nullopt, so the
  // rest of the message still takes effect.
  const std::string text = requireText(m, "color");
  const auto color = Utils::colorOfHostText(text);
  if (!color) {
    PelorinPlugin::logRefusal(type, "\"color\" \"" + logExcerpt(text).toStdString() +
                                        "\" is not a colour; the colour stays");
  }
  return color;
}

// The word under a key. A value that is given but is not one of the words is logged with what
// the board does instead.
std::string toolWordOf(const std::string& type, const Json& m, const char* key,
                       bool (*known)(const std::string&), const char* otherwise) {
  // A missing or null value is a normal way to leave a setting out, so it returns the empty text
  // without a log line.
  const auto it = m.find(key);
  if (it == m.end() || it->is_null()) return "";
  // A value that is not a text is logged and treated as left out: "size": 5 logs 5 and returns the
  // empty text.
  const std::string word = it->is_string() ? it->get<std::string>() : "";
  if (!it->is_string() || !known(word)) {
    PelorinPlugin::logRefusal(type, std::string("\"") + key + "\" " +
                                        logExcerpt(it->dump()).toStdString() +
                                        " is not a word the board knows; " + otherwise);
  }
  // An unknown word is returned too. That does no harm, because the caller looks it up in the same
  // table and again finds nothing.
  return word;
}

// These checks are plain functions because toolWordOf takes a function pointer. Each uses the
// table its setting is read from, so what is logged and what is applied cannot drift apart.
bool isStrokeSizeWord(const std::string& w) { return Toolbar::strokeSizeOfWord(w).has_value(); }
bool isTextSizeWord(const std::string& w) { return Toolbar::textSizeOfWord(w).has_value(); }
bool isShapeWord(const std::string& w) { return Toolbar::lineTypeOfWord(w).has_value(); }
bool isBrushWord(const std::string& w) { return Toolbar::penTypeOfWord(w).has_value(); }
bool isStyleWord(const std::string& w) { return wordValue(Toolbar::styleWords(), w).has_value(); }

}  // namespace

// ---- commands -------------------------------------------------------------------------------

void FWhiteBoardStatusToolbar::setupCallback(std::function<void()> resizeCallback) {
  // A second call replaces the callback. The resize function is moved into the lambda and passed
  // along with each command, though only WindowResized runs it.
  FWhiteBoardStatusState* state = &s_;
  // The plug-in is the state's own: the state outlives every command it runs.
  hostPlugin_.callback = [state, resize = std::move(resizeCallback)](const std::string& type,
                                                                     const std::string& message) {
    state->toolbar().onHostCommand(type, message, resize);
  };
}

void FWhiteBoardStatusToolbar::initProps() {
  // fromRgba reads the number as alpha, red, green, blue: FF F4 43 36 is opaque with red 244,
  // green 67 and blue 54.
  tools_.lineColor = QColor::fromRgba(0xFFF44336);
  // The starting widths match stroke words: 6 is "l" for shapes, 3 is "sm" for the pen and 2 is
  // "s" for the highlighter. The text settings, the brush, the line type and the fill are not
  // touched here.
  tools_.lineStrokeWidth = 6;
  tools_.penColor = ColorConstants::colorTypeOne();
  tools_.penStrokeWidth = 3;
  tools_.markerColor = ColorConstants::colorTypeSix();
  tools_.markerStrokeWidth = 2;
}

// Common start of the select, pen, highlighter, shape, text and eraser commands. The mouse and
// laser commands do not use it: the first turns drawing off, the second leaves that flag as it is.
void FWhiteBoardStatusToolbar::enableDrawingWith(const QString& cursorKey) {
  s_.setDrawEnabled(true);
  s_.disableCustomCursor();
  s_._updateCursorByDiy(cursorKey);
}

void FWhiteBoardStatusToolbar::onHostCommand(const std::string& type, const std::string& message,
                                             const std::function<void()>& resizeCallback) {
  // A message can hold a whole image: only its start is logged.
  qDebug().noquote() << QString::fromStdString("回调 type: " + type + "  , message: ") +
                            logExcerpt(message);
  // Commands came after a history that is still being replayed: it is done first.
  s_.mars().finishHistoryReplay();
  // Runs for every command, before the branch, so a text being typed is completed while its
  // gesture is still the active one. Later the branch may have switched the tool or changed the
  // page. It does nothing when another tool is active.
  finishTextGesture();

  if (type == "LeaveWhiteBoard") {
    qDebug().noquote() << "LeaveWhiteBoard";
    s_.setDrawEnabled(false);
    s_.mars().endMarsConnect();
  } else if (type == "JoinWhiteBoard") {
    qDebug().noquote() << "JoinWhiteBoard:" << logExcerpt(message);
    s_.setDrawEnabled(false);
    joinWhiteBoard(parseObject(message));
  } else if (type == "tool_select") {
    enableDrawingWith(s_.selectCursor);
    // Has to come before the new gesture is activated: a press under way must end on the gesture
    // it began with.
    s_.endPressesForToolChange();
    selectSelectTool();
  } else if (type == "tool_mouse") {
    s_.setDrawEnabled(false);
    s_.endPressesForToolChange();
    if (const auto d = s_.localDispatcher()) d->stopGesture();
    s_.disableCustomCursor();
  } else if (type == "tool_pen") {
    qDebug().noquote() << "tool_pen:" << logExcerpt(message);
    enableDrawingWith(s_.penCursor);
    const Json m = parseObject(message);
    if (const auto c = toolColorOf(type, m)) tools_.penColor = *c;
    // A setting changes only if its field gave a usable value. With "size" "m" and no "brush", the
    // width becomes 4 and the brush stays as it was.
    if (const auto pen =
            penTypeOfWord(toolWordOf(type, m, "brush", isBrushWord, "the brush stays")))
      tools_.penType = *pen;
    if (const auto size =
            strokeSizeOfWord(toolWordOf(type, m, "size", isStrokeSizeWord, kSizeStays)))
      tools_.penStrokeWidth = *size;
    s_.endPressesForToolChange();
    s_.selectPenTool();
  } else if (type == "tool_highlightpen") {
    qDebug().noquote() << "tool_highlightpen:" << logExcerpt(message);
    enableDrawingWith(s_.penCursor);
    const Json m = parseObject(message);
    // The highlighter has its own colour and width, so switching between it and the pen keeps the
    // settings of both.
    if (const auto c = toolColorOf(type, m)) tools_.markerColor = *c;
    if (const auto size =
            strokeSizeOfWord(toolWordOf(type, m, "size", isStrokeSizeWord, kSizeStays)))
      tools_.markerStrokeWidth = *size;
    s_.endPressesForToolChange();
    s_.selectMarkerPenTool();
  } else if (type == "tool_laserpen") {
    // Running presses are ended before the laser takes over the pointer, since in laser mode
    // pointer moves go to the laser dot and no longer to the gestures.
    s_.endPressesForToolChange();
    s_.enableCustomCursor();
  } else if (type == "tool_shape") {
    qDebug().noquote() << "tool_shape:" << logExcerpt(message);
    enableDrawingWith(s_.shapeCursor);
    const Json m = parseObject(message);
    if (const auto c = toolColorOf(type, m)) tools_.lineColor = *c;
    // Assigned without a condition, unlike the other fields: a message without "style" removes a
    // fill set by an earlier one.
    tools_.shapeTransparentType =
        fillOfWord(toolWordOf(type, m, "style", isStyleWord, "the shape is not filled"));
    if (const auto shape =
            lineTypeOfWord(toolWordOf(type, m, "shape", isShapeWord, "the shape stays")))
      tools_.lineType = *shape;
    if (const auto size =
            strokeSizeOfWord(toolWordOf(type, m, "size", isStrokeSizeWord, kSizeStays)))
      tools_.lineStrokeWidth = *size;
    // tools_ already holds the new values, but the running gesture has its own copies, so it ends
    // with the old look. selectLineTool then copies the new values to the gesture it activates.
    s_.endPressesForToolChange();
    selectLineTool();
  } else if (type == "tool_text") {
    enableDrawingWith(s_.textCursor);
    const Json m = parseObject(message);
    if (const auto c = toolColorOf(type, m)) tools_.textColor = *c;
    if (const auto size = textSizeOfWord(toolWordOf(type, m, "size", isTextSizeWord, kSizeStays)))
      tools_.textFontSize = *size;
    s_.endPressesForToolChange();
    selectTextTool();
  } else if (type == "tool_eraser") {
    enableDrawingWith(s_.eraserCursor);
    s_.endPressesForToolChange();
    selectEraserTool();
  } else if (type == "tool_undo") {
    undo();
  } else if (type == "tool_redo") {
    redo();
  } else if (type == "tool_clear") {
    // The selection is dropped before the clear action runs on the page's graphics.
    if (s_.painter()) s_.painter()->cancelSelectStatus();
    clearAll();
  } else if (type == "WindowResized") {
    windowResized(parseObject(message), resizeCallback);
  } else if (type == "ChangeScreenSource") {
    if (s_.painter()) {
      s_.painter()->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::page_reset,
                                                                   FDrawerData(s_.activePage())));
      // Started over now: what is drawn or arrives next goes on the new page, and so does a
      // stroke under way, sent after the change.
      if (auto* queue = s_.painter()->queue()) queue->drainNow();
      // activePage() is asked again instead of being kept from above, so the presses continue on
      // the page that is current after the reset has run.
      s_.drawOnOn(s_.activePage());
    }
    // Outside the painter check: the session is told about the new source even when no painter is
    // set.
    s_.mars().changeScreenSource();
    s_.mars().sendWBStatusDataAsync();
  } else if (type == "SnapShot") {
    snapShot(parseObject(message));
  } else if (type != "tool_setting" && type != "tool_save") {
    // "tool_setting" and "tool_save" are accepted without a log line and do nothing beyond the two
    // steps at the top of this method.
    PelorinPlugin::logRefusal(type, "not a command of the board");
  }
}

void FWhiteBoardStatusToolbar::joinWhiteBoard(const Json& m) {
  // Everything is read before anything changes: a bad field leaves the board as it was.
  const std::string number = requireText(m, "number");
  const std::string nickName = requireText(m, "nickName");
  const std::string sessionId = requireText(m, "sessionId");
  const std::string ownerNumber = requireText(m, "owerNumber");
  const std::string marsHost = requireText(m, "marsHost");
  // A returned value is the reason for the refusal. The check stands before the first change, so a
  // refused session leaves the current user and the board kind untouched.
  if (const auto refusal = MarsConnection::sessionIdRefusal(marsHost, sessionId)) {
    throw std::invalid_argument(*refusal +
                                ", which a session through Redis cannot take; the board "
                                "does not join");
  }
  // Only a numeric 0 makes an owner; a missing "role" or the text "0" gives a participant. In the
  // same way only a numeric 0 in "isInfinity" gives a board of fixed ratio, and a missing key
  // gives an infinite one.
  const FRoleType role = isNumberZero(m, "role") ? FRoleType::owner : FRoleType::participant;
  const bool isInfinity = !isNumberZero(m, "isInfinity");

  // The user is set first because buildLocalGestures works for the current user. Joining comes
  // last, when the user, the board kind and the local dispatcher are all in place.
  s_.mars().setCurrentUser(std::make_shared<FUserInfo>(
      number, role, nickName, /*isRemoteMode=*/role == FRoleType::participant, ownerNumber,
      sessionId));
  GlobalDataManager::instance().isInfinity = isInfinity;
  s_.pages().setDefaultPageBgDrawable();
  // The joined user's fifteen gestures, that user as the current one, its dispatcher registered.
  s_.buildLocalGestures();
  s_.mars().joinAt(marsHost);
}

void FWhiteBoardStatusToolbar::windowResized(const Json& m,
                                             const std::function<void()>& resizeCallback) {
  // Checked before the sizes are read, so on a board that is not infinite a missing "width" is not
  // an error: the command is just logged and dropped.
  if (!GlobalDataManager::instance().isInfinity) {
    PelorinPlugin::logRefusal("WindowResized", "only an infinite canvas follows the window");
    return;
  }
  const double width = requireNumber(m, "width");
  const double height = requireNumber(m, "height");
  // Kept before the canvas size is overwritten, because the comparison below needs the old value.
  const QSizeF before = s_.canvasSize();
  s_.setCanvasSize(QSizeF(width, height));
  // An unchanged size still runs the resize callback, but nothing is sent to the peers and the
  // peer dot is not refitted.
  if (width == before.width() && height == before.height()) {
    if (resizeCallback) resizeCallback();
    return;
  }
  const auto& user = GlobalDataManager::instance().userInfo;
  // Only the owner announces the canvas size; a participant's window changes its own canvas alone.
  if (user && user->roleType == FRoleType::owner) {
    s_.mars().sendWBCanvasSizeAsync(MathUtils::truncatedToInt(width),
                                    MathUtils::truncatedToInt(height), 1);
  }
  if (resizeCallback) resizeCallback();
  fitPeerDot(width, height);
}

void FWhiteBoardStatusToolbar::snapShot(const Json& m) {
  const std::string filePath = optionalText(m, "filePath");
  const std::string bgImg = optionalText(m, "bgImg");
  // A missing, null or empty path ends here with a log line, before the selection is cancelled. A
  // path that is not a text has already thrown in optionalText.
  if (filePath.empty()) {
    PelorinPlugin::logRefusal("SnapShot", "no \"filePath\": nothing is exported");
    return;
  }
  if (s_.painter()) {
    s_.painter()->cancelSelectStatus();
    // An undo or a redo just before shows and hides its graphics when the painter takes it: the
    // picture must follow every command sent before this one.
    if (auto* queue = s_.painter()->queue()) queue->drainNow();
  }
  // Stays empty when "bgImg" is missing, null or empty, so an absent background is not an error
  // while an unreadable one is.
  std::optional<QImage> background;
  if (!bgImg.empty()) {
    background = FWhiteBoardStatusPage::decodeBackgroundImage(bgImg);
    // A background that cannot be read would make a picture the host did not ask for.
    if (!background) throw std::invalid_argument("bgImg is not a Base64 image");
  }
  s_.pages().exportSinglePage(QString::fromStdString(filePath), background);
}

// ---- tools ----------------------------------------------------------------------------------

int FWhiteBoardStatusToolbar::gestureIndexOfLineType(LineType type) {
  // The reverse of the word lookup: finds the tool that lists the type among its words. One tool
  // may list several types, which then share a gesture. A type in no row falls back to the arrow
  // line.
  for (const auto& tool : shapeToolWords()) {
    for (const auto& [word, lineType] : tool.words) {
      if (lineType == type) return tool.gesture;
    }
  }
  return kArrowLineGestureIndex;
}

void FWhiteBoardStatusToolbar::selectLineTool() {
  const int index = gestureIndexOfLineType(tools_.lineType);
  // The gesture is activated before the settings are copied, because the update methods write to
  // whichever trace is active. In the other order they would change the previous tool's gesture.
  if (const auto d = s_.localDispatcher()) d->setActiveGesture(index);
  if (index == kLineGestureIndex || index == kArrowLineGestureIndex) {
    updateLineToolProps();
  } else {
    updateShapeToolProps();
  }
}

// The same order matters here: updateTextToolProps does nothing unless the text gesture is already
// active.
void FWhiteBoardStatusToolbar::selectTextTool() {
  if (const auto d = s_.localDispatcher()) d->setActiveGesture(kTextGestureIndex);
  updateTextToolProps();
}

// The eraser takes no colour or size from tools_, so activating its gesture is all there is to do.
// The same holds for the select tool.
void FWhiteBoardStatusToolbar::selectEraserTool() {
  if (const auto d = s_.localDispatcher()) d->setActiveGesture(kRectErasureGestureIndex);
}

void FWhiteBoardStatusToolbar::selectSelectTool() {
  if (const auto d = s_.localDispatcher()) d->setActiveGesture(kSelectGestureIndex);
}

namespace {
// Empty while there is no local dispatcher, so the update methods return early. The values remain
// in tools_ and are copied when a tool is next selected.
std::shared_ptr<FGestureTrace> activeTrace(const FWhiteBoardStatusState& s) {
  const auto d = s.localDispatcher();
  return d ? d->activeTrace() : nullptr;
}
}  // namespace

void FWhiteBoardStatusToolbar::updateLineToolProps() {
  const auto trace = activeTrace(s_);
  if (!trace) return;
  trace->size = tools_.lineStrokeWidth;
  trace->color = tools_.lineColor;
  trace->alpha = 255;
  // A plain line keeps the type its gesture already has; only the other types served by the line
  // tools are passed on.
  if (tools_.lineType == LineType::LINE) return;
  trace->setLineType(tools_.lineType);
}

void FWhiteBoardStatusToolbar::updateShapeToolProps() {
  const auto trace = activeTrace(s_);
  if (!trace) return;
  trace->size = tools_.lineStrokeWidth;
  trace->color = tools_.lineColor;
  trace->alpha = 255;
  // Shapes get a fill where lines get a line type. The line type has done its work by choosing the
  // gesture in selectLineTool.
  trace->fill = tools_.shapeTransparentType;
}

namespace {
// The kind is checked so that font settings and finishTextInput cannot reach another tool's trace.
// Without a dispatcher the test stops before activeKind is called.
std::shared_ptr<FGestureTrace> activeTextGesture(const FWhiteBoardStatusState& s) {
  const auto d = s.localDispatcher();
  return d && d->activeKind() == kTextGestureIndex ? d->activeTrace() : nullptr;
}
}  // namespace

void FWhiteBoardStatusToolbar::updateTextToolProps() {
  const auto text = activeTextGesture(s_);
  if (!text) return;
  // For text the trace's size holds the font size, not a stroke width.
  text->size = tools_.textFontSize;
  text->color = tools_.textColor;
}

void FWhiteBoardStatusToolbar::stopActiveGesture() {
  const auto d = s_.localDispatcher();
  if (const auto g = d ? d->activeGesture() : nullptr) g->stop();
}

void FWhiteBoardStatusToolbar::finishTextGesture() {
  if (const auto text = activeTextGesture(s_)) text->finishTextInput();
}

void FWhiteBoardStatusToolbar::undo() {
  const auto page = s_.activePage();
  if (!page) return;
  // The gesture under way is stopped before the action manager is asked, so the undo does not run
  // in the middle of a stroke.
  stopActiveGesture();
  if (!page->actionManager) return;
  // This undoes the action locally. If it does not succeed, the method returns and no marker goes
  // to the peers.
  const FUndoActionResult result = page->actionManager->undoAction();
  if (!result.success) return;
  const FActionPtr undone = page->actionManager->getActionById(result.actionId);
  if (!undone) return;
  // The peers undo the same action by its id.
  auto marker = std::make_shared<FActionUndo4Remote>(page);
  marker->isSend2Remote = true;
  // The marker carries the user of the undone action, taken from that action and not from the
  // current user.
  marker->userInfo = undone->userInfo;
  marker->undoActionId = undone->id;
  marker->end();
}

void FWhiteBoardStatusToolbar::redo() {
  const auto page = s_.activePage();
  if (!page) return;
  stopActiveGesture();
  if (!page->actionManager) return;
  // Mirrors undo: redo locally first, then send a marker with the redone action's id and user. A
  // redo that fails sends nothing.
  const FRedoActionResult result = page->actionManager->redoAction();
  if (!result.success) return;
  const FActionPtr redone = page->actionManager->getActionById(result.actionId);
  if (!redone) return;
  auto marker = std::make_shared<FActionRedo4Remote>(page);
  marker->isSend2Remote = true;
  marker->userInfo = redone->userInfo;
  marker->redoActionId = redone->id;
  marker->end();
}

void FWhiteBoardStatusToolbar::clearAll() {
  const auto page = s_.activePage();
  if (!page) return;
  const FActionPtr action = FActionAppGenerator::generateActionWithUserInfo(
      page, FActionType::action_clearall, GlobalDataManager::instance().userInfo);
  if (!action) {
    qDebug().noquote() << "tool_clear: the board has no clear-all action";
    return;
  }
  // The kind of clearing is set before start(), so that all three phases below run with it. The
  // cast guards against a generated action of another class, which then runs without this setting.
  if (auto* clear = dynamic_cast<FActionClearAll*>(action.get()))
    clear->clearType = FClearAllEnum::selfType;
  action->start();
  action->doing();
  action->end();
}
