// The console calls of the Windows back end. What they are given and what
// they return is translated by the pure functions of translate.h; this file
// only moves records and cells between the console and the PC model.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/pc/clock.h"
#include "platform/pc/notice.h"

// The control handler runs on a thread of its own: it only counts the
// events and wakes the program's wait, which turns them into Ctrl-C.
namespace {

volatile LONG control_events = 0;
HANDLE control_event = nullptr;

ConsoleBackend* exit_instance = nullptr;

constexpr WORD BLANK_ATTRIBUTE = 0x07;
constexpr DWORD RECORDS_AT_ONCE = 128;

BOOL WINAPI on_control(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedIncrement(&control_events);
      SetEvent(control_event);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedIncrement(&control_events);
      SetEvent(control_event);
      // The process ends as soon as this returns: wait here while the
      // program shuts down (its exit ends this thread too; the system gives
      // up waiting after a few seconds).
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// A crash gives the console back before the system reports it.
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  if (exit_instance != nullptr) exit_instance->release();
  return EXCEPTION_CONTINUE_SEARCH;
}

void release_at_exit() {
  if (exit_instance != nullptr) exit_instance->release();
}

std::string system_reason(DWORD code) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}

void fill_blank(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(screen, BLANK_ATTRIBUTE, cells, COORD{0, 0}, &written);
}

void show_cursor(HANDLE screen, bool visible) {
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleCursorInfo(screen, &cursor)) cursor.dwSize = 25;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(screen, &cursor);
}

ConsoleKeyRecord key_record(const KEY_EVENT_RECORD& k) {
  ConsoleKeyRecord r;
  r.key_down = k.bKeyDown != 0;
  r.repeat_count = k.wRepeatCount;
  r.virtual_key = k.wVirtualKeyCode;
  r.scan_code = k.wVirtualScanCode;
  r.character = static_cast<char16_t>(k.uChar.UnicodeChar);
  r.control_keys = k.dwControlKeyState;
  return r;
}

ConsoleMouseRecord mouse_record(const MOUSE_EVENT_RECORD& m) {
  ConsoleMouseRecord r;
  r.x = m.dwMousePosition.X;
  r.y = m.dwMousePosition.Y;
  r.buttons = m.dwButtonState;
  r.flags = m.dwEventFlags;
  return r;
}

}  // namespace

ConsoleBackend::~ConsoleBackend() {
  release();
  if (exit_instance == this) exit_instance = nullptr;
}

uint64_t ConsoleBackend::now_us() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool ConsoleBackend::start(std::string& error) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode) ||
      !GetConsoleScreenBufferInfo(out, &info)) {
    error =
        "standard input and standard output must be a console; to list or change saves without one, use "
        "bmlevel --list or bmlevel --set (see bmlevel --help)";
    return false;
  }
  if (control_event == nullptr) control_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (control_event == nullptr) {
    error = "cannot create an event: " + system_reason(GetLastError());
    return false;
  }
  HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    error = "cannot create a console screen buffer: " + system_reason(GetLastError());
    return false;
  }
  // No scrolled-off part: the buffer is the window, so that resizing the
  // window resizes the buffer and says so with a size record.
  const COORD window_size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  SetConsoleScreenBufferSize(screen, window_size);
  // Keys, mouse and size records as they come; Ctrl-C and Ctrl-Break through
  // the control handler; quick-edit selection off, so that a click is a click.
  const DWORD ours = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS;
  if (!SetConsoleMode(in, ours)) {
    error = "cannot set the console's input mode: " + system_reason(GetLastError());
    CloseHandle(screen);
    return false;
  }
  if (!SetConsoleActiveScreenBuffer(screen)) {
    error = "cannot show a console screen buffer: " + system_reason(GetLastError());
    SetConsoleMode(in, mode);
    CloseHandle(screen);
    return false;
  }
  in_ = in;
  original_ = out;
  screen_ = screen;
  saved_input_mode_ = mode;
  active_ = true;
  need_full_ = true;
  shown_cursor_ = -1;
  SetConsoleCtrlHandler(on_control, TRUE);
  if (exit_instance == nullptr) {
    std::atexit(release_at_exit);
    SetUnhandledExceptionFilter(on_crash);
  }
  exit_instance = this;
  show_cursor(screen_, false);
  start_us_ = now_us();
  return true;
}

void ConsoleBackend::install() {
  pc_reset(this);
  pc_state.video_mode = 3;
  // Every Windows console reports the mouse once quick-edit is off.
  pc_state.mouse.installed = true;
  pc_state.mouse_vector = 0xC8000010u;
  read_window();
}

void ConsoleBackend::release() {
  if (!active_) return;
  active_ = false;
  SetConsoleActiveScreenBuffer(original_);
  // Quick-edit and insert mode come back only with the flag that says they
  // are given.
  DWORD restored = saved_input_mode_;
  if ((restored & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)) != 0) restored |= ENABLE_EXTENDED_FLAGS;
  SetConsoleMode(in_, restored);
  // Mouse and key records meant for the program are not the shell's.
  FlushConsoleInputBuffer(in_);
  CloseHandle(screen_);
  screen_ = nullptr;
}

void ConsoleBackend::read_window() {
  if (!active_) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  const ConsoleLayout l =
      console_layout(info.srWindow.Top, info.srWindow.Left, info.srWindow.Bottom - info.srWindow.Top + 1,
                     info.srWindow.Right - info.srWindow.Left + 1, pc_screen_rows(), pc_screen_columns());
  if (l.fits != layout_.fits || l.origin_row != layout_.origin_row || l.origin_col != layout_.origin_col ||
      l.window_rows != layout_.window_rows || l.window_cols != layout_.window_cols ||
      l.window_top != layout_.window_top || l.window_left != layout_.window_left) {
    layout_ = l;
    need_full_ = true;
  }
}

void ConsoleBackend::draw_notice() {
  if (!need_full_) return;  // drawn already for this size
  need_full_ = false;
  fill_blank(screen_);
  shown_.clear();
  for (const NoticeLine& line :
       size_notice(layout_.window_rows, layout_.window_cols, pc_screen_rows(), pc_screen_columns(), "console window")) {
    const std::wstring text(line.text.begin(), line.text.end());
    const COORD at{static_cast<SHORT>(layout_.window_left + line.col), static_cast<SHORT>(layout_.window_top + line.row)};
    DWORD written = 0;
    WriteConsoleOutputCharacterW(screen_, text.c_str(), static_cast<DWORD>(text.size()), at, &written);
  }
  show_cursor(screen_, false);
  shown_cursor_ = 0;
}

void ConsoleBackend::present() {
  need_present_ = false;
  if (!active_) return;
  read_window();
  if (!layout_.fits) {
    draw_notice();
    return;
  }
  if (need_full_) {
    need_full_ = false;
    fill_blank(screen_);
    shown_.clear();
  }
  const int rows = pc_screen_rows(), columns = pc_screen_columns();
  image_.resize(static_cast<size_t>(rows * columns));
  // The video memory copied whole, then the cells the PC shows otherwise:
  // the mouse's software cursor, and any past the end of the memory.
  const size_t stored = std::min(image_.size(), PC_SEGMENT_CELLS);
  std::copy_n(pc_video_memory(pc_display_segment()), stored, image_.begin());
  for (size_t i = stored; i < image_.size(); ++i)
    image_[i] = pc_displayed_cell(static_cast<uint8_t>(i / columns), static_cast<uint8_t>(i % columns));
  const int mouse_row = pc_state.mouse.y / 8, mouse_col = pc_state.mouse.x / 8;
  if (mouse_row < rows && mouse_col < columns)
    image_[static_cast<size_t>(mouse_row * columns + mouse_col)] =
        pc_displayed_cell(static_cast<uint8_t>(mouse_row), static_cast<uint8_t>(mouse_col));

  std::vector<CHAR_INFO> buffer;
  for (const ConsoleRowRun run : console_changed_rows(shown_, image_, rows, columns)) {
    console_row_cells(image_, columns, run, cells_);
    buffer.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) {
      buffer[i].Char.UnicodeChar = static_cast<WCHAR>(cells_[i].character);
      buffer[i].Attributes = cells_[i].attributes;
    }
    SMALL_RECT area{static_cast<SHORT>(layout_.origin_col), static_cast<SHORT>(layout_.origin_row + run.first_row),
                    static_cast<SHORT>(layout_.origin_col + columns - 1),
                    static_cast<SHORT>(layout_.origin_row + run.first_row + run.row_count - 1)};
    WriteConsoleOutputW(screen_, buffer.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(run.row_count)},
                        COORD{0, 0}, &area);
  }
  shown_ = image_;

  const bool visible = (pc_state.cursor_start & 0x20) == 0;
  if (visible) {
    const int row = std::min<int>(pc_state.cursor_row, rows - 1), col = std::min<int>(pc_state.cursor_col, columns - 1);
    SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(layout_.origin_col + col),
                                            static_cast<SHORT>(layout_.origin_row + row)});
  }
  if (shown_cursor_ != (visible ? 1 : 0)) {
    show_cursor(screen_, visible);
    shown_cursor_ = visible ? 1 : 0;
  }
}

bool ConsoleBackend::take_control_events() {
  if (InterlockedExchange(&control_events, 0) == 0) return false;
  pc_feed_key(KEY_CTRL_C);
  return true;
}

bool ConsoleBackend::drain(uint32_t timeout_ms) {
  bool delivered = take_control_events();
  if (delivered) timeout_ms = 0;
  const bool watch_console = active_ && !input_ended_;
  HANDLE handles[2] = {control_event, in_};
  WaitForMultipleObjects(watch_console ? 2 : 1, handles, FALSE, timeout_ms);
  delivered |= take_control_events();
  if (!watch_console) return delivered;

  DWORD waiting = 0;
  INPUT_RECORD records[RECORDS_AT_ONCE];
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(in_, &waiting) ||
      (waiting > 0 && !ReadConsoleInputW(in_, records, RECORDS_AT_ONCE, &count))) {
    // The console is gone: the program's own way out, as after Ctrl-C.
    input_ended_ = true;
    pc_feed_key(KEY_CTRL_C);
    return true;
  }
  const int rows = pc_screen_rows(), columns = pc_screen_columns();
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    switch (record.EventType) {
      case KEY_EVENT: {
        const ConsoleKeyRecord key = key_record(record.Event.KeyEvent);
        const KeyCode code = console_key(key);
        // No key reaches a screen the user cannot see; Ctrl-C still leaves.
        if (code == 0 || (!layout_.fits && code != KEY_CTRL_C)) break;
        for (uint16_t n = console_key_repeats(key); n > 0; --n) pc_feed_key(code);
        delivered = true;
        break;
      }
      case MOUSE_EVENT: {
        if (!pc_state.mouse.installed) break;
        for (const ConsoleMouseEvent& e :
             console_mouse_events(mouse_record(record.Event.MouseEvent), mouse_buttons_, layout_, rows, columns)) {
          if (e.kind == ConsoleMouseEvent::Kind::Move) {
            if (pc_state.mouse.y / 8 == e.row && pc_state.mouse.x / 8 == e.column) continue;
            pc_feed_mouse_move(e.row, e.column);
          } else {
            pc_feed_mouse_button(e.button, e.kind == ConsoleMouseEvent::Kind::Press);
          }
          delivered = true;
        }
        break;
      }
      case WINDOW_BUFFER_SIZE_EVENT:
        read_window();
        need_present_ = true;
        break;
      default:
        break;  // focus and menu records
    }
  }
  return delivered;
}

void ConsoleBackend::pump_input(bool block) {
  if (drain(0) || !block) return;
  if (!active_) {
    // The console was given back: no input can come, so the way out is all
    // there is.
    pc_feed_key(KEY_CTRL_C);
    return;
  }
  present();
  for (;;) {
    if (input_ended_) {
      pc_feed_key(KEY_CTRL_C);
      return;
    }
    if (drain(INFINITE)) return;
    if (need_present_) present();
  }
}

uint32_t ConsoleBackend::ticks(bool idle) {
  // While idle, input and control events are taken.
  return pc_backend_ticks(
      idle, [this] { return now_us() - start_us_; }, [this] { present(); },
      [this](uint64_t ms) {
        drain(static_cast<uint32_t>(ms));
        if (need_present_) present();
      });
}

void ConsoleBackend::bell() {
  if (!active_) return;
  DWORD written = 0;
  WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
}

void ConsoleBackend::print_line(const char* line) {
  release();
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ConsoleBackend::print_error_line(const char* line) {
  release();
  std::fflush(stdout);  // after the credit line, as it was printed
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ConsoleBackend::exit(int code) {
  release();
  std::fflush(stdout);
  std::exit(code);
}
