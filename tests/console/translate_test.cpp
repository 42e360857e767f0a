/*
 * Checks the translation of console input into PC keys and mouse events, and of text screens into
 * console cells, through plain records and values, so no real console is needed. Small builders
 * make the records, tables pair them with the results expected, and parameterised tests run each
 * row as a test of its own. Mouse and batch calls change a state object passed to them, so those
 * tests compare the state left behind as well as the events. The sequence tests carry one such
 * state through several calls, where the order of the calls decides the result.
 */
#include "platform/console/translate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace {

// ---- Key records ------------------------------------------------------------

constexpr uint32_t SHIFT = CONSOLE_SHIFT, LCTRL = CONSOLE_LEFT_CTRL, RCTRL = CONSOLE_RIGHT_CTRL,
                   LALT = CONSOLE_LEFT_ALT, RALT = CONSOLE_RIGHT_ALT, ENHANCED = CONSOLE_ENHANCED_KEY;

// An expected code of 0 means the record gives no key. Most plain codes hold a scan code in the
// high byte and the character in the low one: 0x1E61 is scan code 0x1E with 'a' (0x61).
struct KeyCase {
  // The name becomes the suffix of the generated test, so it must be unique within its table and
  // hold only letters, digits and underscores.
  const char* name;
  ConsoleKeyRecord record;
  KeyCode expected;
};

// Leaves key_down and repeat_count at the defaults of ConsoleKeyRecord. The tables count on those
// defaults meaning one press, since they expect a repeat of 1 for every record that gives a key.
ConsoleKeyRecord down(uint16_t vk, uint16_t scan, char16_t ch, uint32_t modifiers = 0) {
  ConsoleKeyRecord r;
  r.virtual_key = vk;
  r.scan_code = scan;
  r.character = ch;
  r.control_keys = modifiers;
  return r;
}

ConsoleKeyRecord up(uint16_t vk, uint16_t scan, char16_t ch) {
  ConsoleKeyRecord r = down(vk, scan, ch);
  r.key_down = false;
  return r;
}

// Where a character has a US key, that key sets the high byte, not the record's own scan code: 'z'
// sent with scan 0x15 gives 0x2C7A, and the keypad's '2' with scan 0x50 gives the same 0x0332 as
// the digit row. Keys without a character are known by virtual key or, when that is 0, by scan
// code. Right Alt with left Ctrl still types its character, '@' as 0x0340, while left Alt with a
// letter gives nothing.
const KeyCase key_cases[] = {
    {"LetterLower", down(0x41, 0x1E, u'a'), 0x1E61},
    {"LetterUpperWithShift", down(0x41, 0x1E, u'A', SHIFT), 0x1E41},
    {"LetterFromAnotherLayoutGetsTheUsKey", down(0x5A, 0x15, u'z'), 0x2C7A},
    {"Digit", down(0x32, 0x03, u'2'), 0x0332},
    {"KeypadDigitWithNumLock", down(0x62, 0x50, u'2'), 0x0332},
    {"Space", down(0x20, 0x39, u' '), 0x3920},
    {"Enter", down(0x0D, 0x1C, u'\r'), KEY_ENTER},
    {"KeypadEnter", down(0x0D, 0x1C, u'\r', ENHANCED), KEY_ENTER},
    {"EscapeWithItsCharacter", down(0x1B, 0x01, u'\x1b'), KEY_ESCAPE},
    {"EscapeWithoutCharacter", down(0x1B, 0x01, 0), KEY_ESCAPE},
    {"CtrlC", down(0x43, 0x2E, u'\x03', LCTRL), KEY_CTRL_C},
    {"CtrlCRightCtrl", down(0x43, 0x2E, u'\x03', RCTRL), KEY_CTRL_C},
    {"Tab", down(0x09, 0x0F, u'\t'), 0x0F09},
    {"ShiftTab", down(0x09, 0x0F, u'\t', SHIFT), 0x0F00},
    {"Backspace", down(0x08, 0x0E, u'\b'), 0x0E08},
    {"Up", down(0x26, 0x48, 0), KEY_UP},
    {"Down", down(0x28, 0x50, 0), KEY_DOWN},
    {"Left", down(0x25, 0x4B, 0), KEY_LEFT},
    {"Right", down(0x27, 0x4D, 0), KEY_RIGHT},
    {"Home", down(0x24, 0x47, 0), KEY_HOME},
    {"End", down(0x23, 0x4F, 0), KEY_END},
    {"DownEnhanced", down(0x28, 0x50, 0, ENHANCED), KEY_DOWN},
    {"ShiftDown", down(0x28, 0x50, 0, SHIFT), KEY_DOWN},
    {"PageUp", down(0x21, 0x49, 0), 0x4900},
    {"PageDown", down(0x22, 0x51, 0), 0x5100},
    {"Insert", down(0x2D, 0x52, 0), 0x5200},
    {"Delete", down(0x2E, 0x53, 0), 0x5300},
    {"F1", down(0x70, 0x3B, 0), 0x3B00},
    {"F10", down(0x79, 0x44, 0), 0x4400},
    {"HomeByScanCodeOnly", down(0, 0x47, 0), KEY_HOME},
    {"DownByScanCodeOnly", down(0, 0x50, 0), KEY_DOWN},
    {"AltGrCharacter", down(0x51, 0x10, u'@', RALT | LCTRL), 0x0340},
    // Nothing the BIOS keyboard read would report.
    {"KeyUp", up(0x41, 0x1E, u'a'), 0},
    {"EscapeUp", up(0x1B, 0x01, 0), 0},
    {"ShiftAlone", down(0x10, 0x2A, 0, SHIFT), 0},
    {"CtrlAlone", down(0x11, 0x1D, 0, LCTRL), 0},
    {"AltAlone", down(0x12, 0x38, 0, LALT), 0},
    {"LeftShiftAlone", down(0xA0, 0x2A, 0, SHIFT), 0},
    {"CapsLock", down(0x14, 0x3A, 0), 0},
    {"NumLock", down(0x90, 0x45, 0), 0},
    {"WindowsKey", down(0x5B, 0x5B, 0, ENHANCED), 0},
    {"AltLetter", down(0x41, 0x1E, u'a', LALT), 0},
    {"AltDown", down(0x28, 0x50, 0, LALT), 0},
    {"CtrlDown", down(0x28, 0x50, 0, LCTRL), 0},
    {"F11", down(0x7A, 0x57, 0), 0},
    {"NoKeyAtAll", down(0, 0, 0), 0},
    {"AccentedLetter", down(0xDE, 0x28, u'\u00e9'), 0},
    {"SurrogateHalf", down(0, 0, u'\xd83d'), 0},
};

class ConsoleKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKey, GivesThePcKey) {
  const KeyCase& c = GetParam();
  // The message repeats the actual code in hex, because the codes in the table are written that
  // way and a decimal mismatch would be hard to match to a row.
  EXPECT_EQ(console_key(c.record), c.expected) << std::hex << console_key(c.record);
  // The repeat count has to agree with console_key: 0 for a record that gives no key, so that a
  // caller looping on the count sends nothing, and 1 for a single press.
  EXPECT_EQ(console_key_repeats(c.record), c.expected == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Records, ConsoleKey, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// Every key of the PC's table comes from some key record: any virtual-key
// code, alone, with Shift or with Ctrl, without a character or with one of
// the control characters that are keys of the table.
TEST(ConsoleKeyReach, EveryKeyOfThePcsTableComesFromTheConsole) {
  std::set<KeyCode> given;
  // The scan code is left at 0, so the virtual key, character and modifiers alone must be enough.
  // That makes 256 codes by 6 characters by 3 modifier states, or 4608 records; most give 0 or a
  // key already in the set, which does no harm.
  for (uint16_t vk = 0; vk < 0x100; ++vk)
    for (const char16_t character : {u'\0', u'\x03', u'\b', u'\t', u'\r', u'\x1b'})
      for (const uint32_t modifiers : {0u, SHIFT, LCTRL}) given.insert(console_key(down(vk, 0, character, modifiers)));
  for (const PcNamedKey& key : pc_named_keys) EXPECT_EQ(given.count(key.code), 1u) << key.label;
}

// A count of 0 on a pressed key still means one press, and 1000 is cut to CONSOLE_MAX_REPEAT. The
// row with 3 needs that limit to be at least 3.
TEST(ConsoleKeyRepeats, AHeldKeyRepeatsUpToTheLimit) {
  const struct {
    uint16_t count, expected;
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {CONSOLE_MAX_REPEAT, CONSOLE_MAX_REPEAT}, {1000, CONSOLE_MAX_REPEAT}};
  for (const auto& c : cases) {
    ConsoleKeyRecord r = down(0x28, 0x50, 0);
    r.repeat_count = c.count;
    EXPECT_EQ(console_key_repeats(r), c.expected) << c.count;
    // The same record turned into a release must give 0 whatever its count, so the key state is
    // decided before the count is raised to 1 or capped.
    r.key_down = false;
    EXPECT_EQ(console_key_repeats(r), 0) << c.count;
  }
}

// ---- Mouse records ------------------------------------------------------------

using Kind = ConsoleMouseEvent::Kind;

// Positions here are row first, then column, in screen coordinates, while the records made by
// mouse() take x first. The button is compared for presses and releases only, so the 0 in a Move
// is a filler.
struct Expected {
  Kind kind;
  int button;
  uint16_t row, column;
};

// One record is translated from the button state before, and both the events and the button state
// after are checked. A button lost from the state would only show up in a later record, which is
// why the state is part of each row.
struct MouseCase {
  const char* name;
  ConsoleLayout layout;
  ConsoleMouseButtons before;
  ConsoleMouseRecord record;
  std::vector<Expected> expected;
  ConsoleMouseButtons after;
};

constexpr int ROWS = 25, COLUMNS = 80;
// The layouts are defined above the tables because objects in one file are initialised in the
// order they are defined, and the tables copy these. The first four arguments are the window's
// top, left, rows and columns.
const ConsoleLayout at_corner = console_layout(0, 0, 25, 80, ROWS, COLUMNS);
// The spare space is halved on each axis: (30 - 25) / 2 gives row 2 and (100 - 80) / 2 gives
// column 10.
const ConsoleLayout centred = console_layout(0, 0, 30, 100, ROWS, COLUMNS);  // origin (2, 10)
const ConsoleLayout too_small = console_layout(0, 0, 20, 60, ROWS, COLUMNS);

// x is the column and y the row, so mouse(10, 5, ...) is expected as row 5, column 10.
ConsoleMouseRecord mouse(int16_t x, int16_t y, uint32_t buttons, uint32_t flags = 0) { return {x, y, buttons, flags}; }

constexpr uint32_t L = CONSOLE_LEFT_BUTTON, R = CONSOLE_RIGHT_BUTTON;

// The first mask holds buttons whose press was passed on, so their release is still owed. The
// second holds buttons pressed while the screen did not fit; their release must be swallowed, or
// the driver would get a release without a press.
const ConsoleMouseButtons none{0, 0}, left{L, 0}, right{R, 0}, both{L | R, 0}, left_ignored{0, L};

// Each record that gets through gives a Move first, then the button changes in order of button
// number, so a press lands where the pointer already is. The window origin is subtracted and the
// result clamped: with origin (2, 10), x 89 and y 26 give row 24, column 79, while x 99 and y 29
// would give 27, 89 and are pulled back to 24, 79. Wheel records have bits set in the upper half
// of the mask, which must not disturb the buttons held.
const MouseCase mouse_cases[] = {
    {"MoveOnly", at_corner, none, mouse(10, 5, 0, CONSOLE_MOUSE_MOVED), {{Kind::Move, 0, 5, 10}}, none},
    {"LeftPress", at_corner, none, mouse(10, 5, L), {{Kind::Move, 0, 5, 10}, {Kind::Press, 0, 5, 10}}, left},
    {"LeftRelease", at_corner, left, mouse(10, 5, 0), {{Kind::Move, 0, 5, 10}, {Kind::Release, 0, 5, 10}}, none},
    {"RightPress", at_corner, none, mouse(3, 7, R), {{Kind::Move, 0, 7, 3}, {Kind::Press, 1, 7, 3}}, right},
    {"RightWhileLeftHeld", at_corner, left, mouse(3, 7, L | R), {{Kind::Move, 0, 7, 3}, {Kind::Press, 1, 7, 3}},
     both},
    {"BothReleasedTogether", at_corner, both, mouse(3, 7, 0),
     {{Kind::Move, 0, 7, 3}, {Kind::Release, 0, 7, 3}, {Kind::Release, 1, 7, 3}}, none},
    {"DragWithLeftHeld", at_corner, left, mouse(4, 4, L, CONSOLE_MOUSE_MOVED), {{Kind::Move, 0, 4, 4}}, left},
    {"SecondClickOfADoubleClick", at_corner, none, mouse(10, 5, L, CONSOLE_DOUBLE_CLICK),
     {{Kind::Move, 0, 5, 10}, {Kind::Press, 0, 5, 10}}, left},
    {"MiddleButtonIgnored", at_corner, none, mouse(10, 5, 0x0004), {{Kind::Move, 0, 5, 10}}, none},
    {"WheelGivesNothing", at_corner, none, mouse(10, 5, 0x00780000, CONSOLE_MOUSE_WHEELED), {}, none},
    {"WheelKeepsTheButtonsHeld", at_corner, left, mouse(10, 5, 0xFF880000 | L, CONSOLE_MOUSE_HWHEELED), {}, left},
    {"CentredOrigin", centred, none, mouse(10, 2, L), {{Kind::Move, 0, 0, 0}, {Kind::Press, 0, 0, 0}}, left},
    {"CentredFarCorner", centred, none, mouse(89, 26, 0), {{Kind::Move, 0, 24, 79}}, none},
    {"BesideTheScreenTopLeft", centred, none, mouse(0, 0, 0), {{Kind::Move, 0, 0, 0}}, none},
    {"BesideTheScreenBottomRight", centred, none, mouse(99, 29, 0), {{Kind::Move, 0, 24, 79}}, none},
    // While the notice shows nothing reaches the driver.
    {"TooSmallMove", too_small, none, mouse(10, 5, 0, CONSOLE_MOUSE_MOVED), {}, none},
    {"TooSmallPressIgnoredUntilReleased", too_small, none, mouse(10, 5, L), {}, left_ignored},
    {"TooSmallReleaseWaitsForTheScreen", too_small, left, mouse(10, 5, 0), {}, left},
    {"WaitingReleaseWhenTheScreenShows", at_corner, left, mouse(10, 5, 0),
     {{Kind::Move, 0, 5, 10}, {Kind::Release, 0, 5, 10}}, none},
    {"IgnoredPressStillHeld", at_corner, left_ignored, mouse(10, 5, L), {{Kind::Move, 0, 5, 10}}, left_ignored},
    {"IgnoredPressReleased", at_corner, left_ignored, mouse(10, 5, 0), {{Kind::Move, 0, 5, 10}}, none},
    {"OtherButtonWhileOneIsIgnored", at_corner, left_ignored, mouse(10, 5, L | R),
     {{Kind::Move, 0, 5, 10}, {Kind::Press, 1, 5, 10}}, ConsoleMouseButtons{R, L}},
};

class ConsoleMouse : public ::testing::TestWithParam<MouseCase> {};

TEST_P(ConsoleMouse, GivesTheDriverEvents) {
  const MouseCase& c = GetParam();
  // A copy is needed because the call updates the buttons in place and the row itself is const.
  ConsoleMouseButtons buttons = c.before;
  const std::vector<ConsoleMouseEvent> got = console_mouse_events(c.record, buttons, c.layout, ROWS, COLUMNS);
  // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, c.expected[i].kind) << i;
    // A Move has no button of its own, so whatever the field holds is not compared.
    if (got[i].kind != Kind::Move) {
      EXPECT_EQ(got[i].button, c.expected[i].button) << i;
    }
    EXPECT_EQ(got[i].row, c.expected[i].row) << i;
    EXPECT_EQ(got[i].column, c.expected[i].column) << i;
  }
  EXPECT_EQ(buttons.held, c.after.held);
  EXPECT_EQ(buttons.ignored, c.after.ignored);
}

INSTANTIATE_TEST_SUITE_P(Records, ConsoleMouse, ::testing::ValuesIn(mouse_cases),
                         [](const ::testing::TestParamInfo<MouseCase>& p) { return std::string(p.param.name); });

TEST(ConsoleMouseSequence, AClickStartedUnseenNeverReachesTheDriver) {
  // Pressed while the notice shows, released once the screen is back: no
  // event but the moves; the next click counts in full.
  ConsoleMouseButtons buttons;
  // This press puts the left button among the ignored ones. It stays there through the second
  // call, where it is still down, and the third call clears it, so those two give a Move each and
  // nothing else.
  EXPECT_TRUE(console_mouse_events(mouse(10, 5, L), buttons, too_small, ROWS, COLUMNS).empty());
  EXPECT_EQ(console_mouse_events(mouse(10, 5, L), buttons, at_corner, ROWS, COLUMNS).size(), 1u);
  EXPECT_EQ(console_mouse_events(mouse(10, 5, 0), buttons, at_corner, ROWS, COLUMNS).size(), 1u);
  const auto press = console_mouse_events(mouse(10, 5, L), buttons, at_corner, ROWS, COLUMNS);
  // The size is checked before entry 1 is read; entry 0 is the Move that goes ahead of the press.
  ASSERT_EQ(press.size(), 2u);
  EXPECT_EQ(press[1].kind, Kind::Press);
  const auto release = console_mouse_events(mouse(10, 5, 0), buttons, at_corner, ROWS, COLUMNS);
  ASSERT_EQ(release.size(), 2u);
  EXPECT_EQ(release[1].kind, Kind::Release);
}

// ---- Layout and the size notice -------------------------------------------------

struct LayoutCase {
  int top, left, rows, columns;
  bool fits;
  int origin_row, origin_col;
};

// The origin is the window's top left plus half the spare space: a 45 by 120 window at 10,5 gives
// 10 + 20 / 2 = 20 and 5 + 40 / 2 = 25. An odd spare row or column is rounded down, so 26 by 81
// stays at 0,0. When either axis is too short the origin is the window's own corner, as with
// 100,0.
TEST(ConsoleLayoutTable, CentresTheScreenOrSaysItDoesNotFit) {
  const LayoutCase cases[] = {
      {0, 0, 25, 80, true, 0, 0},    {0, 0, 30, 100, true, 2, 10},  {0, 0, 26, 81, true, 0, 0},
      {0, 0, 27, 82, true, 1, 1},    {300, 0, 25, 80, true, 300, 0}, {10, 5, 45, 120, true, 20, 25},
      {0, 0, 24, 80, false, 0, 0},   {0, 0, 25, 79, false, 0, 0},   {0, 0, 1, 1, false, 0, 0},
      {100, 0, 20, 60, false, 100, 0},
  };
  for (const LayoutCase& c : cases) {
    const ConsoleLayout l = console_layout(c.top, c.left, c.rows, c.columns, ROWS, COLUMNS);
    const std::string where = std::to_string(c.columns) + " x " + std::to_string(c.rows) + " at " +
                              std::to_string(c.top) + "," + std::to_string(c.left);
    EXPECT_EQ(l.fits, c.fits) << where;
    EXPECT_EQ(l.origin_row, c.origin_row) << where;
    EXPECT_EQ(l.origin_col, c.origin_col) << where;
    // The window's size is kept even when the screen does not fit.
    EXPECT_EQ(l.window_rows, c.rows) << where;
    EXPECT_EQ(l.window_cols, c.columns) << where;
  }
}

// ---- Batches of input records ---------------------------------------------------

ConsoleInputRecord key_in(char c) {
  ConsoleInputRecord r;
  r.kind = ConsoleInputRecord::Kind::Key;
  r.key = down(static_cast<uint16_t>(c - 'a' + 0x41), 0x1E, static_cast<char16_t>(c));
  return r;
}
ConsoleInputRecord ctrl_c_in() {
  ConsoleInputRecord r;
  r.kind = ConsoleInputRecord::Kind::Key;
  r.key = down(0x43, 0x2E, u'\x03', LCTRL);
  return r;
}
ConsoleInputRecord size_in(const ConsoleLayout& layout) {
  ConsoleInputRecord r;
  r.kind = ConsoleInputRecord::Kind::Size;
  r.layout = layout;
  return r;
}
ConsoleInputRecord mouse_in(int16_t x, int16_t y, uint32_t buttons) {
  ConsoleInputRecord r;
  r.kind = ConsoleInputRecord::Kind::Mouse;
  r.mouse = mouse(x, y, buttons);
  return r;
}
// A record left at its defaults stands for input that gives no event; the KeysPass row puts it
// between two keys to show that it neither adds anything nor holds back the key after it.
ConsoleInputRecord focus_in() { return ConsoleInputRecord{}; }

// The events as text: "a" for a key's character, "^C", "m5,10" a move,
// "p0" and "r0" a press and a release of button 0.
std::string events_text(const std::vector<ConsoleInputEvent>& events) {
  std::string text;
  for (const ConsoleInputEvent& e : events) {
    if (!text.empty()) text += ' ';
    if (e.is_key) {
      // Ctrl-C is tested first to get a readable name. For other keys the low byte of the code is
      // the character, so 0x1E61 prints as "a"; a key without a character would not print usefully
      // here.
      text += e.key == KEY_CTRL_C ? std::string("^C") : std::string(1, static_cast<char>(e.key & 0xFF));
    } else if (e.mouse.kind == Kind::Move) {
      text += "m" + std::to_string(e.mouse.row) + "," + std::to_string(e.mouse.column);
    } else {
      text += (e.mouse.kind == Kind::Press ? "p" : "r") + std::to_string(e.mouse.button);
    }
  }
  return text;
}

// The layout and the held flag are given before and after the batch. Rows that start held must not
// contain a size record: such a record asks for a repaint again, and the test's repaint check
// expects none when input was already held.
struct BatchCase {
  const char* name;
  ConsoleLayout start;
  bool held_before;
  std::vector<ConsoleInputRecord> records;
  std::string events;
  bool held_after;
  ConsoleLayout end;
};

const ConsoleLayout moved = console_layout(5, 0, 25, 80, ROWS, COLUMNS);  // the window scrolled in its buffer

// Records are taken in order, and a size record holds back whatever follows it in the batch, while
// events before it stand. In the last row the move and press go out as "m5,10 p0", then the resize
// stops the release. Ctrl-C passes even while held, so the user can still leave, but it does not
// lift the hold: the 'a' after it is still kept back.
const BatchCase batch_cases[] = {
    {"KeysPass", at_corner, false, {key_in('a'), focus_in(), key_in('b')}, "a b", false, at_corner},
    // The screen is still where it was before the resize: a key after the
    // size record waits for it to be drawn in the new window.
    {"AKeyRightAfterAGrowWaitsForTheScreen", at_corner, false, {key_in('a'), size_in(centred), key_in('b')}, "a", true,
     centred},
    {"AKeyAfterTheNoticeWentAwayWaits", too_small, false, {size_in(at_corner), key_in('a')}, "", true, at_corner},
    {"AKeyAfterAShrinkWaits", at_corner, false, {size_in(too_small), key_in('a')}, "", true, too_small},
    {"ScrollingTheWindowWaitsToo", at_corner, false, {size_in(moved), key_in('a')}, "", true, moved},
    // The buffer changed even where the window did not: what was shown may
    // have moved.
    {"ASizeRecordThatKeepsTheWindowHoldsToo", at_corner, false, {key_in('a'), size_in(at_corner), key_in('b')}, "a",
     true, at_corner},
    // Held from a batch before: nothing until presented.
    {"HeldFromTheBatchBefore", centred, true, {key_in('a'), key_in('b')}, "", true, centred},
    {"CtrlCAlwaysLeaves", at_corner, false, {size_in(too_small), ctrl_c_in(), key_in('a')}, "^C", true, too_small},
    {"CtrlCWhileHeld", centred, true, {ctrl_c_in()}, "^C", true, centred},
    {"TwoResizesInOneBatch", at_corner, false, {size_in(too_small), key_in('a'), size_in(centred), key_in('b')}, "",
     true, centred},
    // A click after a resize: the pointer moves nowhere unseen, the press is
    // ignored until its release.
    {"AClickAfterAResizeIsIgnored", at_corner, false, {size_in(centred), mouse_in(10, 5, L), mouse_in(10, 5, 0)}, "",
     true, centred},
    {"AClickBeforeTheResizeCounts", at_corner, false, {mouse_in(10, 5, L), size_in(centred), mouse_in(10, 5, 0)},
     "m5,10 p0", true, centred},
};

class ConsoleBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ConsoleBatch, HoldsInputUntilTheScreenIsPresented) {
  const BatchCase& c = GetParam();
  // A fresh state for each row; repaint is left at its default, which has to be false for the rows
  // that end without a hold.
  ConsoleInputState state;
  state.layout = c.start;
  state.held = c.held_before;
  EXPECT_EQ(events_text(console_batch_events(c.records, state, ROWS, COLUMNS)), c.events);
  EXPECT_EQ(state.held, c.held_after);
  EXPECT_TRUE(console_same_layout(state.layout, c.end));
  // Whatever held input asks for every cell drawn anew.
  EXPECT_EQ(state.repaint, c.held_after && !c.held_before);
}

INSTANTIATE_TEST_SUITE_P(Records, ConsoleBatch, ::testing::ValuesIn(batch_cases),
                         [](const ::testing::TestParamInfo<BatchCase>& p) { return std::string(p.param.name); });

// Presenting a screen does two things: it settles the repaint in any case, and it ends the hold
// only when the layout fits. Both halves are needed, or input would act on a screen the user
// cannot see.
TEST(ConsoleBatchSequence, InputCountsAgainOnceTheScreenIsPresentedInAWindowItFits) {
  ConsoleInputState state;
  state.layout = at_corner;
  EXPECT_EQ(events_text(console_batch_events({size_in(too_small), key_in('a')}, state, ROWS, COLUMNS)), "");
  EXPECT_TRUE(state.repaint);
  console_screen_presented(state);  // the notice: still held, but drawn in full
  EXPECT_TRUE(state.held);
  EXPECT_FALSE(state.repaint);
  // The state is already held with its repaint done, yet the new size must ask for another full
  // drawing, because the notice drawn before was for the old window.
  EXPECT_EQ(events_text(console_batch_events({size_in(centred), key_in('b')}, state, ROWS, COLUMNS)), "");
  EXPECT_TRUE(state.repaint);
  console_screen_presented(state);
  EXPECT_FALSE(state.held);
  EXPECT_FALSE(state.repaint);
  // The 'a' and 'b' kept back earlier are gone, not queued: the text starts with "c". The click at
  // x 10, y 2 lands on the centred origin (2, 10), hence row 0, column 0.
  EXPECT_EQ(events_text(console_batch_events({key_in('c'), mouse_in(10, 2, L)}, state, ROWS, COLUMNS)), "c m0,0 p0");
  // The window read again between batches counts as a size record.
  EXPECT_FALSE(console_layout_changed(state, centred));
  EXPECT_FALSE(state.held);
  // A layout that differs sets the hold just as a size record in a batch does, so the 'd' in the
  // next batch gives nothing. The unchanged layout just before it must leave input flowing.
  EXPECT_TRUE(console_layout_changed(state, at_corner));
  EXPECT_EQ(events_text(console_batch_events({key_in('d')}, state, ROWS, COLUMNS)), "");
}

// ---- The end in a window of its own -------------------------------------------

TEST(ConsoleWaitsAtEnd, OnlyAloneInItsConsoleWithLinesToRead) {
  // All three conditions must hold at once: exactly one process on the console, lines printed, and
  // input that comes from a console. Waiting in any other case would stall a prompt or wait for a
  // key that cannot come.
  const struct {
    uint32_t processes;
    bool lines, input_console, waits;
  } cases[] = {
      {1, true, true, true},     // double-clicked in Explorer, a reason printed
      {1, false, true, false},   // nothing to read: it closes at once
      {2, true, true, false},    // a command prompt (cmd, PowerShell) holds the console too
      {3, true, true, false},    // a prompt started from another program's console
      {0, true, true, false},    // the count could not be had: never wait on a guess
      {1, true, false, false},   // input redirected: no key can come
      {2, false, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console_waits_at_end(c.processes, c.lines, c.input_console), c.waits)
        << c.processes << " " << c.lines << " " << c.input_console;
}

// This is wider than console_key: an accented letter with no US key gives 0 there but closes here,
// since any real key press is an answer. Modifiers, locks and releases are left out, so letting go
// of a key pressed earlier does not close the window.
TEST(ConsoleClosingKey, AnyKeyPressedButAModifierAlone) {
  const struct {
    ConsoleKeyRecord record;
    bool closes;
  } cases[] = {
      {down(0x41, 0x1E, u'a'), true},
      {down(0x0D, 0x1C, u'\r'), true},
      {down(0x20, 0x39, u' '), true},
      {down(0x1B, 0x01, 0), true},
      {down(0x70, 0x3B, 0), true},             // F1
      {down(0x41, 0x1E, 0, LALT), true},       // Alt with a key
      {down(0xE9, 0x00, u'\u00e9'), true},     // a character with no US key
      {down(0x10, 0x2A, 0, SHIFT), false},     // Shift alone
      {down(0x11, 0x1D, 0, LCTRL), false},     // Ctrl alone
      {down(0x12, 0x38, 0, LALT), false},      // Alt alone
      {down(0x14, 0x3A, 0), false},            // Caps Lock
      {down(0x5B, 0x5B, 0), false},            // the Windows key
      {up(0x41, 0x1E, u'a'), false},           // a release from before the question
  };
  for (const auto& c : cases) EXPECT_EQ(console_closing_key(c.record), c.closes) << c.record.virtual_key;
}

// ---- Giving the console back ----------------------------------------------------

TEST(ConsoleRestoreMode, QuickEditAndInsertComeBackWithTheirFlag) {
  // Windows heeds the quick edit and insert bits only when the extended flags bit is set in the
  // same call, so a saved mode with either of them gets that bit added. Modes without them must
  // come back unchanged.
  const struct {
    uint32_t saved, restored;
  } cases[] = {
      {0x0007, 0x0007},  // processed, line and echo input
      {0x0007 | CONSOLE_QUICK_EDIT_MODE, 0x0007 | CONSOLE_QUICK_EDIT_MODE | CONSOLE_EXTENDED_FLAGS},
      {0x0007 | CONSOLE_INSERT_MODE, 0x0007 | CONSOLE_INSERT_MODE | CONSOLE_EXTENDED_FLAGS},
      {0x01F7, 0x01F7},  // both, the flag and more: as they were
      {0x0000, 0x0000},
      {0x0200, 0x0200},  // virtual terminal input stays as it was
  };
  for (const auto& c : cases) EXPECT_EQ(console_restored_input_mode(c.saved), c.restored) << c.saved;
}

// The calls as a log, for the restore step without a console.
struct RestoreLog {
  std::string calls;
};
// The entries are matched by position, so their order must follow the fields of
// ConsoleRestoreCalls. The lambdas capture nothing and reach the log through the pointer given to
// console_restore; each adds a word and a space, so the order of calls can be checked as one
// string.
const ConsoleRestoreCalls logged_calls = {
    [](void* log) { static_cast<RestoreLog*>(log)->calls += "show-first "; },
    [](void* log, uint32_t mode) { static_cast<RestoreLog*>(log)->calls += "mode=" + std::to_string(mode) + " "; },
    [](void* log) { static_cast<RestoreLog*>(log)->calls += "flush "; },
    [](void* log) { static_cast<RestoreLog*>(log)->calls += "close "; },
};

TEST(ConsoleRestore, GivesTheConsoleBackInOrderAndOnlyOnce) {
  RestoreLog log;
  // The flag says whether the console is still to be given back. The first call clears it and does
  // the work; a later call finds it false, returns false and calls nothing.
  std::atomic<bool> held{true};
  EXPECT_TRUE(console_restore(held, 0x0047, logged_calls, &log));
  // The saved mode 0x0047 has the quick edit bit, so the mode set is 0x0047 | 0x0080 = 0x00C7,
  // logged in decimal as 199.
  EXPECT_EQ(log.calls, "show-first mode=" + std::to_string(0x0047 | 0x0080) + " flush close ");
  EXPECT_FALSE(held.load());
  // The next way out (exit after abort's handler, terminate then abort)
  // finds nothing to give back.
  EXPECT_FALSE(console_restore(held, 0x0047, logged_calls, &log));
  EXPECT_EQ(log.calls, "show-first mode=" + std::to_string(0x0047 | 0x0080) + " flush close ");
}

TEST(ConsoleRestore, NothingWhenTheConsoleWasNeverTaken) {
  RestoreLog log;
  std::atomic<bool> held{false};
  EXPECT_FALSE(console_restore(held, 0x0007, logged_calls, &log));
  EXPECT_EQ(log.calls, "");
}

// ---- Frames to console cells --------------------------------------------------------

TEST(ConsoleCells, EveryCharacterByItsGlyphEveryAttributeAsItIs) {
  // The counters are int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  // ASSERT stops at the first bad pair instead of reporting up to 65536 of them.
  for (int ch = 0; ch < 256; ++ch)
    for (int attr = 0; attr < 256; ++attr) {
      const ConsoleCell cell = console_cell(make_cell(static_cast<uint8_t>(ch), static_cast<Attribute>(attr)));
      ASSERT_EQ(cell.character, static_cast<char16_t>(cp437_to_unicode(static_cast<uint8_t>(ch)))) << ch;
      ASSERT_EQ(cell.attributes, attr) << ch << " " << attr;
    }
}

TEST(ConsoleCells, KnownGlyphs) {
  const struct {
    uint8_t byte;
    char16_t glyph;
  } cases[] = {{'A', u'A'}, {0, u' '}, {0xC9, u'\u2554'}, {0xB0, u'\u2591'}, {0xC4, u'\u2500'},
               {0x82, u'\u00e9'}, {0x9B, u'\u00a2'}, {0xFE, u'\u25a0'}, {0xFF, u'\u00a0'}};
  // The byte is widened to int so that a failure prints its number; a uint8_t would go to the
  // stream as a raw character.
  for (const auto& c : cases) EXPECT_EQ(console_cell(make_cell(c.byte, 0x1F)).character, c.glyph) << int{c.byte};
  // Bit 7 is passed on: the console shows it as a bright background.
  EXPECT_EQ(console_cell(make_cell('x', 0x8F)).attributes, 0x008F);
}

std::vector<ScreenCell> screen_of(Attribute attr) {
  return std::vector<ScreenCell>(static_cast<size_t>(ROWS * COLUMNS), make_cell(' ', attr));
}

// Flipping one bit makes the cell differ from its old value whatever that was. Doing it twice to
// the same cell would restore it, so a case must not list a cell twice; "row twice" uses two
// columns of row 7.
void change(std::vector<ScreenCell>& screen, int row, int column) {
  ScreenCell& cell = screen[static_cast<size_t>(row * COLUMNS + column)];
  cell = static_cast<ScreenCell>(cell ^ 0x0100);
}

// Changed rows that touch are joined into one run, and an unchanged row between them splits it.
// Rows 0, 1, 23 and 24 give {0, 2} and {23, 2}. The changes sit at both ends of rows and of the
// screen, where an index off by one would show.
TEST(ConsoleChangedRows, OnlyTheRowsThatChangedInRuns) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changes;  // row, column
    std::vector<std::pair<int, int>> runs;     // first row, count
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one cell", {{3, 40}}, {{3, 1}}},
      {"first cell", {{0, 0}}, {{0, 1}}},
      {"last cell", {{24, 79}}, {{24, 1}}},
      {"two rows together", {{3, 0}, {4, 79}}, {{3, 2}}},
      {"two apart", {{3, 0}, {10, 5}}, {{3, 1}, {10, 1}}},
      {"row twice", {{7, 1}, {7, 2}}, {{7, 1}}},
      {"top and bottom", {{0, 10}, {1, 10}, {23, 0}, {24, 0}}, {{0, 2}, {23, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenCell> before = screen_of(0x17);
    std::vector<ScreenCell> now = before;
    for (auto [row, column] : c.changes) change(now, row, column);
    const std::vector<ConsoleRowRun> runs = console_changed_rows(before, now, ROWS, COLUMNS);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].first_row, c.runs[i].first) << c.name;
      EXPECT_EQ(runs[i].row_count, c.runs[i].second) << c.name;
    }
  }
}

TEST(ConsoleChangedRows, EverythingWhenNothingWasShownOrTheSizeChanged) {
  const std::vector<ScreenCell> now = screen_of(0x17);
  // Neither earlier screen can be compared cell by cell with the 2000 cells of now: one is empty,
  // the other has 80 * 43 = 3440. Both must give a single run over all the rows.
  for (const std::vector<ScreenCell>& before : {std::vector<ScreenCell>{}, std::vector<ScreenCell>(80 * 43)}) {
    const std::vector<ConsoleRowRun> runs = console_changed_rows(before, now, ROWS, COLUMNS);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first_row, 0);
    EXPECT_EQ(runs[0].row_count, ROWS);
  }
}

TEST(ConsoleRowCells, TheRunsCellsInOrder) {
  std::vector<ScreenCell> screen(static_cast<size_t>(ROWS * COLUMNS));
  // Each cell's attribute is its own row number and its character runs through the alphabet, so a
  // cell taken from the wrong row or column is noticed.
  for (size_t i = 0; i < screen.size(); ++i)
    screen[i] = make_cell(static_cast<uint8_t>('A' + i % 26), static_cast<Attribute>(i / COLUMNS));
  // Starts with a leftover cell: if the call added to the list instead of replacing it, the size
  // would be 161, not 160.
  std::vector<ConsoleCell> cells = {ConsoleCell{u'?', 0xFF}};  // emptied first
  console_row_cells(screen, COLUMNS, {3, 2}, cells);
  ASSERT_EQ(cells.size(), static_cast<size_t>(2 * COLUMNS));
  for (size_t i = 0; i < cells.size(); ++i) {
    // The run {3, 2} begins at cell 3 * 80 = 240 and covers rows 3 and 4, so the first and last
    // attributes below are 3 and 4.
    EXPECT_EQ(cells[i], console_cell(screen[3 * COLUMNS + i])) << i;
  }
  EXPECT_EQ(cells.front().attributes, 3);
  EXPECT_EQ(cells.back().attributes, 4);
}

}  // namespace
