/*
 * Finds a terminal type's compiled terminfo entry on disk and decodes it. The search builds a list
 * of folders, tries two paths in each, and stops at the first file that both reads and parses.
 * Parsing checks the counts and section bounds and records where each section starts; values are
 * decoded only when an accessor asks, straight from the caller's bytes. The accessors therefore
 * depend on a parse that succeeded, and `caps` uses them to fill the plain structure that the rest
 * of the program reads.
 */
#include "platform/terminal/terminfo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The magic numbers: 16-bit numbers (the legacy format) or 32-bit ones
// (ncurses 6.1 and later, for entries with numbers past 32767).
constexpr int MAGIC_16 = 0432;
constexpr int MAGIC_32 = 01036;
constexpr int ABSENT = -1;

// Little-endian whatever the host: bytes 1A 01 give 0x011A, which is 0432. The casts keep a byte
// above 0x7F from being sign-extended. The caller must know that `at + 1` is inside `bytes`.
int read_u16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// A count or size from a header: a non-negative 16-bit number.
bool read_count(std::string_view bytes, size_t at, size_t& count) {
  const int value = read_u16(bytes, at);
  // A field of FF FF is -1 in the format; it is refused here instead of becoming a count of 65535.
  if (value >= 0x8000) return false;
  count = static_cast<size_t>(value);
  return true;
}

// Two's complement by hand: 0xFFFF becomes -1 and 0xFFFE becomes -2, the negative offsets that
// terminfo_table_string turns away.
int read_i16(std::string_view bytes, size_t at) {
  const int value = read_u16(bytes, at);
  return value >= 0x8000 ? value - 0x10000 : value;
}

// Rounds up to an even offset, where the numbers start: 45 gives 46, 46 stays.
size_t even(size_t n) { return n + (n & 1); }

}  // namespace

// On false `value` is left as it was, so callers keep their defaults. An offset that lands on a
// NUL is a present but empty string and returns true.
bool terminfo_table_string(std::string_view table, int offset, std::string_view& value) {
  if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return false;
  const size_t end = table.find('\0', static_cast<size_t>(offset));
  if (end == std::string_view::npos) return false;
  value = table.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset));
  return true;
}

// A refused parse may already have stored counts that were not checked against the bytes. Clearing
// them makes the accessors answer "absent" instead of reading out of range.
bool TerminfoEntry::parse(std::string_view bytes) {
  if (parse_sections(bytes)) return true;
  *this = TerminfoEntry();  // refused: nothing to read
  return false;
}

bool TerminfoEntry::parse_sections(std::string_view bytes) {
  *this = TerminfoEntry();
  bytes_ = bytes;
  // The header is six 16-bit fields, 12 bytes; this must come before the first read_u16, which
  // checks nothing itself.
  if (bytes.size() < 12 || bytes.size() > TERMINFO_MAX_FILE) return false;
  const int magic = read_u16(bytes, 0);
  if (magic != MAGIC_16 && magic != MAGIC_32) return false;
  number_size_ = magic == MAGIC_32 ? 4 : 2;
  size_t names_size = 0, table_size = 0;
  if (!read_count(bytes, 2, names_size) || !read_count(bytes, 4, flags_) || !read_count(bytes, 6, numbers_) ||
      !read_count(bytes, 8, strings_) || !read_count(bytes, 10, table_size))
    return false;
  // All sizes are below 2^15 and the file below 2^15 bytes: no sum overflows.
  flags_at_ = 12 + names_size;
  // With 20 bytes of names and 13 flags, the flags run from 32 to 45 and the numbers start at 46,
  // after one byte of padding.
  numbers_at_ = even(flags_at_ + flags_);
  offsets_at_ = numbers_at_ + numbers_ * number_size_;
  const size_t table_at = offsets_at_ + strings_ * 2;
  const size_t end = table_at + table_size;
  // Each section starts where the one before it ends, so this one comparison covers them all.
  // After it an accessor need only compare its index with the count.
  if (end > bytes.size() || names_size == 0) return false;
  names_ = bytes.substr(12, names_size);
  if (const size_t nul = names_.find('\0'); nul != std::string_view::npos) names_ = names_.substr(0, nul);
  table_ = bytes.substr(table_at, table_size);
  // An extended section follows at the next even offset, when there is room
  // for its header.
  if (even(end) + 10 <= bytes.size()) return parse_extended(even(end));
  return true;
}

// The extended section: five counts (flags, numbers, strings, items in its
// table, the table's size), the flags, the numbers, the strings' offsets,
// the names' offsets, then one table with the strings' values followed by
// the names.
bool TerminfoEntry::parse_extended(size_t at) {
  size_t items = 0, table_size = 0;
  if (!read_count(bytes_, at, ext_flags_) || !read_count(bytes_, at + 2, ext_numbers_) ||
      !read_count(bytes_, at + 4, ext_strings_) || !read_count(bytes_, at + 6, items) ||
      !read_count(bytes_, at + 8, table_size))
    return false;
  ext_flags_at_ = at + 10;
  ext_numbers_at_ = even(ext_flags_at_ + ext_flags_);
  ext_offsets_at_ = ext_numbers_at_ + ext_numbers_ * number_size_;
  ext_names_at_ = ext_offsets_at_ + ext_strings_ * 2;
  // There is one name offset for each capability of all three kinds, but value offsets only for
  // the strings.
  const size_t table_at = ext_names_at_ + extended_count() * 2;
  if (table_at + table_size > bytes_.size()) return false;
  ext_table_ = bytes_.substr(table_at, table_size);
  // The names start after the values that are present, each with its NUL.
  size_t names_base = 0;
  // Values "ab" and "c" take 3 + 2 bytes, so the names begin at 5; an absent string adds nothing.
  for (size_t i = 0; i < ext_strings_; ++i) {
    std::string_view value;
    if (terminfo_table_string(ext_table_, read_i16(bytes_, ext_offsets_at_ + i * 2), value))
      names_base += value.size() + 1;
  }
  // Guards the substr below, which throws when its start is past the end.
  if (names_base > ext_table_.size()) return false;
  ext_names_table_ = ext_table_.substr(names_base);
  // Name offsets count from the first name, not from the start of the table. Checking them all now
  // lets `extended` ignore the result of its own name lookup.
  for (size_t i = 0; i < extended_count(); ++i) {
    std::string_view name;
    if (!terminfo_table_string(ext_names_table_, read_i16(bytes_, ext_names_at_ + i * 2), name) || name.empty())
      return false;
  }
  return true;
}

int TerminfoEntry::read_number(size_t at) const {
  if (number_size_ == 2) return read_i16(bytes_, at);
  // Low half first, joined as unsigned so that the shift cannot overflow a signed int.
  const uint32_t value = static_cast<uint32_t>(read_u16(bytes_, at)) | static_cast<uint32_t>(read_u16(bytes_, at + 2)) << 16;
  return static_cast<int32_t>(value);
}

bool TerminfoEntry::flag(int index) const {
  // An entry may hold fewer flags than the standard list; an index past its count reads as not
  // set, as does a byte other than 1.
  return index >= 0 && static_cast<size_t>(index) < flags_ && bytes_[flags_at_ + static_cast<size_t>(index)] == 1;
}

int TerminfoEntry::number(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= numbers_) return ABSENT;
  const int value = read_number(numbers_at_ + static_cast<size_t>(index) * number_size_);
  return value < 0 ? ABSENT : value;
}

bool TerminfoEntry::string(int index, std::string_view& value) const {
  if (index < 0 || static_cast<size_t>(index) >= strings_) return false;
  // String offsets stay 16 bits wide in both formats; only the numbers change size.
  return terminfo_table_string(table_, read_i16(bytes_, offsets_at_ + static_cast<size_t>(index) * 2), value);
}

TerminfoExtended TerminfoEntry::extended(size_t i) const {
  TerminfoExtended cap;
  if (i >= extended_count()) return cap;
  terminfo_table_string(ext_names_table_, read_i16(bytes_, ext_names_at_ + i * 2), cap.name);
  if (i < ext_flags_) {
    cap.kind = TerminfoExtended::Flag;
    cap.number = bytes_[ext_flags_at_ + i] == 1 ? 1 : 0;
  } else if (i < ext_flags_ + ext_numbers_) {
    cap.kind = TerminfoExtended::Number;
    const int value = read_number(ext_numbers_at_ + (i - ext_flags_) * number_size_);
    cap.number = value < 0 ? ABSENT : value;
  } else {
    cap.kind = TerminfoExtended::String;
    // With 2 flags and 1 number, capability 3 is string 0.
    const size_t s = i - ext_flags_ - ext_numbers_;
    cap.present = terminfo_table_string(ext_table_, read_i16(bytes_, ext_offsets_at_ + s * 2), cap.text);
  }
  return cap;
}

TerminfoCaps TerminfoEntry::caps() const {
  TerminfoCaps caps;
  for (const auto& f : TERMINFO_FLAG_FIELDS) caps.*f.field = flag(f.index);
  for (const auto& f : TERMINFO_NUMBER_FIELDS) caps.*f.field = number(f.index);
  for (const auto& f : TERMINFO_STRING_FIELDS) {
    std::string_view value;
    if (string(f.index, value)) caps.*f.field = value;
  }
  return caps;
}

bool terminfo_name_is_safe(std::string_view term) {
  return !term.empty() && term != "." && term != ".." && term.find('/') == std::string_view::npos &&
         term.find('\0') == std::string_view::npos;
}

std::vector<std::string> terminfo_folders() {
  std::vector<std::string> folders;
  // An empty item counts too: "/a::/b" gives /a, the default folder and /b when `empty_is_default`
  // is set, and just /a and /b otherwise.
  const auto add_list = [&](std::string_view list, bool empty_is_default) {
    for (;;) {
      const size_t colon = list.find(':');
      const std::string_view folder = list.substr(0, colon);
      if (!folder.empty()) folders.emplace_back(folder);
      else if (empty_is_default) folders.emplace_back(TERMINFO_DEFAULT_FOLDER);
      if (colon == std::string_view::npos) return;
      list.remove_prefix(colon + 1);
    }
  };
  if (const char* terminfo = std::getenv("TERMINFO"); terminfo != nullptr && *terminfo != 0)
    folders.emplace_back(terminfo);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
    folders.push_back(std::string(home) + "/.terminfo");
  if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs != nullptr && *dirs != 0) add_list(dirs, true);
  add_list(TERMINFO_SYSTEM_FOLDERS, false);
  return folders;
}

namespace {

// The file's bytes when it is a regular file no larger than an entry can be.
bool read_entry_file(const std::string& path, std::string& bytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal device from becoming the controlling one. The type is then checked on the open
  // descriptor, so it is that of the file actually read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<uint64_t>(st.st_size) <= TERMINFO_MAX_FILE;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // End of file before the expected size is no error: the bytes are cut to what arrived and
        // the parser judges them. A read error fails.
        ok = n == 0;
        break;
      }
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  close(fd);
  return ok;
}

}  // namespace

bool terminfo_find(std::string_view term, std::string& bytes, TerminfoEntry& entry) {
  return terminfo_find_in(terminfo_folders(), term, bytes, entry);
}

bool terminfo_find_in(const std::vector<std::string>& folders, std::string_view term, std::string& bytes,
                      TerminfoEntry& entry) {
  if (!terminfo_name_is_safe(term)) return false;
  static const char HEX[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, static_cast<char>(first));
  // For "xterm" the first byte is 0x78, so the folders tried are "x" and then "78".
  const std::string hex{HEX[first >> 4], HEX[first & 15]};
  // A file that is unreadable or does not parse does not end the search. `bytes` is reused for
  // each attempt, so after a false return it may hold a refused file's contents.
  for (const std::string& folder : folders)
    for (const std::string* sub : {&letter, &hex})
      if (read_entry_file(folder + "/" + *sub + "/" + std::string(term), bytes) && entry.parse(bytes)) return true;
  return false;
}

const TerminfoCaps* terminfo_builtin(std::string_view term) {
  for (size_t i = 0; i < TERMINFO_BUILTIN_COUNT; ++i)
    if (term == TERMINFO_BUILTINS[i].name) return &TERMINFO_BUILTINS[i].caps;
  return nullptr;
}
