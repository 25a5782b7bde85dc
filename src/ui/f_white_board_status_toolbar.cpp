#include "ui/f_white_board_status_toolbar.h"

#include <array>
#include <utility>

namespace {

template <typename T, size_t N>
std::optional<T> lookUp(const std::array<std::pair<const char*, T>, N>& table, const std::string& word) {
  for (const auto& [name, value] : table) {
    if (word == name) return value;
  }
  return std::nullopt;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> FWhiteBoardStatusToolbar::strokeSizeOfWord(const std::string& word) {
  static const std::array<std::pair<const char*, int>, 5> table{
      {{"s", 2}, {"sm", 3}, {"m", 4}, {"ml", 5}, {"l", 6}}};
  return lookUp(table, word);
}

std::optional<int> FWhiteBoardStatusToolbar::textSizeOfWord(const std::string& word) {
  static const std::array<std::pair<const char*, int>, 4> table{
      {{"s", 20}, {"sm", 24}, {"m", 28}, {"l", 32}}};
  return lookUp(table, word);
}

std::optional<LineType> FWhiteBoardStatusToolbar::lineTypeOfWord(const std::string& word) {
  static const std::array<std::pair<const char*, LineType>, 13> table{{
      {"line", LineType::LINE},
      {"solidArrow", LineType::SOLID_SINGLE},
      {"solidDArrow", LineType::SOLID_DOUBLE},
      {"hollowArrow", LineType::HOLLOW_SINGLE},
      {"hollowDArrow", LineType::HOLLOW_DOUBLE},
      {"parallelogram", LineType::PARALLELOGRAM},
      {"capsule", LineType::CAPSULE},
      {"rhombus", LineType::RHOMBUS},
      {"hexagon", LineType::HEXAGON},
      {"circle", LineType::CIRCLE},
      {"triangle", LineType::TRIANGLE},
      {"rect", LineType::RECT},
      {"pentagon", LineType::PENTAGON},
  }};
  return lookUp(table, word);
}

FShapeTransparentType FWhiteBoardStatusToolbar::fillOfWord(const std::string& word) {
  if (word == "fill") return FShapeTransparentType::solid;
  if (word == "translucent") return FShapeTransparentType::semiTransparent;
  return FShapeTransparentType::fullyTransparent;
}

std::optional<PenType> FWhiteBoardStatusToolbar::penTypeOfWord(const std::string& word) {
  if (word == "normal") return PenType::NORMALPEN;
  if (word == "pressure") return PenType::PRESSURES;
  return std::nullopt;
}

std::optional<QColor> FWhiteBoardStatusToolbar::colorOfText(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
  std::array<int, 8> v{};
  for (size_t i = 0; i < digits.size(); ++i) {
    v[i] = hexDigit(digits[i]);
    if (v[i] < 0) return std::nullopt;
  }
  switch (digits.size()) {
    case 3:
      return QColor(v[0] * 17, v[1] * 17, v[2] * 17);
    case 6:
      return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    default:
      return QColor(v[2] * 16 + v[3], v[4] * 16 + v[5], v[6] * 16 + v[7], v[0] * 16 + v[1]);
  }
}
