// Fuzz target: the list box under selections, presses, holds, arrow clicks,
// redraws and new setups. The input is read in order (past its end every
// byte is 0):
//   word     count (modulo 301); byte: rows (modulo 12, plus 1); byte: bit 0
//            a row-text routine, bit 1 a row-draw routine
//   then up to 300 steps of 4 bytes: operation, a, b, c:
//     0  lbox_select(item from a and b, from -2 to count + 1; row c modulo
//        16 less 2);
//     1  the list pressed (b bit 0: held) with the pointer a (signed) pixels
//        below its top edge;
//     2, 3  the up or down arrow with b modulo 3: pressed, held, released;
//     4  the list redrawn;
//     5  lbox_fill_edit and lbox_selected;
//     6  a new setup: count from a and b (modulo 301), rows c modulo 12 plus 1.
//
// Invariants: lbox_select stops (595, 596) exactly for an item outside the
// list or a negative row, and nothing else stops; for a non-empty list
// 0 <= top <= largest top, 0 <= cursor row < visible rows, selected = top +
// cursor row, visible rows the smaller of count and the rows asked for;
// for an empty list lbox_selected is -1 and the cells stay 0; the row
// routines are asked only for items of the list; the editor's text fits
// its maximum.
#include <algorithm>
#include <string>

#include "common.h"
#include "listbox_stubs.h"

namespace {

constexpr int FZL_STEPS = 300;
constexpr int16_t FZL_LIST_X = 10, FZL_LIST_Y = 20, FZL_LIST_W = 150, FZL_LIST_H = 80;

struct FzlList {
  int count = 0, rows = 0;
};

int16_t fzl_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }

void fzl_setup(FzlList& l, int count, int rows, uint8_t routines) {
  l.count = count;
  l.rows = rows;
  lbox_setup(0, 0, static_cast<int16_t>(count), static_cast<int16_t>(rows), routines & 1 ? lbstub::ROW_TEXT : 0,
             routines & 2 ? lbstub::ROW_DRAW : 0);
}

void fzl_check(const FzlList& l) {
  const int top = fzl_rd(LM_LB_TOP), cursor = fzl_rd(LM_LB_CURSOR), selected = fzl_rd(LM_LB_SELECTED);
  const int rows = fzl_rd(LM_LB_ROWS), top_max = fzl_rd(LM_LB_TOP_MAX);
  fuzz_check(top_max == std::max(0, l.count - l.rows), "largest top: count - rows, at least 0");
  fuzz_check(rows == std::min(l.count, l.rows), "visible rows: the smaller of count and rows");
  if (l.count > 0) {
    fuzz_check(0 <= top && top <= top_max, "0 <= top <= largest top");
    fuzz_check(0 <= cursor && cursor < rows, "0 <= cursor row < visible rows");
    fuzz_check(selected == top + cursor, "selected = top + cursor row");
    fuzz_check(lbox_selected() == selected, "lbox_selected is the selection");
  } else {
    fuzz_check(top == 0 && cursor == 0 && selected == 0, "an empty list's cells stay 0");
    fuzz_check(lbox_selected() == -1, "an empty list selects no item");
  }
  const int len = static_cast<int8_t>(ds_rd8(LM_ED_LENGTH)), max = static_cast<int8_t>(ds_rd8(LM_ED_MAX));
  fuzz_check(len >= 0 && len <= max && ds_rd8(static_cast<uint16_t>(LM_ED_TEXT + len)) == 0,
             "the editor's text fits its maximum");
}

void fzl_load(int16_t index, uint16_t event, int16_t pointer_y) {
  ds_wr16(LM_HS_INDEX, static_cast<uint16_t>(index));
  ds_wr16(LM_HS_EVENT, event);
  ds_wr16(LM_PTR_Y, static_cast<uint16_t>(pointer_y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lbstub_enter();
  ds_wr16(LM_HS_RECT_X, static_cast<uint16_t>(FZL_LIST_X));
  ds_wr16(LM_HS_RECT_Y, static_cast<uint16_t>(FZL_LIST_Y));
  ds_wr16(LM_HS_RECT_W, static_cast<uint16_t>(FZL_LIST_W));
  ds_wr16(LM_HS_RECT_H, static_cast<uint16_t>(FZL_LIST_H));
  FuzzReader in{data, size};
  FzlList l;
  const int count = in.word() % 301, rows = in.byte() % 12 + 1;
  const uint8_t routines = in.byte();
  fzl_setup(l, count, rows, routines);
  fzl_check(l);

  const uint16_t sp = dg_sp;
  for (int k = 0; k < FZL_STEPS && in.n > 0; ++k) {
    const uint8_t op = static_cast<uint8_t>(in.byte() % 7), a = in.byte(), b = in.byte(), c = in.byte();
    static constexpr uint16_t arrow_events[3] = {EV_OVER | EV_PRESS, EV_OVER | EV_HELD, EV_OVER};
    switch (op) {
      case 0: {
        const auto item = static_cast<int16_t>((a | b << 8) % (l.count + 4) - 2);
        const auto row = static_cast<int16_t>(c % 16 - 2);
        const bool bad_item = item < 0 || item >= l.count, bad_row = row < 0;
        try {
          lbox_select(item, row);
          fuzz_check(!bad_item && !bad_row, "a bad item or row stops");
        } catch (const lbstub::Assert& e) {
          fuzz_check(bad_item ? e.line == LB_LINE_ITEM : bad_row && e.line == LB_LINE_ROW,
                     "595 for a bad item, else 596 for a negative row");
        }
        break;
      }
      case 1:
        fzl_load(LB_E_LIST, b & 1 ? EV_OVER | EV_HELD : EV_OVER | EV_PRESS,
                 static_cast<int16_t>(FZL_LIST_Y + 1 + static_cast<int8_t>(a)));
        lbox_draw();
        break;
      case 2:
      case 3:
        fzl_load(op == 2 ? LB_E_UP : 3, arrow_events[b % 3], 0);
        lbox_arrow_cb();
        break;
      case 4:
        fzl_load(LB_E_LIST, EV_OVER | EV_REDRAW, 0);
        lbox_draw();
        break;
      case 5:
        lbox_fill_edit();
        break;
      default:
        fzl_setup(l, (a | b << 8) % 301, c % 12 + 1, routines);
        break;
    }
    fuzz_check(dg_sp == sp, "the stack pointer comes back");
    fzl_check(l);
  }
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // 20 items in 5 rows with both routines: a selection, presses above,
  // inside and below, arrows both ways, a redraw, an empty list pressed.
  std::string in = {20, 0, 4, 3};
  auto step = [&](int op, int a, int b, int c) {
    for (const int v : {op, a, b, c}) in.push_back(static_cast<char>(v));
  };
  step(0, 19, 0, 4);
  step(1, 0xF0, 0, 0);
  step(1, 13, 1, 0);
  step(1, 90, 0, 0);
  for (int i = 0; i < 8; ++i) step(3, 0, 0, 0);
  for (int i = 0; i < 8; ++i) step(2, 0, i % 3, 0);
  step(4, 0, 0, 0);
  step(6, 0, 0, 4);
  step(1, 6, 0, 0);
  step(5, 0, 0, 0);
  fuzz_write_seed(dir, "twenty_in_five", "", in);
}
