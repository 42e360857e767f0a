// Save slots and game tables: the six slot files, the fields read to list
// them, the four bytes a patch writes, and the game's level and difficulty
// names.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SLOT_COUNT = 6;

struct SaveSlot {
  char file_name[13];   // "SAVEGAM3.BM1", or "EMPTY"
  char save_name[26];
  char list_line[81];   // the slot menu's line, or "EMPTY"
};

extern const char level_names[24][17];
extern const char level_menu_labels[19][18];
extern const char difficulty_names[4][7];

struct SlotFile;  // an open slot file

constexpr int16_t SAVE_SCAN_OK = -1;

// SAVE_SCAN_OK, or the number of the slot whose file exists but cannot be
// opened for update.
int16_t save_scan_slots(SaveSlot slots[SLOT_COUNT]);
// The level number of a level menu letter A to R; SAVE_NO_LEVEL otherwise.
constexpr uint8_t SAVE_NO_LEVEL = 0xFF;
uint8_t save_level_for_letter(uint8_t letter);
// The difficulty code of E, M or H (1, 2, 3); 0 otherwise.
uint8_t save_difficulty_for_letter(uint8_t letter);
SlotFile* save_open_slot(const SaveSlot& slot);  // nullptr on failure
// Whether all four bytes were written; the editor does not look.
bool save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty);
// Whether the writes reached the disk and the file closed cleanly.
bool save_close_slot(SlotFile* file);

// Why a slot file could not be used: a file problem (an errno value, or
// FILE_IN_USE and the others of platform/files/files.h), or SAVE_NOT_REGULAR
// for a path that is there but is no regular file; 0 when nothing failed.
constexpr int SAVE_NOT_REGULAR = -1;
// What the last scan found for a slot: 0 when it listed the slot's file,
// else why the slot is EMPTY, or why the scan stopped at it.
int save_scan_problem(int slot);
// Why the last save_open_slot gave none.
int save_open_problem();
void save_reset_state();  // no problem noted, as at load
// The slot's file name and the reason, as a diagnostic says them:
// "SAVEGAM3.BM1: Permission denied", "SAVEGAM1.BM1: No such file or
// directory (the slot is empty)", "SAVEGAM2.BM1: not a regular file",
// "SAVEGAM0.BM1: the file is in use by another program (is the game
// running?)".
void save_describe_problem(int slot, int problem, char* text, size_t size);

// The names a list line shows for a level byte and a difficulty byte, also
// for bytes outside the tables.
const char* save_level_name(uint8_t level);
const char* save_difficulty_name(uint8_t difficulty);

// The file name of slot n: "SAVEGAM3.BM1" for slot 3.
void save_file_name(int n, char (&name)[13]);

// The raw fields a list line is made from.
struct SlotFields {
  char save_name[26];
  uint8_t level;
  uint8_t difficulty;
};

// Reads slot n as the scan does, through a handle opened for reading only,
// so that a save the user may not change still lists. Fills `slot` (file
// name, save name and list line, or "EMPTY") and `fields`; returns 0 when
// the slot has a file, else why it has none (a problem as above).
int save_read_slot(int n, SaveSlot& slot, SlotFields& fields);
