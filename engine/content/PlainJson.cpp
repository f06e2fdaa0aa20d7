#include "engine/content/PlainJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Deeper text is left to nlohmann, whose parser keeps no call stack: content nests a
// few levels, and 64 levels of this reader fit a small stack (the web page's).
constexpr int kMaxPlainDepth = 64;

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Document(Json& out) { return Skip() && Value(out) && Skip() && p_ == end_; }

 private:
  // Whitespace and comments, as nlohmann skips them before every token: a line
  // comment ends at '\n' or '\r'; false for a comment that does not close, a '/'
  // that starts none, or a NUL byte in a comment (nlohmann's lexer takes it for the
  // end of the text).
  bool Skip() {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
      if (p_ == end_ || *p_ != '/') return true;
      if (end_ - p_ < 2) return false;
      if (p_[1] == '/') {
        p_ += 2;
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') {
          if (*p_++ == '\0') return false;
        }
      } else if (p_[1] == '*') {
        const std::string_view rest(p_ + 2, static_cast<std::size_t>(end_ - p_ - 2));
        const std::size_t close = rest.find("*/");
        if (close == std::string_view::npos || rest.substr(0, close).find('\0') != std::string_view::npos) return false;
        p_ += 2 + close + 2;
      } else {
        return false;
      }
    }
  }

  bool Value(Json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out);
      case '[': return Array(out);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return Literal("true", out, Json(true));
      case 'f': return Literal("false", out, Json(false));
      case 'n': return Literal("null", out, Json(nullptr));
      default: return Number(out);
    }
  }

  bool Literal(std::string_view word, Json& out, Json value) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    out = std::move(value);
    return true;
  }

  // The items of an object or an array, from its opening bracket to `close`: `item`
  // reads one; commas come between them.
  template <class Item>
  bool Items(char close, const Item& item) {
    if (++depth_ > kMaxPlainDepth) return false;
    ++p_;
    if (!Skip()) return false;
    if (p_ < end_ && *p_ == close) {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      if (!item() || !Skip() || p_ == end_) return false;
      if (*p_ == close) {
        ++p_;
        --depth_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      if (!Skip()) return false;
    }
  }

  bool Object(Json& out) {
    out = Json::object();
    return Items('}', [&] {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !String(key) || !Skip() || p_ == end_ || *p_ != ':') return false;
      ++p_;
      // A repeated key keeps its first place and takes the last value, as nlohmann's parser does.
      return Skip() && Value(out[key]);
    });
  }

  bool Array(Json& out) {
    out = Json::array();
    return Items(']', [&] {
      out.push_back(Json());
      return Value(out.back());
    });
  }

  bool String(std::string& text) {
    ++p_;
    const char* run = p_;
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        text.append(run, static_cast<std::size_t>(p_ - run));
        ++p_;
        return true;
      }
      if (c < 0x20 || c > 0x7f) return false;
      if (c != '\\') {
        ++p_;
        continue;
      }
      text.append(run, static_cast<std::size_t>(p_ - run));
      if (end_ - p_ < 2) return false;
      switch (p_[1]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        default: return false;  // \u and faults: nlohmann's
      }
      p_ += 2;
      run = p_;
    }
  }

  // nlohmann's grammar and types: an integer is unsigned, or signed when it has a
  // '-', and a double when it does not fit 64 bits; a fraction or an exponent makes
  // a double, read correctly rounded as strtod reads it.
  bool Number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    bool isFloat = false;
    if (p_ < end_ && *p_ == '.') {
      isFloat = true;
      ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      isFloat = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    if (!isFloat) {
      if (negative) {
        std::int64_t value = 0;
        const auto [at, ec] = std::from_chars(start, p_, value);
        if (ec == std::errc() && at == p_) {
          out = value;
          return true;
        }
      } else {
        std::uint64_t value = 0;
        const auto [at, ec] = std::from_chars(start, p_, value);
        if (ec == std::errc() && at == p_) {
          out = value;
          return true;
        }
      }
    }
    double value = 0;
    const auto [at, ec] = std::from_chars(start, p_, value);
    if (ec != std::errc() || at != p_ || !std::isfinite(value)) return false;  // nlohmann's to report or round
    out = value;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;  // arrays and objects open
};

}  // namespace

bool ReadPlainJson(std::string_view text, Json& out) { return PlainReader(text).Document(out); }

bool SameJson(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      auto ia = a.items().begin();
      for (const auto& [key, value] : b.items()) {
        if (ia.key() != key || !SameJson(ia.value(), value)) return false;
        ++ia;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameJson(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::number_float: {
      const double x = a.get<double>();
      const double y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
  }
}

}  // namespace engine
