// The virtual PC model: video memory, BIOS bytes, cursor, keyboard buffer,
// mouse driver, tick count, heap and process exit, shared by all back ends.
#include "platform/pc/pc.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/pc/idle_rule.h"

// Replaced whole by pc_reset. The calls made for the program and the feeding calls of a back end
// both work on this one copy.
PcState pc_state;

namespace {

PcBackend* backend = nullptr;

// ---- Video memory: a few segments, created on first use ----

// A segment's memory comes zeroed and untouched from the system (a private
// anonymous mapping where there is one: calloc clears memory the heap holds
// already, touching every page); only the part a screen covers is made
// blank, and so resident, when a screen first covers it. A 64 KB segment
// blanked whole would cost sixteen pages for the one an 80 x 25 screen needs.
#if defined(__linux__)
constexpr size_t SEGMENT_BYTES = PC_SEGMENT_CELLS * sizeof(ScreenCell);
#endif

ScreenCell* new_segment_cells() {
#if defined(__linux__)
  void* cells = mmap(nullptr, SEGMENT_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (cells == MAP_FAILED) std::abort();  // the machine's own memory, as a vector's would
#else
  void* cells = std::calloc(PC_SEGMENT_CELLS, sizeof(ScreenCell));
  if (cells == nullptr) std::abort();
#endif
  return static_cast<ScreenCell*>(cells);
}

struct FreeCells {
  void operator()(ScreenCell* cells) const {
#if defined(__linux__)
    munmap(cells, SEGMENT_BYTES);
#else
    std::free(cells);
#endif
  }
};

struct Segment {
  uint16_t number;
  std::unique_ptr<ScreenCell[], FreeCells> cells;
  size_t blank_up_to;  // cells [0, blank_up_to) were made blank where never written
  uint32_t blanked_for;  // the BIOS screen size they were blanked for (NO_SCREEN_YET: none)
};
constexpr uint32_t NO_SCREEN_YET = 0xFFFFFFFFu;

// The screen size as the BIOS bytes give it, in one number: video memory is
// asked for at every cell written, and compares only this.
uint32_t bios_screen_size() { return uint32_t{pc_state.bios_rows_minus_one} << 8 | pc_state.bios_columns; }
std::vector<Segment> segments;
size_t last_segment = 0;  // the one asked for last: nearly every call asks for it again

constexpr ScreenCell BLANK_CELL = make_cell(' ', 0x07);

Segment& find_segment(uint16_t number) {
  if (last_segment < segments.size() && segments[last_segment].number == number) return segments[last_segment];
  for (last_segment = 0; last_segment < segments.size(); ++last_segment)
    if (segments[last_segment].number == number) return segments[last_segment];
  segments.push_back({number, std::unique_ptr<ScreenCell[], FreeCells>(new_segment_cells()), 0, NO_SCREEN_YET});
  return segments.back();
}

// Blanks the cells the screen now covers that no screen covered before; a
// cell written meanwhile (only tests write past the screen) is kept.
void blank_up_to_screen(Segment& segment) {
  segment.blanked_for = bios_screen_size();
  const size_t covered = std::min<size_t>(size_t{pc_screen_rows()} * pc_screen_columns(), PC_SEGMENT_CELLS);
  if (segment.blank_up_to >= covered) return;
  ScreenCell* cells = segment.cells.get();
  for (size_t i = segment.blank_up_to; i < covered; ++i)
    if (cells[i] == 0) cells[i] = BLANK_CELL;
  segment.blank_up_to = covered;
}

// ---- Keyboard ----

// The BIOS buffer holds 15 keys; a longer one keeps a burst of typed keys
// without letting a flood grow memory.
constexpr size_t KEYBOARD_CAPACITY = 256;
std::deque<KeyCode> keyboard;
bool scan_code_pending = false;  // DOS character read: the half of an extended key
uint8_t pending_scan_code = 0;

// When a poll may wait for input (see idle_rule.h).
IdleRule idle_rule;

// ---- Timer ----
bool have_last_tick = false;
uint32_t last_tick = 0;

// ---- Heap: every block carries a header linking it into the live list ----

struct alignas(16) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  size_t size;
};
// Newest block first; the head is the one block whose prev is null, which pc_free uses to tell
// when the head must move.
BlockHeader* live_blocks = nullptr;
size_t live_count = 0;
size_t live_bytes = 0;
// Counts attempts since pc_reset, failed ones included, so that fail_at can name one by its
// number.
long allocations = 0;
long fail_at = 0;       // allocation number that fails (0: none)
bool fail_onwards = false;

uint16_t clamp_u16(uint16_t value, uint16_t max) { return value > max ? max : value; }

uint64_t screen_signature() {
  // FNV-1a over what the user would see: the cells, cursor and mouse.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  const ScreenCell* cells = pc_video_memory(pc_display_segment());
  const size_t count = std::min<size_t>(size_t{pc_screen_rows()} * pc_screen_columns(), PC_SEGMENT_CELLS);
  // Four cells to a step: a quarter of the multiplications of one a cell.
  constexpr size_t PER_STEP = sizeof(uint64_t) / sizeof(ScreenCell);
  size_t i = 0;
  for (; i + PER_STEP <= count; i += PER_STEP) {
    uint64_t four;
    std::memcpy(&four, cells + i, sizeof four);
    mix(four);
  }
  for (; i < count; ++i) mix(cells[i]);
  mix(uint64_t{pc_state.cursor_row} << 24 | uint64_t{pc_state.cursor_col} << 16 |
      uint64_t{pc_state.cursor_start} << 8 | pc_state.cursor_end);
  const MouseDriver& m = pc_state.mouse;
  mix(uint64_t(uint16_t(m.visibility)) << 32 | uint64_t{m.x} << 16 | m.y);
  mix(uint64_t{m.screen_mask} << 16 | m.cursor_mask);
  return h;
}

void wait_for_input() { backend->pump_input(true); }

// The menu bar last told, and its cells as drawn.
PcMenuBar menu_bar;
std::vector<ScreenCell> menu_bar_cells;
// The menu last told; not the program's heap: the PC keeps it for the back
// ends, as it keeps the bar's cells.
PcMenu menu_told;
std::vector<PcMenuChoice> menu_choices;
constexpr size_t MENU_CHOICES_KEPT = 16;

// The hot keys of the last few menus told, each with its item's cells as
// they were drawn: a hot key counts as shown while they all still are, so
// that neither the bar over its item nor a window over it is taken for it.
struct ToldHotKey {
  uint8_t row = 0, column = 0;  // the hot key's cell
  uint8_t item_column = 0;      // where its item's cells start on that row
  std::vector<ScreenCell> item_cells;
};
struct ToldMenuCells {
  uint8_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<ToldHotKey> hot_keys;
};
std::deque<ToldMenuCells> menus_drawn;
constexpr size_t MENUS_DRAWN_KEPT = 4;

bool still_drawn(const ToldHotKey& hot) {
  const int columns = pc_screen_columns();
  if (hot.row >= pc_screen_rows() || hot.item_column + hot.item_cells.size() > size_t(columns)) return false;
  const ScreenCell* shown = pc_video_memory(pc_display_segment()) + hot.row * columns + hot.item_column;
  return std::equal(hot.item_cells.begin(), hot.item_cells.end(), shown);
}

}  // namespace

// ---- Video ----------------------------------------------------------------

ScreenCell* pc_video_memory(uint16_t segment) {
  Segment& s = last_segment < segments.size() && segments[last_segment].number == segment ? segments[last_segment]
                                                                                            : find_segment(segment);
  if (s.blanked_for != bios_screen_size()) blank_up_to_screen(s);
  return s.cells.get();
}

uint8_t pc_video_mode() { return pc_state.video_mode; }

void pc_set_cursor(uint8_t row, uint8_t column) {
  pc_state.cursor_row = row;
  pc_state.cursor_col = column;
}

void pc_get_cursor(uint8_t& row, uint8_t& column, uint8_t& start_line, uint8_t& end_line) {
  row = pc_state.cursor_row;
  column = pc_state.cursor_col;
  start_line = pc_state.cursor_start;
  end_line = pc_state.cursor_end;
}

void pc_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  pc_state.cursor_start = start_line;
  pc_state.cursor_end = end_line;
}

void pc_scroll(bool up, uint8_t lines, Attribute attr, uint8_t top, uint8_t left, uint8_t bottom,
               uint8_t right) {
  const int columns = pc_state.bios_columns;
  const int rows = pc_screen_rows();
  // Like the BIOS, work on the rectangle as given, but never outside the screen.
  const int last_row = std::min<int>(bottom, rows - 1);
  const int last_col = std::min<int>(right, columns - 1);
  if (top > last_row || left > last_col) return;
  ScreenCell* cells = pc_video_memory(pc_display_segment());
  const int height = last_row - top + 1;
  // 0 lines means clear the whole rectangle, and so does any count of at least its height: n is
  // then the height, the copy loops below do nothing and only the blanking runs.
  const int n = (lines == 0 || lines >= height) ? height : lines;
  const ScreenCell blank = make_cell(' ', attr);
  auto row_at = [&](int row) { return cells + static_cast<size_t>(row) * columns + left; };
  const size_t width = static_cast<size_t>(last_col - left + 1);
  if (up) {
    // Runs downwards so that each row is read before it is overwritten. With rows 2 to 5 and n =
    // 1, rows 3, 4 and 5 move to 2, 3 and 4, and row 5 is blanked.
    for (int row = top; row + n <= last_row; ++row)
      std::memmove(row_at(row), row_at(row + n), width * sizeof(ScreenCell));
    for (int row = last_row - n + 1; row <= last_row; ++row) std::fill_n(row_at(row), width, blank);
  } else {
    // Scrolling down needs the opposite order, from the bottom row up, or the first row copied
    // would be repeated through the rectangle.
    for (int row = last_row; row - n >= top; --row)
      std::memmove(row_at(row), row_at(row - n), width * sizeof(ScreenCell));
    for (int row = top; row < top + n; ++row) std::fill_n(row_at(row), width, blank);
  }
}

uint8_t pc_bios_byte(uint16_t offset) {
  switch (offset) {
    case BIOS_ROWS_MINUS_ONE: return pc_state.bios_rows_minus_one;
    case BIOS_COLUMNS: return pc_state.bios_columns;
    default: return 0;
  }
}

bool pc_multitasker_present() { return pc_state.multitasker; }

uint16_t pc_multitasker_buffer(uint16_t segment) {
  ++pc_state.multitasker_buffer_calls;
  pc_state.multitasker_buffer_asked_for = segment;
  // Without a multitasker the program gets its own segment back and goes on writing there; the
  // call is still counted.
  if (!pc_state.multitasker) return segment;
  // From here until pc_reset, pc_display_segment answers with the multitasker's segment, so what
  // the user sees follows the program's writes.
  pc_state.multitasker_buffer_used = true;
  return pc_state.multitasker_segment;
}

uint32_t pc_timer_ticks() {
  uint32_t now = backend->ticks(false);
  // The same tick twice in a row means the program is spinning on the clock, so the back end is
  // asked again with the idle flag and may wait for the next tick. The first call after pc_reset
  // has nothing to compare with and does not wait.
  if (have_last_tick && now == last_tick) now = backend->ticks(true);
  have_last_tick = true;
  last_tick = now;
  return now;
}

// ---- Keyboard -------------------------------------------------------------

bool pc_key_waiting() {
  // Input that has already come is taken in first, so that a key or a mouse event counts before
  // the idle rule judges this query.
  backend->pump_input(false);
  if (scan_code_pending || !keyboard.empty()) {
    idle_rule.key_found();
    return true;
  }
  if (idle_rule.key_query_empty(screen_signature()) == IdleRule::Decision::Wait) {
    wait_for_input();
    // The wait can end on mouse input alone, so the buffer is looked at again before a key is
    // reported.
    if (!keyboard.empty()) {
      idle_rule.key_found();
      return true;
    }
    idle_rule.woke_without_key(screen_signature());  // the mouse may have moved
  }
  return false;
}

// Blocks until a key is there; a wait that brings only mouse input goes round again.
KeyCode pc_read_bios_key() {
  while (keyboard.empty()) wait_for_input();
  const KeyCode key = keyboard.front();
  keyboard.pop_front();
  idle_rule.key_found();
  return key;
}

uint8_t pc_read_char() {
  if (scan_code_pending) {
    scan_code_pending = false;
    return pending_scan_code;
  }
  const KeyCode key = pc_read_bios_key();
  // A key without a character takes two reads: 0x3B00 gives 0 now and 0x3B at the next call.
  // pc_key_waiting answers true in between, even with an empty buffer.
  if ((key & 0xFF) == 0) {
    scan_code_pending = true;
    pending_scan_code = static_cast<uint8_t>(key >> 8);
    return 0;
  }
  return static_cast<uint8_t>(key & 0xFF);
}

void pc_console_char(uint8_t c) {
  // Only the bell has an effect; other characters are dropped.
  if (c == 7) backend->bell();
}

// ---- Mouse driver ----------------------------------------------------------

namespace {

void mouse_reset(MouseDriver& m) {
  const uint16_t max_x = m.max_x, max_y = m.max_y;
  // This wipes the limits too, hence the copies taken above. They also give the centre: limits of
  // 639 and 199 put the pointer at 320, 100.
  m = MouseDriver{};
  m.installed = true;
  m.max_x = max_x;
  m.max_y = max_y;
  m.x = static_cast<uint16_t>((max_x + 1) / 2);
  m.y = static_cast<uint16_t>((max_y + 1) / 2);
}

void update_mouse_limits(MouseDriver& m) {
  m.max_x = static_cast<uint16_t>(pc_screen_columns() * 8 - 1);
  m.max_y = static_cast<uint16_t>(pc_screen_rows() * 8 - 1);
}

// A read of the position or of a release counter right after an idle key
// query is where the program waits for input.
void wait_if_idle_before_mouse_read() {
  // The function itself is passed, not its result, so the screen is hashed only when the rule has
  // to compare it.
  if (idle_rule.mouse_read(screen_signature) == IdleRule::Decision::Wait) wait_for_input();
}

}  // namespace

void pc_mouse_call(MouseRegisters& r) {
  MouseDriver& m = pc_state.mouse;
  // Without a driver the registers stay untouched, so a reset does not get its 0xFFFF answer.
  if (!m.installed) return;
  // Must come before the switch: reset centres the pointer by these limits and a move is clamped
  // to them, and the screen size may have changed since the last call.
  update_mouse_limits(m);
  // The wait comes before the registers are filled, so that the answer includes the input that
  // ended it.
  if (r.ax == INT33_STATUS || r.ax == INT33_RELEASES) wait_if_idle_before_mouse_read();
  if (r.ax == INT33_MOVE || r.ax == INT33_PRESSES) idle_rule.mouse_changed();
  switch (r.ax) {
    case INT33_RESET:
      mouse_reset(m);
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case INT33_SHOW:
      // Hides nest: after two hides it takes two shows to bring the counter back to 0, the one
      // value at which the cursor is drawn. Extra shows are not saved up.
      if (m.visibility < 0) ++m.visibility;
      break;
    case INT33_HIDE:
      if (m.visibility > INT16_MIN) --m.visibility;
      break;
    case INT33_STATUS:
      r.bx = m.buttons;
      r.cx = m.x;
      r.dx = m.y;
      break;
    case INT33_MOVE:
      m.x = clamp_u16(r.cx, m.max_x);
      m.y = clamp_u16(r.dx, m.max_y);
      break;
    case INT33_PRESSES:
    case INT33_RELEASES: {
      if (r.bx > 1) {  // only two buttons
        r.ax = m.buttons;
        r.bx = 0;
        break;
      }
      MouseButtonCounters& c = m.counters[r.bx];
      // Noted before r.ax is overwritten with the button state on the next line.
      const bool press = r.ax == INT33_PRESSES;
      r.ax = m.buttons;
      r.bx = press ? c.presses : c.releases;
      // Reading clears the count but not the place, so a later query with a count of 0 still gives
      // where the button last changed.
      r.cx = press ? c.press_x : c.release_x;
      r.dx = press ? c.press_y : c.release_y;
      (press ? c.presses : c.releases) = 0;
      break;
    }
    case INT33_TEXT_CURSOR:
      m.cursor_type = r.bx;
      m.screen_mask = r.cx;
      m.cursor_mask = r.dx;
      break;
    case INT33_RATIO:
      m.ratio_x = r.cx;
      m.ratio_y = r.dx;
      break;
    default:
      break;
  }
}

uint8_t pc_dos_major_version() { return pc_state.dos_major; }
uint32_t pc_mouse_vector() { return pc_state.mouse_vector; }

// ---- Heap -----------------------------------------------------------------

void* pc_alloc(size_t bytes) {
  ++allocations;
  // A planned failure is still counted above but leaves the list and the live totals alone.
  if (fail_at != 0 && (allocations == fail_at || (fail_onwards && allocations > fail_at))) return nullptr;
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (block == nullptr) return nullptr;
  block->prev = nullptr;
  block->next = live_blocks;
  block->size = bytes;
  if (live_blocks != nullptr) live_blocks->prev = block;
  live_blocks = block;
  ++live_count;
  live_bytes += bytes;
  // The caller gets the memory just after the header; pc_free steps back by one header to find it,
  // so it may only be given pointers from here.
  return block + 1;
}

void pc_free(void* pointer) {
  if (pointer == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
  if (block->prev != nullptr) block->prev->next = block->next;
  else live_blocks = block->next;
  if (block->next != nullptr) block->next->prev = block->prev;
  --live_count;
  live_bytes -= block->size;
  std::free(block);
}

void pc_fail_allocation(long nth) {
  // Counted from now: after 10 allocations, nth = 1 makes number 11, the very next, fail. Zero or
  // less turns the failure off.
  fail_at = nth > 0 ? allocations + nth : 0;
  fail_onwards = false;
}

void pc_fail_allocations_from(long nth) {
  fail_at = nth > 0 ? allocations + nth : 0;
  fail_onwards = nth > 0;
}

long pc_allocation_count() { return allocations; }
size_t pc_live_allocations() { return live_count; }
size_t pc_live_bytes() { return live_bytes; }

// ---- Standard output and exit ---------------------------------------------

void pc_print_line(const char* line) { backend->print_line(line); }
void pc_print_error_line(const char* line) { backend->print_error_line(line); }

void pc_exit(int code) {
  backend->exit(code);
  std::abort();  // a back end never returns from exit
}

// ---- The model ------------------------------------------------------------

void pc_reset(PcBackend* new_backend) {
  backend = new_backend;
  pc_state = PcState{};
  segments.clear();
  last_segment = 0;
  keyboard.clear();
  scan_code_pending = false;
  idle_rule = IdleRule{};
  have_last_tick = false;
  while (live_blocks != nullptr) pc_free(live_blocks + 1);
  allocations = 0;
  fail_at = 0;
  fail_onwards = false;
  menu_bar = PcMenuBar{};
  menu_bar_cells.clear();
  menu_told = PcMenu{};
  menu_choices.clear();
  menus_drawn.clear();
}

void pc_feed_key(KeyCode key) {
  // Reported even for a key that is then dropped, since the idle rule counts all input, taken or
  // not.
  idle_rule.input_arrived();
  if (keyboard.size() >= KEYBOARD_CAPACITY) {
    if (key != KEY_CTRL_C) return;  // a full buffer still takes the way out
    // Ctrl-C takes the place of the newest key, so the buffer keeps its limit of 256.
    keyboard.pop_back();
  }
  keyboard.push_back(key);
}

void pc_feed_mouse_move(uint16_t row, uint16_t column) {
  MouseDriver& m = pc_state.mouse;
  idle_rule.input_arrived();
  update_mouse_limits(m);
  // Cells become the driver's units of 8 to a cell: column 10 is stored as 80, then held to the
  // screen's limits.
  m.x = clamp_u16(static_cast<uint16_t>(column * 8), m.max_x);
  m.y = clamp_u16(static_cast<uint16_t>(row * 8), m.max_y);
}

void pc_feed_mouse_button(int button, bool pressed) {
  MouseDriver& m = pc_state.mouse;
  if (button < 0 || button > 1) return;
  idle_rule.input_arrived();
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  MouseButtonCounters& c = m.counters[button];
  if (pressed) {
    m.buttons = static_cast<uint16_t>(m.buttons | bit);
    ++c.presses;
    // A press is recorded where the pointer stands now, so a back end must feed the move to a cell
    // before the click on it.
    c.press_x = m.x;
    c.press_y = m.y;
  } else {
    m.buttons = static_cast<uint16_t>(m.buttons & ~bit);
    ++c.releases;
    c.release_x = m.x;
    c.release_y = m.y;
  }
}

// The second half of an extended key counts as one, as it is still to be read.
size_t pc_keys_buffered() { return keyboard.size() + (scan_code_pending ? 1 : 0); }

uint16_t pc_display_segment() {
  if (pc_state.multitasker_buffer_used) return pc_state.multitasker_segment;
  return pc_state.video_mode == 7 ? PC_SEGMENT_MONO : PC_SEGMENT_COLOUR;
}

uint8_t pc_screen_rows() {
  const int rows = pc_state.bios_rows_minus_one + 1;
  if (rows == 1) return 25;  // pre-EGA BIOSes keep 0 there
  // A stored 24 gives 25 rows. The cap keeps 256 from wrapping to 0 in the returned byte.
  return static_cast<uint8_t>(std::min(rows, 255));
}

uint8_t pc_screen_columns() { return pc_state.bios_columns == 0 ? 80 : pc_state.bios_columns; }

bool pc_mouse_cursor_visible() {
  return pc_state.mouse.installed && pc_state.mouse.visibility == 0;
}

ScreenCell pc_displayed_cell(uint8_t row, uint8_t column) {
  const size_t index = size_t{row} * pc_screen_columns() + column;
  if (index >= PC_SEGMENT_CELLS) return BLANK_CELL;
  const ScreenCell cell = pc_video_memory(pc_display_segment())[index];
  const MouseDriver& m = pc_state.mouse;
  if (pc_mouse_cursor_visible() && m.cursor_type == 0 && m.y / 8 == row && m.x / 8 == column)
    return static_cast<ScreenCell>((cell & m.screen_mask) ^ m.cursor_mask);
  return cell;
}

void pc_displayed_screen(std::vector<ScreenCell>& cells) {
  const int rows = pc_screen_rows(), columns = pc_screen_columns();
  cells.resize(static_cast<size_t>(rows * columns));
  // The video memory copied whole, then the cells the PC shows otherwise:
  // the mouse's software cursor, and any past the end of the memory. A call
  // per cell would cost more than all the rest of a bar move.
  const size_t stored = std::min(cells.size(), PC_SEGMENT_CELLS);
  std::copy_n(pc_video_memory(pc_display_segment()), stored, cells.begin());
  // Runs only when the screen is larger than a segment; pc_displayed_cell gives a blank for these
  // cells.
  for (size_t i = stored; i < cells.size(); ++i)
    cells[i] = pc_displayed_cell(static_cast<uint8_t>(i / columns), static_cast<uint8_t>(i % columns));
  // The pointer's limits are refreshed only by mouse calls and moves, so after a change to a
  // smaller screen it may lie outside; the test below then leaves the copy as it is.
  const int mouse_row = pc_state.mouse.y / 8, mouse_col = pc_state.mouse.x / 8;
  if (mouse_row < rows && mouse_col < columns)
    cells[static_cast<size_t>(mouse_row * columns + mouse_col)] =
        pc_displayed_cell(static_cast<uint8_t>(mouse_row), static_cast<uint8_t>(mouse_col));
}

void pc_menu_bar(uint8_t row, uint8_t column, uint8_t width, PcMenuHotKeys hot_keys) {
  const uint8_t rows = pc_screen_rows(), columns = pc_screen_columns();
  ++menu_bar.serial;
  menu_bar.hot_keys = hot_keys;
  menu_bar.row = row;
  menu_bar.column = column;
  const bool on_screen = row < rows && column < columns;
  menu_bar.width = on_screen ? std::min<uint8_t>(width, static_cast<uint8_t>(columns - column)) : 0;
  menu_bar_cells.clear();
  if (menu_bar.width == 0) return;
  const ScreenCell* shown = pc_video_memory(pc_display_segment()) + row * columns + column;
  menu_bar_cells.assign(shown, shown + menu_bar.width);
}

bool pc_menu_bar_shown(PcMenuBar& bar) {
  if (menu_bar.width == 0 || menu_bar.row >= pc_screen_rows() ||
      menu_bar.column + menu_bar.width > pc_screen_columns())
    return false;
  const ScreenCell* shown =
      pc_video_memory(pc_display_segment()) + menu_bar.row * pc_screen_columns() + menu_bar.column;
  if (!std::equal(menu_bar_cells.begin(), menu_bar_cells.end(), shown)) return false;
  bar = menu_bar;
  return true;
}

void pc_menu_open(const char* title, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, bool horizontal) {
  const uint32_t serial = menu_told.serial + 1;
  menu_told = PcMenu{};
  menu_told.title = title != nullptr ? title : "";
  menu_told.top = top;
  menu_told.left = left;
  menu_told.bottom = bottom;
  menu_told.right = right;
  menu_told.horizontal = horizontal;
  menu_told.serial = serial;
  // A menu told again where one was (the same list drawn anew) takes its place.
  std::erase_if(menus_drawn, [&](const ToldMenuCells& m) {
    return m.top == top && m.left == left && m.bottom == bottom && m.right == right;
  });
  if (menus_drawn.size() >= MENUS_DRAWN_KEPT) menus_drawn.pop_front();
  menus_drawn.push_back(ToldMenuCells{top, left, bottom, right, {}});
}

void pc_menu_item(const char* text, uint8_t hotkey, bool enabled, uint8_t row, uint8_t column, uint8_t width) {
  menu_told.items.push_back(PcMenuItem{text != nullptr ? text : "", hotkey, enabled, row, column, width});
  // The item is drawn by now: its hot key is its first cell holding that
  // character, as the menu draws it; a disabled item shows none.
  const int columns = pc_screen_columns();
  if (!enabled || hotkey == 0 || menus_drawn.empty() || row >= pc_screen_rows() || column >= columns) return;
  const int cells = std::min<int>(width, columns - column);
  const ScreenCell* drawn = pc_video_memory(pc_display_segment()) + row * columns + column;
  for (int i = 0; i < cells; ++i) {
    if (cell_char(drawn[i]) != hotkey) continue;
    menus_drawn.back().hot_keys.push_back(
        ToldHotKey{row, static_cast<uint8_t>(column + i), column, std::vector<ScreenCell>(drawn, drawn + cells)});
    return;
  }
}

void pc_menu_hot_keys_shown(std::vector<PcCellPosition>& cells) {
  cells.clear();
  for (const ToldMenuCells& menu : menus_drawn)
    for (const ToldHotKey& hot : menu.hot_keys)
      if (still_drawn(hot)) cells.push_back(PcCellPosition{hot.row, hot.column});
}

void pc_menu_chosen(int index) {
  if (index < 0 || index >= static_cast<int>(menu_told.items.size())) return;
  if (menu_choices.size() >= MENU_CHOICES_KEPT) menu_choices.erase(menu_choices.begin());
  menu_choices.push_back(PcMenuChoice{menu_told.serial, index});
}

std::vector<PcMenuChoice> pc_take_menu_choices() { return std::exchange(menu_choices, {}); }

const PcMenu& pc_menu_told() { return menu_told; }

int pc_menu_current(const PcMenu& menu, const PcMenuBar& bar) {
  for (size_t i = 0; i < menu.items.size(); ++i)
    if (menu.items[i].row == bar.row && menu.items[i].column == bar.column) return static_cast<int>(i);
  return -1;
}
