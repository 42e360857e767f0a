// The editor main loop: the main window with its wallpaper, then pass after
// pass a slot, a new level, a new difficulty and a confirmation, after which
// the chosen slot file is patched and the slots are scanned afresh.
#include "editor/editor.h"

#include <iterator>
#include <string>

#include "editor/exit_lines.h"
#include "editor/slots.h"
#include "editor/startup.h"
#include "menus/menu.h"
#include "menus/select.h"
#include "screen/primitives.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"

Attribute colour_text = 0;
Attribute colour_border = 0;
Attribute colour_bar = 0;
Attribute colour_hotkey = 0;

namespace {

// Fixed colours: the main window, every title and footer, every shadow, and
// the items of the confirmation menu.
constexpr Attribute MAIN_BORDER_ATTR = 0x17;
constexpr Attribute MAIN_INTERIOR_ATTR = 0x71;
constexpr Attribute TITLE_ATTR = 0x1F;
constexpr Attribute SHADOW_ATTR = 0x07;
constexpr Attribute CONFIRM_TEXT_ATTR = 0x40;
constexpr Attribute CONFIRM_HOTKEY_ATTR = 0x4E;
constexpr Attribute CONFIRM_BAR_ATTR = 0x1F;

constexpr int16_t BOTTOM_BORDER = 1;

// 14 characters written 128 times: 1,792 of the main window's 1,794 interior
// cells, so the last two stay blank and nothing scrolls.
constexpr const char* WALLPAPER = "-=BIO MENACE=-";
constexpr int16_t WALLPAPER_COPIES = 128;

// Every item is as wide as its text; the offset then has no effect.
constexpr int16_t ITEM_WIDTH = 0;
constexpr int16_t TEXT_OFFSET = 2;

constexpr int16_t LEVEL_EXIT = LEVEL_EXIT_LETTER;
constexpr int16_t ANSWER_YES = 'Y';
constexpr int16_t ANSWER_NO = 'N';

constexpr const char* SCAN_ERROR = "Error Reading Save Game File[1]";
constexpr const char* OPEN_ERROR = "Error Reading Save Game File[2]";
// A confirmed change that another program kept from being made alone.
constexpr const char* CHANGED_ERROR = "Save Game Changed By Another Program";
constexpr const char* LOCKED_ERROR = "Save Game Locked By Another Program";

// The slot a change was written to in the pass just ended, until the next
// scan has looked at it; -1 for none.
int written_slot = -1;

bool menu_went_well() { return window_system.status == WS_OK; }

// Names the slot file an error box is about and the reason, for the line
// printed after the run.
void note_slot_problem(int slot, int problem) {
  char text[160];
  save_describe_problem(editor_last_scan, slot, problem, text, sizeof text);
  exit_lines_add(text);
}

// That a change written to the slot's file was made although the scan
// after it could not read or open the file, for the line printed after the run.
void note_lost_after_change(int slot) {
  char text[240];
  save_describe_after_change(editor_last_scan, slot, text, sizeof text);
  exit_lines_add(text);
}

// Why a confirmed patch was not made, for the line printed after the run.
void note_patch_failure(int slot, const SavePatchResult& result) {
  char text[240];
  save_describe_patch(editor_last_scan, slot, result, text, sizeof text);
  exit_lines_add(text);
}

// Title, footer and shadow of a choice menu's own window, in that order.
void decorate_menu_window(const char* title, int16_t title_position, const char* footer, int16_t footer_column) {
  win_title(title, title_position, TITLE_ATTR);
  win_border_text(footer, BOTTOM_BORDER, footer_column, TITLE_ATTR);
  win_shadow(SHADOW_ATTR);
}

int16_t end_choice_menu(int16_t start_tag, int16_t flags) {
  return menu_end(start_tag, flags, ITEM_WIDTH, TEXT_OFFSET, colour_text, colour_hotkey, colour_text, colour_bar);
}

// Runs the menu just defined. A definition that failed part-way (no memory
// for an item, say) is dropped whole instead, and counts as a menu that
// could not be run: -1 with the status of the call that failed.
int16_t run_defined_menu(int16_t definition_status) {
  if (definition_status == WS_OK) return menu_get();
  menu_discard();
  win_set_status(definition_status);
  return -1;
}

// The slot list: one line per slot, chosen by its digit. Returns the tag.
int16_t run_slot_menu(const SaveSlot slots[SLOT_COUNT]) {
  int16_t status = menu_begin(5, 3, 14, 76, BOX_DOUBLE_SINGLE, colour_border, colour_text, editor_slot_menu_open);
  for (int16_t n = 0; n < SLOT_COUNT && status == WS_OK; ++n)
    status = menu_item(static_cast<int16_t>(n + 1), 2, slots[n].list_line, static_cast<int16_t>('0' + n), n, 0,
                       nullptr, 0);
  if (status == WS_OK) status = end_choice_menu(0, MENU_VERTICAL | MENU_REMEMBER);
  return run_defined_menu(status);
}

// The level letters A to R, then X for leaving. Returns the letter.
int16_t run_level_menu() {
  int16_t status = menu_begin(1, 28, 23, 52, BOX_DOUBLE_SINGLE, colour_border, colour_text, editor_level_menu_open);
  for (int16_t k = 0; k < static_cast<int16_t>(LEVEL_LABEL_COUNT) && status == WS_OK; ++k) {
    const char* label = level_menu_labels[k];
    const auto letter = static_cast<int16_t>(label[0]);
    status = menu_item(static_cast<int16_t>(k + 1), 2, label, letter, letter, 0, nullptr, 0);
  }
  if (status == WS_OK) status = end_choice_menu('A', MENU_VERTICAL | MENU_REMEMBER);
  return run_defined_menu(status);
}

// Easy, Medium and Hard side by side. Returns the letter.
int16_t run_difficulty_menu() {
  int16_t status =
      menu_begin(10, 26, 12, 54, BOX_DOUBLE_SINGLE, colour_border, colour_text, editor_difficulty_menu_open);
  if (status == WS_OK) status = menu_item(0, 1, difficulty_names[1], 'E', 'E', 0, nullptr, 0);
  if (status == WS_OK) status = menu_item(0, 10, difficulty_names[2], 'M', 'M', 0, nullptr, 0);
  if (status == WS_OK) status = menu_item(0, 21, difficulty_names[3], 'H', 'H', 0, nullptr, 0);
  if (status == WS_OK) status = end_choice_menu('E', MENU_HORIZONTAL | MENU_REMEMBER);
  return run_defined_menu(status);
}

// YES and NO in the verify window, which is the active window.
int16_t run_confirmation_menu() {
  int16_t status = menu_begin_in_window();
  if (status == WS_OK) status = menu_item(6, 26, "< YES >", ANSWER_YES, ANSWER_YES, 0, nullptr, 0);
  if (status == WS_OK) status = menu_item(6, 34, "< NO  >", ANSWER_NO, ANSWER_NO, 0, nullptr, 0);
  if (status == WS_OK)
    status = menu_end(ANSWER_YES, MENU_HORIZONTAL, ITEM_WIDTH, TEXT_OFFSET, CONFIRM_TEXT_ATTR, CONFIRM_HOTKEY_ATTR,
                      colour_text, CONFIRM_BAR_ATTR);
  return run_defined_menu(status);
}

// Shows the choices in the verify window and patches the open slot file when
// the user says yes. Returns false, having written nothing, when the verify
// window cannot be opened.
bool confirm_and_patch(const SaveSlot& slot, int slot_number, uint8_t level, uint8_t difficulty) {
  if (win_open(8, 18, 16, 61, BOX_DOUBLE_SINGLE, colour_border, colour_text) == 0) return false;
  win_shadow(SHADOW_ATTR);
  win_title(" Verify Choices ", TITLE_CENTRE, TITLE_ATTR);
  // The save name goes out raw: printing at a position never interprets
  // control or escape bytes.
  win_print_at(1, 3, colour_text, "File  >");
  win_print_at(1, 11, colour_text, slot.file_name);
  win_print_at(2, 3, colour_text, "Name  >");
  win_print_at(2, 11, colour_text, slot.save_name);
  win_print_at(3, 3, colour_text, "Level >");
  win_print_at(3, 11, colour_text, level_names[level]);
  win_print_at(4, 3, colour_text, "Mode  >");
  win_print_at(4, 11, colour_text, difficulty_names[difficulty]);
  win_goto(6, 3);
  win_put_string("Is This What You Want?");
  // Whatever the menu's status, only YES writes. A patch that failed leaves
  // the save as it was (or says why it could not), and the screens go on as
  // after any patch: the next slot list shows the file as it now is. One
  // that another program kept from being made alone (a save changed since
  // it was listed, another bmlevel's lock, a write meanwhile) is said at
  // once too, in an error box over the verify window: the player who
  // answered YES must not take the list for the change made.
  if (ascii_upper(run_confirmation_menu()) == ANSWER_YES) {
    const SavePatchResult result = save_write_choice(editor_slot_file, level, difficulty);
    if (save_patch_done(result)) written_slot = slot_number;
    else note_patch_failure(slot_number, result);
    if (save_patch_met_another(result)) win_error_box(result.busy ? LOCKED_ERROR : CHANGED_ERROR);
  }
  return true;
}

void close_slot_file() {
  SlotFile* file = editor_slot_file;
  editor_slot_file = nullptr;
  save_close_slot(file);
}

// One pass from the slot menu to the confirmation. Returns false when the
// user leaves the slot menu.
bool run_pass(SaveSlot slots[SLOT_COUNT]) {
  const int16_t failed = save_scan_slots(slots, editor_last_scan);
  // A change written and then not found again (made read-only, unreadable,
  // removed while the confirmation waited) was still made: the line says
  // so, not only the failure that followed.
  const int written = written_slot;
  written_slot = -1;
  const bool lost_after_change = written >= 0 && save_scan_problem(editor_last_scan, written) != 0;
  if (lost_after_change) note_lost_after_change(written);
  if (failed != SAVE_SCAN_OK) {
    if (!lost_after_change || failed != written) note_slot_problem(failed, save_scan_problem(editor_last_scan, failed));
    win_error_box(SCAN_ERROR);
    editor_shutdown();
  }
  const int16_t slot = run_slot_menu(slots);
  if (!menu_went_well() || slot < 0 || slot >= SLOT_COUNT) return false;

  // The tables are indexed by what the menus return, so a letter that names
  // no level or difficulty changes nothing, like X or Escape.
  const int16_t level_letter = run_level_menu();
  if (!menu_went_well() || level_letter == LEVEL_EXIT) return true;
  const uint8_t level = save_level_for_letter(static_cast<uint8_t>(level_letter));
  if (level >= std::size(level_names)) return true;

  const int16_t difficulty_letter = run_difficulty_menu();
  if (!menu_went_well()) return true;
  const uint8_t difficulty = save_difficulty_for_letter(static_cast<uint8_t>(difficulty_letter));
  if (difficulty == 0 || difficulty >= std::size(difficulty_names)) return true;

  editor_slot_file = save_open_slot(slots[slot]);
  if (editor_slot_file == nullptr) {
    // A slot listed EMPTY failed in the scan already, and for its own reason,
    // which the shutdown tells in the same words.
    const int listed_problem = save_scan_problem(editor_last_scan, slot);
    if (save_listed_empty_with_file(editor_last_scan, slot)) {
      for (const std::string& note : save_slot_notes(editor_last_scan, slot)) exit_lines_add(note.c_str());
    } else {
      note_slot_problem(slot, listed_problem != 0 ? listed_problem : save_open_problem());
    }
    win_error_box(OPEN_ERROR);
    editor_shutdown();
  }
  // Without its window the confirmation counts as NO; the main window, now
  // active again, must not be written into or closed.
  const bool shown = confirm_and_patch(slots[slot], slot, level, difficulty);
  close_slot_file();
  if (shown) win_close();
  return true;
}

}  // namespace

void editor_set_colours() {
  colour_text = 0x4F;
  colour_border = 0x6E;
  colour_bar = 0x30;
  colour_hotkey = 0x4E;
}

void editor_slot_menu_open() {
  decorate_menu_window("  FileName       Save Name                   Current Level    Difficulty ", TITLE_LEFT,
                       " [ESC] To Exit ", 33);
}

void editor_level_menu_open() {
  decorate_menu_window(" Choose New Level ", TITLE_CENTRE, " [ESC] To Abort ", 4);
}

void editor_difficulty_menu_open() {
  decorate_menu_window(" Choose Difficulty Setting ", TITLE_CENTRE, " [ESC] To Abort ", 7);
}

void editor_main() {
  editor_startup();
  editor_set_colours();
  // The main window stays at the bottom of the stack until the shutdown;
  // without it there is nothing to show the menus over.
  if (win_open(0, 0, 24, 79, BOX_SINGLE_DOUBLE, MAIN_BORDER_ATTR, MAIN_INTERIOR_ATTR) == 0) editor_shutdown();
  win_repeat_string(WALLPAPER, WALLPAPER_COPIES);

  SaveSlot slots[SLOT_COUNT] = {};
  while (run_pass(slots)) {
  }
  editor_shutdown();
}

void editor_reset_state() {
  if (editor_slot_file != nullptr) save_close_slot(editor_slot_file);
  editor_slot_file = nullptr;
  editor_last_scan = SlotScan{};
  written_slot = -1;
  exit_lines_reset();
  colour_text = colour_border = colour_bar = colour_hotkey = 0;
}
