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

// The size notice's whole sentence, for a `display` ("terminal", "console
// window") of `columns` x `rows` where `need_columns` x `need_rows` is needed.
std::string size_notice(const std::string& display, int columns, int rows, int need_columns = 80,
                        int need_rows = 25);
// Its start, the same at every size the whole sentence is shown at.
std::string size_notice_start(const std::string& display, int need_columns = 80, int need_rows = 25);

// The lines on standard error about a slot file: its name and the reason.
std::string slot_problem(int slot, const std::string& reason);
// ... for a slot without a file.
std::string slot_empty(int slot);
// ... for a slot whose name is taken by a folder, a FIFO, a device.
std::string slot_not_regular(int slot);
// ... for a confirmed change that could not be written, the save put back
// as it was; and when putting it back failed too, with that reason.
std::string not_written(int slot, const std::string& reason);
std::string not_written_nor_put_back(int slot, const std::string& reason, const std::string& put_back_reason);
// ... for a file shorter than a save, which --set never changes; and the
// reason alone, as --list --json gives it.
std::string too_short(int slot, size_t bytes);
std::string too_short_reason(size_t bytes);
// The command-line mode's line when standard output could not be written,
// before the change (nothing was changed) or after it.
std::string output_failed(const std::string& reason, bool changed);
// The hint after a run in a folder without any slot file, naming the folder.
std::string no_saves(const std::string& folder);

// The second line of every usage error.
std::string try_help();

}  // namespace wording
