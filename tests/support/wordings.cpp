/*
 * Builds each expected message by joining strings and returns it by value; no state is shared. The
 * lines about a slot file pass through slot_problem, which puts "bmlevel: " and the file's name
 * before a reason, and the overloads taking a slot number first make that name with slot_file.
 * Longer messages wrap shorter ones, so an edit to slot_problem or too_short_reason reaches every
 * line built on it. Names are joined as given, without a pass through shown_name.
 */
#include "support/wordings.h"

#include <cstring>

namespace wording {

namespace {

std::string size(int columns, int rows) { return std::to_string(columns) + " x " + std::to_string(rows); }

// Makes the upper-case name only, 0 giving "SAVEGAM0.BM1", and checks no range; a file named in
// another case needs the overloads that take a name.
std::string slot_file(int slot) { return "SAVEGAM" + std::to_string(slot) + ".BM1"; }

}  // namespace

// BMLEVEL_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
std::string credit_line() { return "bmlevel " BMLEVEL_VERSION " - Bio Menace save-slot level and difficulty editor"; }

// substr stops at the end of the text, so a width beyond the line's length gives the whole line.
std::string credit_line_start(size_t columns) { return credit_line().substr(0, columns); }

// Stops at the semicolon, before the actual size is named; that is why it stays the same while the
// window changes.
std::string size_notice_start(const std::string& display, int need_columns, int need_rows) {
  return "bmlevel needs a " + display + " of at least " + size(need_columns, need_rows) + ";";
}

std::string size_notice(const std::string& display, int columns, int rows, int need_columns, int need_rows) {
  return size_notice_start(display, need_columns, need_rows) + " this one is " + size(columns, rows) +
         ". Ctrl-C leaves; other keys do nothing until it is large enough.";
}

std::string scan_error_box() { return "Error Reading Save Game File[1]"; }
std::string open_error_box() { return "Error Reading Save Game File[2]"; }
std::string changed_error_box() { return "Save Game Changed By Another Program"; }
std::string locked_error_box() { return "Save Game Locked By Another Program"; }

std::string slot_problem(const std::string& file, const std::string& reason) { return "bmlevel: " + file + ": " + reason; }
std::string slot_problem(int slot, const std::string& reason) { return slot_problem(slot_file(slot), reason); }

std::string slot_empty(int slot) { return slot_problem(slot, "No such file or directory (the slot is empty)"); }

std::string slot_not_regular(const std::string& file) { return slot_problem(file, "not a regular file"); }
std::string slot_not_regular(int slot) { return slot_not_regular(slot_file(slot)); }

std::string listed_empty(const std::string& file, const std::string& reason) {
  return slot_problem(file, reason + " (listed as EMPTY)");
}
std::string listed_empty(int slot, const std::string& reason) { return listed_empty(slot_file(slot), reason); }

std::string not_written(int slot, const std::string& reason) {
  return slot_problem(slot, "the change was not written: " + reason + "; the save is as it was");
}

std::string not_written_nor_put_back(int slot, const std::string& reason, const std::string& put_back_reason) {
  return slot_problem(slot, "the change was not written: " + reason + "; putting the save back failed too: " +
                                put_back_reason);
}

std::string changed_since_listed(const std::string& file) {
  return slot_problem(file, "the save was changed by another program after it was listed; nothing was written");
}
std::string changed_since_listed(int slot) { return changed_since_listed(slot_file(slot)); }

std::string changed_while_written(int slot, Holds holds) {
  // The last branch takes whatever is neither Both nor Other, so a value added to Holds would read
  // as OtherAndPart until it gets a branch here.
  const char* now = holds == Holds::Both    ? "both changes"
                    : holds == Holds::Other ? "the other program's change"
                                            : "the other program's change and part of this one";
  return slot_problem(slot, std::string("the save was changed by another program while it was being written; "
                                        "it now holds ") + now);
}

std::string locked_by_another(int slot) {
  return slot_problem(slot, "the save is being changed by another bmlevel; nothing was written");
}

std::string too_short_reason(size_t bytes) {
  // Zero has its own wording; otherwise 1 gives "only 1 byte" and 2 gives "only 2 bytes".
  if (bytes == 0) return "empty (0 bytes), too short to be a save";
  return "only " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ", too short to be a save";
}

std::string listed_too_short(const std::string& file, size_t bytes) {
  return slot_problem(file, too_short_reason(bytes) + " (listed with 0 for the bytes it lacks)");
}
std::string listed_too_short(int slot, size_t bytes) { return listed_too_short(slot_file(slot), bytes); }

std::string unchanged(const std::string& file, const std::string& reason) {
  return slot_problem(file, reason + "; nothing was changed");
}
std::string unchanged(int slot, const std::string& reason) { return unchanged(slot_file(slot), reason); }

std::string unchanged_read_only(int slot) {
#if defined(_WIN32)
  // unchanged() already ends in "; nothing was changed", so the advice comes after that, not
  // between the reason and the outcome.
  return unchanged(slot, "Permission denied") + "; is the save read-only? clear Read-only in its Properties (attrib -r " +
         slot_file(slot) + ") and try again";
#else
  return unchanged(slot, "Permission denied") + "; is the save read-only? make it writable (chmod u+rw " +
         slot_file(slot) + ") and try again";
#endif
}

std::string unchanged_in_use(int slot) {
  return unchanged(slot, "the file is in use by another program (is the game running?)") +
         "; close the game (and DOSBox, if it runs the game) and try again";
}

std::string written_then_lost(int slot, bool update, const std::string& reason) {
  // The std::string is needed: a literal and the const char* chosen below cannot be added to each
  // other.
  return slot_problem(slot, std::string("the change was written; it can no longer be ") +
                                (update ? "opened for update" : "read") + ": " + reason);
}

std::string too_short(const std::string& file, size_t bytes) {
  return slot_problem(file, too_short_reason(bytes) + "; nothing was changed");
}
std::string too_short(int slot, size_t bytes) { return too_short(slot_file(slot), bytes); }

std::string name_ignored(const std::string& ignored, const std::string& used, int slot) {
  return "bmlevel: " + ignored + ": ignored; " + used + " is slot " + std::to_string(slot);
}

// One pass over the name settles three things: whether it can stand bare, whether double quotes
// would keep it intact, and whether it holds a single quote. Bare wins, then double quotes, then
// single quotes, which take everything else. An empty name is not bare and comes out as ''.
std::string shown_name(const std::string& name) {
  // strchr also finds the set's terminating zero, so without the first test a zero byte would
  // count as a member of every set.
  const auto in = [](char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; };
  const char* letters_and_digits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  bool bare = !name.empty(), fits_double_quotes = true, single_quote = false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Bytes from 0x80 up count as plain, which leaves UTF-8 names unquoted; the cast is needed
    // where char is signed.
    const bool plain = in(c, letters_and_digits) || in(c, "%+,-./:@]_") || static_cast<unsigned char>(c) >= 0x80;
    const bool first_sign = i == 0 && in(c, "#~");
    // A leading # starts a comment and a leading ~ means a home folder, so they are bare only
    // further on. A brace alone is a word of the shell's own, hence the size test.
    bare &= plain || (i > 0 && in(c, "#~")) || (name.size() > 1 && in(c, "{}"));
    // Characters such as $ and the backquote keep their meaning inside double quotes; one of them
    // rules this form out.
    fits_double_quotes &= plain || first_sign || in(c, " '");
    single_quote |= c == '\'';
  }
  // bash makes several words of braces holding a comma or two dots.
  const size_t open = name.find('{'), close = name.rfind('}');
  // Looks from the first { to the last }: "a{1..3}" and "{a,b}" lose their bare form here, while
  // "{ab}" keeps it.
  if (open != std::string::npos && close != std::string::npos && open < close) {
    const std::string inside = name.substr(open + 1, close - open - 1);
    if (inside.find(',') != std::string::npos || inside.find("..") != std::string::npos) bare = false;
  }
  if (bare) return name;
  if (single_quote && fits_double_quotes) return '"' + name + '"';
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each one in the name closes the quotes, adds
  // \' and opens them again: a'$b becomes 'a'\''$b'.
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The web page's folder is the files it was given: its line names no folder
// and says what the page's user can do.
#if defined(__EMSCRIPTEN__)
std::string no_saves(const std::string&) {
  return "bmlevel: no saves here (SAVEGAM0.BM1 to SAVEGAM5.BM1); choose or drop the save files, or open the game's "
         "folder";
}
#else
std::string no_saves(const std::string& folder) {
  return "bmlevel: no saves in " + folder +
         " (SAVEGAM0.BM1 to SAVEGAM5.BM1); run bmlevel in the game's folder, or name it: bmlevel DIR";
}
#endif

std::string output_failed(const std::string& reason) { return "bmlevel: standard output: " + reason; }

std::string output_failed(const std::string& reason, bool changed) {
  // Builds on the overload without `changed`, so both forms start with the same text.
  return output_failed(reason) + (changed ? "; the change was written" : "; nothing was changed");
}

std::string try_help() { return "Try 'bmlevel --help' for more information."; }

}  // namespace wording
