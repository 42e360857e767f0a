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
  problem = opened == FileOpen::Regular ? 0 : opened == FileOpen::Failed ? file_last_problem() : SAVE_NOT_REGULAR;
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

bool save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty) {
  if (file == nullptr) return false;
  // Every byte is tried even after one failed: the editor does not look at
  // the result, and a later byte may still land.
  bool written = file_write_byte_at(file->file, LEVEL_OFFSET, level);
  written &= file_write_byte_at(file->file, HEALTH_OFFSET, difficulty == DIFFICULTY_EASY ? EASY_HEALTH : NORMAL_HEALTH);
  written &= file_write_byte_at(file->file, DIFFICULTY_OFFSET, difficulty);
  written &= file_write_byte_at(file->file, LIVES_OFFSET, FULL_LIVES);
  return written;
}

bool save_close_slot(SlotFile* file) {
  if (file == nullptr) return false;
  // The writes go straight to the file; the sync puts them on the disk
  // before the player can start the game on it.
  const bool synced = file_sync(file->file);
  const bool closed = file_close(file->file);
  pc_free(file);
  return synced && closed;
}

int save_scan_problem(int slot) { return slot >= 0 && slot < SLOT_COUNT ? scan_problems[slot] : 0; }

int save_open_problem() { return open_problem; }

void save_reset_state() {
  for (int& problem : scan_problems) problem = 0;
  open_problem = 0;
}

void save_describe_problem(int slot, int problem, char* text, size_t size) {
  char name[13];
  save_file_name(slot, name);
  char reason[160];
  if (problem == SAVE_NOT_REGULAR) copy_text(reason, sizeof reason, "not a regular file");
  else file_describe_problem(problem, reason, sizeof reason);
  std::snprintf(text, size, "%s: %s%s", name, reason, problem == ENOENT ? " (the slot is empty)" : "");
}
