// The list box and line editor on the shell rig: the list-box dialog's
// table planted at its fixed far address 4ED4:0010 (the module's text at
// 4ED4:0000 before it) with the module's registered callbacks and the
// kit's own geometry, the editor's two scan-code lists, digits marked in
// the character class table (the mains set marks letters and blanks), and
// a list of item texts with a row-text and a row-draw routine that log
// their calls. Helpers call the routines as a dispatch would: the entry
// loaded, the event word and the pointer set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class ListBoxKit {
 public:
  // The frame (absolute) and the entries relative to it: 1 title, 2 list,
  // 3 down arrow, 4 up arrow, 5 an empty stand, 6 edit field, 7 cancel,
  // 8 accept.
  static constexpr ShellRect FRAME{60, 30, 200, 130};
  static constexpr ShellRect TITLE{8, 4, 150, 10}, LIST{10, 18, 150, 32}, DOWN{166, 38, 14, 12},
                             UP{166, 18, 14, 12}, STAND{166, 31, 14, 6}, EDIT{10, 60, 120, 12},
                             CANCEL{20, 100, 50, 14}, ACCEPT{120, 100, 50, 14};
  static constexpr int ENTRIES = 9;
  // The seven editing keys and ten keys whose character is dropped
  // (Tab, Enter, Esc, the arrows up and down, page up and down, F1-F3).
  static constexpr uint8_t EDIT_KEYS[7] = {14, 71, 79, 75, 77, 82, 83};
  static constexpr uint8_t DROP_KEYS[10] = {0x0F, 0x1C, 0x01, 0x48, 0x50, 0x49, 0x51, 0x3B, 0x3C, 0x3D};

  explicit ListBoxKit(ShellRig& rig);
  ~ListBoxKit();
  ListBoxKit(const ListBoxKit&) = delete;
  ListBoxKit& operator=(const ListBoxKit&) = delete;

  // The item texts the row-text routine answers with ("" past the end).
  void items(const std::vector<std::string>& texts);
  // "ITEM0", "ITEM1", ... n of them.
  void numbered_items(int n);
  far_ptr row_text() const;
  far_ptr row_draw() const;
  std::vector<int16_t> text_calls;                   // items the row text was asked for
  std::vector<std::pair<int16_t, int16_t>> draw_calls;  // (item, y) of the row-draw routine

  // Entry i of the list-box table loaded as a dispatch loads it, with the
  // event word and the pointer's y.
  static void load(int16_t entry, uint16_t event, int16_t pointer_y = 0);
  // This frame's key: scan code and character.
  static void key(uint8_t scan, uint8_t ch);
  // The editor's text, cursor and length.
  static std::string text();
  static int cursor();
  static int length();
  // The list's cells: top, cursor row, selected, visible rows, largest top.
  struct ListState {
    int top, cursor, selected, rows, top_max;
    bool operator==(const ListState&) const = default;
  };
  static ListState list_state();
  // Absolute rectangle of an entry.
  static ShellRect abs(ShellRect r) { return {FRAME.x + r.x, FRAME.y + r.y, r.w, r.h}; }

 private:
  ShellRig& rig_;
  std::vector<uint16_t> texts_;
};

std::string to_string(const ListBoxKit::ListState& s);

}  // namespace kit
