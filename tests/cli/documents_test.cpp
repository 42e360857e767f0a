// The documents a user reads besides --help: the manual page's template and
// the README must name every option the command line knows, so that a new
// option cannot be left out of them; and every list of the keys (the help
// of both systems, the README, the manual page, the web page's help line)
// names the keys of the PC's table that the program acts on, and no other;
// and the Windows README's table of levels names each level menu letter
// with its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "editor/slots.h"
#include "platform/pc/keys.h"

namespace {

std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(BMLEVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The manual page's text as it reads: the escaped dashes as dashes, the
// font changes dropped.
std::string man_text(std::string page) {
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

// Whether `text` holds `option` as a word of its own: "--list" is not found
// in "--listing", nor "-h" in "--help".
bool names(const std::string& text, const std::string& option) {
  auto part_of_a_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; };
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const bool starts = at == 0 || !part_of_a_word(text[at - 1]);
    const size_t end = at + option.size();
    const bool ends = end == text.size() || !part_of_a_word(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(Documents, TheWordTestFindsOnlyWholeOptions) {
  EXPECT_TRUE(names("run bmlevel --list now", "--list"));
  EXPECT_TRUE(names("`--list`", "--list"));
  EXPECT_FALSE(names("--listing", "--list"));
  EXPECT_FALSE(names("--help", "-h"));
  EXPECT_FALSE(names("-hx", "-h"));
  EXPECT_TRUE(names(man_text(".BR \\-h \", \" \\fB\\-\\-help\\fR"), "-h"));
  EXPECT_TRUE(names(man_text(".BR \\-h \", \" \\fB\\-\\-help\\fR"), "--help"));
}

TEST(Documents, NameEveryOption) {
  const std::string manual = man_text(read_source_file("docs/bmlevel.1.in"));
  const std::string readme = read_source_file("README.md");
  ASSERT_FALSE(manual.empty()) << "docs/bmlevel.1.in not read";
  ASSERT_FALSE(readme.empty()) << "README.md not read";
  ASSERT_FALSE(cli_option_spellings().empty());
  for (const std::string& option : cli_option_spellings()) {
    EXPECT_TRUE(names(manual, option)) << "docs/bmlevel.1.in does not name " << option;
    EXPECT_TRUE(names(readme, option)) << "README.md does not name " << option;
  }
}

// The help is made from the same table: every option is in it, in the
// column where the texts begin (the lines as Linux words them).
TEST(Documents, TheHelpNamesEveryOption) {
  const std::string help = cli_help_text(CliSystem::Posix);
  for (const std::string& option : cli_option_spellings())
    EXPECT_TRUE(names(help, option)) << option << "\n" << help;
  EXPECT_NE(help.find("\n  --list         print the six slots"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  -h, --help     show this text and exit (also -?)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --set SLOT LEVEL DIFFICULTY\n                 change slot SLOT"), std::string::npos) << help;
}

// Each system's help in its own words: every option, lines that fit 80
// columns, and nothing of the other system.
TEST(Documents, TheHelpSpeaksEachSystemsWords) {
  const struct {
    CliSystem system;
    std::vector<std::string> has, lacks;
  } cases[] = {
      {CliSystem::Posix,
       {"it takes the whole terminal", "Ctrl-Z suspends it", "From the command line, without a terminal:",
        "\n  bmlevel ~/dosbox/biomenace\n", "\n  bmlevel --set 2 \"high rise\" easy ~/dosbox/biomenace\n"},
       {"console window", "C:\\", "/?"}},
      {CliSystem::Windows,
       {"it takes the whole console window", "Ctrl-Break or closing the window",
        "From a command prompt, without the full screen:", "\n  bmlevel \"C:\\Games\\Bio Menace\"\n",
        "\n  bmlevel --list \"C:\\Games\\Bio Menace\"\n",
        "\n  bmlevel --set 2 \"high rise\" easy \"C:\\Games\\Bio Menace\"\n",
        "show this text and exit (also /? and -?)\n"},
       {"terminal", "Ctrl-Z", "fg ", "~/"}},
  };
  for (const auto& c : cases) {
    const std::string help = cli_help_text(c.system);
    for (const std::string& option : cli_option_spellings()) EXPECT_TRUE(names(help, option)) << option << "\n" << help;
    for (const std::string& words : c.has) EXPECT_NE(help.find(words), std::string::npos) << words << "\n" << help;
    for (const std::string& words : c.lacks) EXPECT_EQ(help.find(words), std::string::npos) << words << "\n" << help;
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
  EXPECT_EQ(cli_help_text(), cli_help_text(CLI_THIS_SYSTEM));
}

// The part of `text` from `start` to `end` (both excluded), empty when
// `start` is not found.
std::string section(const std::string& text, const std::string& start, const std::string& end) {
  const size_t from = text.find(start);
  if (from == std::string::npos) return "";
  const size_t to = text.find(end, from + start.size());
  return text.substr(from + start.size(), to == std::string::npos ? std::string::npos : to - from - start.size());
}

// A list of the keys: where it is, its text, and the keys the program acts
// on that it leaves out on purpose.
struct KeyList {
  std::string where;
  std::string text;
  std::vector<std::string> left_out = {};
};

// What the list gets wrong against the table: a key the program acts on
// that it does not name (by its label or its group's words), or a key the
// program ignores that it names.
std::vector<std::string> key_list_faults(const KeyList& list) {
  std::vector<std::string> faults;
  if (list.text.empty()) return {list.where + ": not found"};
  for (const PcNamedKey& key : pc_named_keys) {
    const std::string label(key.label);
    const bool named = names(list.text, label) || (!key.group.empty() && list.text.find(key.group) != std::string::npos);
    const bool left_out = std::find(list.left_out.begin(), list.left_out.end(), label) != list.left_out.end();
    if (key.acted_on && !named && !left_out) faults.push_back(list.where + " does not name " + label);
    if (!key.acted_on && named) faults.push_back(list.where + " names " + label + ", which changes nothing");
  }
  return faults;
}

TEST(Documents, TheKeyCheckFindsWhatAListGetsWrong) {
  std::string all_acted_on = "the arrows";
  for (const PcNamedKey& key : pc_named_keys)
    if (key.acted_on && key.group.empty()) all_acted_on += ", " + std::string(key.label);
  EXPECT_TRUE(key_list_faults({"whole", all_acted_on}).empty());
  EXPECT_EQ(key_list_faults({"short", "the arrows, Enter, Endless"}),
            (std::vector<std::string>{"short does not name Escape", "short does not name Home",
                                      "short does not name End", "short does not name Ctrl-C"}));
  const auto ignored = std::find_if(std::begin(pc_named_keys), std::end(pc_named_keys),
                                    [](const PcNamedKey& key) { return !key.acted_on; });
  ASSERT_NE(ignored, std::end(pc_named_keys));
  const std::string label(ignored->label);
  EXPECT_EQ(key_list_faults({"more", all_acted_on + ", " + label}),
            std::vector<std::string>{"more names " + label + ", which changes nothing"});
  EXPECT_EQ(key_list_faults({"left out", "the arrows, Home, End, Enter, Escape", {"Ctrl-C"}}), std::vector<std::string>{});
  EXPECT_EQ(key_list_faults({"gone", ""}), std::vector<std::string>{"gone: not found"});
}

TEST(Documents, TheHelpOfEachSystemNamesTheKeysTheProgramActsOn) {
  for (const CliSystem system : {CliSystem::Posix, CliSystem::Windows}) {
    const KeyList list = {system == CliSystem::Posix ? "the help" : "the help on Windows",
                          section(cli_help_text(system), "\nKeys:", "\n\n")};
    EXPECT_EQ(key_list_faults(list), std::vector<std::string>{}) << list.text;
  }
}

TEST(Documents, NameEveryKeyTheProgramActsOn) {
  const std::string manual = man_text(read_source_file("docs/bmlevel.1.in"));
  const std::string readme = read_source_file("README.md");
  const std::string page = read_source_file("src/platform/web/page/index.html");
  const KeyList lists[] = {
      {"docs/bmlevel.1.in, KEYS", section(manual, "\n.SH KEYS\n", "\n.SH ")},
      {"README.md, Keys", section(readme, "\n## Keys\n", "\n## ")},
      {"README.md, In a browser", section(readme, "\nThe screen takes the keys", "\n\n")},
      // A line of the page: Escape in the list of saves leaves as well.
      {"index.html, #help", section(page, "<p id=\"help\">", "</p>"), {"Ctrl-C"}},
      {"packaging/windows/README.txt, THE KEYS", section(read_source_file("packaging/windows/README.txt"),
                                                         "\nTHE KEYS\n", "\nNothing is written")},
  };
  for (const KeyList& list : lists) EXPECT_EQ(key_list_faults(list), std::vector<std::string>{}) << list.text;
}

// A table of the levels by their letters ("  A  Down Town        G  The
// Caves ..."): what it gets wrong against the level menu, letter by letter
// (a letter missing, named twice or with another level's name, a letter
// the menu does not have).
std::vector<std::string> level_table_faults(const std::string& where, const std::string& table) {
  std::vector<std::string> faults;
  if (table.empty()) return {where + ": not found"};
  std::map<char, std::vector<std::string>> named;
  static const std::regex entry(R"((?:^|  )([A-Z])  (\S+(?: \S+)*))");
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);)
    for (auto m = std::sregex_iterator(line.begin(), line.end(), entry); m != std::sregex_iterator(); ++m)
      named[(*m)[1].str()[0]].push_back((*m)[2].str());
  for (char letter = LEVEL_FIRST_LETTER; letter <= LEVEL_LAST_LETTER; ++letter) {
    const std::string name = level_names[save_level_for_letter(static_cast<uint8_t>(letter))];
    const auto found = named.find(letter);
    if (found == named.end()) {
      faults.push_back(where + " does not name " + letter);
    } else if (found->second != std::vector<std::string>{name}) {
      faults.push_back(where + " gives " + letter + " as " + found->second.front() + ", not " + name);
    }
  }
  for (const auto& [letter, names] : named)
    if (letter < LEVEL_FIRST_LETTER || letter > LEVEL_LAST_LETTER)
      faults.push_back(where + " names " + std::string(1, letter) + ", which the level menu has not");
  return faults;
}

TEST(Documents, TheLevelTableCheckFindsWhatATableGetsWrong) {
  std::string whole;
  for (char letter = LEVEL_FIRST_LETTER; letter <= LEVEL_LAST_LETTER; ++letter)
    whole += std::string("  ") + letter + "  " + level_names[save_level_for_letter(static_cast<uint8_t>(letter))] +
             (letter % 3 == 0 ? "\n" : "");
  EXPECT_EQ(level_table_faults("whole", whole), std::vector<std::string>{});
  std::string swapped = whole;
  swapped.replace(swapped.find("Secret Level 1"), 14, "Secret Level 2");
  EXPECT_EQ(level_table_faults("swapped", swapped),
            std::vector<std::string>{"swapped gives D as Secret Level 2, not Secret Level 1"});
  EXPECT_EQ(level_table_faults("short", "  A  Down Town        B  High Rise\n  S  Exit"),
            (std::vector<std::string>{"short does not name C", "short does not name D", "short does not name E",
                                      "short does not name F", "short does not name G", "short does not name H",
                                      "short does not name I", "short does not name J", "short does not name K",
                                      "short does not name L", "short does not name M", "short does not name N",
                                      "short does not name O", "short does not name P", "short does not name Q",
                                      "short does not name R", "short names S, which the level menu has not"}));
  EXPECT_EQ(level_table_faults("gone", ""), std::vector<std::string>{"gone: not found"});
}

// The zip's README.txt lists the levels --set takes by letter.
TEST(Documents, NameEveryLevelInTheWindowsReadme) {
  const std::string readme = read_source_file("packaging/windows/README.txt");
  const std::string table = section(readme, "has spaces, such as \"secret level 3\"):\n", "\n\n\n");
  EXPECT_EQ(level_table_faults("packaging/windows/README.txt", table), std::vector<std::string>{}) << table;
}

}  // namespace
