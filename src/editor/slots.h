// Save slots and game tables: the six slot files, the fields read to list
// them, the four bytes a patch writes, and the game's level and difficulty
// names.
#pragma once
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
void save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty);
void save_close_slot(SlotFile* file);
