#include "editor/slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// An open slot file: a descriptor opened for reading and writing.
struct SlotFile {
  int fd;
};

namespace {

constexpr const char* EMPTY_SLOT = "EMPTY";

constexpr off_t NAME_OFFSET = 8;
constexpr size_t NAME_FIELD = 26;
constexpr off_t LEVEL_OFFSET = 49;
constexpr off_t LIVES_OFFSET = 79;
constexpr off_t HEALTH_OFFSET = 81;
constexpr off_t DIFFICULTY_OFFSET = 82;

constexpr uint8_t FULL_LIVES = 9;
constexpr uint8_t EASY_HEALTH = 8;
constexpr uint8_t NORMAL_HEALTH = 4;
constexpr uint8_t DIFFICULTY_EASY = 1;

// Level numbers behind the level menu's letters A to R; the secret levels
// stand among the regular ones.
constexpr uint8_t levels_by_letter[18] = {0, 1, 2, 20, 3, 4, 5, 21, 6, 7, 8, 22, 9, 10, 23, 11, 12, 13};

enum class Opened { Regular, Missing, NotRegular };

// Why each slot of the last scan is EMPTY (or stopped the scan), and why the
// last open for a patch failed.
int scan_problems[SLOT_COUNT] = {};
int open_problem = 0;

// Opens `name` with `access` (O_RDONLY or O_RDWR), never creating or
// truncating it. Only a regular file counts: a folder, FIFO or device is
// closed again at once, and opening one never waits, since the open is made
// without blocking and blocking is turned back on only for a regular file.
// `problem` says why a file could not be had.
Opened open_regular(const char* name, int access, int& fd, int& problem) {
  problem = 0;
  fd = open(name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = errno;
    return Opened::Missing;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    fd = -1;
    problem = SAVE_NOT_REGULAR;
    return Opened::NotRegular;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return Opened::Regular;
}

// Reads `count` bytes at `offset` into `buffer`. Bytes the file does not
// have (a short file, a failed read) stay 0, so nothing stale is ever shown.
void read_at(int fd, off_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::memset(bytes, 0, count);
  if (lseek(fd, offset, SEEK_SET) != offset) return;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Writes one byte at `offset`; a write past the end extends the file.
bool write_byte_at(int fd, off_t offset, uint8_t value) {
  if (lseek(fd, offset, SEEK_SET) != offset) return false;
  ssize_t n = 0;
  do n = write(fd, &value, 1);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

void copy_text(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from); }

void mark_empty(SaveSlot& slot) {
  copy_text(slot.file_name, sizeof slot.file_name, EMPTY_SLOT);
  copy_text(slot.list_line, sizeof slot.list_line, EMPTY_SLOT);
}

// Reads the listed fields of the open slot file `name` and describes the
// slot from them.
void read_slot_fields(int fd, const char* name, SaveSlot& slot, SlotFields& fields) {
  read_at(fd, NAME_OFFSET, fields.save_name, NAME_FIELD);
  read_at(fd, LEVEL_OFFSET, &fields.level, 1);
  read_at(fd, DIFFICULTY_OFFSET, &fields.difficulty, 1);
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

    int fd = -1;
    int& problem = scan_problems[n];
    if (open_regular(name, O_RDONLY, fd, problem) != Opened::Regular) continue;  // absent: stays EMPTY
    close(fd);
    // The slot is read through an update handle, so that a slot the editor
    // could not patch is found at once.
    switch (open_regular(name, O_RDWR, fd, problem)) {
      case Opened::Regular: break;
      case Opened::Missing: return static_cast<int16_t>(n);
      case Opened::NotRegular: continue;  // replaced since the test: absent
    }
    SlotFields fields;
    read_slot_fields(fd, name, slots[n], fields);
    close(fd);
  }
  return SAVE_SCAN_OK;
}

int save_read_slot(int n, SaveSlot& slot, SlotFields& fields) {
  mark_empty(slot);
  std::memset(&fields, 0, sizeof fields);
  if (n < 0 || n >= SLOT_COUNT) return ENOENT;
  char name[13];
  save_file_name(n, name);
  int fd = -1, problem = 0;
  if (open_regular(name, O_RDONLY, fd, problem) != Opened::Regular) return problem;
  read_slot_fields(fd, name, slot, fields);
  close(fd);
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
  int fd = -1;
  if (open_regular(name, O_RDWR, fd, open_problem) != Opened::Regular) return nullptr;
  auto* file = static_cast<SlotFile*>(pc_alloc(sizeof(SlotFile)));
  if (file == nullptr) {
    open_problem = ENOMEM;
    close(fd);
    return nullptr;
  }
  file->fd = fd;
  return file;
}

bool save_write_choice(SlotFile* file, uint8_t level, uint8_t difficulty) {
  if (file == nullptr) return false;
  // Every byte is tried even after one failed: the editor does not look at
  // the result, and a later byte may still land.
  bool written = write_byte_at(file->fd, LEVEL_OFFSET, level);
  written &= write_byte_at(file->fd, HEALTH_OFFSET, difficulty == DIFFICULTY_EASY ? EASY_HEALTH : NORMAL_HEALTH);
  written &= write_byte_at(file->fd, DIFFICULTY_OFFSET, difficulty);
  written &= write_byte_at(file->fd, LIVES_OFFSET, FULL_LIVES);
  return written;
}

bool save_close_slot(SlotFile* file) {
  if (file == nullptr) return false;
  // The writes go straight to the file; the sync puts them on the disk
  // before the player can start the game on it.
  const bool synced = fsync(file->fd) == 0;
  const bool closed = close(file->fd) == 0;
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
  const char* reason = problem == SAVE_NOT_REGULAR ? "not a regular file" : std::strerror(problem);
  std::snprintf(text, size, "SAVEGAM%d.BM1: %s%s", slot, reason, problem == ENOENT ? " (the slot is empty)" : "");
}
