// The program's own terminfo reader: every entry of this machine's database
// read as infocmp (ncurses' own reader) reads it, the built-in entries as the
// database has them, the search as ncurses searches, and files that are no
// entry refused without reading past their end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminfo.h"
#include "platform/terminal/terminfo_file.h"
#include "support/program.h"
#include "terminal/ncurses_oracle.h"

namespace fs = std::filesystem;

namespace {

const char* const SYSTEM_FOLDERS[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool have_program(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A capability's value as the entry holds it: "!" a flag, "#n" a number,
// "=text" a string; absent and cancelled ones are not listed.
using Capabilities = std::map<std::string, std::string>;

// infocmp's escapes (terminfo(5)) back to the bytes.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "%^" is the XOR operator, not a control character.
    if (c == '^' && i + 1 < text.size() && (i == 0 || text[i - 1] != '%')) {
      const char next = text[++i];
      out += next == '?' ? '\x7f' : static_cast<char>(next & 037);
    } else if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next >= '0' && next <= '7') {
        int value = 0, digits = 0;
        for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i)
          value = value * 8 + (text[i] - '0');
        --i;
        out += value == 0 && digits == 1 ? '\200' : static_cast<char>(value);
        continue;
      }
      switch (next) {
        case 'E': case 'e': out += '\x1b'; break;
        case 'n': case 'l': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 's': out += ' '; break;
        case 'a': out += '\a'; break;
        default: out += next; break;  // \\ \, \: \^
      }
    } else {
      out += c;
    }
  }
  return out;
}

// infocmp lists acsc's pairs in the order of their first character; the
// order does not change their meaning.
void sort_acsc(Capabilities& caps) {
  const auto it = caps.find("acsc");
  if (it == caps.end()) return;
  std::string& text = it->second;  // "=" then the pairs
  std::vector<std::string> pairs;
  size_t i = 1;
  for (; i + 1 < text.size(); i += 2) pairs.push_back(text.substr(i, 2));
  const std::string rest = text.substr(i);
  std::stable_sort(pairs.begin(), pairs.end(), [](const std::string& a, const std::string& b) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  });
  text = "=";
  for (const std::string& pair : pairs) text += pair;
  text += rest;
}

// `infocmp -1 -x` output: the names line, then one capability a line.
Capabilities parse_infocmp(const std::string& listing, std::string& names) {
  Capabilities caps;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == ',') line.pop_back();
    if (line[0] != '\t') {
      names = line;
      continue;
    }
    line.erase(0, 1);
    const size_t mark = line.find_first_of("#=@");
    if (mark == std::string::npos) {
      caps[line] = "!";
    } else if (line[mark] == '#') {
      caps[line.substr(0, mark)] = "#" + std::to_string(std::strtol(line.c_str() + mark + 1, nullptr, 0));
    } else if (line[mark] == '=') {
      caps[line.substr(0, mark)] = "=" + unescape(line.substr(mark + 1));
    }  // "@": cancelled, as if absent
  }
  return caps;
}

// Every capability the reader finds in the entry, named by ncurses' tables
// of the standard ones and by the entry for the extended ones.
Capabilities read_all(const TerminfoEntry& entry) {
  Capabilities caps;
  static const std::vector<const char*> flags = ncurses_flag_names(), numbers = ncurses_number_names(),
                                        strings = ncurses_string_names();
  for (size_t i = 0; i < flags.size(); ++i)
    if (entry.flag(static_cast<int>(i))) caps[flags[i]] = "!";
  for (size_t i = 0; i < numbers.size(); ++i)
    if (const int n = entry.number(static_cast<int>(i)); n >= 0) caps[numbers[i]] = "#" + std::to_string(n);
  for (size_t i = 0; i < strings.size(); ++i)
    if (std::string_view value; entry.string(static_cast<int>(i), value)) caps[strings[i]] = "=" + std::string(value);
  for (size_t i = 0; i < entry.extended_count(); ++i) {
    const TerminfoExtended cap = entry.extended(i);
    const std::string name(cap.name);
    if (cap.kind == TerminfoExtended::Flag && cap.number == 1) caps[name] = "!";
    if (cap.kind == TerminfoExtended::Number && cap.number >= 0) caps[name] = "#" + std::to_string(cap.number);
    if (cap.kind == TerminfoExtended::String && cap.present) caps[name] = "=" + std::string(cap.text);
  }
  return caps;
}

// The capabilities the program uses, in the same form.
Capabilities used(const TerminfoCaps& caps) {
  Capabilities out;
  for (const auto& f : TERMINFO_FLAG_FIELDS)
    if (caps.*f.field) out[f.name] = "!";
  for (const auto& f : TERMINFO_NUMBER_FIELDS)
    if (caps.*f.field >= 0) out[f.name] = "#" + std::to_string(caps.*f.field);
  for (const auto& f : TERMINFO_STRING_FIELDS)
    if (!(caps.*f.field).empty()) out[f.name] = "=" + std::string(caps.*f.field);
  return out;
}

Capabilities only_used(const Capabilities& all) {
  Capabilities out;
  const auto keep = [&](const char* name) {
    if (const auto it = all.find(name); it != all.end() && it->second != "=") out.insert(*it);
  };
  for (const auto& f : TERMINFO_FLAG_FIELDS) keep(f.name);
  for (const auto& f : TERMINFO_NUMBER_FIELDS) keep(f.name);
  for (const auto& f : TERMINFO_STRING_FIELDS) keep(f.name);
  return out;
}

struct DatabaseFile {
  fs::path path;
  std::string folder, name;
};

// Every entry in the system's folders, a file or a link to one.
std::vector<DatabaseFile> database_files() {
  std::vector<DatabaseFile> files;
  for (const char* folder : SYSTEM_FOLDERS) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    for (const auto& sub : fs::directory_iterator(folder, error)) {
      if (!sub.is_directory() || sub.is_symlink()) continue;
      for (const auto& file : fs::directory_iterator(sub.path(), error))
        if (file.is_regular_file())
          files.push_back({file.path(), folder, file.path().filename().string()});
    }
  }
  return files;
}

// infocmp's listing of each file, four infocmp at a time.
std::vector<std::string> infocmp_listings(const std::vector<DatabaseFile>& files, const fs::path& work) {
  {
    std::ofstream list(work / "list");
    for (size_t i = 0; i < files.size(); ++i)
      list << i << ' ' << files[i].folder << ' ' << files[i].name << '\n';
  }
  const std::string command = "cd '" + work.string() +
                              "' && xargs -P 4 -L 64 sh -c 'while [ $# -ge 3 ]; do "
                              "infocmp -1 -x -A \"$2\" \"$3\" >\"out.$1\" 2>/dev/null; shift 3; done' sh <list";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> listings;
  for (size_t i = 0; i < files.size(); ++i) listings.push_back(read_file(work / ("out." + std::to_string(i))));
  return listings;
}

TEST(TerminfoDatabase, EveryEntryReadsAsInfocmpReadsIt) {
  if (!have_program("infocmp")) GTEST_SKIP() << "no infocmp on this machine";
  const std::vector<DatabaseFile> files = database_files();
  if (files.empty()) GTEST_SKIP() << "no terminfo database on this machine";
  ScopedTempDir work;
  const std::vector<std::string> listings = infocmp_listings(files, work.path());
  size_t compared = 0, wide = 0, extended = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string names;
    const Capabilities want = parse_infocmp(listings[i], names);
    if (names.empty()) continue;  // not an entry infocmp reads (a stray file)
    const std::string bytes = read_file(files[i].path);
    TerminfoEntry entry;
    ASSERT_TRUE(entry.parse(bytes)) << files[i].path;
    EXPECT_EQ(entry.names(), names) << files[i].path;
    // Every capability, then the program's own through its record.
    Capabilities all = read_all(entry), program = used(entry.caps());
    sort_acsc(all);
    sort_acsc(program);
    EXPECT_EQ(all, want) << files[i].path;
    EXPECT_EQ(program, only_used(want)) << files[i].path;
    ++compared;
    if (static_cast<unsigned char>(bytes[0]) == (01036 & 0xff)) ++wide;
    if (entry.extended_count() > 0) ++extended;
  }
  // The database here has both formats and extended capabilities.
  EXPECT_GT(compared, 2000u);
  EXPECT_GT(wide, 0u);
  EXPECT_GT(extended, 100u);
  std::printf("compared %zu entries (%zu with 32-bit numbers, %zu with extended capabilities)\n", compared, wide,
              extended);
}

// An entry compiled by tic from a source written here.
class TerminfoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("tic")) GTEST_SKIP() << "no tic on this machine";
  }
  // Compiles `source` into `folder`; false when tic refuses it.
  bool compile(const std::string& source, const fs::path& folder) {
    const fs::path file = work_.path() / "entry.src";
    std::ofstream(file) << source;
    fs::create_directories(folder);
    const std::string command = "tic -x -o '" + folder.string() + "' '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }
  ScopedTempDir work_;
};

TEST_F(TerminfoFixture, BigNumbersAndExtendedCapabilitiesOfEachKind) {
  const fs::path db = work_.path() / "db";
  ASSERT_TRUE(compile("probe-wide|a wide probe,\n\tam, colors#0x1000000, pairs#0x10000, lines#60,\n"
                      "\tcup=\\E[%i%p1%d;%p2%dH, kmous=\\E[M,\n\tXT, Tc, U8#1, Ms=\\E]52;%p1%s;%p2%s\\007, "
                      "Smulx=\\E[4:%p1%dm,\n",
                      db));
  const std::string bytes = read_file(db / "p" / "probe-wide");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8, 01036);
  TerminfoEntry entry;
  ASSERT_TRUE(entry.parse(bytes));
  const TerminfoCaps caps = entry.caps();
  EXPECT_TRUE(caps.am);
  EXPECT_FALSE(caps.xenl);
  EXPECT_EQ(caps.colors, 0x1000000);
  EXPECT_EQ(caps.lines, 60);
  EXPECT_EQ(caps.cols, -1);
  EXPECT_EQ(caps.cup, "\x1b[%i%p1%d;%p2%dH");
  EXPECT_EQ(caps.kmous, "\x1b[M");
  EXPECT_EQ(caps.smcup, "");
  std::map<std::string, TerminfoExtended> ext;
  for (size_t i = 0; i < entry.extended_count(); ++i) ext[std::string(entry.extended(i).name)] = entry.extended(i);
  ASSERT_EQ(ext.size(), 5u);
  EXPECT_EQ(ext["XT"].kind, TerminfoExtended::Flag);
  EXPECT_EQ(ext["Tc"].number, 1);
  EXPECT_EQ(ext["U8"].kind, TerminfoExtended::Number);
  EXPECT_EQ(ext["U8"].number, 1);
  EXPECT_EQ(ext["Ms"].text, "\x1b]52;%p1%s;%p2%s\a");
  EXPECT_EQ(ext["Smulx"].text, "\x1b[4:%p1%dm");
}

// Each way a file can lie, cut at every length: the reader either refuses
// it or reads only inside it (ASan sees any read past the copy's end).
TEST_F(TerminfoFixture, EveryCutOfAnEntryIsReadInsideItsBytes) {
  const fs::path db = work_.path() / "db";
  ASSERT_TRUE(compile("probe-cut|cut,\n\tam, colors#8, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J,\n\tXT, U8#1, "
                      "Ms=\\E]52;%p1%s;%p2%s\\007,\n",
                      db));
  const std::string whole = read_file(db / "p" / "probe-cut");
  ASSERT_FALSE(whole.empty());
  TerminfoEntry entry;
  ASSERT_TRUE(entry.parse(whole));
  const Capabilities full = read_all(entry);
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    std::vector<char> exact(cut.begin(), cut.end());  // a heap block of exactly that size
    if (!entry.parse(std::string_view(exact.data(), exact.size()))) continue;
    // Accepted: only when what is cut off is the extended section's tail
    // or nothing the counts need, and then what it reads is in the file.
    const Capabilities got = read_all(entry);
    for (const auto& [name, value] : got) EXPECT_EQ(full.at(name), value) << length << " " << name;
  }
}

std::string u16(int v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }

// A legacy entry made by hand: names "t", `flags`, `numbers`, string
// offsets and a table, as the counts in the header say (or lie).
std::string hand_made(int names_size, int flag_count, int number_count, int string_count, int table_size,
                      const std::string& body) {
  return u16(0432) + u16(names_size) + u16(flag_count) + u16(number_count) + u16(string_count) +
         u16(table_size) + body;
}

struct BadFile {
  const char* what;
  std::string bytes;
  bool accepted;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class TerminfoBadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(TerminfoBadFiles, AreRefusedOrReadInside) {
  const std::string& bytes = GetParam().bytes;
  std::vector<char> exact(bytes.begin(), bytes.end());
  TerminfoEntry entry;
  EXPECT_EQ(entry.parse(std::string_view(exact.data(), exact.size())), GetParam().accepted);
  const TerminfoCaps caps = entry.caps();
  if (!GetParam().accepted) {
    // A refused entry reads as empty, whatever its header said.
    EXPECT_EQ(used(caps), Capabilities{});
    EXPECT_EQ(entry.extended_count(), 0u);
    EXPECT_EQ(entry.names(), "");
  }
  for (const auto& f : TERMINFO_STRING_FIELDS) {
    const std::string_view value = caps.*f.field;
    if (value.empty()) continue;
    EXPECT_GE(value.data(), exact.data());
    EXPECT_LE(value.data() + value.size(), exact.data() + exact.size());
  }
}

// "t\0", no flags, no numbers, 11 string offsets (bel is 1, cup is 10).
const std::string OFFSETS_TO = u16(-1) + u16(0) + std::string(16, '\xff') + u16(2);

INSTANTIATE_TEST_SUITE_P(
    Forms, TerminfoBadFiles,
    ::testing::Values(
        BadFile{"GoodOne", hand_made(2, 0, 0, 11, 6, std::string("t\0", 2) + OFFSETS_TO + std::string("\a\0x\0y\0", 6)), true},
        BadFile{"Empty", "", false}, BadFile{"HeaderOnly", hand_made(2, 0, 0, 0, 0, ""), false},
        BadFile{"BadMagic", u16(0433) + std::string(12, '\0'), false},
        BadFile{"NegativeCount", hand_made(2, -3, 0, 0, 0, std::string("t\0", 2)), false},
        BadFile{"NamesPastTheEnd", hand_made(500, 0, 0, 0, 0, std::string("t\0", 2)), false},
        BadFile{"OffsetsPastTheEnd", hand_made(2, 0, 0, 400, 0, std::string("t\0", 2)), false},
        BadFile{"TablePastTheEnd", hand_made(2, 0, 0, 11, 900, std::string("t\0", 2) + OFFSETS_TO), false},
        // Offsets inside the file but past the table, and a string with no
        // end: absent, nothing read beyond.
        BadFile{"OffsetPastTheTable",
                hand_made(2, 0, 0, 11, 2, std::string("t\0", 2) + u16(1) + std::string(18, '\xff') + u16(700) +
                                              std::string("\a\0", 2)),
                true},
        BadFile{"StringWithoutEnd", hand_made(2, 0, 0, 11, 3, std::string("t\0", 2) + OFFSETS_TO + std::string("\a\0x", 3)), true},
        // An extended header whose counts the bytes do not hold.
        BadFile{"ExtendedPastTheEnd",
                hand_made(2, 0, 0, 0, 0, std::string("t\0", 2)) + u16(50) + u16(50) + u16(50) + u16(0) + u16(0),
                false},
        BadFile{"ExtendedNameOutside",
                hand_made(2, 0, 0, 0, 0, std::string("t\0", 2)) + u16(1) + u16(0) + u16(0) + u16(1) + u16(2) +
                    std::string("\x01\0", 2) + u16(40) + std::string("X\0", 2),
                false}),
    [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.what); });

// Where an entry is looked for, in ncurses' order.
class TerminfoSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      if (saved_.count(name)) setenv(name, saved_[name].c_str(), 1);
      else unsetenv(name);
    }
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(TerminfoSearch, FoldersComeInNcursesOrder) {
  setenv("TERMINFO", "/t", 1);
  setenv("HOME", "/h", 1);
  setenv("TERMINFO_DIRS", "/a::/b:", 1);
  const std::vector<std::string> want = {"/t",
                                         "/h/.terminfo",
                                         "/a",
                                         "/usr/share/terminfo",
                                         "/b",
                                         "/usr/share/terminfo",
                                         "/etc/terminfo",
                                         "/lib/terminfo",
                                         "/usr/share/terminfo"};
  EXPECT_EQ(terminfo_folders(), want);
  unsetenv("TERMINFO");
  unsetenv("HOME");
  unsetenv("TERMINFO_DIRS");
  EXPECT_EQ(terminfo_folders(), std::vector<std::string>(want.end() - 3, want.end()));
  setenv("TERMINFO", "", 1);
  EXPECT_EQ(terminfo_folders(), std::vector<std::string>(want.end() - 3, want.end()));
}

TEST_F(TerminfoSearch, LetterAndHexFoldersBothServe) {
  std::string entry_bytes;
  TerminfoEntry entry;
  fs::path real;
  for (const char* folder : SYSTEM_FOLDERS)
    if (fs::is_regular_file(fs::path(folder) / "x" / "xterm")) real = fs::path(folder) / "x" / "xterm";
  if (real.empty()) GTEST_SKIP() << "no xterm entry on this machine";
  ScopedTempDir letter, hex;
  fs::create_directories(letter.path() / "x");
  fs::copy_file(real, letter.path() / "x" / "xprobe");
  fs::create_directories(hex.path() / "78");
  fs::copy_file(real, hex.path() / "78" / "xprobe");
  for (const ScopedTempDir* place : {&letter, &hex}) {
    setenv("TERMINFO", place->path().c_str(), 1);
    ASSERT_TRUE(terminfo_find("xprobe", entry_bytes, entry)) << place->path();
    EXPECT_EQ(entry.names().substr(0, 5), "xterm");
  }
  // Names that would leave the folder, or are no file name, are no entry.
  fs::create_directories(letter.path() / "x" / "sub");
  fs::copy_file(real, letter.path() / "x" / "sub" / "p");
  setenv("TERMINFO", letter.path().c_str(), 1);
  for (const char* name : {"x/sub/p", "xsub/../xprobe", "", ".", ".."})
    EXPECT_FALSE(terminfo_find(name, entry_bytes, entry)) << name;
}

TEST_F(TerminfoSearch, AFolderInTheWayOrABadFileIsPassedOver) {
  fs::path real;
  for (const char* folder : SYSTEM_FOLDERS)
    if (fs::is_regular_file(fs::path(folder) / "x" / "xterm")) real = fs::path(folder) / "x" / "xterm";
  if (real.empty()) GTEST_SKIP() << "no xterm entry on this machine";
  ScopedTempDir first, second, good;
  fs::create_directories(first.path() / "x" / "xprobe");  // a folder where the file would be
  fs::create_directories(second.path() / "x");
  std::ofstream(second.path() / "x" / "xprobe") << "no entry";
  fs::create_directories(good.path() / "x");
  fs::copy_file(real, good.path() / "x" / "xprobe");
  setenv("TERMINFO_DIRS", (first.path().string() + ":" + second.path().string() + ":" + good.path().string()).c_str(), 1);
  std::string bytes;
  TerminfoEntry entry;
  ASSERT_TRUE(terminfo_find("xprobe", bytes, entry));
  EXPECT_EQ(bytes, read_file(real));
}

TEST(TerminfoBuiltins, EqualTheSystemDatabase) {
  const std::vector<std::string> folders(std::begin(SYSTEM_FOLDERS), std::end(SYSTEM_FOLDERS));
  const std::vector<std::string> want_names = {"xterm", "xterm-256color", "screen", "screen-256color", "tmux",
                                               "tmux-256color", "linux", "vt100", "vt220"};
  std::vector<std::string> names;
  for (size_t i = 0; i < TERMINFO_BUILTIN_COUNT; ++i) {
    const TerminfoBuiltin& builtin = TERMINFO_BUILTINS[i];
    names.push_back(builtin.name);
    EXPECT_EQ(terminfo_builtin(builtin.name), &builtin.caps);
    std::string bytes;
    TerminfoEntry entry;
    if (!terminfo_find_in(folders, builtin.name, bytes, entry)) {
      ADD_FAILURE() << builtin.name << " is not in this machine's database to compare with";
      continue;
    }
    EXPECT_EQ(used(builtin.caps), used(entry.caps()))
        << builtin.name << ": the built-in entry differs from the database; `make terminfo-builtins` writes it again";
    // Each holds what the program needs to draw.
    EXPECT_FALSE(builtin.caps.cup.empty()) << builtin.name;
  }
  EXPECT_EQ(names, want_names);
  EXPECT_EQ(terminfo_builtin("xterm-nonesuch"), nullptr);
}

// ti_load: the database first, then the built-in entry, else the error.
TEST_F(TerminfoSearch, LoadFallsBackToTheBuiltInEntryThenFails) {
  ScopedTempDir empty;
  std::string error;
  // The system's folders hold xterm; with them a copy under another name
  // is found, and the built-in entry alone serves a name they lack.
  ASSERT_TRUE(ti_load("xterm-256color", error)) << error;
  EXPECT_EQ(ti_number("colors"), 256);
  EXPECT_EQ(ti_caps().colors, 256);
  EXPECT_EQ(ti_string("cup"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_TRUE(ti_flag("am"));
  EXPECT_EQ(ti_string("nonesuch"), "");
  EXPECT_FALSE(ti_load("bmlevel-no-such-terminal", error));
  EXPECT_EQ(error, "no terminfo entry for terminal type 'bmlevel-no-such-terminal'");
  EXPECT_EQ(ti_number("colors"), -1);
  EXPECT_EQ(ti_string("cup"), "");
}

}  // namespace
