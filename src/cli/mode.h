// The command-line mode: the six save slots listed, or one of them patched,
// without the full screen and without a terminal. Everything is read and
// written through the save-slot layer the editor uses, in the current
// directory. Each function writes what the user reads to `out` and `err`
// and returns the process's exit code.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

constexpr int CLI_OK = 0;
constexpr int CLI_FILE_ERROR = 1;   // a slot file that is missing or cannot be changed
constexpr int CLI_USAGE_ERROR = 2;  // a value on the command line that means nothing

// The six list lines as the slot menu shows them, slot 0 first, without
// trailing blanks; save-name bytes as code page 437 glyphs in UTF-8, or as
// their ASCII stand-ins when `utf8` is false.
int cli_list(bool utf8, std::string& out, std::string& err);

// The six slots as one JSON array of objects, one object a line. Text
// outside ASCII goes out as UTF-8, or as \u escapes when `utf8` is false.
int cli_list_json(bool utf8, std::string& out, std::string& err);

// Where --set prints as it goes: writes `text` to standard output and
// flushes it; false, with errno saying why, when it could not.
using CliPrint = std::function<bool(const std::string& text)>;

// Writes what YES in the confirmation writes to slot `slot`: the level
// (a letter A to R or a level's name), the difficulty (E, M, H or its
// name), any case. Prints the slot's list line before the change, which
// is made only when that line went out, and after it. A file too short to
// be a save is refused; the patch is all or nothing.
int cli_set(const std::string& slot, const std::string& level, const std::string& difficulty, bool utf8,
            const CliPrint& print, std::string& err);

// CLI_OK when the three values of --set mean something; otherwise the
// usage error that names the first wrong one, in `err`. Checked before the
// folder is entered, so that a wrong value is told as such wherever it is.
// The value is quoted for a UTF-8 locale when `utf8` is set.
int cli_check_set_values(const std::string& slot, const std::string& level, const std::string& difficulty,
                         bool utf8, std::string& err);

// The values --set takes, as typed: the slot number 0 to 5, or -1; the
// level menu letter 'A' to 'R', or 0; the difficulty letter 'E', 'M' or
// 'H', or 0.
int cli_parse_slot(const std::string& text);
uint8_t cli_parse_level(const std::string& text);
uint8_t cli_parse_difficulty(const std::string& text);

// A usage error as the program reports it: the message, then the line that
// points to --help.
std::string cli_usage_error(const std::string& message);
