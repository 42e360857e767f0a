// What the game's save files and the editor's menus hold, written out once
// for every test: the level and difficulty tables, the bytes a patch writes
// and the slot list's line. Kept apart from the program's own tables, so that
// a test compares the program with these and never with itself.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

// The name of each level number, as the slot list and the verify window show it.
extern const std::array<const char*, 24> level_names;

// The level menu, item by item: the letter, the label shown and the level
// number the letter writes (none for X, which leaves the menu).
struct LevelChoice {
  char letter;
  const char* label;
  int number;  // NO_LEVEL for X
};
constexpr int NO_LEVEL = -1;
extern const std::array<LevelChoice, 19> level_choices;
// The eighteen letters that write a level (the menu without X).
constexpr size_t LEVEL_LETTERS = 18;

// The name of each difficulty code; 0 is a save that has none.
extern const std::array<const char*, 4> difficulty_names;

// The difficulty menu: the letter, the code it writes and the name shown.
struct DifficultyChoice {
  char letter;
  uint8_t code;
  const char* name;
};
extern const std::array<DifficultyChoice, 3> difficulty_choices;

// The maximum health a save gets with a difficulty: full on Easy, half else.
uint8_t health_for(uint8_t difficulty);

// A save's bytes after a confirmed patch: the level at 49, the health at 81,
// the difficulty at 82 and 9 lives at 79; a short file grows to hold them.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, uint8_t level, uint8_t difficulty);

// `text` filled out with spaces to `width`; a longer text stays whole.
std::string padded(const std::string& text, size_t width);

// The slot list's line for a slot's file: file name, save name, level name
// and difficulty name in columns 0, 15, 43 and 60.
std::string slot_line(int slot, const std::string& save_name, const std::string& level_name,
                      const std::string& difficulty_name);
// The same from a slot file's bytes: the save name up to its NUL or 25
// characters, bytes the file lacks read as 0, numbers without a name shown
// as "No Such Level" and as no difficulty.
std::string slot_line(int slot, const std::vector<uint8_t>& bytes);

}  // namespace game
