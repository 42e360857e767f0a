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
// ... for a patch that a write failure cut short (the file keeps its old bytes).
std::string not_written_in_full(int slot, const std::string& reason);
// The hint after a run in a folder without any slot file, naming the folder.
std::string no_saves(const std::string& folder);

// The second line of every usage error.
std::string try_help();

}  // namespace wording
