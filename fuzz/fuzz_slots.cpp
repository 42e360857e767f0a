// Slot files of any content and length, and paths named like slot files
// that are no files, through the scan, the list line and a patch.
//
// Rules checked: the scan succeeds; every text of a SaveSlot ends within its
// array and nothing outside the six records is touched; a slot's line is
// exactly the line its file's bytes give (a missing byte reads as 0, a name
// keeps at most 25 characters, unknown levels and difficulties have their
// fixed names) and its stored name is the whole field up to 32 characters;
// an empty slot keeps the save name of the earlier scan, and says why it is
// empty exactly when something stands under its name; a scan changes no file; a patch changes exactly its four bytes (a short file grows
// with zeros to hold them) and the next scan shows it.
#include <fuzzer/FuzzedDataProvider.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "check.h"
#include "editor/slots.h"
#include "support/game_tables.h"

namespace {

namespace fs = std::filesystem;

enum class PathKind : uint8_t { Absent, File, Folder, MissingLink, FolderLink, Fifo };

struct SlotSetup {
  PathKind kind = PathKind::Absent;
  std::vector<uint8_t> bytes;
};

std::string file_name(int slot) { return "SAVEGAM" + std::to_string(slot) + ".BM1"; }

std::vector<uint8_t> read_all(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

void write_all(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "cannot create %s", name.c_str());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void make_path(int slot, const SlotSetup& s) {
  const std::string name = file_name(slot);
  std::error_code ignored;
  fs::remove_all(name, ignored);
  switch (s.kind) {
    case PathKind::Absent: break;
    case PathKind::File: write_all(name, s.bytes); break;
    case PathKind::Folder: fs::create_directory(name, ignored); break;
    case PathKind::MissingLink: fs::create_symlink("no-such-file", name, ignored); break;
    case PathKind::FolderLink: fs::create_directory_symlink(".", name, ignored); break;
    case PathKind::Fifo: mkfifo(name.c_str(), 0600); break;
  }
}

uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

// The save name a file's bytes hold: from offset 8 up to a NUL, at most 25
// (as listed) or 32 (as stored).
std::string expected_name(const std::vector<uint8_t>& bytes, size_t most = 25) {
  std::string name;
  for (size_t i = 0; i < most; ++i) {
    const uint8_t b = byte_at(bytes, 8 + i);
    if (b == 0) break;
    name.push_back(static_cast<char>(b));
  }
  return name;
}

bool ends_within(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// The six records between two guards, so that a write past either end shows.
struct GuardedSlots {
  uint8_t before[64];
  SaveSlot slots[SLOT_COUNT];
  uint8_t after[64];
};

constexpr uint8_t GUARD = 0xA5;

void check_guards(const GuardedSlots& g) {
  for (size_t i = 0; i < sizeof g.before; ++i) {
    FUZZ_CHECK(g.before[i] == GUARD, "the byte %zu before the slot records changed", i);
    FUZZ_CHECK(g.after[i] == GUARD, "the byte %zu after the slot records changed", i);
  }
}

void scan_and_check(GuardedSlots& g, const SlotSetup setups[SLOT_COUNT]) {
  std::string names_before[SLOT_COUNT];
  for (int n = 0; n < SLOT_COUNT; ++n) names_before[n].assign(g.slots[n].save_name, sizeof g.slots[n].save_name);
  std::vector<uint8_t> files_before[SLOT_COUNT];
  for (int n = 0; n < SLOT_COUNT; ++n)
    if (setups[n].kind == PathKind::File) files_before[n] = read_all(file_name(n));

  SlotScan scan;
  const int16_t result = save_scan_slots(g.slots, scan);
  FUZZ_CHECK(result == SAVE_SCAN_OK, "the scan failed at slot %d", result);
  check_guards(g);

  for (int n = 0; n < SLOT_COUNT; ++n) {
    const SaveSlot& s = g.slots[n];
    FUZZ_CHECK(ends_within(s.file_name, sizeof s.file_name), "slot %d: file_name has no NUL", n);
    FUZZ_CHECK(ends_within(s.save_name, sizeof s.save_name), "slot %d: save_name has no NUL", n);
    FUZZ_CHECK(ends_within(s.list_line, sizeof s.list_line), "slot %d: list_line has no NUL", n);
    FUZZ_CHECK(ends_within(s.disk_name, sizeof s.disk_name), "slot %d: disk_name has no NUL", n);
    const bool something_there = setups[n].kind != PathKind::File && setups[n].kind != PathKind::Absent;
    FUZZ_CHECK(save_listed_empty_with_file(scan, n) == something_there, "slot %d: listed EMPTY for a reason: %d", n,
               save_listed_empty_with_file(scan, n));
    FUZZ_CHECK(save_slot_notes(scan, n).size() == (something_there ? 1u : 0u), "slot %d: %zu notes", n,
               save_slot_notes(scan, n).size());
    // The read-only path of a listing describes every slot as the scan does.
    SaveSlot read{};
    SlotScan read_scan;
    const int read_error = save_read_slot(n, read, read_scan);
    const SlotFields& fields = read_scan.slots[n].fields;
    FUZZ_CHECK((read_error == 0) == (setups[n].kind == PathKind::File), "slot %d: read-only path says %d", n,
               read_error);
    FUZZ_CHECK(std::strcmp(read.list_line, s.list_line) == 0, "slot %d: read-only path lists\n  '%s', the scan\n  '%s'",
               n, read.list_line, s.list_line);
    if (setups[n].kind != PathKind::File) {
      FUZZ_CHECK(std::strcmp(s.file_name, "EMPTY") == 0, "slot %d: no file, but file_name '%s'", n, s.file_name);
      FUZZ_CHECK(std::strcmp(s.list_line, "EMPTY") == 0, "slot %d: no file, but list_line '%s'", n, s.list_line);
      FUZZ_CHECK(names_before[n] == std::string(s.save_name, sizeof s.save_name),
                 "slot %d: an empty slot's save name changed", n);
      continue;
    }
    const std::vector<uint8_t>& bytes = setups[n].bytes;
    FUZZ_CHECK(file_name(n) == s.file_name, "slot %d: file_name '%s'", n, s.file_name);
    FUZZ_CHECK(expected_name(bytes) == s.save_name, "slot %d: save_name '%s'", n, s.save_name);
    FUZZ_CHECK(ends_within(fields.stored_name, sizeof fields.stored_name) &&
                   expected_name(bytes, 32) == fields.stored_name,
               "slot %d: stored_name '%s'", n, fields.stored_name);
    const std::string line = game::slot_line(n, bytes);
    FUZZ_CHECK(line == s.list_line, "slot %d: list_line\n  '%s', expected\n  '%s'", n, s.list_line, line.c_str());
    FUZZ_CHECK(line.size() <= 66, "slot %d: a list line of %zu characters", n, line.size());
    FUZZ_CHECK(fields.level == byte_at(bytes, 49) && fields.difficulty == byte_at(bytes, 82),
               "slot %d: read-only path gives level %d, difficulty %d", n, fields.level, fields.difficulty);
    FUZZ_CHECK(read_all(file_name(n)) == files_before[n], "slot %d: the scan changed the file", n);
  }
}

void patch_and_check(int slot, GuardedSlots& g, SlotSetup setups[SLOT_COUNT], FuzzedDataProvider& data) {
  const game::LevelChoice& choice = game::level_choices[data.ConsumeIntegralInRange<size_t>(0, game::LEVEL_LETTERS - 1)];
  const game::DifficultyChoice& mode =
      game::difficulty_choices[data.ConsumeIntegralInRange<size_t>(0, game::difficulty_choices.size() - 1)];
  const uint8_t level = save_level_for_letter(static_cast<uint8_t>(choice.letter));
  const uint8_t difficulty = save_difficulty_for_letter(static_cast<uint8_t>(mode.letter));
  FUZZ_CHECK(level == choice.number, "letter %c gives level %d", choice.letter, level);
  FUZZ_CHECK(difficulty == mode.code, "letter %c gives difficulty %d", mode.letter, difficulty);

  SlotFile* file = save_open_slot(g.slots[slot]);
  FUZZ_CHECK(file != nullptr, "slot %d: cannot open a file the scan listed", slot);
  FUZZ_CHECK(save_patch_done(save_write_choice(file, level, difficulty)), "slot %d: a write failed", slot);
  FUZZ_CHECK(save_close_slot(file), "slot %d: the sync or the close failed", slot);

  std::vector<uint8_t>& expected = setups[slot].bytes;
  expected = game::patched(expected, level, difficulty);
  FUZZ_CHECK(read_all(file_name(slot)) == expected, "slot %d: the patch did not change exactly its four bytes",
             slot);
  scan_and_check(g, setups);
}

// The slot files live in a folder of their own, which is the current
// directory only while an input runs: libFuzzer keeps its own paths.
std::string slot_folder;

// Enters the slot folder for the life of one input.
struct InSlotFolder {
  int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  InSlotFolder() { FUZZ_CHECK(previous >= 0 && chdir(slot_folder.c_str()) == 0, "cannot enter %s", slot_folder.c_str()); }
  ~InSlotFolder() {
    if (fchdir(previous) != 0) std::abort();
    close(previous);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/bmlevel-fuzz-slots-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("bmlevel fuzz: a folder for the slot files");
    std::exit(1);
  }
  slot_folder = folder;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(slot_folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const InSlotFolder in_folder;
  FuzzedDataProvider data(bytes, size);
  SlotSetup setups[SLOT_COUNT];
  for (SlotSetup& s : setups) {
    const uint8_t pick = data.ConsumeIntegral<uint8_t>();
    // Mostly files, sometimes nothing, now and then something that is no file.
    s.kind = pick < 160 ? PathKind::File : pick < 220 ? PathKind::Absent : static_cast<PathKind>(2 + pick % 4);
    if (s.kind == PathKind::File) s.bytes = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, 140));
  }
  // What is left is the last file's tail, so that inputs can grow any slot.
  for (int n = SLOT_COUNT - 1; n >= 0; --n) {
    if (setups[n].kind != PathKind::File) continue;
    const std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
    setups[n].bytes.insert(setups[n].bytes.end(), rest.begin(), rest.end());
    break;
  }
  for (int n = 0; n < SLOT_COUNT; ++n) make_path(n, setups[n]);

  GuardedSlots g;
  std::memset(&g, GUARD, sizeof g);
  // As the editor starts: records zeroed; a second scan then sees the first's.
  std::memset(g.slots, 0, sizeof g.slots);
  scan_and_check(g, setups);

  FuzzedDataProvider choice(bytes, size < 2 ? size : 2);
  for (int n = 0; n < SLOT_COUNT; ++n) {
    if (setups[n].kind != PathKind::File) continue;
    patch_and_check(n, g, setups, choice);
    break;
  }
  return 0;
}
