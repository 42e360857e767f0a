// Micro benchmarks of the costs a user's keystroke goes through: the window
// stack, the wallpaper, the level menu, a bar move, the terminal renderer
// and the input decoder. The layers run on the script back end, so nothing
// here waits for input or touches a terminal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/slots.h"
#include "menus/draw.h"
#include "menus/menu.h"
#include "platform/script/script.h"
#include "platform/terminal/decoder.h"
#include "platform/terminal/render.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

// The editor's colours and rectangles, so that each benchmark does what the
// program does.
constexpr Attribute MAIN_BORDER = 0x17, MAIN_INTERIOR = 0x71;
constexpr Attribute MENU_TEXT = 0x4F, MENU_BORDER = 0x6E, MENU_BAR = 0x30, MENU_HOTKEY = 0x4E;
constexpr Attribute TITLE = 0x1F, SHADOW = 0x07;

// A powered-on PC with the video state detected and nothing open.
struct Program {
  ScriptBackend backend;
  Program() {
    reset_program(backend);
    vid_detect();
  }
  ~Program() { reset_program(backend); }  // gives back whatever is still allocated
};

int16_t open_main_window() {
  const int16_t handle = win_open(0, 0, 24, 79, BOX_SINGLE_DOUBLE, MAIN_BORDER, MAIN_INTERIOR);
  win_repeat_string("-=BIO MENACE=-", 128);
  return handle;
}

void BM_OpenCloseFullScreenWindow(benchmark::State& state) {
  Program program;
  for (auto _ : state) {
    win_open(0, 0, 24, 79, BOX_SINGLE_DOUBLE, MAIN_BORDER, MAIN_INTERIOR);
    win_close();
  }
  if (pc_live_allocations() != 0) state.SkipWithError("a window was not given back");
}
BENCHMARK(BM_OpenCloseFullScreenWindow);

// Two shadowed windows over the main window, overlapping; each iteration
// brings the covered one to the top.
void BM_ActivateCoveredWindow(benchmark::State& state) {
  Program program;
  open_main_window();
  const int16_t slots = win_open(5, 3, 14, 76, BOX_DOUBLE_SINGLE, MENU_BORDER, MENU_TEXT);
  win_shadow(SHADOW);
  const int16_t levels = win_open(1, 28, 23, 52, BOX_DOUBLE_SINGLE, MENU_BORDER, MENU_TEXT);
  win_shadow(SHADOW);
  int16_t covered = slots, other = levels;
  for (auto _ : state) {
    win_activate(covered);
    std::swap(covered, other);
  }
  if (window_system.status != WS_OK) state.SkipWithError("activation failed");
}
BENCHMARK(BM_ActivateCoveredWindow);

void BM_WallpaperFill(benchmark::State& state) {
  Program program;
  win_open(0, 0, 24, 79, BOX_SINGLE_DOUBLE, MAIN_BORDER, MAIN_INTERIOR);
  for (auto _ : state) {
    win_goto(0, 0);
    win_repeat_string("-=BIO MENACE=-", 128);
  }
  state.SetItemsProcessed(state.iterations() * 14 * 128);  // characters
}
BENCHMARK(BM_WallpaperFill);

// The level menu of the editor, defined and with its window open and
// decorated, as menu_get leaves it before drawing the items.
struct LevelMenu : Program {
  MenuItem* first = nullptr;
  MenuItem* last = nullptr;
  LevelMenu() {
    open_main_window();
    menu_begin(1, 28, 23, 52, BOX_DOUBLE_SINGLE, MENU_BORDER, MENU_TEXT, nullptr);
    for (int16_t k = 0; k < 19; ++k) {
      const char* label = level_menu_labels[k];
      menu_item(static_cast<int16_t>(k + 1), 2, label, label[0], label[0], 0, nullptr, 0);
    }
    menu_end('A', MENU_VERTICAL | MENU_REMEMBER, 0, 2, MENU_TEXT, MENU_HOTKEY, MENU_TEXT, MENU_BAR);
    win_open(1, 28, 23, 52, BOX_DOUBLE_SINGLE, MENU_BORDER, MENU_TEXT);
    win_title(" Choose New Level ", 2, TITLE);
    win_border_text(" [ESC] To Abort ", 1, 4, TITLE);
    win_shadow(SHADOW);
    last = current_menu->last_item;
    first = last;
    while (first->prev != nullptr) first = first->prev;
  }
};

void BM_DrawLevelMenu(benchmark::State& state) {
  LevelMenu menu;
  for (auto _ : state) {
    for (MenuItem* item = menu.first; item != nullptr; item = item->next) menu_leave_item(item);
    menu_set_current(menu.first);
  }
  state.SetItemsProcessed(state.iterations() * 19);  // items
}
BENCHMARK(BM_DrawLevelMenu);

// One Down (or Up, on the way back) of the bar in the level menu.
void BM_BarMove(benchmark::State& state) {
  LevelMenu menu;
  menu_set_current(menu.first);
  MenuItem* bar = menu.first;
  int16_t direction = MOVE_DOWN;
  for (auto _ : state) {
    bar = menu_move(bar, direction);
    if (bar == menu.last) direction = MOVE_UP;
    else if (bar == menu.first) direction = MOVE_DOWN;
  }
}
BENCHMARK(BM_BarMove);

// The renderer from one frame to another that differs in `changed` cells,
// spread evenly over the screen (each its own run, the costly case), and
// back. A full 80 x 25 frame of wallpaper-like text is on the terminal.
void BM_RenderChangedCells(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  ScreenImage a;
  a.cells.resize(25 * 80);
  for (size_t i = 0; i < a.cells.size(); ++i)
    a.cells[i] = make_cell(static_cast<uint8_t>("-=BIO MENACE=-"[i % 14]), MAIN_INTERIOR);
  ScreenImage b = a;
  const size_t total = b.cells.size();
  for (int k = 0; k < changed; ++k) {
    const size_t i = total * static_cast<size_t>(k) / static_cast<size_t>(changed);
    b.cells[i] = make_cell(cell_char(b.cells[i]), MENU_BAR);
  }
  Renderer renderer{TerminalCodes{}, RenderOptions{}};
  std::string out;
  renderer.render(a, out);
  size_t bytes = 0;
  bool to_b = true;
  for (auto _ : state) {
    out.clear();
    renderer.render(to_b ? b : a, out);
    bytes += out.size();
    to_b = !to_b;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * changed);  // cells
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderChangedCells)->Arg(0)->Arg(1)->Arg(100)->Arg(2000);

// What a terminal sends while a user types and moves the mouse: letters,
// Enter, the arrows and Home/End in their several forms, SGR mouse reports,
// and bytes that are no PC key.
std::string input_stream(size_t at_least) {
  const char* pieces[] = {
      "a",          "Q",        "\r",         "\x1b[A",        "\x1bOB",          "\x1b[C",  "\x1bOD",
      "\x1b[H",     "\x1bOF",   "\x1b[1~",    "\x1b[4~",       "\x1b[7~",         "\x1b[8~", "\x1b[<35;40;12M",
      "\x1b[<0;41;13M", "\x1b[<0;41;13m", "\x1b[<2;10;5M", "\x1b[<2;10;5m", "\x03", "\xc3\xa9", "\x1b[15~",
  };
  std::string s;
  size_t k = 0;
  while (s.size() < at_least) s += pieces[k++ % (sizeof pieces / sizeof pieces[0])];
  return s;
}

void BM_DecodeInputStream(benchmark::State& state) {
  const std::string stream = input_stream(64 * 1024);
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  std::vector<TerminalInput> inputs;
  size_t decoded = 0;
  for (auto _ : state) {
    InputDecoder decoder;
    // In pieces of the size one read() of the back end takes.
    for (size_t at = 0; at < stream.size(); at += 4096) {
      inputs.clear();
      decoder.feed(bytes + at, std::min<size_t>(4096, stream.size() - at), 0, inputs);
      decoded += inputs.size();
    }
    benchmark::DoNotOptimize(inputs.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.counters["inputs"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodeInputStream);

}  // namespace

BENCHMARK_MAIN();
