// The choice, pick and text-entry dialogs on the shell rig (over a
// MainMenuKit's look and screen table): their three hotspot tables at the
// shell's fixed far addresses of them with the module's registered
// callbacks and the kit's own geometry, the choice dialog's texts, the text
// entry's default text and screen 57's strings (SCD/S57.SCD), the typing
// keys of the keyboard tables, the list box's kit (its key lists, digits,
// row-text routine over the pick dialog's rows); then the dialogs'
// start-up as dialogs_init runs it. A small opener screen of three buttons
// opens a choice, a text entry and a pick dialog from the kit's arguments,
// with kit routines for the dialogs to call (a pick routine and an accept
// routine that record what they get). `*_model` paint a dialog as it
// stands right after opening, from the drawing rules alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_listbox.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class ChooseKit {
 public:
  // Choice table: the frame at y CH_Y (x, width and height the code's),
  // the title and the rows relative to it; the frame is laid out for ten
  // options (CH_BASE_H + 10 rows).
  static constexpr int CH_Y = 6, CH_TITLE_Y = 4, CH_TITLE_H = 12;
  static constexpr int CH_ROW_Y = 22, CH_ROW_STEP = 15, CH_ROW_H = 12, CH_BASE_H = 38;
  // Pick table: the frame (absolute), the list, its arrows and the two
  // buttons (relative).
  static constexpr ShellRect PK_FRAME{70, 50, 180, 96};
  static constexpr ShellRect PK_LIST{12, 16, 120, 34};
  static constexpr ShellRect PK_DOWN{138, 38, 14, 12}, PK_UP{138, 16, 14, 12}, PK_BAR{138, 29, 14, 8};
  static constexpr ShellRect PK_CANCEL{14, 70, 56, 14}, PK_OK{110, 70, 56, 14};
  // Text-entry table: the frame at (TE_X, TE_Y) TE_H high (its width the
  // code's), the field (its x the code's), cancel, OK (its x the code's).
  static constexpr int TE_X = 40, TE_Y = 70, TE_H = 62;
  static constexpr int TE_FIELD_Y = 22, TE_FIELD_W = 96, TE_FIELD_H = 12;
  static constexpr ShellRect TE_CANCEL{14, 42, 44, 14};
  static constexpr int TE_OK_W = 44;

  ChooseKit(ShellRig& rig, const ShellLook& look);
  ChooseKit(const ChooseKit&) = delete;
  ChooseKit& operator=(const ChooseKit&) = delete;
  ~ChooseKit();

  // The choice dialog's texts (cancel label, title, frame label) and the
  // text entry's default, in the small font's characters (the title in the
  // button font's).
  std::string cancel, title, frame_label, default_text;
  // Screen 57's strings: the prompts.
  std::vector<std::string> prompts;
  // The list box's kit; its row-text routine answers rows[i] for row i.
  ListBoxKit lists;
  std::vector<std::string> rows;
  // What the kit's routines were called with, in order.
  std::vector<int16_t> picked;    // the choice dialog's pick routine
  std::vector<int16_t> accepted;  // the pick dialog's accept routine
  // Far code pointers of the kit's routines.
  far_ptr pick_routine() const;
  far_ptr accept_routine() const;
  far_ptr row_routine() const;

  // The opener screen: a panel with three buttons; button 1 opens a choice
  // dialog on the string table's options first_id.. (its word +16 the
  // option count), button 2 a text entry, button 3 a pick dialog (rows,
  // title), each with the arguments below. A click on a button runs its
  // dialog and ends the screen's loop with the button's index.
  static constexpr ShellRect OPENER{20, 150, 280, 40};
  static ShellRect opener_button(int i);
  struct Args {
    int16_t options = 3, initial = 0, first_id = 0;             // choice
    int16_t prompt = 0, max = 15;                              // text entry
    uint8_t default_if_empty = 1;
    uint16_t buffer = 0;                                        // near, 21 bytes (planted)
    int16_t count = 0, selected = 0;                            // pick (0: rows.size())
    std::string pick_title;
  } args;
  // The text-entry buffer's text, and text_entry's last answer.
  std::string buffer_text() const;
  void set_buffer(const std::string& s);
  std::optional<int16_t> entry_result;
  // Installs the opener's table and draws it (a pending palette is set
  // then, which waits for the retrace: script idle samples for it).
  void show_opener();
  // Runs the opener screen's loop (the script set first); returns its
  // result.
  uint16_t run_opener();
  // Makes the opener's button i the loaded entry with word +16 = n, as if
  // it had opened the choice dialog (for calling the dialogs directly).
  void load_opener(int i, int16_t n);
  far_ptr opener_table() const { return opener_; }
  // The pick title as a planted text.
  uint16_t str_for_title();

  // Where things stand while a choice dialog of n options with the widest
  // text m pixels shows (absolute): the frame, the title and row i (the
  // cancel row is row n).
  static ShellRect choice_frame(int n, int m);
  static ShellRect choice_row(int n, int m, int i);
  // The widest of the frame label, the options and the cancel label in
  // the small font.
  int choice_width(const std::vector<std::string>& options) const;
  // The text entry's frame, field and OK button for a prompt.
  ShellRect entry_frame(const std::string& prompt) const;
  ShellRect entry_field(const std::string& prompt) const;
  ShellRect entry_ok(const std::string& prompt) const;
  static ShellRect pick_rect(ShellRect rel) {
    return {PK_FRAME.x + rel.x, PK_FRAME.y + rel.y, rel.w, rel.h};
  }

  // A choice dialog over the page `under` right after opening: the frame's
  // popup box, the engraved title with its rivets, the option plates and
  // the cancel plate raised.
  ShellModel choice_model(const std::vector<uint8_t>& under, const std::vector<std::string>& options) const;
  // A text entry over `under` right after opening, for the prompt, but
  // the edit field (the list box's drawing) left to probes.
  ShellModel entry_model(const std::vector<uint8_t>& under, const std::string& prompt) const;
  // A pick dialog over `under` right after opening: the frame's panel and
  // title and the two buttons, the list and its arrows left to probes.
  ShellModel pick_model(const std::vector<uint8_t>& under, const std::string& pick_title) const;

  // Scripted samples: a click in the middle of the rectangle; typing a
  // text (upper-case letters with Shift held, digits, blanks, '_').
  static std::vector<ShellSample> click(ShellRect r);
  static std::vector<ShellSample> type(const std::string& s);

 private:
  ShellRig& rig_;
  const ShellLook& look_;
  far_ptr opener_ = 0;
};

}  // namespace kit
