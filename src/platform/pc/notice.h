// The notice shown instead of the screen while the terminal (or console
// window) is too small for it: which size is needed and which there is,
// that Ctrl-C leaves and other keys do nothing meanwhile, wrapped and
// centred so that it is read whole at any size. Every back end
// that shows the screen in a window of its own uses it.
#pragma once
#include <string>
#include <vector>

struct NoticeLine {
  int row = 0, col = 0;  // terminal cell of the first character
  std::string text;
};

// The notice for a `display` ("terminal", "console window") of term_rows x
// term_cols that needs to be at least need_rows x need_cols: wrapped at word boundaries to the width (a
// size such as "80 x 25" is never split while it fits on a line), each line
// centred, the block centred top to bottom. Where the whole wording needs
// more lines than there are rows, a shorter one is taken; in a terminal too
// small for even the shortest, what fits of it.
std::vector<NoticeLine> size_notice(int term_rows, int term_cols, int need_rows, int need_cols,
                                    const std::string& display);
