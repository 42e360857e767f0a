#include "editor/slots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "platform/pc/quote.h"

namespace {

// The game's level names, the one table of them: the list, the verify
// window, the level menu's labels and the command line take them from here.
constexpr char LEVEL_NAMES[LEVEL_COUNT][LEVEL_NAME_SIZE] = {
    "Down Town",      "High Rise",      "The Forest",     "South Side",     "The Sewers",
    "The Caves",      "Skull Man",      "Elevator",       "No Man's Land",  "Lab Entrance",
    "Computer Core",  "Meet Mangle",    "ScoreBoard",     "Asteroids",      "No Such Level",
    "No Such Level",  "No Such Level",  "No Such Level",  "No Such Level",  "No Such Level",
    "Secret Level 1", "Secret Level 2", "Secret Level 3", "Secret Level 4",
};

struct LevelLabels {
  char text[LEVEL_LABEL_COUNT][LEVEL_LABEL_SIZE];
};

// "D. " and the level's name, padded with spaces to LEVEL_LABEL_SIZE - 1.
constexpr void put_label(char (&label)[LEVEL_LABEL_SIZE], char letter, const char* name) {
  label[0] = letter;
  label[1] = '.';
  label[2] = ' ';
  size_t at = 3;
  for (const char* c = name; *c != '\0'; ++c) label[at++] = *c;
  while (at < LEVEL_LABEL_SIZE - 1) label[at++] = ' ';
  label[at] = '\0';
}

constexpr LevelLabels make_level_labels() {
  LevelLabels labels{};
  for (size_t k = 0; k < std::size(levels_by_letter); ++k)
    put_label(labels.text[k], static_cast<char>(LEVEL_FIRST_LETTER + k), LEVEL_NAMES[levels_by_letter[k]]);
  put_label(labels.text[LEVEL_LABEL_COUNT - 1], LEVEL_EXIT_LETTER, "Exit");
  return labels;
}

// A name longer than 14 characters would not leave a label its padding.
constexpr bool names_fit_labels() {
  for (const auto& name : LEVEL_NAMES) {
    size_t length = 0;
    while (name[length] != '\0') ++length;
    if (length + 3 > LEVEL_LABEL_SIZE - 1) return false;
  }
  return true;
}
static_assert(names_fit_labels(), "every level name fits its menu label");

constexpr LevelLabels LEVEL_LABELS = make_level_labels();

}  // namespace

const char (&level_names)[LEVEL_COUNT][LEVEL_NAME_SIZE] = LEVEL_NAMES;
const char (&level_menu_labels)[LEVEL_LABEL_COUNT][LEVEL_LABEL_SIZE] = LEVEL_LABELS.text;

const char difficulty_names[4][7] = {"   ", "Easy", "Medium", "Hard"};

// An open slot file: opened for reading and writing, with what the list
// line was read from.
struct SlotFile {
  FileHandle file;
  char name[13];      // as opened, the name a fresh look must find it under
  SaveListed listed;
};

namespace {

constexpr const char* EMPTY_SLOT = "EMPTY";

constexpr uint32_t NAME_OFFSET = 8;
constexpr size_t NAME_FIELD = 26;     // the part of the stored name the list shows
constexpr size_t STORED_NAME = 33;    // the whole field: 32 characters and a NUL
constexpr uint32_t LEVEL_OFFSET = 49;
constexpr uint32_t LIVES_OFFSET = 79;
constexpr uint32_t HEALTH_OFFSET = 81;
constexpr uint32_t DIFFICULTY_OFFSET = 82;

constexpr uint8_t FULL_LIVES = 9;
constexpr uint8_t EASY_HEALTH = 8;
constexpr uint8_t NORMAL_HEALTH = 4;
constexpr uint8_t DIFFICULTY_EASY = 1;

int open_problem = 0;  // why the last open for a patch failed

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
  slot.disk_name[0] = '\0';
}

std::string own_name(int n) {
  char name[13];
  save_file_name(n, name);
  return name;
}

// Starts slot n's look afresh from what the folder holds under its name in
// any case (`found`: see file_find_any_case). False when nothing stands
// under the name.
bool start_look(int n, const std::vector<std::string>& found, SlotLook& look) {
  look = SlotLook{};
  copy_text(look.disk_name, sizeof look.disk_name, found.empty() ? own_name(n).c_str() : found.front().c_str());
  if (found.empty()) {
    look.problem = ENOENT;
    return false;
  }
  look.on_disk = true;
  look.ignored.assign(found.begin() + 1, found.end());
  return true;
}

// What the folder holds under each of the six names, from one listing.
std::vector<std::vector<std::string>> find_slot_files() {
  std::vector<std::string> names;
  for (int n = 0; n < SLOT_COUNT; ++n) names.push_back(own_name(n));
  return file_find_each_any_case(names);
}

// Reads the first bytes of slot n's open file, which hold every listed
// field, and describes the slot from them; the list shows the slot's own
// name whatever the case on disk. What was read is kept in `slot.listed`
// for the patch. A read that fails (a disk error) lists the slot EMPTY,
// for its reason (in the look, and returned): its bytes are not known, and
// zeros would show a save at Down Town with an empty name.
int read_slot_fields(FileHandle file, int n, SlotLook& look, SaveSlot& slot) {
  SlotFields& fields = look.fields;
  SaveListed& listed = slot.listed;
  listed = SaveListed{};
  // Another bmlevel's patch in progress is waited for, so that the list
  // shows the save before it or after it, never half of it; a lock still
  // held after the wait, or none to be had, is read past.
  const FileLock lock = file_lock(file, FileLockMode::Shared);
  errno = 0;
  if (file_read_at(file, 0, listed.head, sizeof listed.head) < 0 || !file_size(file, listed.size)) {
    look.problem = errno != 0 ? errno : EIO;
    if (lock == FileLock::Held) file_unlock(file);
    look.fields = SlotFields{};
    listed = SaveListed{};
    mark_empty(slot);
    return look.problem;
  }
  file_identity(file, listed.identity);
  if (lock == FileLock::Held) file_unlock(file);
  std::memcpy(fields.stored_name, listed.head + NAME_OFFSET, STORED_NAME);
  fields.level = listed.head[LEVEL_OFFSET];
  fields.difficulty = listed.head[DIFFICULTY_OFFSET];
  fields.file_size = listed.size;
  fields.stored_name[STORED_NAME - 1] = '\0';  // a name without NUL keeps 32 characters
  std::memcpy(fields.save_name, fields.stored_name, NAME_FIELD);
  fields.save_name[NAME_FIELD - 1] = '\0';  // and shows 25 in the list

  const std::string name = own_name(n);
  std::snprintf(slot.list_line, sizeof slot.list_line, "%s - %-25s - %-14s - %s", name.c_str(), fields.save_name,
                save_level_name(fields.level), save_difficulty_name(fields.difficulty));
  copy_text(slot.file_name, sizeof slot.file_name, name.c_str());
  copy_text(slot.disk_name, sizeof slot.disk_name, look.disk_name);
  std::memcpy(slot.save_name, fields.save_name, NAME_FIELD);
  return 0;
}

// Reads slot n through a handle opened for reading only, from the name its
// look found; 0 when the slot has a file, else why not (also in the look).
int read_listed_slot(int n, SaveSlot& slot, SlotLook& look) {
  FileHandle file;
  if (open_regular(look.disk_name, FileAccess::Read, file, look.problem) != FileOpen::Regular) return look.problem;
  const int problem = read_slot_fields(file, n, look, slot);
  file_close(file);
  return problem;
}

bool valid_slot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }

// The slot's file as a diagnostic names it: as the scan found it on disk
// ("savegam3.bm1"), else by the slot's own name.
std::string shown_file_name(const SlotScan& scan, int slot) {
  if (valid_slot(slot) && scan.slots[slot].disk_name[0] != '\0')
    return quote_name(scan.slots[slot].disk_name, locale_is_utf8());
  return own_name(slot);
}

// "savegam3.bm1: Permission denied" and what follows.
std::string describe(const SlotScan& scan, int slot, int problem, const char* after) {
  return shown_file_name(scan, slot) + ": " + save_problem_reason(problem) + after;
}

}  // namespace

void save_file_name(int n, char (&name)[13]) { std::snprintf(name, sizeof name, "SAVEGAM%d.BM1", n); }

const char* save_level_name(uint8_t level) {
  return level < std::size(level_names) ? level_names[level] : "No Such Level";
}
const char* save_difficulty_name(uint8_t code) { return code < 4 ? difficulty_names[code] : difficulty_names[0]; }

int16_t save_scan_slots(SaveSlot slots[SLOT_COUNT], SlotScan& scan) {
  scan = SlotScan{};
  for (int n = 0; n < SLOT_COUNT; ++n) mark_empty(slots[n]);
  const std::vector<std::vector<std::string>> found = find_slot_files();
  for (int n = 0; n < SLOT_COUNT; ++n) {
    SlotLook& look = scan.slots[n];
    if (!start_look(n, found[static_cast<size_t>(n)], look)) continue;  // absent: stays EMPTY

    FileHandle file;
    const char* name = look.disk_name;
    // Unreadable, or no regular file: stays EMPTY, for look.problem.
    if (open_regular(name, FileAccess::Read, file, look.problem) != FileOpen::Regular) continue;
    file_close(file);
    // The slot is read through an update handle, so that a slot the editor
    // could not patch is found at once.
    switch (open_regular(name, FileAccess::Update, file, look.problem)) {
      case FileOpen::Regular: break;
      case FileOpen::Failed:
        look.stopped_scan = true;
        return static_cast<int16_t>(n);
      case FileOpen::NotRegular: continue;  // replaced since the test: EMPTY
    }
    read_slot_fields(file, n, look, slots[n]);  // a failed read: EMPTY, for look.problem
    file_close(file);
  }
  return SAVE_SCAN_OK;
}

void save_read_slots(SaveSlot slots[SLOT_COUNT], SlotScan& scan) {
  scan = SlotScan{};
  const std::vector<std::vector<std::string>> found = find_slot_files();
  for (int n = 0; n < SLOT_COUNT; ++n) {
    mark_empty(slots[n]);
    if (start_look(n, found[static_cast<size_t>(n)], scan.slots[n])) read_listed_slot(n, slots[n], scan.slots[n]);
  }
}

int save_read_slot(int n, SaveSlot& slot, SlotScan& scan) {
  mark_empty(slot);
  if (!valid_slot(n)) return ENOENT;
  SlotLook& look = scan.slots[n];
  if (!start_look(n, file_find_any_case(own_name(n).c_str()), look)) return look.problem;
  return read_listed_slot(n, slot, look);
}

int save_reread_slot(int n, SaveSlot& slot, SlotScan& scan) {
  mark_empty(slot);
  if (!valid_slot(n)) return ENOENT;
  SlotLook& look = scan.slots[n];
  look.fields = SlotFields{};
  return read_listed_slot(n, slot, look);
}

uint8_t save_level_for_letter(uint8_t letter) {
  if (letter < LEVEL_FIRST_LETTER || letter > LEVEL_LAST_LETTER) return SAVE_NO_LEVEL;
  return levels_by_letter[letter - LEVEL_FIRST_LETTER];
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
  open_problem = EINVAL;
  if (std::memchr(slot.file_name, '\0', sizeof slot.file_name) == nullptr ||
      std::memchr(slot.disk_name, '\0', sizeof slot.disk_name) == nullptr)
    return nullptr;
  open_problem = ENOENT;
  if (std::strcmp(slot.file_name, EMPTY_SLOT) == 0) return nullptr;  // no file to open
  // The file the scan found, in the case it has on disk: opening the slot's
  // own name could miss it, and never makes a second file (no creation).
  const char* name = slot.disk_name[0] != '\0' ? slot.disk_name : slot.file_name;
  FileHandle handle;
  if (open_regular(name, FileAccess::Update, handle, open_problem) != FileOpen::Regular) return nullptr;
  auto* file = static_cast<SlotFile*>(pc_alloc(sizeof(SlotFile)));
  if (file == nullptr) {
    open_problem = ENOMEM;
    file_close(handle);
    return nullptr;
  }
  file->file = handle;
  copy_text(file->name, sizeof file->name, name);
  file->listed = slot.listed;
  return file;
}

namespace {

// One byte a patch writes.
struct PatchByte {
  uint32_t offset;
  uint8_t value;
};
constexpr size_t PATCH_BYTES = 4;
using Patch = PatchByte[PATCH_BYTES];

// The patch's bytes, in the order they are written: the level, the health,
// the difficulty, the lives.
void make_patch(uint8_t level, uint8_t difficulty, Patch& patch) {
  patch[0] = {LEVEL_OFFSET, level};
  patch[1] = {HEALTH_OFFSET, difficulty == DIFFICULTY_EASY ? EASY_HEALTH : NORMAL_HEALTH};
  patch[2] = {DIFFICULTY_OFFSET, difficulty};
  patch[3] = {LIVES_OFFSET, FULL_LIVES};
}

bool is_patch_offset(const Patch& patch, size_t offset) {
  for (const PatchByte& b : patch)
    if (b.offset == offset) return true;
  return false;
}

// errno as a failure's reason (a file problem: see files.h); a call that
// failed without one still failed.
int failure_reason() { return errno != 0 ? errno : EIO; }

// Puts back what the failed patch changed: each of the first `written`
// bytes of `patch` that the file had (`old_size` bytes, as `head` holds
// them) gets its old value, and a file a write reached past gets its old
// length. An empty reason when that worked.
int put_back(FileHandle file, const Patch& patch, size_t written, const uint8_t (&head)[SAVE_MIN_SIZE],
             uint64_t old_size) {
  if (written == 0) return 0;  // nothing reached the file
  errno = 0;
  bool extended = false;
  for (size_t i = 0; i < written; ++i) {
    const uint32_t at = patch[i].offset;
    if (at >= old_size) {
      extended = true;
      continue;
    }
    if (file_write_at(file, at, &head[at], 1) != 1) return failure_reason();
  }
  if (extended && !file_set_size(file, old_size)) return failure_reason();
  if (!file_sync(file)) return failure_reason();
  return 0;
}

// Whether the open file is the one at its name now (a file put in place
// under the name, or the name gone, is not). A file that cannot be told the
// same counts as another.
bool still_at_its_name(const SlotFile& file, FileIdentity& open) {
  FileIdentity at_name{};
  return file_identity(file.file, open) && file_identity_at(file.name, at_name) && at_name == open;
}

// Whether the open file is still the file listed and the one at its name.
bool same_file_as_listed(const SlotFile& file) {
  FileIdentity open{};
  return still_at_its_name(file, open) && open == file.listed.identity;
}

// Whether the file's length and first bytes (`head`, read just now) are
// those listed.
bool same_bytes_as_listed(const SlotFile& file, uint64_t size, const uint8_t (&head)[SAVE_MIN_SIZE]) {
  return size == file.listed.size && std::memcmp(head, file.listed.head, sizeof head) == 0;
}

// Reads the first bytes back after the patch was written: each must be as
// it was checked (`checked`), or the patch's own. Another program that
// wrote meanwhile (the game saving, which takes no lock) shows in the other
// bytes, or over the patch's own, or as another file under the name. A
// read that fails tells nothing: the write itself went well.
void check_written(const SlotFile& file, const uint8_t (&checked)[SAVE_MIN_SIZE], const Patch& patch,
                   SavePatchResult& result) {
  uint8_t now[SAVE_MIN_SIZE];
  if (file_read_at(file.file, 0, now, sizeof now) < 0) return;
  bool others = false;
  for (size_t i = 0; i < SAVE_MIN_SIZE; ++i)
    if (!is_patch_offset(patch, i) && now[i] != checked[i]) others = true;
  uint8_t kept = 0;
  for (const PatchByte& b : patch)
    if (now[b.offset] == b.value) ++kept;
  FileIdentity open{};
  if (!still_at_its_name(file, open)) kept = 0;  // the name holds the other program's file
  if (kept == PATCH_BYTES && !others) return;
  result.overwritten = true;
  result.bytes_kept = kept;
}

// The patch once the lock is had: the check, the four writes and the sync,
// or the way back, then the read back.
SavePatchResult patch_checked(const SlotFile& file, uint8_t level, uint8_t difficulty, SaveGrowth growth) {
  SavePatchResult result;
  // Another program may have replaced or rewritten the save while the
  // user confirmed: a change made to what the user never saw is no change
  // the user asked for.
  if (!same_file_as_listed(file)) {
    result.changed = true;
    return result;
  }
  const FileHandle handle = file.file;
  errno = 0;
  if (!file_size(handle, result.old_size)) {
    result.write_error = failure_reason();
    return result;
  }
  // The first bytes the file has must be read whole: what is compared with
  // the list, what is put back after a failure, and what the read back
  // must find again.
  const size_t present_head = result.old_size < SAVE_MIN_SIZE ? static_cast<size_t>(result.old_size) : SAVE_MIN_SIZE;
  uint8_t head[SAVE_MIN_SIZE];
  errno = 0;
  const long got = file_read_at(handle, 0, head, sizeof head);
  if (got < 0 || static_cast<size_t>(got) < present_head) {
    result.write_error = failure_reason();
    return result;
  }
  if (!same_bytes_as_listed(file, result.old_size, head)) {
    result.changed = true;
    return result;
  }
  if (growth == SaveGrowth::Refuse && result.old_size < SAVE_MIN_SIZE) {
    result.too_short = true;
    return result;
  }

  // Each byte on its own: the bytes between them are another program's to
  // write, and a write past a short file's end leaves zeros before it, as
  // the game's own gap.
  Patch patch;
  make_patch(level, difficulty, patch);
  size_t written = 0;
  errno = 0;
  while (written < PATCH_BYTES && file_write_at(handle, patch[written].offset, &patch[written].value, 1) == 1)
    ++written;
  if (written == PATCH_BYTES && file_sync(handle)) {
    check_written(file, head, patch, result);
    return result;
  }
  result.write_error = failure_reason();
  result.restore_error = put_back(handle, patch, written, head, result.old_size);
  return result;
}

}  // namespace

SavePatchResult save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty, SaveGrowth growth) {
  if (file == nullptr) {
    SavePatchResult result;
    result.write_error = EBADF;
    return result;
  }
  // Another bmlevel patching this save waits here until this one has
  // checked, written and read back, and then finds this one's change in
  // its own check. Where the system has no such locks the read back still
  // tells another writer.
  const FileLock lock = file_lock(file->file);
  if (lock == FileLock::Busy) {
    SavePatchResult result;
    result.busy = true;
    return result;
  }
  SavePatchResult result = patch_checked(*file, level, difficulty, growth);
  if (lock == FileLock::Held) file_unlock(file->file);
  return result;
}

bool save_close_slot(SlotFile* file) {
  if (file == nullptr) return false;
  const bool closed = file_close(file->file);
  pc_free(file);
  return closed;
}

void save_describe_too_short(uint64_t size, char* text, size_t text_size) {
  if (size == 0) {
    std::snprintf(text, text_size, "empty (0 bytes), too short to be a save");
    return;
  }
  std::snprintf(text, text_size, "only %llu byte%s, too short to be a save", static_cast<unsigned long long>(size),
                size == 1 ? "" : "s");
}

void save_describe_patch(const SlotScan& scan, int slot, const SavePatchResult& result, char* text, size_t size) {
  const std::string shown = shown_file_name(scan, slot);
  const char* name = shown.c_str();
  if (result.changed) {
    std::snprintf(text, size, "%s: the save was changed by another program after it was listed; nothing was written",
                  name);
    return;
  }
  if (result.busy) {
    std::snprintf(text, size, "%s: the save is being changed by another bmlevel; nothing was written", name);
    return;
  }
  if (result.overwritten) {
    const char* holds = result.bytes_kept == 4   ? "both changes"
                        : result.bytes_kept == 0 ? "the other program's change"
                                                 : "the other program's change and part of this one";
    std::snprintf(text, size, "%s: the save was changed by another program while it was being written; it now holds %s",
                  name, holds);
    return;
  }
  if (result.too_short) {
    char reason[64];
    save_describe_too_short(result.old_size, reason, sizeof reason);
    std::snprintf(text, size, "%s: %s; nothing was changed", name, reason);
    return;
  }
  char first[160];
  file_describe_problem(result.write_error, first, sizeof first);
  if (result.restore_error == 0) {
    std::snprintf(text, size, "%s: the change was not written: %s; the save is as it was", name, first);
    return;
  }
  char second[160];
  file_describe_problem(result.restore_error, second, sizeof second);
  std::snprintf(text, size, "%s: the change was not written: %s; putting the save back failed too: %s", name,
                first, second);
}

int save_scan_problem(const SlotScan& scan, int slot) { return valid_slot(slot) ? scan.slots[slot].problem : 0; }

bool save_listed_empty_with_file(const SlotScan& scan, int slot) {
  if (!valid_slot(slot)) return false;
  const SlotLook& look = scan.slots[slot];
  return look.on_disk && look.problem != 0 && !look.stopped_scan;
}

bool save_found_no_file(const SlotScan& scan) {
  for (const SlotLook& look : scan.slots)
    if (look.on_disk || look.problem != ENOENT) return false;  // a file, or a slot never looked at
  return true;
}

std::vector<std::string> save_case_notes(const SlotScan& scan, int slot) {
  std::vector<std::string> notes;
  if (!valid_slot(slot)) return notes;
  const SlotLook& look = scan.slots[slot];
  const bool utf8 = locale_is_utf8();
  for (const std::string& other : look.ignored)
    notes.push_back(quote_name(other, utf8) + ": ignored; " + quote_name(look.disk_name, utf8) + " is slot " +
                    std::to_string(slot));
  return notes;
}

std::vector<std::string> save_slot_notes(const SlotScan& scan, int slot, SaveNotesFor reader) {
  std::vector<std::string> notes = save_case_notes(scan, slot);
  if (save_listed_empty_with_file(scan, slot))
    notes.push_back(describe(scan, slot, scan.slots[slot].problem, " (listed as EMPTY)"));
  if (reader == SaveNotesFor::CommandLine && save_listed_too_short(scan, slot)) {
    // Its line shows zeros for the fields the file does not reach: say so,
    // or "Down Town" with no name reads as a save.
    char reason[64];
    save_describe_too_short(scan.slots[slot].fields.file_size, reason, sizeof reason);
    notes.push_back(shown_file_name(scan, slot) + ": " + reason + " (listed with 0 for the bytes it lacks)");
  }
  return notes;
}

bool save_listed_too_short(const SlotScan& scan, int slot) {
  if (!valid_slot(slot)) return false;
  const SlotLook& look = scan.slots[slot];
  return look.on_disk && look.problem == 0 && look.fields.file_size < SAVE_MIN_SIZE;
}

std::vector<std::string> save_scan_notes(const SlotScan& scan, SaveNotesFor reader) {
  std::vector<std::string> notes;
  for (int n = 0; n < SLOT_COUNT; ++n)
    for (std::string& note : save_slot_notes(scan, n, reader)) notes.push_back(std::move(note));
  if (save_found_no_file(scan)) notes.push_back(save_no_saves_note());
  return notes;
}

std::string save_no_saves_note() {
  // A folder where none of the six slot files exists is most often not the
  // game's folder: name it.
  std::string folder;
  if (!file_current_folder(folder)) folder = ".";
  const std::string where = file_folder_has_a_name() ? " in " + quote_name(folder, locale_is_utf8()) : " here";
  return "no saves" + where + " (SAVEGAM0.BM1 to SAVEGAM5.BM1); " + file_no_saves_advice();
}

std::string save_problem_reason(int problem) {
  if (problem == SAVE_NOT_REGULAR) return "not a regular file";
  char reason[160];
  file_describe_problem(problem, reason, sizeof reason);
  return reason;
}

int save_open_problem() { return open_problem; }

void save_reset_state() {
  open_problem = 0;
  file_fail_reset();
}

void save_describe_problem(const SlotScan& scan, int slot, int problem, char* text, size_t size) {
  const std::string line = describe(scan, slot, problem, problem == ENOENT ? " (the slot is empty)" : "");
  std::snprintf(text, size, "%s", line.c_str());
}

void save_describe_unchanged(const SlotScan& scan, int slot, int problem, char* text, size_t size) {
  if (problem == ENOENT) {
    save_describe_problem(scan, slot, problem, text, size);
    return;
  }
  std::string line = describe(scan, slot, problem, "; nothing was changed");
  if (const std::string advice = file_change_advice(problem, shown_file_name(scan, slot)); !advice.empty())
    line += "; " + advice;
  std::snprintf(text, size, "%s", line.c_str());
}

void save_describe_after_change(const SlotScan& scan, int slot, char* text, size_t size) {
  const int problem = save_scan_problem(scan, slot);
  const bool stopped = valid_slot(slot) && scan.slots[slot].stopped_scan;
  const std::string line = shown_file_name(scan, slot) + ": the change was written; it can no longer be " +
                           (stopped ? "opened for update" : "read") + ": " + save_problem_reason(problem);
  std::snprintf(text, size, "%s", line.c_str());
}
