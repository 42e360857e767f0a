// A small strict JSON reader, so that tests can read back what the program
// prints as JSON and check its values rather than its bytes.
#pragma once
#include <string>
#include <vector>

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                       // a string, in UTF-8
  std::vector<JsonValue> items;  // an array
  // An object's members in order: names[i] names values[i].
  std::vector<std::string> names;
  std::vector<JsonValue> values;

  bool is_null() const { return kind == Kind::Null; }
  // The member named `key`, or nullptr.
  const JsonValue* find(const std::string& key) const;
  const std::vector<std::string>& keys() const { return names; }
};

// Parses one whole JSON text (RFC 8259): nothing but white space around the
// value, strings of valid UTF-8 without raw control characters, escapes
// including surrogate pairs. False, with `error` saying where, on a fault.
bool parse_json(const std::string& text, JsonValue& value, std::string& error);
