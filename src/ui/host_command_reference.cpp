/*
 * Builds the help text for the host's commands from a fixed table of commands and from the word
 * tables of FWhiteBoardStatusToolbar. Each command yields the line to type and a wrapped
 * explanation; the words of the tool messages follow, under leads of equal width. Size, shape,
 * style and brush words are read from the toolbar, so a word added there appears in the help by
 * itself, while a new command or colour format has to be written in here.
 */
#include "ui/host_command_reference.h"

#include <sstream>

#include "ui/f_white_board_status_toolbar.h"

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of the entries is the order of the help.
const std::vector<HostCommandHelp>& hostCommands() {
  static const std::vector<HostCommandHelp> commands{
      {"JoinWhiteBoard",
       R"({"number":"2","role":1,"nickName":"Ben","sessionId":"demo","owerNumber":"1",)"
       R"("isInfinity":0,"marsHost":"redis://127.0.0.1:6390"})",
       "joins a session (wbhost sends it first): role 0 the owner, any other a participant; "
       "isInfinity 0 a page of fixed size, any other or none an infinite canvas; marsHost "
       "\"\" or \"local\" a board of its own; the session id must not be empty or hold { or } "
       "where the host is a Redis"},
      {"LeaveWhiteBoard", "", "leaves the session; the owner's leave ends it for every board"},
      {"tool_pen", R"({"color":"#FFFFFF","size":"sm","brush":"normal"})", "the pen"},
      {"tool_highlightpen", R"({"color":"#00BF50","size":"m"})", "the marker, half transparent"},
      {"tool_shape", R"({"color":"#F44336","shape":"circle","style":"fill","size":"l"})",
       "a shape, drawn by dragging"},
      {"tool_text", R"({"color":"#FFFFFF","size":"sm"})", "text: press on the board and type"},
      {"tool_eraser", "", "the rectangle eraser"},
      {"tool_select", "",
       "the lasso: move, scale, rotate, recolour, raise, lower, copy or delete what it takes"},
      {"tool_laserpen", "", "the laser pointer, which the peers see"},
      {"tool_mouse", "", "no tool: the pointer draws nothing"},
      {"tool_undo", "", "undoes your last action on the page"},
      {"tool_redo", "", "redoes what you undid last"},
      {"tool_clear", "", "clears your own graphics off the page"},
      {"tool_setting", "", "taken; does nothing"},
      {"tool_save", "", "taken; does nothing"},
      {"WindowResized", R"({"width":1600,"height":900})",
       "the canvas size, on an infinite canvas only; the owner's goes to the peers"},
      {"ChangeScreenSource", "", "a new screen: the page is emptied, on every board"},
      {"SnapShot", R"({"filePath":"/tmp/page.png","bgImg":""})",
       "writes the page as a PNG file; a Base64 image in bgImg replaces the page's background"},
  };
  return commands;
}

namespace {

// Holds for the wrapped text alone; a command and its JSON example stay on one line, since that is
// how they are typed.
constexpr size_t kWidth = 100;

// Words after a lead-in, wrapped under the first word.
void wrapped(std::ostringstream& out, const std::string& lead,
             const std::vector<std::string>& words) {
  std::string line = lead;
  const std::string indent(lead.size(), ' ');
  bool first = true;
  for (const auto& w : words) {
    // The 1 is the blank before the word: a line of 94 takes a word of 5, making exactly 100, but
    // a word of 6 moves down. The first word stays beside the lead whatever its length, and no
    // word is ever cut.
    if (!first && line.size() + 1 + w.size() > kWidth) {
      out << line << '\n';
      line = indent + w;
    } else {
      line += (first ? "" : " ") + w;
    }
    first = false;
  }
  // The last line is still held back when the words run out; without words this writes the bare
  // lead.
  out << line << '\n';
}

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  // Extraction skips whole runs of blanks, so empty text gives an empty list and never an empty
  // word.
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

template <typename Table>
std::vector<std::string> namesOf(const Table& table) {
  // Only the word of each pair is read, so one template serves tables whose values are of
  // different enum types.
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry.first);
  return names;
}

// "s 2, sm 3, ...": a word and its pixels.
std::vector<std::string> sizesOf(const std::vector<std::pair<std::string, int>>& table) {
  std::vector<std::string> names;
  // Word and number form one element, so wrapping cannot part "sm" from its 3.
  for (const auto& [name, pixels] : table)
    names.push_back(name + " " + std::to_string(pixels) + ",");
  // Takes the comma off the last entry; back() on an empty list would be undefined.
  if (!names.empty()) names.back().pop_back();
  return names;
}

// "a, b, c;" then the words of what any other word does.
std::vector<std::string> listThen(std::vector<std::string> names, const std::string& then) {
  // The sum stands on the left because size() is unsigned: for an empty list, size() - 1 would
  // wrap round to a huge number.
  for (size_t i = 0; i + 1 < names.size(); ++i) names[i] += ",";
  if (!names.empty()) names.back() += ";";
  for (const auto& w : splitWords(then)) names.push_back(w);
  return names;
}

}  // namespace

std::string hostCommandReference() {
  using Toolbar = FWhiteBoardStatusToolbar;
  std::ostringstream out;
  out << "Commands, one a line: the type, a blank, the message (JSON where one is shown).\n";
  for (const auto& c : hostCommands()) {
    out << "  " << c.type << (c.message.empty() ? "" : " " + c.message) << '\n';
    wrapped(out, "      ", splitWords(c.what));
  }
  out << "Words of the tool messages; a word not listed, or none, keeps the setting:\n";
  wrapped(out, "  color  ",
          splitWords("3, 6 or 8 hexadecimal digits (alpha first), \"#\" optional: F00, "
                     "#00BF50, #80FFFFFF; anything else keeps the colour"));
  auto sizes = sizesOf(Toolbar::strokeSizeWords());
  // Added after sizesOf has dropped the last comma, so the row ends in "l 6 (pixels)".
  sizes.push_back("(pixels)");
  wrapped(out, "  size   ", sizes);
  auto textSizes = sizesOf(Toolbar::textSizeWords());
  textSizes.insert(textSizes.begin(), "tool_text:");
  // The blank lead is as wide as the one of the size row, which lines the text sizes up under the
  // stroke sizes.
  wrapped(out, "         ", textSizes);
  wrapped(out, "  shape  ", namesOf(Toolbar::shapeWords()));
  wrapped(out, "  style  ",
          listThen(namesOf(Toolbar::styleWords()), "any other or none: not filled"));
  wrapped(out, "  brush  ",
          listThen(namesOf(Toolbar::brushWords()), "with pressure the width follows the stylus"));
  return out.str();
}
