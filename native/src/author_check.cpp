#include "author_check.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/json_limits.h"

namespace dorvak {

namespace {

// Where a value sits on the way to the author.
enum class AuthorRole { other, top, action, info };

// What the last of each key on the way says (a later duplicate replaces an earlier value whole).
struct AuthorFound {
  bool topIsObject = false;
  bool actionIsObject = false;  // the last "a" of the top object
  enum class Info { absent, notObject, object } info = Info::absent;
  bool idIsString = false;
  std::string id;
};

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A strict JSON reader (RFC 8259, as the board's parser takes it) that keeps only the author.
class AuthorScanner {
 public:
  explicit AuthorScanner(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<std::string> run() {
    // A byte order mark is skipped, and only at the very start.
    if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
    skipSpace();
    found_.topIsObject = p_ < end_ && *p_ == '{';
    if (!value(AuthorRole::top, 0)) return std::nullopt;
    skipSpace();
    if (p_ != end_) return std::nullopt;
    if (!found_.topIsObject || !found_.actionIsObject) return std::nullopt;
    switch (found_.info) {
      case AuthorFound::Info::absent:
        return std::nullopt;
      case AuthorFound::Info::notObject:
        return std::string();
      case AuthorFound::Info::object:
        break;
    }
    return found_.idIsString ? std::move(found_.id) : std::string();
  }

 private:
  void skipSpace() {
    while (p_ < end_ && isJsonSpace(*p_)) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  bool value(AuthorRole role, int depth) {
    skipSpace();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(role, depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool array(int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      if (!value(AuthorRole::other, depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // Resets what the member's key stands for on the way to the author; answers the role of its
  // value. The value's first byte tells objects from the rest (it is checked right after).
  AuthorRole enterMember(AuthorRole role, const std::string& key) {
    const bool isObject = p_ < end_ && *p_ == '{';
    if (role == AuthorRole::top && key == "a") {
      found_.actionIsObject = isObject;
      found_.info = AuthorFound::Info::absent;
      found_.idIsString = false;
      return isObject ? AuthorRole::action : AuthorRole::other;
    }
    if (role == AuthorRole::action && key == "a_u_info") {
      found_.info = isObject ? AuthorFound::Info::object : AuthorFound::Info::notObject;
      found_.idIsString = false;
      return isObject ? AuthorRole::info : AuthorRole::other;
    }
    return AuthorRole::other;
  }

  bool object(AuthorRole role, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    while (true) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return false;
      key.clear();
      // Keys matter only on the way to the author; elsewhere they are checked, not kept.
      if (!string(role == AuthorRole::other ? nullptr : &key)) return false;
      skipSpace();
      if (p_ == end_ || *p_++ != ':') return false;
      skipSpace();
      if (role == AuthorRole::info && key == "id" && p_ < end_ && *p_ == '"') {
        found_.id.clear();
        if (!string(&found_.id)) return false;
        found_.idIsString = true;
      } else {
        if (role == AuthorRole::info && key == "id") found_.idIsString = false;
        if (!value(enterMember(role, key), depth)) return false;
      }
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // Four hex digits after "\u".
  bool hex4(uint32_t& cp) {
    if (end_ - p_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      cp = cp << 4 | static_cast<uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  bool escape(std::string* out) {
    if (p_ == end_) return false;
    const char c = *p_++;
    char plain = 0;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        plain = c;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate comes second
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          uint32_t low = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) appendUtf8(*out, cp);
        return true;
      }
      default:
        return false;
    }
    if (out) *out += plain;
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes, its lead byte at p_.
  bool utf8Sequence(std::string* out) {
    const auto lead = static_cast<unsigned char>(*p_);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ < length) return false;
    for (int i = 1; i < length; ++i) {
      const auto b = static_cast<unsigned char>(p_[i]);
      if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return false;
    }
    if (out) out->append(p_, static_cast<size_t>(length));
    p_ += length;
    return true;
  }

  // A string at p_ (its opening quote); decoded into out when one is given.
  bool string(std::string* out) {
    ++p_;
    while (p_ < end_) {
      const char* run = p_;
      while (p_ < end_) {
        const auto b = static_cast<unsigned char>(*p_);
        if (b < 0x20 || b == '"' || b == '\\' || b >= 0x80) break;
        ++p_;
      }
      if (out) out->append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_) return false;
      const auto b = static_cast<unsigned char>(*p_);
      if (b == '"') {
        ++p_;
        return true;
      }
      if (b < 0x20) return false;
      if (b == '\\') {
        ++p_;
        if (!escape(out)) return false;
      } else if (!utf8Sequence(out)) {
        return false;
      }
    }
    return false;
  }

  int digits() {
    const char* from = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return static_cast<int>(p_ - from);
  }

  // The board's parser refuses a number whose value overflows a double.
  bool number() {
    const char* from = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    int whole = 0;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      whole = digits();
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (digits() == 0) return false;
    }
    bool exponent = false;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
    }
    // Under 10^300 without an exponent: finite for certain, and by far the common case.
    if (!exponent && whole < 300) return true;
    return std::isfinite(cDouble(std::string(from, p_)));
  }

  static double cDouble(const std::string& token) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(token.c_str(), nullptr, c);
  }

  const char* p_;
  const char* end_;
  AuthorFound found_;
};

}  // namespace

std::optional<std::string> namedAuthor(std::string_view text) {
  return AuthorScanner(text.substr(0, text.find('\0'))).run();
}

}  // namespace dorvak
