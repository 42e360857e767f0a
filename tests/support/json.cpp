/*
 * Parses JSON by recursive descent in one pass over the text. The entry function clears the
 * caller's value and lets a Reader fill it in place; one character of look-ahead picks the parser
 * for a value, and arrays and objects call back for their contents one level deeper. The parsers
 * share one read position, and the first failure ends the whole parse, which can leave the value
 * partly filled.
 */
#include "support/json.h"

#include <cstdlib>

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool document(JsonValue& value) {
    skip_space();
    if (!parse_value(value, 0)) return false;
    skip_space();
    return at_end() || fail("text after the value");
  }
  const std::string& error() const { return error_; }

 private:
  // Bounds the recursion, so that deep input cannot use up the call stack. The outermost value has
  // depth 0, so 65 nested arrays still parse, but a value inside the 65th is refused.
  static constexpr int MAX_DEPTH = 64;

  bool at_end() const { return pos_ >= s_.size(); }
  // NUL matches no character the callers look for, so they need no test for the end of their own.
  // A real NUL byte looks the same; code that must tell the two apart asks at_end.
  char peek() const { return at_end() ? '\0' : s_[pos_]; }
  bool fail(const std::string& why) {
    // The first message wins. Callers may fail again on the way out, as parse_object does after a
    // bad key string, without hiding the place of the real fault.
    if (error_.empty()) error_ = why + " at byte " + std::to_string(pos_);
    return false;
  }
  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }
  // pos_ stops on the first wrong character, so "trap" is reported at byte 2. Letters after a
  // complete word are left for the caller to refuse.
  bool literal(const char* word) {
    for (const char* p = word; *p != 0; ++p, ++pos_)
      if (peek() != *p) return fail(std::string("expected ") + word);
    return true;
  }

  bool parse_value(JsonValue& v, int depth) {
    if (depth > MAX_DEPTH) return fail("nested too deep");
    switch (peek()) {
      case '{': return parse_object(v, depth);
      case '[': return parse_array(v, depth);
      case '"': v.kind = JsonValue::Kind::String; return parse_string(v.text);
      case 't': v.kind = JsonValue::Kind::Bool; v.boolean = true; return literal("true");
      case 'f': v.kind = JsonValue::Kind::Bool; v.boolean = false; return literal("false");
      case 'n': v.kind = JsonValue::Kind::Null; return literal("null");
      // The end of the text and stray characters land here too, and parse_number reports them as a
      // missing value.
      default: return parse_number(v);
    }
  }

  bool parse_object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Object;
    ++pos_;
    skip_space();
    if (peek() == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      std::string key;
      if (peek() != '"' || !parse_string(key)) return fail("expected a member name");
      skip_space();
      if (peek() != ':') return fail("expected ':'");
      ++pos_;
      skip_space();
      JsonValue member;
      if (!parse_value(member, depth + 1)) return false;
      // Both vectors grow together, and only once the whole member has parsed, so names and values
      // stay paired. A repeated key is kept as another member.
      v.names.push_back(std::move(key));
      v.values.push_back(std::move(member));
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') return ++pos_, true;
      return fail("expected ',' or '}'");
    }
  }

  bool parse_array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Array;
    ++pos_;
    skip_space();
    // Only an array with nothing in it may close here. After a comma the loop demands another
    // item, so [1,] fails in parse_value on the bracket.
    if (peek() == ']') return ++pos_, true;
    for (;;) {
      skip_space();
      JsonValue item;
      if (!parse_value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') return ++pos_, true;
      return fail("expected ',' or ']'");
    }
  }

  bool parse_number(JsonValue& v) {
    const size_t start = pos_;
    if (peek() == '-') ++pos_;
    // A leading zero stands alone: in 01 the number ends after the 0, and the caller then fails on
    // the 1.
    if (peek() == '0') {
      ++pos_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      return fail("expected a value");
    }
    if (peek() == '.') {
      ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) return fail("expected a digit");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) return fail("expected a digit");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    v.kind = JsonValue::Kind::Number;
    // strtod gets only the span checked above; by itself it would also accept forms that JSON
    // lacks, such as hexadecimal or "inf".
    v.number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
    return true;
  }

  bool hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const char c = peek();
      unsigned digit = 0;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return fail("bad \\u escape");
      // The digits 00e9 give 0, 0, 14 and then 14 * 16 + 9 = 233.
      out = out * 16 + digit;
    }
    return true;
  }

  // The first byte carries the length and the top bits, each later byte six more bits: U+20AC
  // becomes E2 82 AC. The caller has already ruled out surrogates, and a pair gives at most
  // U+10FFFF, so four bytes are enough.
  static void append_utf8(unsigned cp, std::string& out) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Expects pos_ just behind the backslash. At the end of the text the step below moves pos_ one
  // past it, which at_end allows for by comparing with >=.
  bool escape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return fail("bad escape");
    }
    unsigned cp = 0;
    if (!hex4(cp)) return false;
    // A low half counts only right behind a high one, where the code below reads it itself.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone low surrogate");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low = 0;
      if (peek() != '\\') return fail("lone high surrogate");
      ++pos_;
      if (peek() != 'u') return fail("lone high surrogate");
      ++pos_;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
      // Each half gives ten bits: D83D and DE00 make 10000h + (3Dh << 10) + 200h = 1F600h.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(cp, out);
    return true;
  }

  // One UTF-8 character of a string, checked: no overlong form, no
  // surrogate, nothing past U+10FFFF.
  bool raw_character(std::string& out) {
    const auto b = static_cast<unsigned char>(peek());
    int more = 0;
    unsigned cp = 0, least = 0;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      return ++pos_, true;
    }
    // `least` is the smallest code point that needs this many bytes. C0 and C1 could only start
    // overlong forms and F5 and above would pass U+10FFFF, so no branch takes them.
    if (b >= 0xC2 && b <= 0xDF) more = 1, cp = b & 0x1Fu, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) more = 2, cp = b & 0x0Fu, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) more = 3, cp = b & 0x07u, least = 0x10000;
    else return fail("invalid UTF-8");
    const size_t start = pos_++;
    for (int i = 0; i < more; ++i, ++pos_) {
      const auto c = static_cast<unsigned char>(peek());
      // A character cut off by the end of the text fails here as well, since peek then gives 0.
      if ((c & 0xC0) != 0x80) return fail("invalid UTF-8");
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // E0 80 AF passes the byte checks but decodes to 2Fh, below 800h, and is refused as overlong.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("invalid UTF-8");
    out.append(s_, start, pos_ - start);
    return true;
  }

  bool parse_string(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (at_end()) return fail("unterminated string");
      // Unsigned, so that bytes from 80h up do not turn negative and pass for control characters
      // below.
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') return ++pos_, true;
      if (c < 0x20) return fail("raw control character in a string");
      if (c == '\\') {
        ++pos_;
        if (!escape(out)) return false;
      } else if (!raw_character(out)) {
        return false;
      }
    }
  }

  // Held by reference: the text must outlive the Reader.
  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// Searches in order, so the first of several equal keys wins. A value that is not an object has no
// names and gives nullptr. The pointer goes stale when `values` changes.
const JsonValue* JsonValue::find(const std::string& key) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return &values[i];
  return nullptr;
}

bool parse_json(const std::string& text, JsonValue& value, std::string& error) {
  Reader reader(text);
  // The parsers append, so items left from an earlier parse would otherwise stay in front of the
  // new ones.
  value = JsonValue{};
  if (reader.document(value)) return true;
  error = reader.error();
  return false;
}
