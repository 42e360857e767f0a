#include "platform/pc/notice.h"


namespace {

using Words = std::vector<std::string>;

std::string size_text(int columns, int rows) { return std::to_string(columns) + " x " + std::to_string(rows); }

// The words of a text, split at its spaces.
Words words_of(const std::string& text) {
  Words words;
  std::string word;
  for (const char c : text + ' ') {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

Words joined(Words words, const Words& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// A wording: its paragraphs, each starting on a line of its own.
using Wording = std::vector<Words>;

// The wordings from the whole text to the bare size; each word is kept on
// one line where it fits, and so is each size and "Ctrl-C leaves". While
// the notice shows, the back ends drop every key but Ctrl-C: the whole text
// says both, and the way out stays, before the longer words for the size,
// while there is room for it.
std::vector<Wording> wordings(const std::string& display, const std::string& needed, const std::string& current) {
  const Words whole = joined(joined({"bmlevel", "needs", "a"}, words_of(display)),
                             {"of", "at", "least", needed + ";", "this", "one", "is", current + "."});
  const Words short_size = {"bmlevel", "needs", needed + ";", "this", "one", "is", current + "."};
  const Words keys = {"Ctrl-C leaves;", "other", "keys", "do", "nothing", "until", "it", "is", "large", "enough."};
  const Words leave = {"Ctrl-C leaves."};
  return {
      {whole, keys},
      {whole, leave},
      {short_size, leave},
      {whole},
      {short_size},
      {{"Needs", needed + ",", "has", current + "."}},
      {{"Needs", needed + "."}},
      {{needed}},
  };
}

// Greedy wrapping: as many words on a line as fit; a word longer than the
// line is cut into pieces as wide as the line.
std::vector<std::string> wrap(const Words& words, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (std::string word : words) {
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
      continue;
    }
    flush();
    while (word.size() > width) {
      std::string piece = word.substr(0, width);
      word.erase(0, width);
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      while (!word.empty() && word.front() == ' ') word.erase(0, 1);
      lines.push_back(piece);
    }
    line = word;
  }
  flush();
  return lines;
}

}  // namespace

std::vector<NoticeLine> size_notice(int term_rows, int term_cols, int need_rows, int need_cols,
                                    const std::string& display) {
  if (term_rows <= 0 || term_cols <= 0) return {};
  const auto width = static_cast<size_t>(term_cols);
  const auto rows = static_cast<size_t>(term_rows);
  std::vector<std::string> lines;
  for (const Wording& wording : wordings(display, size_text(need_cols, need_rows), size_text(term_cols, term_rows))) {
    lines.clear();
    for (const Words& paragraph : wording) {
      const std::vector<std::string> wrapped = wrap(paragraph, width);
      lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    if (lines.size() <= rows) break;
  }
  if (lines.size() > rows) lines.resize(rows);

  std::vector<NoticeLine> placed;
  const int top = (term_rows - static_cast<int>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int length = static_cast<int>(lines[i].size());
    placed.push_back({top + static_cast<int>(i), (term_cols - length) / 2, lines[i]});
  }
  return placed;
}
