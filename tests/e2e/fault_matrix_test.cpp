// The fault matrix: the real program on a pseudo-terminal over slot files
// and paths of every awkward kind, files that change under it, rights it
// lacks, and noise on the terminal. Every case ends with exit code 0, the
// terminal as it was, and every file byte for byte as it was, except the
// four bytes of a patch the user confirmed (a short file growing to hold
// them).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "e2e/reliability_fixture.h"

namespace reliability {
namespace {

using Bytes = std::vector<uint8_t>;

// Slot 1 is the slot under test; slots 0 and 2 hold ordinary saves that no
// case may touch.
constexpr int SLOT = 1;

Bytes name_field(Bytes save, const Bytes& name) {
  for (size_t i = 0; i < 33; ++i) save[8 + i] = i < name.size() ? name[i] : 0;
  return save;
}

Bytes control_bytes(uint8_t from, uint8_t to, const Bytes& more = {}) {
  Bytes name;
  for (int b = from; b <= to; ++b) name.push_back(static_cast<uint8_t>(b));
  name.insert(name.end(), more.begin(), more.end());
  return name;
}

// What stands at the slot's path.
struct SlotPath {
  enum class Kind { File, Folder, Fifo, MissingLink, FolderLink, Device, DevNullLink } kind = Kind::File;
  Bytes bytes;          // for a file
  size_t sparse = 0;    // for a file: its length when larger than `bytes` (the rest a hole)
};

struct ContentCase {
  const char* name;
  SlotPath path;
  bool patch;  // choose the slot and confirm a patch (else look and leave)
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

SlotPath file(Bytes bytes) { return {SlotPath::Kind::File, std::move(bytes), 0}; }
Bytes a_save() { return make_save("Snake Logan", 5, 2, 7); }
Bytes cut(size_t n) {
  Bytes b = a_save();
  b.resize(n);
  return b;
}

const Patch PATCH{'D', 20, 'H', 3};

class FaultMatrix : public SavesFolder {
 protected:
  void SetUp() override { write_saves({0, 2}); }  // the slot under test stays free

  fs::path slot_path() const { return dir_.path() / slot_file_name(SLOT); }
};

void make_slot_path(const fs::path& p, const SlotPath& s) {
  switch (s.kind) {
    case SlotPath::Kind::File:
      write_file(p, s.bytes);
      if (s.sparse > s.bytes.size()) fs::resize_file(p, s.sparse);
      break;
    case SlotPath::Kind::Folder: fs::create_directory(p); break;
    case SlotPath::Kind::Fifo: ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); break;
    case SlotPath::Kind::MissingLink: fs::create_symlink("no-such-save", p); break;
    case SlotPath::Kind::FolderLink: fs::create_directory_symlink(".", p); break;
    case SlotPath::Kind::DevNullLink: fs::create_symlink("/dev/null", p); break;
    case SlotPath::Kind::Device:
      // The same device as /dev/null, under the slot's name.
      if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root: " << strerror(errno);
      break;
  }
}

// Bytes the program has read through read(2) so far.
long bytes_read_by(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long value = -1;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  return -1;
}

class ContentMatrix : public FaultMatrix, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentMatrix, ListsOrSkipsTheSlotAndPatchesOnlyWhenConfirmed) {
  const ContentCase& c = GetParam();
  make_slot_path(slot_path(), c.path);
  if (IsSkipped()) return;
  const auto before = folder_state(dir_.path());
  const bool is_file = c.path.kind == SlotPath::Kind::File;
  Bytes full = is_file ? read_file(slot_path()) : Bytes{};

  auto s = start();
  wait_slot_menu(*s);
  const std::string expected = is_file ? shown(game::slot_line(SLOT, full)) : "EMPTY";
  EXPECT_EQ(s->view().ascii(SLOT_ROW + SLOT, SLOT_COL, static_cast<int>(expected.size())), expected)
      << screen_text(*s);
  EXPECT_EQ(s->view().ascii(SLOT_ROW + 2, SLOT_COL, 27), "SAVEGAM2.BM1 - Ripper      ") << "the next line intact";

  auto after = before;
  if (c.patch) {
    walk_to_confirmation(*s, SLOT, PATCH);
    s->type('y');
    const Bytes now = patched(full, PATCH);
    const std::string relisted = shown(game::slot_line(SLOT, now));
    ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, relisted)) << screen_text(*s);
    after[slot_file_name(SLOT)] = "file " + std::string(now.begin(), now.end());
    if (c.path.sparse > 0) {
      // A huge file: only the fields were read, not the file.
      const long read = bytes_read_by(s->pid());
      RecordProperty("bytes_read", static_cast<int>(read));
      EXPECT_LT(read, 1 << 20);
    }
  }
  s->settle();
  // No byte of a name reaches the terminal raw: only escape sequences.
  const std::string& out = s->output();
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_TRUE(static_cast<unsigned char>(out[i]) >= 0x20 || out[i] == 0x1B) << "byte " << int(out[i]) << " at " << i;
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_EQ(folder_state(dir_.path()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, ContentMatrix,
    ::testing::Values(
        ContentCase{"Empty", file({}), true}, ContentCase{"OneByte", file(cut(1)), true},
        ContentCase{"Bytes48", file(cut(48)), true}, ContentCase{"Bytes50", file(cut(50)), true},
        ContentCase{"Bytes81", file(cut(81)), true}, ContentCase{"Bytes82", file(cut(82)), true},
        ContentCase{"Bytes83", file(cut(83)), true},
        ContentCase{"Huge10MB", {SlotPath::Kind::File, a_save(), 10u << 20}, true},
        ContentCase{"AllFF", file(Bytes(131, 0xFF)), true},
        ContentCase{"NameWithoutNul", file(name_field(a_save(), Bytes(32, 'N'))), true},
        ContentCase{"NameOfControlBytes1To25", file(name_field(a_save(), control_bytes(1, 25))), true},
        ContentCase{"NameOfControlBytes26To31AndDel", file(name_field(a_save(), control_bytes(26, 31, {127, 0x9B, 0x1B, 0x07}))), false},
        ContentCase{"Folder", {SlotPath::Kind::Folder, {}, 0}, false},
        ContentCase{"Fifo", {SlotPath::Kind::Fifo, {}, 0}, false},
        ContentCase{"SymlinkToMissingFile", {SlotPath::Kind::MissingLink, {}, 0}, false},
        ContentCase{"SymlinkToFolder", {SlotPath::Kind::FolderLink, {}, 0}, false},
        ContentCase{"DeviceNode", {SlotPath::Kind::Device, {}, 0}, false},
        ContentCase{"SymlinkToDevNull", {SlotPath::Kind::DevNullLink, {}, 0}, false}),
    [](const ::testing::TestParamInfo<ContentCase>& param) { return std::string(param.param.name); });

// ---- Files that change between the slot menu and the confirmation ----

enum class Moment { DifficultyMenu, Confirmation };
enum class Change { Delete, MakeUnwritable, ReplaceWithFolder, ReplaceWithOtherFile };
// What the user sees after choosing the difficulty (and, at the
// confirmation, answering yes): the open failing, the box saying that
// another program changed the save and then the list again, or the rescan
// stopping at a slot the user may no longer write.
enum class Ending { OpenError, RefusedThenRelisted, ScanError };
// What stands at the slot's name afterwards.
enum class Left { Original, Patched, Nothing, Folder, OtherSave };

struct ChangeCase {
  const char* name;
  Moment when;
  Change change;
  Ending ending;
  Left left;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Who the program runs as, so that taking rights away from it means
// something: root runs it as nobody, another user as themselves.
SessionOptions as_unprivileged(const fs::path& dir, const std::vector<std::string>& files) {
  SessionOptions options;
  options.directory = dir.string();
  if (can_run_as_nobody()) {
    hand_to_user(dir, files, NOBODY, NOGROUP);
    options.user = NOBODY;
    options.group = NOGROUP;
  }
  return options;
}

Bytes other_save() { return make_save("Someone else", 2, 1, 9); }

class ChangeUnderfoot : public FaultMatrix, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void make_change(Change change) {
    switch (change) {
      case Change::Delete: fs::remove(slot_path()); break;
      case Change::MakeUnwritable:
        fs::permissions(slot_path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
      case Change::ReplaceWithFolder:
        fs::remove(slot_path());
        fs::create_directory(slot_path());
        break;
      case Change::ReplaceWithOtherFile:
        write_file(dir_.path() / "other", other_save());
        if (can_run_as_nobody()) {
          ASSERT_EQ(chown((dir_.path() / "other").c_str(), NOBODY, NOGROUP), 0);
        }
        fs::rename(dir_.path() / "other", slot_path());
        break;
    }
  }
};

TEST_P(ChangeUnderfoot, NeverHarmsAFileAndEndsCleanly) {
  const ChangeCase& c = GetParam();
  if (const std::string why = why_nobody_cannot_run_it(); !why.empty()) GTEST_SKIP() << why;
  const Bytes save = a_save();
  write_file(slot_path(), save);
  const auto before = folder_state(dir_.path());
  auto s = start(as_unprivileged(dir_.path(), {slot_file_name(0), slot_file_name(SLOT), slot_file_name(2)}));
  wait_slot_menu(*s);

  s->type(static_cast<char32_t>('0' + SLOT));
  ASSERT_TRUE(s->wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(*s);
  s->type(static_cast<char32_t>(PATCH.level_letter));
  ASSERT_TRUE(s->wait_text(10, 27, DIFFICULTY_TITLE)) << screen_text(*s);
  s->settle();
  if (c.when == Moment::DifficultyMenu) make_change(c.change);
  s->type(static_cast<char32_t>(PATCH.mode_letter));
  if (c.when == Moment::Confirmation) {
    ASSERT_TRUE(s->wait_text(15, 22, VERIFY_QUESTION)) << screen_text(*s);
    s->settle();
    make_change(c.change);
    s->type('y');
  }
  switch (c.ending) {
    case Ending::OpenError:
    case Ending::ScanError: {
      const std::string message =
          c.ending == Ending::OpenError ? wording::open_error_box() : wording::scan_error_box();
      ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE) && s->screen_contains(message); }))
          << screen_text(*s);
      s->settle();
      s->type('x');  // any key closes the box and ends the program
      break;
    }
    case Ending::RefusedThenRelisted: {
      ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE) && s->screen_contains(CHANGED_BOX); }))
          << screen_text(*s);
      s->settle();
      s->type('x');  // any key closes the box; the list comes back
      const std::string line =
          c.left == Left::Nothing ? std::string("EMPTY") : shown(game::slot_line(SLOT, other_save()));
      ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, line)) << screen_text(*s);
      s->settle();
      s->key(VTERM_KEY_ESCAPE);
      break;
    }
  }
  expect_clean_end(*s);

  auto after = before;
  const std::string name = slot_file_name(SLOT);
  switch (c.left) {
    case Left::Original: break;
    case Left::Patched: {
      const Bytes now = patched(save, PATCH);
      after[name] = "file " + std::string(now.begin(), now.end());
      break;
    }
    case Left::Nothing: after.erase(name); break;
    case Left::Folder: after[name] = "folder"; break;
    case Left::OtherSave: {
      const Bytes other = other_save();
      after[name] = "file " + std::string(other.begin(), other.end());
      break;
    }
  }
  EXPECT_EQ(folder_state(dir_.path()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ChangeUnderfoot,
    ::testing::Values(
        ChangeCase{"DeletedBeforeTheConfirmation", Moment::DifficultyMenu, Change::Delete, Ending::OpenError,
                   Left::Nothing},
        ChangeCase{"MadeUnwritableBeforeTheConfirmation", Moment::DifficultyMenu, Change::MakeUnwritable,
                   Ending::OpenError, Left::Original},
        ChangeCase{"ReplacedByAFolderBeforeTheConfirmation", Moment::DifficultyMenu, Change::ReplaceWithFolder,
                   Ending::OpenError, Left::Folder},
        // Once open, the file is patched through its handle: a name removed
        // meanwhile is not made again, a file put in its place is not
        // touched, and rights taken away meanwhile stop only the rescan.
        ChangeCase{"DeletedDuringTheConfirmation", Moment::Confirmation, Change::Delete, Ending::RefusedThenRelisted,
                   Left::Nothing},
        ChangeCase{"MadeUnwritableDuringTheConfirmation", Moment::Confirmation, Change::MakeUnwritable,
                   Ending::ScanError, Left::Patched},
        ChangeCase{"ReplacedByAnotherSaveDuringTheConfirmation", Moment::Confirmation, Change::ReplaceWithOtherFile,
                   Ending::RefusedThenRelisted, Left::OtherSave}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) { return std::string(param.param.name); });

// ---- Rights -----------------------------------------------------------------------------------

// A folder the user may not write: the patch needs nothing but the slot
// file, and no other file is made there.
TEST_F(FaultMatrix, FolderTheUserMayNotWriteStillTakesAPatch) {
  if (const std::string why = why_nobody_cannot_run_it(); !why.empty()) GTEST_SKIP() << why;
  write_file(slot_path(), a_save());
  const std::vector<std::string> others = {slot_file_name(0), slot_file_name(2)};
  SessionOptions options = as_unprivileged(dir_.path(), {slot_file_name(SLOT)});
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms read_write = read_only | fs::perms::owner_write;
  // Slots 0 and 2 not the user's to write: the scan stops at slot 0.
  if (!can_run_as_nobody())
    for (const std::string& f : others) fs::permissions(dir_.path() / f, read_only);
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto before = folder_state(dir_.path());
  auto s = start(options);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(wording::scan_error_box()); })) << screen_text(*s);
  s->settle();
  s->type(' ');
  expect_clean_end(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);

  // With every slot file the user's to write, the patch goes through.
  for (const std::string& f : others) {
    if (can_run_as_nobody()) {
      ASSERT_EQ(chown((dir_.path() / f).c_str(), NOBODY, NOGROUP), 0);
    } else {
      fs::permissions(dir_.path() / f, read_write);
    }
  }
  s = start(options);
  wait_slot_menu(*s);
  walk_to_confirmation(*s, SLOT, PATCH);
  s->type('Y');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, shown(game::slot_line(SLOT, patched(a_save(), PATCH)))))
      << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  auto after = before;
  const Bytes now = patched(a_save(), PATCH);
  after[slot_file_name(SLOT)] = "file " + std::string(now.begin(), now.end());
  EXPECT_EQ(folder_state(dir_.path()), after) << "nothing but the four bytes, and no new file";
}

// ---- A file that may not grow ----------------------------------------------------------------

// A file system that refuses the patch's writes (here a file size limit):
// the write fails instead of ending the program, the save is put back as it
// was (a short save that the patch extended gets its old length back), the
// next slot list shows it so, and the line after the credit line says why.
TEST_F(FaultMatrix, APatchThatCannotBeWrittenLeavesTheSaveAsItWasAndSaysWhy) {
  const struct {
    const char* name;
    Bytes save;
    rlim_t limit;
  } cases[] = {{"a whole save, limit 80", a_save(), 80}, {"a short save, limit 60", cut(50), 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(slot_path(), c.save);
    const auto before = folder_state(dir_.path());
    SessionOptions options;
    options.file_size_limit = c.limit;
    auto s = start(options);
    wait_slot_menu(*s);
    walk_to_confirmation(*s, SLOT, PATCH);
    s->type('y');
    // The list comes back, showing the save as it is.
    ASSERT_TRUE(s->wait_for([&] { return !s->screen_contains(VERIFY_QUESTION); })) << screen_text(*s);
    s->settle();
    EXPECT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, shown(game::slot_line(SLOT, c.save)))) << screen_text(*s);
    s->key(VTERM_KEY_ESCAPE);
    expect_clean_end(*s);
    const std::string& out = s->output();
    const size_t credit = out.rfind(CREDIT);
    ASSERT_NE(credit, std::string::npos) << screen_text(*s);
    EXPECT_EQ(out.substr(out.find("\r\n", credit) + 2), wording::not_written(SLOT, "File too large") + "\r\n");
    EXPECT_EQ(folder_state(dir_.path()), before);
  }
}

// ---- Noise on the terminal ------------------------------------------------------------------

struct NoiseCase {
  const char* name;
  bool any_byte;  // every byte value, or keys and terminal sequences the program knows
  bool ways_out;  // with Escape, right clicks and Ctrl-C, which may end the run early
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class Noise : public FaultMatrix, public ::testing::WithParamInterface<NoiseCase> {};

// Random input may choose and confirm patches: each file then differs from
// what it was at most in the four bytes, holding values a patch writes.
void expect_unchanged_or_patched(const Bytes& before, const Bytes& now, int slot) {
  if (now == before) return;
  std::set<int> levels;
  for (size_t i = 0; i < game::LEVEL_LETTERS; ++i) levels.insert(game::level_choices[i].number);
  ASSERT_EQ(now.size(), std::max<size_t>(before.size(), 83)) << "slot " << slot;
  for (size_t i = 0; i < now.size(); ++i) {
    if (i == 49 || i == 79 || i == 81 || i == 82) continue;
    ASSERT_EQ(now[i], byte_at(before, i)) << "slot " << slot << ", byte " << i;
  }
  EXPECT_EQ(levels.count(now[49]), 1u) << "slot " << slot;
  EXPECT_EQ(now[79], 9) << "slot " << slot;
  EXPECT_TRUE(now[82] >= 1 && now[82] <= 3) << "slot " << slot;
  EXPECT_EQ(now[81], game::health_for(now[82])) << "slot " << slot;
}

TEST_P(Noise, RandomInputForSecondsThenEscapeEndsCleanly) {
  const NoiseCase& c = GetParam();
  // Every slot holds a save, so that only Escape, a right click or Ctrl-C
  // can end the run (an empty slot chosen would end it in an error box).
  write_file(slot_path(), a_save());
  for (int n = 3; n < 6; ++n)
    write_file(dir_.path() / slot_file_name(n), make_save("Slot " + std::to_string(n), static_cast<uint8_t>(n), 1,
                                                          static_cast<uint8_t>(n)));
  Bytes before[6];
  for (int n = 0; n < 6; ++n) before[n] = read_file(dir_.path() / slot_file_name(n));
  auto s = start();
  wait_slot_menu(*s);

  // BMLEVEL_NOISE_SEED=n replays the noise of that seed.
  const char* replay = std::getenv("BMLEVEL_NOISE_SEED");
  const unsigned seed = replay != nullptr
                            ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10))
                            : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("noise seed " + std::to_string(seed) + " (replay with BMLEVEL_NOISE_SEED=" + std::to_string(seed) + ")");
  std::mt19937 rng(seed);
  static const char* const sequences[] = {"\x1b[A", "\x1b[B", "\x1bOC", "\x1b[D", "\x1b[H", "\x1b[4~", "\r",
                                          "\x1b[<0;30;10M", "\x1b[<0;30;10m", "\x1b[<0;50;16M\x1b[<0;50;16m",
                                          "\x1b[<35;40;12M", "\x1b[M #(", "\x1b[1;5A", "\xc3\xa9",
                                          // the ways out: Escape, a right click
                                          "\x1b", "\x1b[<2;5;5M\x1b[<2;5;5m"};
  const size_t sequence_count = std::size(sequences) - (c.ways_out ? 0 : 2);
  static const char keys[] = "0123456789abcdehlmnoqrsxyABDEHMNXY \t";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Noise stops once the program gives the terminal back (random input may
  // end it). Bytes already on their way then meet the terminal's own line
  // discipline, whose quit character (Ctrl-Backslash) would end any program: the
  // noise leaves that one byte out.
  while (std::chrono::steady_clock::now() < end && !s->exited() && s->view().altscreen) {
    std::string chunk;
    const int length = 1 + static_cast<int>(rng() % 48);
    for (int i = 0; i < length; ++i) {
      if (c.any_byte) {
        char b = static_cast<char>(rng() & 0xFF);
        if (b == '\x1c' || (!c.ways_out && (b == '\x1b' || b == '\x03'))) b = 'q';
        chunk.push_back(b);
      } else if (rng() % 3 == 0) {
        chunk += sequences[rng() % sequence_count];
      } else {
        chunk.push_back(keys[rng() % (sizeof keys - 1)]);
      }
    }
    s->send(chunk);
    s->wait_for([] { return false; }, 10);  // read what it drew meanwhile
  }
  // Without a way out in it, no noise may end the run: the program must
  // still hold the terminal when the noise has run its time.
  if (!c.ways_out) {
    EXPECT_FALSE(s->exited()) << "the program ended during the noise" << screen_text(*s);
    EXPECT_TRUE(s->view().altscreen) << "the program gave the terminal back during the noise" << screen_text(*s);
  }
  // Escape until it leaves: from any menu, an error box or the confirmation.
  for (int i = 0; i < 20 && !s->exited() && s->view().altscreen; ++i) {
    s->wait_for([] { return false; }, 100);
    s->send("\x1b");
  }
  const int code = s->wait_exit();
  EXPECT_EQ(code, 0) << screen_text(*s);
  expect_restored(*s);
  int patched_slots = 0;
  for (int n = 0; n < 6; ++n) {
    const Bytes now = read_file(dir_.path() / slot_file_name(n));
    expect_unchanged_or_patched(before[n], now, n);
    patched_slots += now != before[n];
  }
  RecordProperty("patched_slots", patched_slots);
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator())), 6u)
      << "no other file appeared";
}

INSTANTIATE_TEST_SUITE_P(Terminal, Noise,
                         ::testing::Values(NoiseCase{"AnyBytes", true, true},
                                           NoiseCase{"AnyBytesButEscapeAndCtrlC", true, false},
                                           NoiseCase{"KeysAndSequences", false, false}),
                         [](const ::testing::TestParamInfo<NoiseCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace reliability
