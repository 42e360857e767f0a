#include "editor/slots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"
#include "platform/pc/pc.h"

const char level_names[24][17] = {
    "Down Town",      "High Rise",      "The Forest",     "South Side",     "The Sewers",
    "The Caves",      "Skull Man",      "Elevator",       "No Man's Land",  "Lab Entrance",
    "Computer Core",  "Meet Mangle",    "ScoreBoard",     "Asteroids",      "No Such Level",
    "No Such Level",  "No Such Level",  "No Such Level",  "No Such Level",  "No Such Level",
    "Secret Level 1", "Secret Level 2", "Secret Level 3", "Secret Level 4",
};

const char level_menu_labels[19][18] = {
    "A. Down Town     ", "B. High Rise     ", "C. The Forest    ", "D. Secret Level 1",
    "E. South Side    ", "F. The Sewers    ", "G. The Caves     ", "H. Secret Level 2",
    "I. Skull Man     ", "J. Elevator      ", "K. No Man's Land ", "L. Secret Level 3",
    "M. Lab Entrance  ", "N. Computer Core ", "O. Secret Level 4", "P. Meet Mangle   ",
    "Q. ScoreBoard    ", "R. Asteroids     ", "X. Exit          ",
};

const char difficulty_names[4][7] = {"   ", "Easy", "Medium", "Hard"};

// An open slot file: opened for reading and writing.
struct SlotFile {
  FileHandle file;
};

namespace {

constexpr const char* EMPTY_SLOT = "EMPTY";

constexpr uint32_t NAME_OFFSET = 8;
constexpr size_t NAME_FIELD = 26;
constexpr uint32_t LEVEL_OFFSET = 49;
constexpr uint32_t LIVES_OFFSET = 79;
constexpr uint32_t HEALTH_OFFSET = 81;
constexpr uint32_t DIFFICULTY_OFFSET = 82;

constexpr uint8_t FULL_LIVES = 9;
constexpr uint8_t EASY_HEALTH = 8;
constexpr uint8_t NORMAL_HEALTH = 4;
constexpr uint8_t DIFFICULTY_EASY = 1;

// Level numbers behind the level menu's letters A to R; the secret levels
// stand among the regular ones.
constexpr uint8_t levels_by_letter[18] = {0, 1, 2, 20, 3, 4, 5, 21, 6, 7, 8, 22, 9, 10, 23, 11, 12, 13};

// Why each slot of the last scan is EMPTY (or stopped the scan), and why the
// last open for a patch failed.
int scan_problems[SLOT_COUNT] = {};
int open_problem = 0;

// Opens `name` for reading or for update, never creating or truncating it;
// only a regular file counts, and opening anything else never waits (see
// file_open). `problem` says why a file could not be had, 0 when it could.
FileOpen open_regular(const char* name, FileAccess access, FileHandle& file, int& problem) {
  const FileOpen opened = file_open(name, access, file);
  problem = opened == FileOpen::Regular ? 0 : opened == FileOpen::Failed ? errno : SAVE_NOT_REGULAR;
  return opened;
}

void copy_text(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from); }

void mark_empty(SaveSlot& slot) {
  copy_text(slot.file_name, sizeof slot.file_name, EMPTY_SLOT);
  copy_text(slot.list_line, sizeof slot.list_line, EMPTY_SLOT);
}

// Reads the listed fields of the open slot file `name` and describes the
// slot from them.
void read_slot_fields(FileHandle file, const char* name, SaveSlot& slot, SlotFields& fields) {
  file_read_at(file, NAME_OFFSET, fields.save_name, NAME_FIELD);
  file_read_at(file, LEVEL_OFFSET, &fields.level, 1);
  file_read_at(file, DIFFICULTY_OFFSET, &fields.difficulty, 1);
  fields.file_size = 0;
  file_size(file, fields.file_size);
  fields.save_name[NAME_FIELD - 1] = '\0';  // a name without NUL keeps 25 characters

  std::snprintf(slot.list_line, sizeof slot.list_line, "%s - %-25s - %-14s - %s", name, fields.save_name,
                save_level_name(fields.level), save_difficulty_name(fields.difficulty));
  copy_text(slot.file_name, sizeof slot.file_name, name);
  std::memcpy(slot.save_name, fields.save_name, NAME_FIELD);
}

}  // namespace

void save_file_name(int n, char (&name)[13]) { std::snprintf(name, sizeof name, "SAVEGAM%d.BM1", n); }

const char* save_level_name(uint8_t level) { return level < 24 ? level_names[level] : "No Such Level"; }
const char* save_difficulty_name(uint8_t code) { return code < 4 ? difficulty_names[code] : difficulty_names[0]; }

int16_t save_scan_slots(SaveSlot slots[SLOT_COUNT]) {
  for (int n = 0; n < SLOT_COUNT; ++n) {
    scan_problems[n] = 0;
    mark_empty(slots[n]);
  }
  for (int n = 0; n < SLOT_COUNT; ++n) {
    char name[13];
    save_file_name(n, name);

    FileHandle file;
    int& problem = scan_problems[n];
    if (open_regular(name, FileAccess::Read, file, problem) != FileOpen::Regular) continue;  // absent: stays EMPTY
    file_close(file);
    // The slot is read through an update handle, so that a slot the editor
    // could not patch is found at once.
    switch (open_regular(name, FileAccess::Update, file, problem)) {
      case FileOpen::Regular: break;
      case FileOpen::Failed: return static_cast<int16_t>(n);
      case FileOpen::NotRegular: continue;  // replaced since the test: absent
    }
    SlotFields fields;
    read_slot_fields(file, name, slots[n], fields);
    file_close(file);
  }
  return SAVE_SCAN_OK;
}

int save_read_slot(int n, SaveSlot& slot, SlotFields& fields) {
  mark_empty(slot);
  std::memset(&fields, 0, sizeof fields);
  if (n < 0 || n >= SLOT_COUNT) return ENOENT;
  char name[13];
  save_file_name(n, name);
  FileHandle file;
  int problem = 0;
  if (open_regular(name, FileAccess::Read, file, problem) != FileOpen::Regular) return problem;
  read_slot_fields(file, name, slot, fields);
  file_close(file);
  return 0;
}

uint8_t save_level_for_letter(uint8_t letter) {
  if (letter < 'A' || letter > 'R') return SAVE_NO_LEVEL;
  return levels_by_letter[letter - 'A'];
}

uint8_t save_difficulty_for_letter(uint8_t letter) {
  switch (letter) {
    case 'E': return 1;
    case 'M': return 2;
    case 'H': return 3;
    default: return 0;
  }
}

SlotFile* save_open_slot(const SaveSlot& slot) {
  const char* name = slot.file_name;
  open_problem = EINVAL;
  if (std::memchr(name, '\0', sizeof slot.file_name) == nullptr) return nullptr;
  open_problem = ENOENT;
  if (std::strcmp(name, EMPTY_SLOT) == 0) return nullptr;  // no file to open
  FileHandle handle;
  if (open_regular(name, FileAccess::Update, handle, open_problem) != FileOpen::Regular) return nullptr;
  auto* file = static_cast<SlotFile*>(pc_alloc(sizeof(SlotFile)));
  if (file == nullptr) {
    open_problem = ENOMEM;
    file_close(handle);
    return nullptr;
  }
  file->file = handle;
  return file;
}

namespace {

// The span a patch rewrites: from the level byte to the difficulty byte.
constexpr uint32_t SPAN_START = LEVEL_OFFSET;
constexpr size_t SPAN_SIZE = DIFFICULTY_OFFSET - LEVEL_OFFSET + 1;

// errno as a failure's reason; a call that failed without one still failed.
int failure_reason() { return errno != 0 ? errno : EIO; }

// Puts back what the failed patch may have changed: the first `written`
// bytes of the span (those the file had: `present`), and the old length of
// a file the span reached past. An empty reason when that worked.
int put_back(FileHandle file, const uint8_t* old_span, size_t present, size_t written, uint64_t old_size) {
  if (written == 0) return 0;  // nothing reached the file
  errno = 0;
  const size_t restore = written < present ? written : present;
  if (restore > 0 && file_write_at(file, SPAN_START, old_span, restore) != restore) return failure_reason();
  if (old_size < SPAN_START + SPAN_SIZE && !file_set_size(file, old_size)) return failure_reason();
  if (!file_sync(file)) return failure_reason();
  return 0;
}

}  // namespace

SavePatchResult save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty, SaveGrowth growth) {
  SavePatchResult result;
  if (file == nullptr) {
    result.write_error = EBADF;
    return result;
  }
  const FileHandle handle = file->file;
  errno = 0;
  if (!file_size(handle, result.old_size)) {
    result.write_error = failure_reason();
    return result;
  }
  if (growth == SaveGrowth::Refuse && result.old_size < SAVE_MIN_SIZE) {
    result.too_short = true;
    return result;
  }
  // The bytes of the span the file has must be read whole: what is put back
  // after a failure, and what the patch keeps between the four bytes.
  const uint64_t tail = result.old_size > SPAN_START ? result.old_size - SPAN_START : 0;
  const size_t present = tail < SPAN_SIZE ? static_cast<size_t>(tail) : SPAN_SIZE;
  uint8_t old_span[SPAN_SIZE];
  errno = 0;
  const long got = file_read_at(handle, SPAN_START, old_span, SPAN_SIZE);
  if (got < 0 || static_cast<size_t>(got) < present) {
    result.write_error = failure_reason();
    return result;
  }

  uint8_t new_span[SPAN_SIZE];
  std::memcpy(new_span, old_span, SPAN_SIZE);  // past a short file's end: zeros, as the game's own gap
  new_span[LEVEL_OFFSET - SPAN_START] = level;
  new_span[HEALTH_OFFSET - SPAN_START] = difficulty == DIFFICULTY_EASY ? EASY_HEALTH : NORMAL_HEALTH;
  new_span[DIFFICULTY_OFFSET - SPAN_START] = difficulty;
  new_span[LIVES_OFFSET - SPAN_START] = FULL_LIVES;

  errno = 0;
  const size_t written = file_write_at(handle, SPAN_START, new_span, SPAN_SIZE);
  if (written == SPAN_SIZE && file_sync(handle)) return result;
  result.write_error = failure_reason();
  result.restore_error = put_back(handle, old_span, present, written, result.old_size);
  return result;
}

bool save_close_slot(SlotFile* file) {
  if (file == nullptr) return false;
  const bool closed = file_close(file->file);
  pc_free(file);
  return closed;
}

void save_describe_too_short(uint64_t size, char* text, size_t text_size) {
  std::snprintf(text, text_size, "only %llu byte%s, too short to be a save", static_cast<unsigned long long>(size),
                size == 1 ? "" : "s");
}

void save_describe_patch(int slot, const SavePatchResult& result, char* text, size_t size) {
  char name[13];
  save_file_name(slot, name);
  if (result.too_short) {
    char reason[64];
    save_describe_too_short(result.old_size, reason, sizeof reason);
    std::snprintf(text, size, "%s: %s; nothing was changed", name, reason);
    return;
  }
  const int written = result.write_error;
  if (result.restore_error == 0) {
    std::snprintf(text, size, "%s: the change was not written: %s; the save is as it was", name,
                  std::strerror(written));
    return;
  }
  // strerror may hand out one buffer for every call: copy the first reason.
  char first[96];
  std::snprintf(first, sizeof first, "%s", std::strerror(written));
  std::snprintf(text, size, "%s: the change was not written: %s; putting the save back failed too: %s", name,
                first, std::strerror(result.restore_error));
}

int save_scan_problem(int slot) { return slot >= 0 && slot < SLOT_COUNT ? scan_problems[slot] : 0; }

int save_open_problem() { return open_problem; }

void save_reset_state() {
  for (int& problem : scan_problems) problem = 0;
  open_problem = 0;
  file_fail_reset();
}

void save_describe_problem(int slot, int problem, char* text, size_t size) {
  char name[13];
  save_file_name(slot, name);
  const char* reason = problem == SAVE_NOT_REGULAR ? "not a regular file" : std::strerror(problem);
  std::snprintf(text, size, "%s: %s%s", name, reason, problem == ENOENT ? " (the slot is empty)" : "");
}
