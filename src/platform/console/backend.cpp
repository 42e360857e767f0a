// The console calls of the Windows back end. What they are given and what
// they return is translated by the pure functions of translate.h; this file
// only moves records and cells between the console and the PC model.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/pc/notice.h"
#include "platform/pc/utf16.h"

// The control handler runs on a thread of its own: it only counts the
// events and wakes the program's wait, which turns them into Ctrl-C.
namespace {

volatile LONG control_events = 0;
HANDLE control_event = nullptr;

bool wrote_lines_to_read = false;

ConsoleBackend* exit_instance = nullptr;

constexpr WORD BLANK_ATTRIBUTE = 0x07;
constexpr DWORD RECORDS_AT_ONCE = 128;
// How often the window is looked at while the program waits: a window
// resized inside its buffer says so with no record.
constexpr DWORD WINDOW_WATCH_MS = 100;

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

void release_held() {
  if (exit_instance != nullptr) exit_instance->release();
}

// A crash gives the console back before the system reports it.
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  release_held();
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT; when the handler returns, the C library ends the
// process (exit code 3) without running atexit's functions.
void on_abort(int) { release_held(); }

// An exception nobody catches (or a noexcept broken) ends here: the
// console back, then the usual abort.
std::terminate_handler previous_terminate = nullptr;
[[noreturn]] void on_terminate() {
  release_held();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

// The console calls of the restore step (translate.h's console_restore).
struct RestoreTarget {
  HANDLE in, original, screen;
};
const ConsoleRestoreCalls restore_calls = {
    [](void* t) { SetConsoleActiveScreenBuffer(static_cast<RestoreTarget*>(t)->original); },
    [](void* t, uint32_t mode) { SetConsoleMode(static_cast<RestoreTarget*>(t)->in, mode); },
    [](void* t) { FlushConsoleInputBuffer(static_cast<RestoreTarget*>(t)->in); },
    [](void* t) { CloseHandle(static_cast<RestoreTarget*>(t)->screen); },
};

// Windows' own words for a failed console call, in UTF-8 as every text we
// print is.
std::string system_reason(DWORD code) {
  char text[256];
  if (file_system_words(code, text, sizeof text)) return text;
  return "error " + std::to_string(code);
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

// The size for our buffer: the largest window, and at least the first
// buffer's window; never more than the console takes.
COORD console_buffer_size(const CONSOLE_SCREEN_BUFFER_INFO& info, COORD largest) {
  constexpr SHORT MOST = 999;
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  return COORD{std::max(columns, std::min(largest.X, MOST)), std::max(rows, std::min(largest.Y, MOST))};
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
  // A console window can never be larger than its buffer: the window
  // must lie inside it (SetConsoleWindowInfo), and the legacy console does
  // not let the user drag the window past the buffer's size. A buffer of
  // the starting window's size would keep the window from ever growing, so
  // ours is as large as the largest window the screen can show
  // (GetLargestConsoleWindowSize), and at least the starting window. A
  // window resized inside its buffer sends no size record (those come when
  // the buffer changes), so the back end also looks at the window while it
  // waits (WINDOW_WATCH_MS).
  SetConsoleScreenBufferSize(screen, console_buffer_size(info, GetLargestConsoleWindowSize(screen)));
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
  held_.store(true);
  input_.repaint = true;
  shown_cursor_ = -1;
  SetConsoleCtrlHandler(on_control, TRUE);
  if (exit_instance == nullptr) {
    std::atexit(release_held);
    SetUnhandledExceptionFilter(on_crash);
    std::signal(SIGABRT, on_abort);
    previous_terminate = std::set_terminate(on_terminate);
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
  // Keys typed ahead before the first screen count, as on the PC, unless the
  // window is too small for it.
  input_.held = !input_.layout.fits;
}

void ConsoleBackend::release() {
  RestoreTarget target{in_, original_, screen_};
  if (!console_restore(held_, saved_input_mode_, restore_calls, &target)) return;
  screen_ = nullptr;
}

ConsoleLayout ConsoleBackend::window_layout() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!held_.load() || !GetConsoleScreenBufferInfo(screen_, &info)) return input_.layout;
  return console_layout(info.srWindow.Top, info.srWindow.Left, info.srWindow.Bottom - info.srWindow.Top + 1,
                        info.srWindow.Right - info.srWindow.Left + 1, pc_screen_rows(), pc_screen_columns());
}

void ConsoleBackend::read_window() {
  if (!held_.load()) return;
  if (console_layout_changed(input_, window_layout())) need_present_ = true;
}

void ConsoleBackend::draw_notice() {
  if (!input_.repaint) return;  // drawn already for this size
  fill_blank(screen_);
  shown_.clear();
  for (const NoticeLine& line :
       size_notice(input_.layout.window_rows, input_.layout.window_cols, pc_screen_rows(), pc_screen_columns(), "console window")) {
    const std::wstring text(line.text.begin(), line.text.end());
    const COORD at{static_cast<SHORT>(input_.layout.window_left + line.col), static_cast<SHORT>(input_.layout.window_top + line.row)};
    DWORD written = 0;
    WriteConsoleOutputCharacterW(screen_, text.c_str(), static_cast<DWORD>(text.size()), at, &written);
  }
  show_cursor(screen_, false);
  shown_cursor_ = 0;
}

void ConsoleBackend::present() {
  need_present_ = false;
  if (!held_.load()) return;
  read_window();
  if (!input_.layout.fits) {
    draw_notice();
    console_screen_presented(input_);  // the notice in full: input stays held
    return;
  }
  if (input_.repaint) {
    fill_blank(screen_);
    shown_.clear();
  }
  const int rows = pc_screen_rows(), columns = pc_screen_columns();
  pc_displayed_screen(image_);

  std::vector<CHAR_INFO> buffer;
  for (const ConsoleRowRun run : console_changed_rows(shown_, image_, rows, columns)) {
    console_row_cells(image_, columns, run, cells_);
    buffer.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) {
      buffer[i].Char.UnicodeChar = static_cast<WCHAR>(cells_[i].character);
      buffer[i].Attributes = cells_[i].attributes;
    }
    SMALL_RECT area{static_cast<SHORT>(input_.layout.origin_col), static_cast<SHORT>(input_.layout.origin_row + run.first_row),
                    static_cast<SHORT>(input_.layout.origin_col + columns - 1),
                    static_cast<SHORT>(input_.layout.origin_row + run.first_row + run.row_count - 1)};
    WriteConsoleOutputW(screen_, buffer.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(run.row_count)},
                        COORD{0, 0}, &area);
  }
  shown_ = image_;

  const bool visible = (pc_state.cursor_start & 0x20) == 0;
  // A hidden cursor waits on the menu's bar, where screen readers look.
  PcMenuBar bar;
  const bool parked = !visible && pc_menu_bar_shown(bar);
  if (visible || parked) {
    const int row = parked ? bar.row : std::min<int>(pc_state.cursor_row, rows - 1);
    const int col = parked ? bar.column : std::min<int>(pc_state.cursor_col, columns - 1);
    SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(input_.layout.origin_col + col),
                                            static_cast<SHORT>(input_.layout.origin_row + row)});
  }
  if (shown_cursor_ != (visible ? 1 : 0)) {
    show_cursor(screen_, visible);
    shown_cursor_ = visible ? 1 : 0;
  }
  // The user sees the screen in this layout from now on.
  console_screen_presented(input_);
}

bool ConsoleBackend::take_control_events() {
  if (InterlockedExchange(&control_events, 0) == 0) return false;
  pc_feed_key(KEY_CTRL_C);
  return true;
}

bool ConsoleBackend::drain(int timeout_ms) {
  bool delivered = take_control_events();
  const DWORD wait = delivered ? 0 : timeout_ms < 0 ? WINDOW_WATCH_MS : static_cast<DWORD>(timeout_ms);
  const bool watch_console = held_.load() && !input_ended_;
  HANDLE handles[2] = {control_event, in_};
  WaitForMultipleObjects(watch_console ? 2 : 1, handles, FALSE, wait);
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
  // The whole batch through the pure rule first: a size record's layout is
  // the window's now, so a key after it waits for the screen drawn anew.
  batch_.clear();
  bool window_read = false;
  ConsoleLayout now;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    ConsoleInputRecord r;
    switch (record.EventType) {
      case KEY_EVENT:
        r.kind = ConsoleInputRecord::Kind::Key;
        r.key = key_record(record.Event.KeyEvent);
        break;
      case MOUSE_EVENT:
        if (!pc_state.mouse.installed) continue;
        r.kind = ConsoleInputRecord::Kind::Mouse;
        r.mouse = mouse_record(record.Event.MouseEvent);
        break;
      case WINDOW_BUFFER_SIZE_EVENT:
        if (!window_read) now = window_layout();
        window_read = true;
        r.kind = ConsoleInputRecord::Kind::Size;
        r.layout = now;
        break;
      default:
        continue;  // focus and menu records
    }
    batch_.push_back(r);
  }
  for (const ConsoleInputEvent& e : console_batch_events(batch_, input_, pc_screen_rows(), pc_screen_columns())) {
    if (e.is_key) {
      pc_feed_key(e.key);
    } else if (e.mouse.kind == ConsoleMouseEvent::Kind::Move) {
      if (pc_state.mouse.y / 8 == e.mouse.row && pc_state.mouse.x / 8 == e.mouse.column) continue;
      pc_feed_mouse_move(e.mouse.row, e.mouse.column);
    } else {
      pc_feed_mouse_button(e.mouse.button, e.mouse.kind == ConsoleMouseEvent::Kind::Press);
    }
    delivered = true;
  }
  if (input_.repaint) need_present_ = true;
  return delivered;
}

void ConsoleBackend::bell() {
  if (!held_.load()) return;
  DWORD written = 0;
  WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
}

void ConsoleBackend::print_line(const char* line) {
  release();
  console_write_text(stdout, std::string(line) + "\n");
}

void ConsoleBackend::print_error_line(const char* line) {
  release();
  // After the credit line, as it was printed (console_write_text flushes
  // standard output first).
  console_write_text(stderr, std::string(line) + "\n");
}

void ConsoleBackend::exit(int code) {
  release();
  std::fflush(stdout);
  console_pause_if_alone();
  std::exit(code);
}

namespace {

// Text to a file or a pipe: the UTF-8 bytes, each line ended by CRLF as the
// C library's text mode ends it, through WriteFile, whose result tells what
// the C library's flush does not (a full disk, a reader gone away). Sets
// errno to the reason when it fails, as the POSIX side's write does.
bool write_to_file(HANDLE handle, std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size() + utf8.size() / 8);
  for (const char c : utf8) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) {
      const int problem = file_problem_for_windows_error(GetLastError());
      errno = problem > 0 ? problem : EIO;  // an errno, for the caller's words
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool console_write_text(std::FILE* stream, std::string_view utf8) {
  // What the C library holds for either stream goes first, in order.
  std::fflush(stdout);
  std::fflush(stderr);
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;  // started without this stream
    return utf8.empty();
  }
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return write_to_file(handle, utf8);
  if (stream == stderr && !utf8.empty()) wrote_lines_to_read = true;
  const std::u16string wide = utf16_from_utf8(utf8);
  const auto* text = reinterpret_cast<const wchar_t*>(wide.data());
  size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    if (!WriteConsoleW(handle, text + done, chunk, &written, nullptr) || written == 0) {
      errno = EIO;  // for the caller's message: the console took no more
      return false;
    }
    done += written;
  }
  return true;
}


void console_pause_if_alone() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved_mode = 0;
  const bool input_is_console = in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &saved_mode);
  DWORD processes[4];
  const DWORD count = GetConsoleProcessList(processes, 4);
  if (!console_waits_at_end(count, wrote_lines_to_read, input_is_console)) return;
  console_write_text(stderr, "Press any key to close this window.");
  // Keys typed before the question do not answer it; one key, unechoed.
  FlushConsoleInputBuffer(in);
  SetConsoleMode(in, ENABLE_PROCESSED_INPUT);
  if (control_event == nullptr) control_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  InterlockedExchange(&control_events, 0);
  SetConsoleCtrlHandler(on_control, TRUE);
  for (bool closing = false; !closing;) {
    HANDLE handles[2] = {in, control_event};
    const DWORD woke = WaitForMultipleObjects(control_event != nullptr ? 2 : 1, handles, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 || InterlockedExchange(&control_events, 0) != 0) break;  // Ctrl-C, or the window closed
    INPUT_RECORD records[16];
    DWORD read = 0;
    if (!ReadConsoleInputW(in, records, 16, &read)) break;
    for (DWORD i = 0; i < read; ++i)
      if (records[i].EventType == KEY_EVENT && console_closing_key(key_record(records[i].Event.KeyEvent))) closing = true;
  }
  SetConsoleMode(in, saved_mode);
  FlushConsoleInputBuffer(in);  // the rest of the key's records are not the shell's
  console_write_text(stderr, "\n");
}
