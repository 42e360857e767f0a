// Save slots and game tables: the six slot files, the fields read to list
// them, the four bytes a patch writes, and the game's level and difficulty
// names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.h"

constexpr int SLOT_COUNT = 6;

// The shortest file that holds every field a patch writes (the last is at
// offset 82): a shorter one is no save the game wrote.
constexpr uint64_t SAVE_MIN_SIZE = 83;

// The file a list line was read from, as a patch must find it again before
// it writes: the same file, of the same length, with the same first bytes
// (bytes past a short file's end as 0).
struct SaveListed {
  FileIdentity identity;
  uint64_t size;
  uint8_t head[SAVE_MIN_SIZE];
};

struct SaveSlot {
  char file_name[13];   // "SAVEGAM3.BM1", or "EMPTY"
  char save_name[26];
  char list_line[81];   // the slot menu's line, or "EMPTY"
  char disk_name[13];   // the name found on disk ("savegam3.bm1"), which a
                        // patch opens; "" for an EMPTY slot
  SaveListed listed;    // what the list line was read from, for a slot with a file
};

// The raw fields a list line is made from.
struct SlotFields {
  char save_name[26];     // as the list shows it: at most 25 characters
  char stored_name[33];   // as the game stored it: up to 32, to the first NUL
  uint8_t level;
  uint8_t difficulty;
  uint64_t file_size;  // the file's length in bytes
};

// What one look at the folder found for a slot.
struct SlotLook {
  int problem = 0;         // why the slot is EMPTY or stopped the scan; 0 if listed
  bool on_disk = false;    // something stands under the slot's name, in some case
  bool stopped_scan = false;
  char disk_name[13] = {};            // the entry used, else the slot's own name
  std::vector<std::string> ignored;  // other entries differing only in case
  SlotFields fields = {};            // what was read, for a slot with a file
};

// One look at the six slots: a value, made by one listing of the folder. A
// slot never looked at has no problem and nothing on disk.
struct SlotScan {
  SlotLook slots[SLOT_COUNT];
};

// The game's levels, by the number stored at offset 49: at most 16
// characters each.
constexpr size_t LEVEL_COUNT = 24;
constexpr size_t LEVEL_NAME_SIZE = 17;
extern const char (&level_names)[LEVEL_COUNT][LEVEL_NAME_SIZE];

// The level numbers behind the level menu's letters A to R, in the menu's
// order: the secret levels stand among the regular ones.
inline constexpr uint8_t levels_by_letter[] = {0, 1, 2, 20, 3, 4, 5, 21, 6, 7, 8, 22, 9, 10, 23, 11, 12, 13};
constexpr char LEVEL_FIRST_LETTER = 'A';
constexpr char LEVEL_LAST_LETTER = static_cast<char>(LEVEL_FIRST_LETTER + std::size(levels_by_letter) - 1);
constexpr char LEVEL_EXIT_LETTER = 'X';
// The level menu's labels, made from the names: "D. Secret Level 1", each
// padded with spaces to 17 characters, one a letter, then "X. Exit".
constexpr size_t LEVEL_LABEL_COUNT = std::size(levels_by_letter) + 1;
constexpr size_t LEVEL_LABEL_SIZE = 18;
extern const char (&level_menu_labels)[LEVEL_LABEL_COUNT][LEVEL_LABEL_SIZE];

extern const char difficulty_names[4][7];

struct SlotFile;  // an open slot file

constexpr int16_t SAVE_SCAN_OK = -1;

// SAVE_SCAN_OK, or the number of the slot whose file exists but cannot be
// opened for update. A slot's file is found whatever the case of its name
// (see file_find_any_case), with one listing of the folder for the six;
// what was found for each slot goes into `scan`.
int16_t save_scan_slots(SaveSlot slots[SLOT_COUNT], SlotScan& scan);
// The level number of a level menu letter A to R (LEVEL_FIRST_LETTER to
// LEVEL_LAST_LETTER); SAVE_NO_LEVEL otherwise.
constexpr uint8_t SAVE_NO_LEVEL = 0xFF;
uint8_t save_level_for_letter(uint8_t letter);
// The difficulty code of E, M or H (1, 2, 3); 0 otherwise.
uint8_t save_difficulty_for_letter(uint8_t letter);
// Opens the file the record was read from (`disk_name`, or `file_name` for
// a record that has none); nullptr on failure. Never creates a file. The
// patch checks the file against the record's `listed`.
SlotFile* save_open_slot(const SaveSlot& slot);

// Whether a patch may extend a file shorter than SAVE_MIN_SIZE. The editor
// does, as it always has; the command line refuses.
enum class SaveGrowth : uint8_t { Extend, Refuse };

// What a patch did; all fields 0 (false) when the four bytes are written and
// on the disk, and no other program wrote the save meanwhile.
struct SavePatchResult {
  int write_error = 0;     // why the change was not written: an errno value
  int restore_error = 0;   // why putting the old bytes back failed too
  bool too_short = false;  // refused, nothing written: shorter than SAVE_MIN_SIZE
  uint64_t old_size = 0;   // the file's length before the patch
  bool changed = false;    // refused, nothing written: not the file as it was listed
  bool busy = false;       // refused, nothing written: another bmlevel held the save's lock all through the wait
  // Written, but read back another program's bytes were found: the save
  // changed while it was being written. `bytes_kept`: how many of the four
  // bytes are still the patch's (4: the file holds both changes; fewer: the
  // other program's write came over them; 0 also when another file was put
  // in place under the name).
  bool overwritten = false;
  uint8_t bytes_kept = 0;
};
inline bool save_patch_done(const SavePatchResult& r) {
  return r.write_error == 0 && !r.too_short && !r.changed && !r.busy && !r.overwritten;
}
// Whether the patch was not made, or not kept alone, because of another
// program: refused as changed since it was listed, refused for the lock,
// or changed while it was being written.
inline bool save_patch_met_another(const SavePatchResult& r) { return r.changed || r.busy || r.overwritten; }

// Writes the four bytes of a patch unless another program changed the save
// since it was listed. Other bmlevel processes take turns: from the check
// to the end of the write the save's lock is held (file_lock), and a lock
// not had in time writes nothing (`busy`). The open file must still be the
// one at its name, and the file listed, with the length and first bytes
// listed; otherwise nothing is written (`changed`). Only the four bytes are
// written, one by one (49, 81, 82, 79), never a byte merely read, then
// synced. The patch is all or nothing: after a failure the old bytes of
// those written (and the old length, for a file the patch extended) are
// written back and synced, so that the file holds the old or the new four
// bytes, unless putting them back failed too. After the write the first
// bytes are read back: a byte that is neither as checked nor the patch's
// own says that another program wrote meanwhile (`overwritten`).
SavePatchResult save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty,
                                  SaveGrowth growth = SaveGrowth::Extend);
// Whether the file closed cleanly; a patch has synced its writes already.
bool save_close_slot(SlotFile* file);
// A failed patch as a diagnostic says it:
// "SAVEGAM0.BM1: the change was not written: File too large; the save is as it was",
// "...: the change was not written: Input/output error; putting the save back failed too: ...",
// "SAVEGAM1.BM1: only 3 bytes, too short to be a save; nothing was changed",
// "SAVEGAM0.BM1: the save was changed by another program after it was listed; nothing was written",
// "SAVEGAM0.BM1: the save is being changed by another bmlevel; nothing was written",
// "SAVEGAM0.BM1: the save was changed by another program while it was being written; it now holds both changes"
// (or "...; it now holds the other program's change", "...; it now holds
// the other program's change and part of this one");
// the file named as `scan` found it on disk.
void save_describe_patch(const SlotScan& scan, int slot, const SavePatchResult& result, char* text, size_t size);
// Why a file of `size` bytes is no save: "only 3 bytes, too short to be a
// save", "empty (0 bytes), too short to be a save".
void save_describe_too_short(uint64_t size, char* text, size_t text_size);

// Why a slot file could not be used: a file problem (an errno value, or
// FILE_IN_USE and the others of platform/files/files.h), or SAVE_NOT_REGULAR
// for a path that is there but is no regular file; 0 when nothing failed.
constexpr int SAVE_NOT_REGULAR = -1;
// What the scan found for a slot: 0 when it listed the slot's file, else
// why the slot is EMPTY, or why the scan stopped at it.
int save_scan_problem(const SlotScan& scan, int slot);
// Whether the scan listed the slot EMPTY although something stands under
// its name (an unreadable save, a folder, a dangling link...).
bool save_listed_empty_with_file(const SlotScan& scan, int slot);
// Whether the scan looked at every slot and found nothing under any of the
// six names.
bool save_found_no_file(const SlotScan& scan);
// Whether the scan listed a file shorter than a save (its line shows 0 for
// the fields past its end).
bool save_listed_too_short(const SlotScan& scan, int slot);
// Who reads the notes: the editor's lines after its run, or the command
// line's listing, which also says why a short file lists as it does (the
// editor, which extends such a file when it patches it, does not).
enum class SaveNotesFor : uint8_t { Editor, CommandLine };
// What the scan found at a slot that its list line does not show, as
// diagnostic lines without the program's name: each name ignored because
// another one differing only in case is the slot's file
// ("savegam0.bm1: ignored; SAVEGAM0.BM1 is slot 0"), then why the slot is
// listed EMPTY although a file is there
// ("SAVEGAM5.BM1: Permission denied (listed as EMPTY)",
// "SAVEGAM2.BM1: Input/output error (listed as EMPTY)"), or, for the
// command line, that its file is too short to be a save
// ("SAVEGAM1.BM1: only 3 bytes, too short to be a save (listed with 0 for
// the bytes it lacks)").
std::vector<std::string> save_slot_notes(const SlotScan& scan, int slot,
                                         SaveNotesFor reader = SaveNotesFor::Editor);
// The first part of those alone: the names ignored for their case.
std::vector<std::string> save_case_notes(const SlotScan& scan, int slot);
// The hint for a folder without any slot file, naming the current folder
// where the user knows it by a name, and ending in what the user can do, in
// the system's words (see file_no_saves_advice):
// "no saves in '/home/you' (SAVEGAM0.BM1 to SAVEGAM5.BM1); run bmlevel ...".
std::string save_no_saves_note();
// Every line the scan gives for after the run, in the order printed: each
// slot's notes, slot by slot, then the no-saves hint when it applies.
std::vector<std::string> save_scan_notes(const SlotScan& scan, SaveNotesFor reader = SaveNotesFor::Editor);
// The reason alone: "Permission denied", "not a regular file", "the file
// is in use by another program (is the game running?)".
std::string save_problem_reason(int problem);
// Why the last save_open_slot gave none.
int save_open_problem();
void save_reset_state();  // no problem noted, as at load
// The slot's file name (as the scan found it on disk) and the reason, as a
// diagnostic says them: "SAVEGAM3.BM1: Permission denied",
// "SAVEGAM1.BM1: No such file or directory (the slot is empty)",
// "SAVEGAM2.BM1: not a regular file", "SAVEGAM0.BM1: the file is in use by
// another program (is the game running?)".
void save_describe_problem(const SlotScan& scan, int slot, int problem, char* text, size_t size);
// A change refused for a slot file's problem, as --set says it: the name,
// the reason, that nothing was changed and, where this system has words for
// it, what to do: "SAVEGAM1.BM1: Permission denied; nothing was changed;
// is the save read-only? make it writable (chmod u+rw SAVEGAM1.BM1) and try
// again". A slot without a file is said as save_describe_problem says it.
void save_describe_unchanged(const SlotScan& scan, int slot, int problem, char* text, size_t size);
// The slot's problem in `scan`, a look made right after a change was
// written to it: "SAVEGAM0.BM1: the change was written; it can no longer be
// opened for update: Permission denied" (the scan stopped at it), or "...;
// it can no longer be read: ..." (listed EMPTY).
void save_describe_after_change(const SlotScan& scan, int slot, char* text, size_t size);

// The names a list line shows for a level byte and a difficulty byte, also
// for bytes outside the tables.
const char* save_level_name(uint8_t level);
const char* save_difficulty_name(uint8_t difficulty);

// The file name of slot n: "SAVEGAM3.BM1" for slot 3.
void save_file_name(int n, char (&name)[13]);

// Read as the scan reads, but through handles opened for reading only, so
// that a save the user may not change still lists, and never stopping: the
// six slots into `slots` and `scan`, with one listing of the folder.
void save_read_slots(SaveSlot slots[SLOT_COUNT], SlotScan& scan);
// Slot n alone, so: fills `slot` (file name, save name and list line, or
// "EMPTY") and slot n of `scan`; returns 0 when the slot has a file, else
// why it has none (a problem as above).
int save_read_slot(int n, SaveSlot& slot, SlotScan& scan);
// Reads slot n again from the name the scan found, without looking at the
// folder: the file as it is now, after a patch or a refused one.
int save_reread_slot(int n, SaveSlot& slot, SlotScan& scan);
