// What the user reads, as the user reads it, written out once for every
// test: the credit line, the size notice, the lines on standard error. Kept
// apart from the program's own wordings, so that a test compares the
// program with these and never with itself; a change of wording touches
// the program's line and the line here. Tests that only need to know that a
// wording is shown look for a short stable part of it (its start).
#pragma once
#include <cstddef>
#include <string>

namespace wording {

// The line on standard output after the editor, with the build's version.
std::string credit_line();
// Its start, as much as one row `columns` wide holds: what a test looks for
// on a small screen, where the whole line wraps.
std::string credit_line_start(size_t columns);

// The size notice's whole text (the sizes, then how to leave), for a `display` ("terminal", "console
// window") of `columns` x `rows` where `need_columns` x `need_rows` is needed.
std::string size_notice(const std::string& display, int columns, int rows, int need_columns = 80,
                        int need_rows = 25);
// Its start, the same at every size the whole sentence is shown at.
std::string size_notice_start(const std::string& display, int need_columns = 80, int need_rows = 25);

// The error boxes' messages: [1] when the scan stops at a save it may not
// open for update, [2] when the chosen slot's file cannot be opened; at YES,
// a change not made because another program changed the save, or holds
// the lock bmlevel processes take turns by.
std::string scan_error_box();
std::string open_error_box();
std::string changed_error_box();
std::string locked_error_box();

// The lines on standard error about a slot file, named as it is on disk
// (`file`) or by its slot when its name is the upper-case one: the name and
// the reason.
std::string slot_problem(const std::string& file, const std::string& reason);
std::string slot_problem(int slot, const std::string& reason);
// ... for a slot without a file.
std::string slot_empty(int slot);
// ... for a slot whose name is taken by a folder, a FIFO, a device.
std::string slot_not_regular(const std::string& file);
std::string slot_not_regular(int slot);
// ... for a slot the list shows as EMPTY although something stands under
// its name, and why.
std::string listed_empty(const std::string& file, const std::string& reason);
std::string listed_empty(int slot, const std::string& reason);
// ... for a confirmed change that could not be written, the save put back
// as it was; and when putting it back failed too, with that reason.
std::string not_written(int slot, const std::string& reason);
std::string not_written_nor_put_back(int slot, const std::string& reason, const std::string& put_back_reason);
// ... for a confirmed change refused because another program replaced or
// rewrote the save after it was listed.
std::string changed_since_listed(const std::string& file);
std::string changed_since_listed(int slot);
// ... for a confirmed change written while another program wrote the save
// too: what it now holds.
enum class Holds { Both, Other, OtherAndPart };
std::string changed_while_written(int slot, Holds holds);
// ... for a confirmed change not written because another bmlevel held the
// save's lock all through the wait.
std::string locked_by_another(int slot);
// ... for a file shorter than a save, which --set never changes; and the
// reason alone, as --list --json gives it ("empty (0 bytes), ..." for 0).
std::string too_short(const std::string& file, size_t bytes);
std::string too_short(int slot, size_t bytes);
std::string too_short_reason(size_t bytes);
// ... for a file too short to be a save, as --list says why it lists as it
// does.
std::string listed_too_short(const std::string& file, size_t bytes);
std::string listed_too_short(int slot, size_t bytes);
// ... for --set refused for a slot file's problem: the reason, then that
// nothing was changed; for a save the user may not change (read-only) and
// one another program holds (the game), what to do, in this system's words.
std::string unchanged(const std::string& file, const std::string& reason);
std::string unchanged(int slot, const std::string& reason);
std::string unchanged_read_only(int slot);
std::string unchanged_in_use(int slot);
// ... for a change written, after which the file could not be opened for
// update (`update`) or read again.
std::string written_then_lost(int slot, bool update, const std::string& reason);
// The line for a name that differs from a slot's file only in case, and
// is ignored because `used` is that slot's file.
std::string name_ignored(const std::string& ignored, const std::string& used, int slot);
// A name of printable characters as every line shows it: as it is when a
// shell takes it so, else quoted so that, pasted into a shell, it is the
// name again (in double quotes when a single quote is all it holds).
std::string shown_name(const std::string& name);

// The hint after a run in a folder without any slot file, naming the folder
// as the line shows it.
std::string no_saves(const std::string& folder);

// Standard output could not be written; in the command-line mode's --set,
// before the change (nothing was changed) or after it.
std::string output_failed(const std::string& reason);
std::string output_failed(const std::string& reason, bool changed);

// The second line of every usage error.
std::string try_help();

}  // namespace wording
