#include "cli/mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/args.h"
#include "editor/slots.h"
#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"
#include "platform/pc/types.h"

namespace {

constexpr char PROGRAM[] = "bmlevel";
constexpr char DIFFICULTY_LETTERS[] = "EMH";  // the difficulty menu's hot keys

// A single letter in `from` to `to`, in either case, or 0.
char single_letter(const std::string& text, char from, char to) {
  if (text.size() != 1) return 0;
  const char c = static_cast<char>(ascii_upper(static_cast<unsigned char>(text[0])));
  return c >= from && c <= to ? c : 0;
}

// A line of text from the slot layer as a user reads it: trailing blanks
// dropped, every byte shown as the screen shows it.
std::string shown_line(const char* line, bool utf8) {
  size_t length = std::strlen(line);
  while (length > 0 && line[length - 1] == ' ') --length;
  std::string s;
  for (size_t i = 0; i < length; ++i) cp437_append_text(static_cast<uint8_t>(line[i]), utf8, s);
  return s;
}

void append_json_string(const char* text, bool decode_cp437, bool utf8, std::string& out) {
  out.push_back('"');
  for (const char* p = text; *p != 0; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    const char32_t code = decode_cp437 ? cp437_to_unicode(b) : b;
    if (code == '"' || code == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(code));
    } else if (code < 0x20 || (code >= 0x7F && !utf8)) {
      // Every glyph of the table lies in the Basic Multilingual Plane.
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
      out += escape;
    } else {
      char bytes[4];
      out.append(bytes, static_cast<size_t>(utf8_encode(code, bytes)));
    }
  }
  out.push_back('"');
}

// The level menu letter that writes `level`, or 0 for a level no letter
// leads to.
char letter_for_level(uint8_t level) {
  for (char letter = LEVEL_FIRST_LETTER; letter <= LEVEL_LAST_LETTER; ++letter)
    if (save_level_for_letter(static_cast<uint8_t>(letter)) == level) return letter;
  return 0;
}

std::string slot_json(const SlotScan& scan, int n, bool present, bool utf8) {
  const SlotFields& fields = scan.slots[n].fields;
  std::string s = "{\"slot\": " + std::to_string(n) + ", \"file\": ";
  char file[13];
  save_file_name(n, file);
  append_json_string(file, false, utf8, s);
  if (!present) {
    s += ", \"empty\": true";
    if (save_listed_empty_with_file(scan, n)) {
      s += ", \"problem\": ";
      append_json_string(save_problem_reason(save_scan_problem(scan, n)).c_str(), false, utf8, s);
    }
    return s + "}";
  }
  s += ", \"empty\": false";
  if (fields.file_size < SAVE_MIN_SIZE) {
    char problem[64];
    save_describe_too_short(fields.file_size, problem, sizeof problem);
    s += ", \"problem\": ";
    append_json_string(problem, false, utf8, s);
  }
  // The whole name the game stored, not the list's 25 characters.
  s += ", \"name\": ";
  append_json_string(fields.stored_name, true, utf8, s);
  s += ", \"level\": " + std::to_string(fields.level) + ", \"level_name\": ";
  append_json_string(save_level_name(fields.level), false, utf8, s);
  s += ", \"letter\": ";
  if (const char letter = letter_for_level(fields.level); letter != 0) {
    s += std::string("\"") + letter + "\"";
  } else {
    s += "null";
  }
  s += ", \"difficulty\": " + std::to_string(fields.difficulty) + ", \"difficulty_name\": ";
  if (fields.difficulty >= 1 && fields.difficulty <= 3) {
    append_json_string(difficulty_names[fields.difficulty], false, utf8, s);
  } else {
    s += "null";
  }
  return s + "}";
}

void add_line(const std::string& text, std::string& err) { err += std::string(PROGRAM) + ": " + text + "\n"; }

// What the look at every slot found beyond the list (names ignored, why a
// slot is EMPTY although a file is there, why a short file lists as it
// does), then the hint for a folder without saves: the lines the editor
// prints after its run, and the short files.
void listing_notes(const SlotScan& scan, std::string& err) {
  for (const std::string& note : save_scan_notes(scan, SaveNotesFor::CommandLine)) add_line(note, err);
}

// "bmlevel: SAVEGAM1.BM1: Permission denied; nothing was changed; ...", with
// what the user can do about it.
void slot_problem(const SlotScan& scan, int n, int problem, std::string& err) {
  char text[400];
  save_describe_unchanged(scan, n, problem, text, sizeof text);
  add_line(text, err);
}

// The level menu's labels, three a line.
std::string level_choices() {
  std::string s;
  for (size_t i = 0; i + 1 < LEVEL_LABEL_COUNT; ++i) {  // all but X
    s += "  ";
    s += level_menu_labels[i];
    if (i % 3 == 2) {
      while (s.back() == ' ') s.pop_back();
      s += "\n";
    }
  }
  s.pop_back();  // the usage error ends the last line
  return s;
}


}  // namespace

int cli_parse_slot(const std::string& text) {
  const char digit = single_letter(text, '0', '0' + SLOT_COUNT - 1);
  return digit != 0 ? digit - '0' : -1;
}

uint8_t cli_parse_level(const std::string& text) {
  if (const char letter = single_letter(text, LEVEL_FIRST_LETTER, LEVEL_LAST_LETTER); letter != 0)
    return static_cast<uint8_t>(letter);
  for (char letter = LEVEL_FIRST_LETTER; letter <= LEVEL_LAST_LETTER; ++letter)
    if (ascii_same_any_case(text, level_names[save_level_for_letter(static_cast<uint8_t>(letter))]))
      return static_cast<uint8_t>(letter);
  return 0;
}

uint8_t cli_parse_difficulty(const std::string& text) {
  for (const char letter : std::string(DIFFICULTY_LETTERS)) {
    const char* name = difficulty_names[save_difficulty_for_letter(static_cast<uint8_t>(letter))];
    if (single_letter(text, letter, letter) != 0 || ascii_same_any_case(text, name))
      return static_cast<uint8_t>(letter);
  }
  return 0;
}

std::string cli_usage_error(const std::string& message) {
  return std::string(PROGRAM) + ": " + message + "\n" + cli_try_help + "\n";
}

int cli_list(bool utf8, std::string& out, std::string& err) {
  SaveSlot slots[SLOT_COUNT] = {};
  SlotScan scan;
  save_read_slots(slots, scan);
  for (const SaveSlot& slot : slots) out += shown_line(slot.list_line, utf8) + "\n";
  listing_notes(scan, err);
  return CLI_OK;
}

int cli_list_json(bool utf8, std::string& out, std::string& err) {
  SaveSlot slots[SLOT_COUNT] = {};
  SlotScan scan;
  save_read_slots(slots, scan);
  out += "[\n";
  for (int n = 0; n < SLOT_COUNT; ++n) {
    const bool present = scan.slots[n].problem == 0;
    out += "  " + slot_json(scan, n, present, utf8) + (n + 1 < SLOT_COUNT ? ",\n" : "\n");
  }
  out += "]\n";
  listing_notes(scan, err);
  return CLI_OK;
}

int cli_check_set_values(const std::string& slot_text, const std::string& level_text,
                         const std::string& difficulty_text, bool utf8, std::string& err) {
  if (cli_parse_slot(slot_text) < 0) {
    err += cli_usage_error("invalid slot " + quote_value(slot_text, utf8) + " for '--set'\nValid slots are 0 to 5.");
    return CLI_USAGE_ERROR;
  }
  if (cli_parse_level(level_text) == 0) {
    err += cli_usage_error("invalid level " + quote_value(level_text, utf8) +
                           " for '--set'\nValid levels, by letter or by name, in any case:\n" + level_choices());
    return CLI_USAGE_ERROR;
  }
  if (cli_parse_difficulty(difficulty_text) == 0) {
    err += cli_usage_error("invalid difficulty " + quote_value(difficulty_text, utf8) +
                           " for '--set'\nValid difficulties, by letter or by name, in any case: "
                           "E Easy, M Medium, H Hard.");
    return CLI_USAGE_ERROR;
  }
  return CLI_OK;
}

namespace {

// "bmlevel: standard output: No space left on device; nothing was changed".
void stdout_problem(int reason, const char* outcome, std::string& err) {
  add_line(std::string("standard output: ") + std::strerror(reason != 0 ? reason : EIO) + outcome, err);
}

// Prints `text` through `print`: an empty reason when it went out, else why not.
int printed(const CliPrint& print, const std::string& text) {
  errno = 0;
  if (print(text)) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

int cli_set(const std::string& slot_text, const std::string& level_text, const std::string& difficulty_text,
            bool utf8, const CliPrint& print, std::string& err) {
  if (const int code = cli_check_set_values(slot_text, level_text, difficulty_text, utf8, err); code != CLI_OK)
    return code;
  const int n = cli_parse_slot(slot_text);
  const uint8_t level_letter = cli_parse_level(level_text);
  const uint8_t difficulty_letter = cli_parse_difficulty(difficulty_text);
  const uint8_t level = save_level_for_letter(level_letter);
  const uint8_t difficulty = save_difficulty_for_letter(difficulty_letter);

  SaveSlot slot{};
  SlotScan scan;
  const int problem = save_read_slot(n, slot, scan);
  // Names ignored for their case are said whatever comes next.
  for (const std::string& note : save_case_notes(scan, n)) add_line(note, err);
  if (problem != 0) {
    slot_problem(scan, n, problem, err);
    return CLI_FILE_ERROR;
  }
  char text[240];
  // A file too short for the patch's bytes is no save the game wrote (a copy
  // cut short): the command line never extends it.
  if (const uint64_t size = scan.slots[n].fields.file_size; size < SAVE_MIN_SIZE) {
    SavePatchResult refused;
    refused.too_short = true;
    refused.old_size = size;
    save_describe_patch(scan, n, refused, text, sizeof text);
    add_line(text, err);
    return CLI_FILE_ERROR;
  }

  SlotFile* file = save_open_slot(slot);
  if (file == nullptr) {
    slot_problem(scan, n, save_open_problem(), err);
    return CLI_FILE_ERROR;
  }
  // The line before the change goes out first: a user who cannot be told
  // what the slot held gets no change either.
  if (const int reason = printed(print, shown_line(slot.list_line, utf8) + "\n"); reason != 0) {
    save_close_slot(file);
    stdout_problem(reason, "; nothing was changed", err);
    return CLI_FILE_ERROR;
  }
  // Written only to the file that was read, as it was read.
  const SavePatchResult result = save_write_choice(file, level, difficulty, SaveGrowth::Refuse);
  // A patch is synced already: a failed close cannot lose it.
  save_close_slot(file);
  const bool done = save_patch_done(result);

  // The slot as it is now, from the name that was read, without a second
  // look at the folder. A change written to a file that can no longer be
  // read is still a change made: its line says so, not only EMPTY.
  const bool reread = save_reread_slot(n, slot, scan) == 0;
  const int reason = printed(print, shown_line(slot.list_line, utf8) + "\n");
  if (!done) {
    save_describe_patch(scan, n, result, text, sizeof text);
    add_line(text, err);
  } else if (!reread) {
    save_describe_after_change(scan, n, text, sizeof text);
    add_line(text, err);
  }
  if (reason != 0) stdout_problem(reason, done ? "; the change was written" : "", err);
  return done && reread && reason == 0 ? CLI_OK : CLI_FILE_ERROR;
}
