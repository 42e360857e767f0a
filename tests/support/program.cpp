#include "support/program.h"

#include <unistd.h>
#if defined(_WIN32)
#include <process.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "editor/editor.h"
#include "editor/slots.h"
#include "editor/startup.h"
#include "menus/menu.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "support/game_tables.h"
#include "windows/window.h"

void reset_program(PcBackend& backend) {
  editor_reset_state();  // first: a slot file left open lives in the PC's heap
  save_reset_state();
  backend.install();     // also gives back every block the last run left allocated
  vid_reset_state();
  kbd_reset_state();
  mouse_reset_state();
  win_reset_state();
  menu_reset_state();
  editor_reset_startup_state();
}

#if defined(_WIN32)
namespace {
// Windows has no mkdtemp: try fresh names until a folder is made.
char* mkdtemp(char* pattern) {
  static unsigned counter = 0;
  const size_t length = std::strlen(pattern);
  if (length < 6) return nullptr;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::snprintf(pattern + length - 6, 7, "%06u", (static_cast<unsigned>(_getpid()) * 7919u + ++counter) % 1000000u);
    std::error_code error;
    if (std::filesystem::create_directory(pattern, error)) return pattern;
  }
  return nullptr;
}
}  // namespace
#endif

ScopedTempDir::ScopedTempDir() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bmlevel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Make everything removable again (tests take rights away).
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> make_save(const std::string& name, uint8_t level, uint8_t difficulty, uint8_t seed) {
  std::vector<uint8_t> bytes(131);
  // Distinct filler everywhere, so that a test sees any stray write.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x80 + ((i * 7 + seed * 13) % 127));
  std::memcpy(bytes.data(), "BMSV", 4);  // signature
  bytes[4] = 0x34;
  bytes[5] = 0x12;
  bytes[6] = 1;  // present
  bytes[7] = 0;
  for (size_t i = 0; i < 33; ++i) bytes[8 + i] = i < name.size() && i < 32 ? static_cast<uint8_t>(name[i]) : 0;
  bytes[49] = level;
  bytes[50] = 0;
  bytes[79] = 3;   // lives
  bytes[81] = game::health_for(difficulty);  // maximum health
  bytes[82] = difficulty;
  return bytes;
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return {};  // a folder or FIFO holds no bytes to compare
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string slot_file_name(int slot) { return "SAVEGAM" + std::to_string(slot) + ".BM1"; }

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
