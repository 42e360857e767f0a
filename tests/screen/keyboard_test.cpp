/*
 * Runs small reading routines under a scripted back end and checks which keys they receive, where
 * each key came from and which bound routines ran on the way. A test binds hot keys, links menu
 * items, pushes keys or sets up the mouse, then queues the user's input on the script and starts
 * the run. The routines take no arguments, so they get their orders from the global reading and
 * leave their results there for the test to compare. Program state, script and record must be
 * fresh before bindings are made, which the fixture sees to for each test and restart() for a case
 * within a table.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "menus/menu.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "support/program.h"

namespace {

// The cast to uint8_t keeps a char with its high bit set from being sign-extended into a different
// key code.
KeyCode key_of(char c) { return pc_key_for_char(static_cast<uint8_t>(c)); }

// What a run saw: the keys read and where each came from. Entries of a run
// are plain routines, so the record lives here.
struct Reading {
  // The number of keys the routine asks for; it must be set before the run starts.
  int wanted = 1;
  std::vector<KeyCode> keys;
  // Runs parallel to keys: entry i is the source noted right after key i was read.
  std::vector<uint8_t> sources;
  int handler_runs = 0;
  int other_handler_runs = 0;
  std::vector<uint8_t> waited;  // results of kbd_wait_key
};
Reading reading;

// The source is copied straight after each read, because input_state holds just one and the next
// key may come from elsewhere.
void read_keys() {
  for (int i = 0; i < reading.wanted; ++i) {
    reading.keys.push_back(kbd_get_key());
    reading.sources.push_back(input_state.key_source);
  }
}

// Keeps the byte each wait returns. No source is noted here, so tests of waiting judge by that
// value alone.
void wait_keys() {
  for (int i = 0; i < reading.wanted; ++i) reading.waited.push_back(kbd_wait_key());
}

void count_handler() { ++reading.handler_runs; }
void count_other_handler() { ++reading.other_handler_runs; }

// Holds the script and the steps the tests share. Mouse setup, bindings and input_state settings
// belong after restart(), since it starts the program afresh.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  // A fresh program and script, for each case of a table.
  void restart() {
    // The script is replaced before reset_program gets it, so no step left over from an earlier
    // case can feed the next one.
    script = ScriptBackend{};
    reset_program(script);
    // The record is global and would otherwise carry its counts and keys from one test into the
    // next.
    reading = Reading{};
  }
  // The mouse has to be marked as installed before mouse_init, whose nonzero result is required
  // here. The mode then decides whether the mouse acts as keys, works in menus, or both.
  void use_mouse(int16_t mode) {
    pc_state.mouse.installed = true;
    ASSERT_NE(mouse_init(), 0);
    mouse_set_mode(mode);
  }
  // Asks for count keys and runs until they are read. RunEnd::Returned therefore also shows that
  // the reader did not wait for input beyond what the script and the buffers held.
  RunResult read(int count) {
    reading.wanted = count;
    return script.run(read_keys);
  }
  ScriptBackend script;
};

// Keys of the hot-key list, newest first, checking the links both ways.
std::vector<KeyCode> hotkey_list() {
  std::vector<KeyCode> keys;
  const HotKey* newer = nullptr;
  for (const HotKey* h = input_state.hotkeys; h != nullptr; h = h->older) {
    // The head must have no newer record, hence the start from null. A broken link is reported
    // without stopping the walk, so the key list is still there to compare.
    EXPECT_EQ(h->newer, newer) << "broken link at " << h->key;
    keys.push_back(h->key);
    newer = h;
  }
  return keys;
}

// Lists the pending keys in reading order, oldest first, the opposite of hotkey_list, and checks
// each back link on the way.
std::vector<KeyCode> queued_keys() {
  std::vector<KeyCode> keys;
  const PendingKey* prev = nullptr;
  for (const PendingKey* p = input_state.pending_keys; p != nullptr; p = p->next) {
    EXPECT_EQ(p->prev, prev);
    keys.push_back(p->key);
    prev = p;
  }
  return keys;
}

// ---- The pending-key queue ---------------------------------------------------

TEST_F(KeyboardTest, QueuedKeysComeFirstInOrderAndSkipHotKeys) {
  // The hot key on 'a' is the trap: if queued keys were matched against hot keys, the first key
  // read would be 'z' and the handler count 1.
  ASSERT_EQ(kbd_set_hotkey(key_of('a'), count_handler, key_of('z')), 0);
  ASSERT_EQ(kbd_push_key(key_of('a')), 0);
  ASSERT_EQ(kbd_push_key(key_of('b')), 0);
  EXPECT_EQ(queued_keys(), (std::vector<KeyCode>{key_of('a'), key_of('b')}));
  pc_feed_key(key_of('x'));  // typed before the queue is read
  const RunResult r = read(3);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, (std::vector<KeyCode>{key_of('a'), key_of('b'), key_of('x')}));
  EXPECT_EQ(reading.sources, (std::vector<uint8_t>{KEY_FROM_QUEUE, KEY_FROM_QUEUE, KEY_FROM_KEYBOARD}));
  EXPECT_EQ(reading.handler_runs, 0);
  EXPECT_EQ(input_state.pending_keys, nullptr);
  // Each queued key had its own allocation, and reading the key gave it back.
  EXPECT_EQ(pc_live_allocations(), 1u);  // only the hot key is left
}

TEST_F(KeyboardTest, QueuedKeysSkipShortcutsAndComeBeforeTheMouse) {
  use_mouse(MOUSE_KEYS);
  MenuItem item{};
  // The shortcut has a runnable routine, so an untouched handler count shows that the queued 's'
  // bypassed the shortcut search.
  item.shortcut = key_of('s');
  item.on_select = count_handler;
  Menu root{};
  root.last_item = &item;
  menu_tree_list = &root;
  pc_state.mouse.y = 0;  // would give Up if the mouse were read first
  ASSERT_EQ(kbd_push_key(key_of('s')), 0);
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('s')});
  EXPECT_EQ(reading.sources, std::vector<uint8_t>{KEY_FROM_QUEUE});
  EXPECT_EQ(reading.handler_runs, 0);
}

TEST_F(KeyboardTest, PushWithoutMemoryLeavesTheQueueAsItWas) {
  ASSERT_EQ(kbd_push_key(key_of('a')), 0);
  // Makes the next allocation fail, and just that one: the push of 'c' below succeeds again.
  pc_fail_allocation(1);
  EXPECT_EQ(kbd_push_key(key_of('b')), 1);
  EXPECT_EQ(queued_keys(), std::vector<KeyCode>{key_of('a')});
  EXPECT_EQ(pc_live_allocations(), 1u);
  // A further push shows that the failed one left the end of the queue fit to be linked to.
  EXPECT_EQ(kbd_push_key(key_of('c')), 0);
  EXPECT_EQ(queued_keys(), (std::vector<KeyCode>{key_of('a'), key_of('c')}));
}

// ---- Hot keys ----------------------------------------------------------------

TEST_F(KeyboardTest, HotKeyWithReturnKeyZeroIsSwallowed) {
  // A return key of 0 means that the caller gets nothing for this key. The reader runs the handler
  // and goes on to 'x' within the same call.
  ASSERT_EQ(kbd_set_hotkey(KEY_CTRL_C, count_handler, 0), 0);
  script.key(KEY_CTRL_C).keys("x");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('x')});
  EXPECT_EQ(reading.handler_runs, 1);
}

// With a nonzero return key the caller gets that key in place of the one typed: 'h' comes out as
// Enter, while the unbound 'q' comes out unchanged.
TEST_F(KeyboardTest, HotKeyGivesItsReturnKeyAfterTheHandler) {
  ASSERT_EQ(kbd_set_hotkey(key_of('h'), count_handler, KEY_ENTER), 0);
  script.keys("hq");
  const RunResult r = read(2);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, (std::vector<KeyCode>{KEY_ENTER, key_of('q')}));
  EXPECT_EQ(reading.handler_runs, 1);
}

TEST_F(KeyboardTest, RebindingChangesTheHandlerAndKeepsTheOldReturnKey) {
  ASSERT_EQ(kbd_set_hotkey(key_of('h'), count_handler, key_of('r')), 0);
  // From here every allocation fails until the call with 0 below ends it, so a result of 0 from
  // the re-binding proves that it allocated nothing.
  pc_fail_allocations_from(1);  // a re-binding needs no new record
  // The 0 passed as return key has no effect on an existing record: the read below still gives 'r'
  // instead of swallowing 'h'.
  EXPECT_EQ(kbd_set_hotkey(key_of('h'), count_other_handler, 0), 0);
  pc_fail_allocation(0);
  EXPECT_EQ(hotkey_list(), std::vector<KeyCode>{key_of('h')});
  script.keys("h");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('r')});
  EXPECT_EQ(reading.handler_runs, 0);
  EXPECT_EQ(reading.other_handler_runs, 1);
}

TEST_F(KeyboardTest, RemovalUnlinksAnyRecordOfTheList) {
  struct Case {
    char removed;
    std::vector<KeyCode> left;  // newest first
  };
  const Case cases[] = {
      {'c', {key_of('b'), key_of('a')}},  // the newest
      {'b', {key_of('c'), key_of('a')}},  // in the middle
      {'a', {key_of('c'), key_of('b')}},  // the oldest
  };
  for (const Case& c : cases) {
    restart();
    // Bound in this order the list stands as c, b, a, so the three cases unlink the head, a record
    // with neighbours on both sides, and the tail.
    for (char k : {'a', 'b', 'c'}) ASSERT_EQ(kbd_set_hotkey(key_of(k), count_handler, 0), 0);
    // A null handler asks for removal. Two live allocations afterwards show that the removed
    // record was freed as well as unlinked.
    EXPECT_EQ(kbd_set_hotkey(key_of(c.removed), nullptr, 0), 0) << c.removed;
    EXPECT_EQ(hotkey_list(), c.left) << c.removed;
    EXPECT_EQ(pc_live_allocations(), 2u) << c.removed;
  }
}

// The results of kbd_set_hotkey seen in these tests are 0 for done, 1 for no memory and 2 for a
// removal that finds no record.
TEST_F(KeyboardTest, RemovingAnUnboundKeyReportsNotFoundAndChangesNothing) {
  EXPECT_EQ(kbd_set_hotkey(key_of('a'), nullptr, 0), 2);  // empty list
  ASSERT_EQ(kbd_set_hotkey(key_of('a'), count_handler, 0), 0);
  HotKey* const before = input_state.hotkeys;
  EXPECT_EQ(kbd_set_hotkey(key_of('b'), nullptr, 0), 2);
  EXPECT_EQ(input_state.hotkeys, before);
  EXPECT_EQ(hotkey_list(), std::vector<KeyCode>{key_of('a')});
  EXPECT_EQ(kbd_set_hotkey(key_of('a'), nullptr, 0), 0);
  EXPECT_EQ(kbd_set_hotkey(key_of('a'), nullptr, 0), 2);  // already gone
  EXPECT_EQ(input_state.hotkeys, nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

// The failed binding must not leave a half-linked record: the head is still 'a' and a single
// allocation is live.
TEST_F(KeyboardTest, BindingWithoutMemoryLeavesTheListAsItWas) {
  ASSERT_EQ(kbd_set_hotkey(key_of('a'), count_handler, 0), 0);
  pc_fail_allocation(1);
  EXPECT_EQ(kbd_set_hotkey(key_of('b'), count_handler, 0), 1);
  EXPECT_EQ(hotkey_list(), std::vector<KeyCode>{key_of('a')});
  EXPECT_EQ(pc_live_allocations(), 1u);
}

// Frees the record that the reader is acting on while its handler is still running.
void remove_own_hotkey() {
  ++reading.handler_runs;
  EXPECT_EQ(kbd_set_hotkey(key_of('h'), nullptr, 0), 0);
}

TEST_F(KeyboardTest, AHandlerMayRemoveItsOwnHotKey) {
  // The return key is taken before the handler runs: the record may be gone after.
  ASSERT_EQ(kbd_set_hotkey(key_of('h'), remove_own_hotkey, key_of('r')), 0);
  // The first 'h' runs the handler and gives 'r', although the record is gone by then. The second
  // finds no binding and comes out as 'h'.
  script.keys("hh");
  const RunResult r = read(2);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, (std::vector<KeyCode>{key_of('r'), key_of('h')}));
  EXPECT_EQ(reading.handler_runs, 1);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

// When a menu is waiting and the mouse works in menus, a routine that swallows its key makes the
// read return 0 instead of reading on, which gives the menu control again. Both conditions are
// needed; the last two cases each lack one.
TEST_F(KeyboardTest, ARoutineWhileAMenuWaitsWithMouseMenusGivesZero) {
  struct Case {
    uint16_t mode;
    uint8_t waiting;
    KeyCode expected;
  };
  const Case cases[] = {
      {MOUSE_MENUS, 1, 0},
      {MOUSE_MENUS | MOUSE_KEYS, 1, 0},
      {MOUSE_MENUS, 0, key_of('x')},  // no menu waits: the swallowed key is followed by the next
      {0, 1, key_of('x')},            // no mouse in menus
  };
  for (const Case& c : cases) {
    // Hot keys and item shortcuts are found in different ways but must act alike here, so each
    // case runs once with each.
    for (const bool by_shortcut : {false, true}) {
      restart();
      if (c.mode != 0) use_mouse(static_cast<int16_t>(c.mode));
      input_state.menu_waiting = c.waiting;
      MenuItem item{};
      Menu root{};
      if (by_shortcut) {
        item.shortcut = KEY_CTRL_C;
        item.on_select = count_handler;
        root.last_item = &item;
        menu_tree_list = &root;
      } else {
        ASSERT_EQ(kbd_set_hotkey(KEY_CTRL_C, count_handler, 0), 0);
      }
      // The 'x' follows in every case. It is read only where the reader goes on after the routine;
      // where 0 is expected it stays unread.
      script.key(KEY_CTRL_C).keys("x");
      const RunResult r = read(1);
      EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
      EXPECT_EQ(reading.keys, std::vector<KeyCode>{c.expected})
          << c.mode << " " << int{c.waiting} << (by_shortcut ? " shortcut" : " hot key");
      EXPECT_EQ(reading.handler_runs, 1);
      // The tree is local to this pass of the loop, so the global list must let go of it before
      // the objects end.
      menu_tree_list = nullptr;
    }
  }
}

// What the user does while a routine runs.
enum class Meanwhile { TypesX, Clicks };
// Global because push_p takes no arguments; the test sets it for each case before the run.
Meanwhile meanwhile = Meanwhile::TypesX;

// Queues 'p'; the user types or clicks before it returns.
void push_p() {
  ++reading.handler_runs;
  EXPECT_EQ(kbd_push_key(key_of('p')), 0);
  if (meanwhile == Meanwhile::TypesX) {
    pc_feed_key(key_of('x'));
  } else {  // in the dead zone, so that only the release counts
    // Row 12, column 40 is the cell where the reader parks the mouse, so this position asks for no
    // motion key.
    pc_feed_mouse_move(12, 40);
    pc_feed_mouse_button(0, true);
    pc_feed_mouse_button(0, false);
  }
}

// A key a routine queues is the next key read, from the queue, before a key
// typed or a click made meanwhile, however the reader goes on after the
// routine: reading the keyboard, polling the mouse, or handing back 0 to a
// waiting menu first.
TEST_F(KeyboardTest, AKeyQueuedByARoutineComesOutNext) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint8_t menu_waiting;
    Meanwhile meanwhile;
    std::vector<KeyCode> keys;     // read one after the other
    std::vector<uint8_t> sources;  // where each key but a 0 came from
  };
  const Case cases[] = {
      {"keyboard alone", 0, 0, Meanwhile::TypesX, {key_of('p'), key_of('x')}, {KEY_FROM_QUEUE, KEY_FROM_KEYBOARD}},
      {"mouse as keys, a key typed", MOUSE_KEYS, 0, Meanwhile::TypesX, {key_of('p'), key_of('x')},
       {KEY_FROM_QUEUE, KEY_FROM_KEYBOARD}},
      // The next call parks the mouse and forgets the click, as every call does.
      {"mouse as keys, a click", MOUSE_KEYS, 0, Meanwhile::Clicks, {key_of('p')}, {KEY_FROM_QUEUE}},
      {"menu waiting with the mouse, a key typed", MOUSE_KEYS | MOUSE_MENUS, 1, Meanwhile::TypesX,
       {0, key_of('p'), key_of('x')}, {KEY_FROM_QUEUE, KEY_FROM_KEYBOARD}},
      {"menu waiting with the mouse, a click", MOUSE_KEYS | MOUSE_MENUS, 1, Meanwhile::Clicks, {0, key_of('p')},
       {KEY_FROM_QUEUE}},
  };
  for (const Case& c : cases) {
    for (const bool by_shortcut : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (by_shortcut ? ", shortcut" : ", hot key"));
      restart();
      if (c.mode != 0) use_mouse(static_cast<int16_t>(c.mode));
      input_state.menu_waiting = c.menu_waiting;
      meanwhile = c.meanwhile;
      MenuItem item{};
      Menu root{};
      if (by_shortcut) {
        item.shortcut = key_of('h');
        item.on_select = push_p;
        root.last_item = &item;
        menu_tree_list = &root;
      } else {
        ASSERT_EQ(kbd_set_hotkey(key_of('h'), push_p, 0), 0);
      }
      script.keys("h");
      // One read for each expected key, counting the 0 that a waiting menu gets.
      const RunResult r = read(static_cast<int>(c.keys.size()));
      EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
      EXPECT_EQ(reading.keys, c.keys);
      std::vector<uint8_t> sources;
      // A 0 is no key, so the source noted beside it says nothing and is left out of the
      // comparison.
      for (size_t i = 0; i < reading.keys.size(); ++i)
        if (reading.keys[i] != 0) sources.push_back(reading.sources[i]);
      EXPECT_EQ(sources, c.sources);
      EXPECT_EQ(reading.handler_runs, 1);
      menu_tree_list = nullptr;
    }
  }
}

// ---- The cursor and current menu around routines -------------------------

Menu other_menu{};

// Changes everything the reader has to restore, using values that differ from those the test sets,
// so that a missed restore shows.
void disturb_cursor_and_menu() {
  ++reading.handler_runs;
  vid_set_cursor(3, 4);
  vid_set_cursor_shape(0x20, 0);  // hidden
  current_menu = &other_menu;
}

// A routine may open menus or move the cursor, so the reader must put back position, shape and
// current menu before the caller sees the key. Here (17, 61) and shape 6 to 7 must survive the
// handler's (3, 4) and hidden cursor.
TEST_F(KeyboardTest, CursorAndCurrentMenuAreKeptAroundAHandler) {
  Menu mine{};
  current_menu = &mine;
  vid_set_cursor(17, 61);
  vid_set_cursor_shape(6, 7);
  ASSERT_EQ(kbd_set_hotkey(key_of('h'), disturb_cursor_and_menu, key_of('r')), 0);
  script.keys("h");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.handler_runs, 1);
  EXPECT_EQ(current_menu, &mine);
  int16_t row = 0, column = 0, start = 0, end = 0;
  vid_get_cursor(row, column);
  vid_get_cursor_shape(start, end);
  EXPECT_EQ(row, 17);
  EXPECT_EQ(column, 61);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

// ---- Item shortcuts ------------------------------------------------------------

// A tree: root items a, b (with submenu items c, d), e, added in that order.
struct Tree {
  Menu root{}, sub{};
  MenuItem a{}, b{}, c{}, d{}, e{};
  Tree() {
    for (MenuItem* item : {&a, &b, &c, &d, &e}) item->on_select = count_handler;
    link(root, {&a, &b, &e});
    link(sub, {&c, &d});
    b.submenu = &sub;
    sub.parent = &root;
  }
  // Chains the items both ways in the given order and leaves the menu pointing at the last one,
  // which is where the search begins. An empty list leaves last_item null.
  static void link(Menu& menu, std::initializer_list<MenuItem*> items) {
    MenuItem* prev = nullptr;
    for (MenuItem* item : items) {
      item->prev = prev;
      if (prev != nullptr) prev->next = item;
      prev = item;
    }
    menu.last_item = prev;
  }
};

// Items are tried from last to first, and an item's submenu is searched before the items ahead of
// it. With 's' on both a and c, the search passes e, goes down from b into the submenu and finds c
// before it gets back to a.
TEST_F(KeyboardTest, ShortcutSearchGoesFromTheLastItemAndDepthFirst) {
  Tree t;
  struct Case {
    const char* name;
    std::vector<MenuItem*> carriers;  // items that carry the shortcut
    MenuItem* expected;
  };
  const Case cases[] = {
      {"last item first", {&t.a, &t.e}, &t.e},
      {"submenu before earlier items", {&t.a, &t.c}, &t.c},
      {"submenu's last item first", {&t.c, &t.d}, &t.d},
      {"only the submenu", {&t.c}, &t.c},
      {"none", {}, nullptr},
  };
  for (const Case& c : cases) {
    // One tree serves all the cases, so the shortcuts of the case before are cleared first.
    for (MenuItem* item : {&t.a, &t.b, &t.c, &t.d, &t.e}) item->shortcut = 0;
    for (MenuItem* item : c.carriers) item->shortcut = key_of('s');
    EXPECT_EQ(kbd_find_shortcut_item(&t.root, key_of('s')), c.expected) << c.name;
  }
}

// An item that cannot run does not end the search: disabled e gives way to a, which has the same
// shortcut. Once a has no routine either, the result is null.
TEST_F(KeyboardTest, ShortcutOfADisabledItemOrWithoutRoutineIsPassedOver) {
  Tree t;
  t.e.shortcut = key_of('s');
  t.a.shortcut = key_of('s');
  t.e.item_flags = ITEM_DISABLED;
  EXPECT_EQ(kbd_find_shortcut_item(&t.root, key_of('s')), &t.a);
  t.a.on_select = nullptr;
  EXPECT_EQ(kbd_find_shortcut_item(&t.root, key_of('s')), nullptr);
}

TEST_F(KeyboardTest, AShortcutRunsItsRoutineAndReadingGoesOn) {
  Tree t;
  // The item sits in the submenu while only the root is registered, so the reader must search
  // below the top level to find it.
  t.c.shortcut = key_of('s');
  menu_tree_list = &t.root;
  script.keys("sq");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('q')});
  EXPECT_EQ(reading.handler_runs, 1);
}

// A shortcut with no item able to run is not swallowed; the caller reads it as an ordinary key.
TEST_F(KeyboardTest, AShortcutThatCannotRunGoesBackToTheCaller) {
  struct Case {
    const char* name;
    uint8_t flags;
    Routine on_select;
  };
  const Case cases[] = {{"disabled", ITEM_DISABLED, count_handler}, {"no routine", 0, nullptr}};
  for (const Case& c : cases) {
    restart();
    Tree t;
    t.e.shortcut = key_of('s');
    t.e.item_flags = c.flags;
    t.e.on_select = c.on_select;
    menu_tree_list = &t.root;
    script.keys("s");
    const RunResult r = read(1);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('s')}) << c.name;
    EXPECT_EQ(reading.handler_runs, 0) << c.name;
  }
}

// The older tree has a shortcut that could run, yet its key goes to the caller: the link to older
// trees is not followed.
TEST_F(KeyboardTest, OnlyTheNewestTreeIsSearched) {
  Tree older, newer;
  older.e.shortcut = key_of('s');
  newer.root.older = &older.root;
  menu_tree_list = &newer.root;
  script.keys("s");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('s')});
  EXPECT_EQ(reading.handler_runs, 0);
}

// Both bindings could take 's'. The hot key wins and the search ends there: its return key comes
// out and the item's routine does not run.
TEST_F(KeyboardTest, AHotKeyGoesBeforeAShortcut) {
  Tree t;
  t.e.shortcut = key_of('s');
  menu_tree_list = &t.root;
  ASSERT_EQ(kbd_set_hotkey(key_of('s'), count_other_handler, key_of('r')), 0);
  script.keys("s");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('r')});
  EXPECT_EQ(reading.handler_runs, 0);
  EXPECT_EQ(reading.other_handler_runs, 1);
}

// Had key 0 been looked up, it would have matched the first item searched and run its routine. It
// goes to the caller as it is.
TEST_F(KeyboardTest, KeyZeroIsNeverAShortcut) {
  Tree t;
  t.e.shortcut = 0;  // items without a shortcut carry 0
  menu_tree_list = &t.root;
  script.key(0);
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{0});
  EXPECT_EQ(reading.handler_runs, 0);
}

// ---- The mouse as keys -----------------------------------------------------------

TEST_F(KeyboardTest, MousePositionsAroundTheParkingCell) {
  struct Case {
    uint16_t row, column;
    KeyCode expected;  // 0: the dead zone, the typed key that follows is read
  };
  const Case cases[] = {
      {10, 40, KEY_UP},   {11, 40, 0},          {13, 40, 0},         {14, 40, KEY_DOWN},
      {12, 36, KEY_LEFT}, {12, 37, 0},          {12, 43, 0},         {12, 44, KEY_RIGHT},
      {10, 30, KEY_UP},   {14, 70, KEY_DOWN},   {11, 36, KEY_LEFT},  {13, 44, KEY_RIGHT},
      {12, 40, 0},        {0, 0, KEY_UP},       {24, 79, KEY_DOWN},  {11, 43, 0},
      {14, 30, KEY_DOWN}, {10, 50, KEY_UP},  // the vertical test goes first
  };
  for (const Case& c : cases) {
    restart();
    use_mouse(MOUSE_KEYS);
    // The 'q' comes in a later step, so a position outside the dead zone is turned into a key
    // first, and one inside it still lets the read end.
    script.step({mouse_move_event(c.row, c.column)}).keys("q");
    const RunResult r = read(1);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    const KeyCode expected = c.expected != 0 ? c.expected : key_of('q');
    EXPECT_EQ(reading.keys, std::vector<KeyCode>{expected}) << c.row << "," << c.column;
    EXPECT_EQ(reading.sources, std::vector<uint8_t>{c.expected != 0 ? KEY_FROM_MOUSE : KEY_FROM_KEYBOARD});
  }
}

// The position alone would give Up, so Enter or Escape shows that releases are looked at before
// motion. Left is tested before right, whichever was released first.
TEST_F(KeyboardTest, ButtonReleasesBeatMotionAndLeftBeatsRight) {
  struct Case {
    const char* name;
    std::vector<int> released;  // buttons pressed and released, in this order
    KeyCode expected;
  };
  const Case cases[] = {
      {"left", {0}, KEY_ENTER},
      {"right", {1}, KEY_ESCAPE},
      {"right then left", {1, 0}, KEY_ENTER},
      {"left then right", {0, 1}, KEY_ENTER},
  };
  for (const Case& c : cases) {
    restart();
    use_mouse(MOUSE_KEYS);
    std::vector<ScriptEvent> events{mouse_move_event(2, 3)};  // far out of the dead zone
    for (int button : c.released) {
      events.push_back(mouse_button_event(button, true));
      events.push_back(mouse_button_event(button, false));
    }
    // All the events go into one step, so the reader finds both releases at once and has to choose
    // between them.
    script.step(events);
    const RunResult r = read(1);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    EXPECT_EQ(reading.keys, std::vector<KeyCode>{c.expected}) << c.name;
    EXPECT_EQ(reading.sources, std::vector<uint8_t>{KEY_FROM_MOUSE}) << c.name;
  }
}

// It is the release that makes the key. The button is still down when 'q' arrives, and the press
// adds nothing.
TEST_F(KeyboardTest, APressWithoutReleaseGivesNoKey) {
  use_mouse(MOUSE_KEYS);
  script.step({mouse_button_event(0, true)}).keys("q");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('q')});
}

// Left as they are, the old position would give Up and the old click Enter. Parking and emptying
// make the read start from what the user does next.
TEST_F(KeyboardTest, TheMouseIsParkedAndItsButtonsEmptiedBeforeReading) {
  use_mouse(MOUSE_KEYS);
  pc_state.mouse.x = 0;  // left of the dead zone
  pc_state.mouse.y = 0;  // above it
  pc_feed_mouse_button(0, true);
  pc_feed_mouse_button(0, false);  // a click from before the read
  script.keys("q");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('q')});
  // With 8 pixels to a cell, column 40 is x = 320 and row 12 is y = 96.
  EXPECT_EQ(pc_state.mouse.x, 320);
  EXPECT_EQ(pc_state.mouse.y, 96);
}

// A key already in the buffer is returned before the mouse is touched. The position, row 2 and
// column 1, lies outside the dead zone and would give Up if it were looked at first.
TEST_F(KeyboardTest, ATypedKeyWaitingIsReadWithoutParkingTheMouse) {
  use_mouse(MOUSE_KEYS);
  pc_state.mouse.x = 8;
  pc_state.mouse.y = 16;
  pc_feed_key(key_of('t'));
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('t')});
  EXPECT_EQ(reading.sources, std::vector<uint8_t>{KEY_FROM_KEYBOARD});
  EXPECT_EQ(pc_state.mouse.x, 8);
  EXPECT_EQ(pc_state.mouse.y, 16);
}

void swallow_up_twice() {
  // Swallowed the first time; the second time the hot key removes itself, so
  // the next Up reaches the caller.
  if (++reading.handler_runs == 2) {
    EXPECT_EQ(kbd_set_hotkey(KEY_UP, nullptr, 0), 0);
  }
}

TEST_F(KeyboardTest, TheMouseIsParkedOncePerCallNotAfterASwallowedHotKey) {
  // After a swallowed hot key reading goes on with the mouse where the user
  // left it: it keeps giving Up. Parked again, it would give nothing.
  use_mouse(MOUSE_KEYS);
  ASSERT_EQ(kbd_set_hotkey(KEY_UP, swallow_up_twice, 0), 0);
  // The empty steps let the reader poll again with nothing new from the user. The first two Ups go
  // to the handler and are swallowed; the third finds the hot key gone and is returned.
  script.step({mouse_move_event(10, 40)}).call([] {}).call([] {}).call([] {});
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{KEY_UP});
  EXPECT_EQ(reading.handler_runs, 2);
}

// Keys made from buttons pass through the same matching as typed ones. The right click becomes
// Escape, runs the item's routine and gives nothing; the left click becomes Enter, which the hot
// key turns into 'z'.
TEST_F(KeyboardTest, KeysMadeFromTheMouseMeetHotKeysAndShortcuts) {
  use_mouse(MOUSE_KEYS);
  ASSERT_EQ(kbd_set_hotkey(KEY_ENTER, count_other_handler, key_of('z')), 0);
  Tree t;
  t.e.shortcut = KEY_ESCAPE;
  menu_tree_list = &t.root;
  script.click(12, 40, 1).click(12, 40, 0);  // in the dead zone: no motion keys
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.handler_runs, 1);  // the right click ran the shortcut
  EXPECT_EQ(reading.other_handler_runs, 1);
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('z')});
}

// The mouse is on, but only for menus, so a position and a click that could give Up or Enter are
// ignored.
TEST_F(KeyboardTest, WithoutMouseKeysTheMouseIsNotRead) {
  use_mouse(MOUSE_MENUS);
  script.step({mouse_move_event(0, 0), mouse_button_event(0, true), mouse_button_event(0, false)}).keys("q");
  const RunResult r = read(1);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.keys, std::vector<KeyCode>{key_of('q')});
  EXPECT_EQ(reading.sources, std::vector<uint8_t>{KEY_FROM_KEYBOARD});
}

// ---- Waiting for a key --------------------------------------------------------------

TEST_F(KeyboardTest, WaitKeyThrowsAwayTypedAheadKeys) {
  pc_feed_key(key_of('a'));
  pc_feed_key(KEY_UP);  // two characters through the DOS read
  // Scripted input arrives only once the reader waits for it, after the typed-ahead keys are gone,
  // so 'b' is the key that ends the wait.
  script.keys("b");
  reading.wanted = 1;
  const RunResult r = script.run(wait_keys);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.waited, std::vector<uint8_t>{'b'});
  EXPECT_EQ(pc_keys_buffered(), 0u);
}

// The wait returns the character byte of a key: 0x0D for the Enter of a left click, 0x1B for the
// Escape of a right one, and 0 for an arrow, which has no character.
TEST_F(KeyboardTest, WaitKeyIgnoresMotionAndEndsOnAClickOrATypedKey) {
  struct Case {
    const char* name;
    ScriptEvent ending;
    uint8_t expected;
  };
  const Case cases[] = {
      {"left click", mouse_button_event(0, false), 0x0D},
      {"right click", mouse_button_event(1, false), 0x1B},
      {"typed key", char_event('k'), 'k'},
      {"typed arrow", key_event(KEY_LEFT), 0x00},
  };
  for (const Case& c : cases) {
    restart();
    use_mouse(MOUSE_KEYS);
    // The no-op steps let the reader park the mouse before the next event.
    script.step({mouse_move_event(2, 2)}).call([] {}).step({mouse_move_event(20, 70)}).call([] {});
    // The table holds just the release, and a release needs its press before it to count as a
    // click.
    if (c.ending.kind == ScriptEvent::Kind::MouseButton) {
      script.step({mouse_button_event(c.ending.button, true), c.ending});
    } else {
      script.step({c.ending});
    }
    reading.wanted = 1;
    const RunResult r = script.run(wait_keys);
    EXPECT_EQ(r.end, RunEnd::Returned) << c.name << ": " << r.message;
    EXPECT_EQ(reading.waited, std::vector<uint8_t>{c.expected}) << c.name;
    // Had one of the two motions ended the wait, the steps after it would still be in the script.
    EXPECT_EQ(script.steps_left(), 0u) << c.name;
  }
}

// A pushed key is not thrown away with the typed-ahead ones. The script is empty, so the run can
// return only if the queue supplies the key.
TEST_F(KeyboardTest, WaitKeyEndsOnAQueuedKey) {
  ASSERT_EQ(kbd_push_key(key_of('p')), 0);
  reading.wanted = 1;
  const RunResult r = script.run(wait_keys);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(reading.waited, std::vector<uint8_t>{'p'});
}

// ---- Console input -----------------------------------------------------------------

void read_console() {
  EXPECT_TRUE(kbd_key_waiting());
  EXPECT_EQ(kbd_read_char(), 0);  // an extended key: 0, then its scan code
  // The second half of the arrow counts as waiting input although its key has already been taken
  // up by the first read.
  EXPECT_TRUE(kbd_key_waiting());
  EXPECT_EQ(kbd_read_char(), 0x48);
  // The BIOS read gives the whole key code in one call, where the character read above needed two
  // calls for the arrow.
  EXPECT_EQ(kbd_read_bios_key(), key_of('y'));
  EXPECT_FALSE(kbd_key_waiting());
}

// Both keys are in the buffer before the run and the script has no steps, so read_console must
// find all its input there and leave the buffer empty.
TEST_F(KeyboardTest, ConsoleInputReadsThePcKeyboard) {
  pc_feed_key(KEY_UP);
  pc_feed_key(key_of('y'));
  const RunResult r = script.run(read_console);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
}

}  // namespace
