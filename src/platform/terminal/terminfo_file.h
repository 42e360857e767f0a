// Compiled terminfo entries: the file format that tic writes and where the
// database keeps them. The files are outside input: every count and offset
// is checked against the bytes there are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminfo.h"

// The largest entry read (ncurses' own limit for the extended format).
inline constexpr size_t TERMINFO_MAX_FILE = 32768;

// One capability of the extended section, found by its name.
struct TerminfoExtended {
  enum Kind : uint8_t { Flag, Number, String };
  std::string_view name;
  Kind kind = Flag;
  int number = -1;        // Flag: 1 set, 0 not; Number: -1 absent
  bool present = false;   // String: whether it has a value
  std::string_view text;  // String: the value
};

// A compiled entry's sections, pointing into its bytes (which must outlive it).
class TerminfoEntry {
 public:
  // False when `bytes` is no compiled entry that can be read whole; the
  // entry is then empty.
  bool parse(std::string_view bytes);

  std::string_view names() const { return names_; }  // "xterm|xterm terminal emulator ..."
  bool flag(int index) const;
  int number(int index) const;  // -1 when absent or cancelled
  // False when absent or cancelled.
  bool string(int index, std::string_view& value) const;

  size_t extended_count() const { return ext_flags_ + ext_numbers_ + ext_strings_; }
  // The i-th extended capability: flags first, then numbers, then strings.
  TerminfoExtended extended(size_t i) const;

  // The capabilities the program reads.
  TerminfoCaps caps() const;

 private:
  std::string_view bytes_, names_;
  size_t number_size_ = 2;
  size_t flags_at_ = 0, flags_ = 0, numbers_at_ = 0, numbers_ = 0, offsets_at_ = 0, strings_ = 0;
  std::string_view table_;
  size_t ext_flags_at_ = 0, ext_flags_ = 0, ext_numbers_at_ = 0, ext_numbers_ = 0, ext_offsets_at_ = 0,
         ext_strings_ = 0, ext_names_at_ = 0;
  std::string_view ext_table_, ext_names_table_;

  bool parse_sections(std::string_view bytes);
  bool parse_extended(size_t at);
  int read_number(size_t at) const;
};

// The value at `offset` in `table`, up to its NUL; false when the offset says
// absent (-1) or cancelled (-2), or points outside, or the string has no end.
bool terminfo_table_string(std::string_view table, int offset, std::string_view& value);

// Whether `term` can name an entry file: not empty, no "/", not "." or "..".
bool terminfo_name_is_safe(std::string_view term);

// The folders searched for an entry, in order, as ncurses searches:
// $TERMINFO, ~/.terminfo, each of $TERMINFO_DIRS (an empty one meaning the
// system's default, /usr/share/terminfo), then the system's folders.
std::vector<std::string> terminfo_folders();

// The bytes of the first readable entry for `term` in the database
// (<folder>/<first letter>/<term>, or <folder>/<hex of that letter>/<term>),
// parsed into `entry`; false when no folder holds one.
// The entry views into `bytes`, which must stay as they are while it is used.
bool terminfo_find(std::string_view term, std::string& bytes, TerminfoEntry& entry);
// The same in the given folders only.
bool terminfo_find_in(const std::vector<std::string>& folders, std::string_view term, std::string& bytes,
                      TerminfoEntry& entry);

// The entry built in for `term` (terminfo_builtin.cpp), or null.
const TerminfoCaps* terminfo_builtin(std::string_view term);
struct TerminfoBuiltin {
  const char* name;
  TerminfoCaps caps;
};
extern const TerminfoBuiltin TERMINFO_BUILTINS[];
extern const size_t TERMINFO_BUILTIN_COUNT;

// The system's folders, in ncurses' order on Debian and most distributions.
inline constexpr char TERMINFO_SYSTEM_FOLDERS[] = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
inline constexpr char TERMINFO_DEFAULT_FOLDER[] = "/usr/share/terminfo";
