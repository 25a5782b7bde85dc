/*
 * Reads a line kind from loosely typed JSON, falling back to LINE instead of failing. Names come
 * from the same macro list as the enumeration, so a name's index is its code.
 */
#include "graphic/pen/line_type.h"

#include <QDebug>
#include <QString>
#include <array>

namespace {

#define WB_LINE_TYPE_NAME(name) #name,
constexpr std::array<const char*, LineType::kCount> kNames = {WB_LINE_TYPES(WB_LINE_TYPE_NAME)};
#undef WB_LINE_TYPE_NAME

std::string typeNameOf(const Json& value) {
  if (value.is_number_float()) return "double";
  return value.type_name();
}

}  // namespace

LineType LineType::fromInt(long long code) {
  if (code < 0 || code >= kCount) return LINE;
  return static_cast<Value>(code);
}

LineType LineType::fromObject(const Json& value) {
  if (value.is_number_integer()) {
    // Compared as unsigned, so a value too large for int64_t is rejected before any narrowing.
    if (value.is_number_unsigned()) {
      const auto u = value.get<uint64_t>();
      return u < static_cast<uint64_t>(kCount) ? static_cast<Value>(u) : LINE;
    }
    return fromInt(value.get<int64_t>());
  }
  if (value.is_string()) {
    const auto text = QString::fromStdString(value.get<std::string>());
    bool ok = false;
    const long long code = text.toLongLong(&ok);
    // Numeric text is settled here: "3" gives HOLLOW_SINGLE, "99" gives LINE, and neither reaches
    // the case-sensitive name search.
    if (ok) return fromInt(code);
    for (int i = 0; i < kCount; ++i)
      if (text == QLatin1String(kNames[i])) return static_cast<Value>(i);
    return LINE;
  }
  // Floats land here too, so 3.0 becomes LINE.
  qDebug().noquote() << QString::fromStdString("Unsupported type for LineType: " +
                                               typeNameOf(value));
  return LINE;
}

std::string LineType::name() const { return kNames[v_]; }
