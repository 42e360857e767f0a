/*
 * Holds the expected level and difficulty tables and builds from them the bytes and lines that
 * tests compare against. A slot line made from raw bytes takes out the name and the two numbers,
 * looks the numbers up in the tables and leaves the layout to the overload that takes text.
 * Offsets 49 and 82 are written by the patch and read back for the slot line, so both places must
 * change together.
 */
#include "support/game_tables.h"

#include "support/program.h"

namespace game {

// The index is the level number. Numbers 14 to 19 keep their places without a name of their own,
// so that the secret levels land on 20 to 23.
const std::array<const char*, 24> level_names = {
    "Down Town",     "High Rise",     "The Forest",     "South Side",     "The Sewers",     "The Caves",
    "Skull Man",     "Elevator",      "No Man's Land",  "Lab Entrance",   "Computer Core",  "Meet Mangle",
    "ScoreBoard",    "Asteroids",     "No Such Level",  "No Such Level",  "No Such Level",  "No Such Level",
    "No Such Level", "No Such Level", "Secret Level 1", "Secret Level 2", "Secret Level 3", "Secret Level 4",
};

// The secret levels stand among the regular ones: D, H, L and O.
const std::array<LevelChoice, 19> level_choices = {{
    {'A', "A. Down Town     ", 0},      {'B', "B. High Rise     ", 1},      {'C', "C. The Forest    ", 2},
    {'D', "D. Secret Level 1", 20},     {'E', "E. South Side    ", 3},      {'F', "F. The Sewers    ", 4},
    {'G', "G. The Caves     ", 5},      {'H', "H. Secret Level 2", 21},     {'I', "I. Skull Man     ", 6},
    {'J', "J. Elevator      ", 7},      {'K', "K. No Man's Land ", 8},      {'L', "L. Secret Level 3", 22},
    {'M', "M. Lab Entrance  ", 9},      {'N', "N. Computer Core ", 10},     {'O', "O. Secret Level 4", 23},
    {'P', "P. Meet Mangle   ", 11},     {'Q', "Q. ScoreBoard    ", 12},     {'R', "R. Asteroids     ", 13},
    {'X', "X. Exit          ", NO_LEVEL},
}};

// The blank entry also serves as the fallback for codes above 3.
const std::array<const char*, 4> difficulty_names = {"   ", "Easy", "Medium", "Hard"};

const std::array<DifficultyChoice, 3> difficulty_choices = {{{'E', 1, "Easy"}, {'M', 2, "Medium"}, {'H', 3, "Hard"}}};

uint8_t health_for(uint8_t difficulty) { return difficulty == 1 ? 8 : 4; }

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, uint8_t level, uint8_t difficulty) {
  // 83 bytes reach just past offset 82, the last one written below.
  if (bytes.size() < 83) bytes.resize(83, 0);
  bytes[49] = level;
  bytes[79] = 9;
  bytes[81] = health_for(difficulty);
  bytes[82] = difficulty;
  return bytes;
}

std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// With a one-digit slot the file name takes 12 characters, so the save name starts at 12 + 3 = 15,
// the level at 15 + 25 + 3 = 43 and the difficulty at 43 + 14 + 3 = 60. A longer name pushes the
// later columns right.
std::string slot_line(int slot, const std::string& save_name, const std::string& level_name,
                      const std::string& difficulty_name) {
  return slot_file_name(slot) + " - " + padded(save_name, 25) + " - " + padded(level_name, 14) + " - " +
         difficulty_name;
}

namespace {

uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

}  // namespace

std::string slot_line(int slot, const std::vector<uint8_t>& bytes) {
  std::string name;
  // A file cut short ends the name as a NUL does: byte_at gives 0 past the end, so the plain index
  // in the body stays in range.
  for (size_t i = 0; i < 25 && byte_at(bytes, 8 + i) != 0; ++i) name.push_back(static_cast<char>(bytes[8 + i]));
  const uint8_t level = byte_at(bytes, 49), difficulty = byte_at(bytes, 82);
  return slot_line(slot, name, level < level_names.size() ? level_names[level] : "No Such Level",
                   difficulty < difficulty_names.size() ? difficulty_names[difficulty] : difficulty_names[0]);
}

}  // namespace game
