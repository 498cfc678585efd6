// The station map (module bigmap): the label file and the map's picture
// loaded for the visit, the station's screen position from its world
// position and the area's map origin, the view placed and scrolled
// between the two parts, the station's marker and callout, and the place
// names shown over saved backgrounds while the pointer lies in their boxes.
#include "shell/bigmap.h"

#include <string>

#include "campaign/lm_stop.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "campaign/world_positions.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_path.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/screen.h"

namespace {

// Brings int results back to the 16-bit width of the cells and drawing arguments.
int16_t bm_i16(int v) { return static_cast<int16_t>(v); }

// The labels are one near block.
constexpr int32_t BM_LABELS_MAX_BYTES = 0xFFF0;
// Read as signed because positions go negative: part 0 lies left of the screen once the view has
// moved far enough to the right.
int16_t bm_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }

// Reads the block's address at each call, so LM_BM_LABELS must be set first. The index is not
// checked against the label count.
uint16_t bm_label(int i) { return static_cast<uint16_t>(ds_rd16(LM_BM_LABELS) + PLACE_LABEL_BYTES * i); }
int16_t bm_label_i16(int i, uint16_t field) { return bm_rd(static_cast<uint16_t>(bm_label(i) + field)); }
// One byte per label, 1 while its name is drawn on the screen.
uint16_t bm_shown(int i) { return static_cast<uint16_t>(ds_rd16(LM_BM_SHOWN) + i); }

// Returns 0 when the bitmap has no such frame; bm_part_w then reports a width of 0.
uint16_t bm_part(int16_t n) { return lm_set_frame(ds_rd16(LM_BM_BITMAP), n); }
int16_t bm_part_w(int16_t n) {
  const uint16_t f = bm_part(n);
  return f != 0 ? bm_rd(static_cast<uint16_t>(f + BMF_W)) : int16_t{0};
}

// How far the parts move between the two views: part 1's width and 30,
// rounded down to a step.
int16_t bm_scroll_span() {
  // A whole number of steps lets bm_scroll land exactly on the span, and bm_draw_map uses the same
  // figure when it places the right view directly. Were the step 8, a part 200 wide would give 230
  // - 230 % 8 = 224.
  const int span = bm_part_w(BM_FRAME_PART1) + BM_SCROLL_EXTRA;
  return bm_i16(span - span % BM_SCROLL_STEP);
}

struct bm_point {
  int16_t x, y;
};
// bm_station_screen writes into near cells, so two stack words receive the result. It is worked
// out anew at each call because part 0's position, and with it the station's, changes as the map
// scrolls.
bm_point bm_station_now() {
  StackMark mark;
  const uint16_t xy = stk_alloc(4);
  bm_station_screen(xy, static_cast<uint16_t>(xy + 2));
  return {bm_rd(xy), bm_rd(static_cast<uint16_t>(xy + 2))};
}

// A far text copied into a near buffer of size bytes, cut to fit.
uint16_t bm_copy_far(uint16_t dst, uint16_t size, far_ptr src) {
  // n + 1 < size keeps the last byte for the NUL, so size must be at least 1. A null source gives
  // an empty text. With size 4, "Yankee" becomes "Yan".
  uint16_t n = 0;
  if (src != 0)
    for (; n + 1 < size; ++n) {
      const uint8_t c = far_rd8(far_add(src, n));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(dst + n), c);
    }
  ds_wr8(static_cast<uint16_t>(dst + n), 0);
  return dst;
}

// A label file that cannot be used stops as a missing one does, after a
// trace line naming the file and the fault.
[[noreturn]] void bm_labels_refuse(uint16_t file, const std::string& name, const char* fault) {
  // The trace comes first because the stop does not return. File 0 tells that the file is closed
  // already, as in the checks made after the whole file was read.
  host_tracef("[bigmap] %s: %s; refused as a missing label file\n", name.c_str(), fault);
  if (file != 0) my_fclose(file);
  lm_stop_unported("bigmap_show", BM_LINE_NO_LABELS);
}

// The offset shifts only this drawing. The stored positions change in bm_parts_move, so a scroll
// can draw many steps from one fixed start.
void bm_parts_draw(int16_t dx) {
  gfx_sprite_opaque(bm_part(BM_FRAME_PART0), bm_i16(bm_rd(LM_BM_PART0_X) + dx), BM_MAP_Y);
  gfx_sprite_opaque(bm_part(BM_FRAME_PART1), bm_i16(bm_rd(LM_BM_PART1_X) + dx), BM_MAP_Y);
}

void bm_parts_move(int16_t dx) {
  ds_wr16(LM_BM_PART0_X, static_cast<uint16_t>(bm_rd(LM_BM_PART0_X) + dx));
  ds_wr16(LM_BM_PART1_X, static_cast<uint16_t>(bm_rd(LM_BM_PART1_X) + dx));
}

// The scroll to the other part, drawn step by step on flipping pages.
void bm_scroll(int16_t direction) {
  const int16_t span = bm_scroll_span();
  int16_t last = 0;
  for (int16_t s = 0; s <= span; s = bm_i16(s + BM_SCROLL_STEP)) {
    // Starts each step from the visible page, so everything outside the map's clip rectangle is
    // the same on both pages after the flip.
    copy_front_to_back();
    lm_clip(BM_CLIP_X1, BM_CLIP_Y1, BM_CLIP_X2, BM_CLIP_Y2);
    bm_parts_draw(bm_i16(direction * s));
    gfx_flip(0);
    last = s;
  }
  // The steps were drawn as offsets from the old position, so the cells are moved once, by the
  // full distance, after the last one.
  bm_parts_move(bm_i16(direction * last));
}

void bm_table_mask(int16_t i, uint8_t mask) { far_wr8(far_add(hs_entry(LM_BM_TABLE, i), HS_MASK), mask); }

// A near text drawn on the back and the front page.
void bm_text_both(uint16_t text, int16_t x, int16_t y) {
  // Both pages get the text, since a later flip would otherwise make it vanish. The back page is
  // selected last and stays the drawing target for the caller.
  write_front();
  gfx_text(text, x, y);
  write_back();
  gfx_text(text, x, y);
}

// Counterpart of bm_text_both: the background must return on both pages, or the name would
// reappear with the next flip.
void bm_rect_put_both(far_ptr save, int16_t x, int16_t y, int16_t w) {
  write_front();
  gfx_put_rect(save, x, y, w, BM_LABEL_H);
  write_back();
  gfx_put_rect(save, x, y, w, BM_LABEL_H);
}

}  // namespace

// Needs the world position, the area's origin and part 0's position to be set, which bigmap_show
// does before it opens the screen.
void bm_station_screen(uint16_t x_out, uint16_t y_out) {
  // The products wrap at 32 bits and the quotients truncate toward zero,
  // as the DOS program's long arithmetic does.
  const auto wx = static_cast<int32_t>(static_cast<uint32_t>(ds_rd32(LM_BM_WORLD_X)) * uint32_t{BM_SCALE_X});
  const auto wy = static_cast<int32_t>(static_cast<uint32_t>(ds_rd32(LM_BM_WORLD_Y)) * uint32_t{BM_SCALE_Y});
  // x includes part 0's current position, so the station moves with the map when it scrolls.
  // Scrolling is sideways only, so y has no such term.
  const int32_t x = bm_rd(LM_BM_ORIGIN_X) + wx / BM_WORLD_DIV + BM_OFF_X + bm_rd(LM_BM_PART0_X);
  // World y grows upward and screen y downward, hence the subtraction from the scaled height.
  const int32_t y = bm_rd(LM_BM_ORIGIN_Y) + BM_SCALE_Y - wy / BM_WORLD_DIV + BM_OFF_Y;
  ds_wr16(x_out, static_cast<uint16_t>(x));
  ds_wr16(y_out, static_cast<uint16_t>(y));
}

// Only computes places and draws nothing. The box goes to the side of the station with more room:
// left of it from BM_CALLOUT_LEFT_FROM on, below it near the top edge, and otherwise above it by
// its own height.
bm_callout bm_callout_place(int16_t sx, int16_t sy, int16_t w, int16_t h) {
  bm_callout c{};
  c.box_x = sx >= BM_CALLOUT_LEFT_FROM ? bm_i16(sx + BM_CALLOUT_DX - w) : bm_i16(sx - BM_CALLOUT_DX);
  if (sy < BM_CALLOUT_BELOW_UNDER) {
    c.box_y = bm_i16(sy + BM_CALLOUT_BELOW_DY);
    c.arrow_y = bm_i16(sy + BM_ARROW_BELOW_DY);
    c.arrow_frame = BM_FRAME_ARROW_DOWN;
  } else {
    c.box_y = bm_i16(sy - BM_CALLOUT_ABOVE_DY - h);
    c.arrow_y = bm_i16(sy - BM_ARROW_ABOVE_DY);
    c.arrow_frame = BM_FRAME_ARROW_UP;
  }
  // Keeps the box inside the map sideways. The right bound is applied last, so it wins for a box
  // wider than the map. The arrow is drawn at the station's own x and does not move with this
  // correction.
  if (c.box_x < BM_CLIP_X1) c.box_x = BM_CLIP_X1;
  if (c.box_x > BM_CLIP_X2 - w) c.box_x = bm_i16(BM_CLIP_X2 - w);
  return c;
}

// The file holds a count word, that many label records, a text size word and the text block. The
// records name their texts by offset; the loading turns these into near addresses and adds a
// buffer for the background under each name.
void bm_labels_load() {
  const uint16_t name = make_name(LM_BM_LABEL_BASE, -1, LM_BM_LABEL_EXT);
  // Kept as a host string for the trace line, whichever later check fails.
  const std::string shown = dos_path_copy(name);
  const uint16_t file = my_fopen(name, LM_BM_LABEL_MODE);
  if (file == 0) lm_stop_unported("bigmap_show", BM_LINE_NO_LABELS);
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  const int32_t length = my_filelength(file);
  if (my_fread(word, 2, 1, file) != 1) bm_labels_refuse(file, shown, "the file ends inside its count");
  const uint16_t count = ds_rd16(word);
  // The count and the text size are checked against what the file holds
  // before anything is taken for them.
  const int32_t label_bytes = int32_t{PLACE_LABEL_BYTES} * count;
  // The two words subtracted are the count and the text size. A file of 4 bytes therefore passes
  // only with a count of 0.
  if (label_bytes > length - 2 - 2) bm_labels_refuse(file, shown, "its count of labels runs past the end of the file");
  // Checked in 32 bits, because the allocation below takes a 16-bit size and a larger product
  // would wrap to a small one.
  if (label_bytes > BM_LABELS_MAX_BYTES) bm_labels_refuse(file, shown, "its labels do not fit one near block");
  // A file without labels gets no block. The cell then stays 0, the loops over the labels do not
  // run, and bm_labels_free skips the block.
  const uint16_t labels = count != 0 ? xmalloc(static_cast<uint16_t>(label_bytes)) : uint16_t{0};
  if (count != 0 && my_fread(labels, PLACE_LABEL_BYTES, count, file) != count)
    bm_labels_refuse(file, shown, "the file ends inside its labels");
  if (my_fread(word, 2, 1, file) != 1) bm_labels_refuse(file, shown, "the file ends inside its text size");
  const uint16_t size = ds_rd16(word);
  // 0xFFFF is refused on its own account, because size + 1 would wrap to 0 in the 16-bit
  // allocation.
  if (int32_t{size} > length - 2 - label_bytes - 2 || size == 0xFFFF)
    bm_labels_refuse(file, shown, "its text size runs past the end of the file");
  // One byte more than the block: a text without its NUL ends at the
  // block's end.
  const uint16_t text = xmalloc(static_cast<uint16_t>(size + 1));
  if (size != 0 && my_fread(text, size, 1, file) != 1) bm_labels_refuse(file, shown, "the file ends inside its texts");
  ds_wr8(static_cast<uint16_t>(text + size), 0);
  my_fclose(file);
  // The cells are filled before the two loops because bm_label finds the records through
  // LM_BM_LABELS.
  ds_wr16(LM_BM_LABEL_COUNT, count);
  ds_wr16(LM_BM_LABELS, labels);
  ds_wr16(LM_BM_TEXT, text);
  // All offsets are checked in a pass of their own, before the next loop turns the first of them
  // into an address. An offset equal to the size is refused too, as it names no byte of the block.
  for (int i = 0; i < count; ++i) {
    const uint16_t at = static_cast<uint16_t>(bm_label(i) + PL_TEXT);
    if (ds_rd16(at) >= size) bm_labels_refuse(0, shown, "a label's text lies outside the text block");
  }
  // Text widths depend on the font. bm_labels_pass selects the same one, so the rectangle it saves
  // has the width the buffer was sized for here; changing one font means changing both.
  lm_font(LM_FONT_SMALL);
  for (int i = 0; i < count; ++i) {
    const uint16_t at = static_cast<uint16_t>(bm_label(i) + PL_TEXT);
    ds_wr16(at, static_cast<uint16_t>(text + ds_rd16(at)));
    // The driver sizes a background in 16 bits: a text too wide for that
    // would get a buffer smaller than what is saved into it.
    const int16_t w = gfx_text_width(ds_rd16(at));
    if (w < 0 || int32_t{w} * BM_LABEL_H > 0xFFFF) bm_labels_refuse(0, shown, "a label's text is too wide to save under");
    // A text of no size gets a null buffer, which both bm_labels_pass and bm_labels_free test for.
    const uint16_t bytes = gfx_rect_size(w, BM_LABEL_H);
    ds_wr32(static_cast<uint16_t>(bm_label(i) + PL_SAVE), bytes != 0 ? xfarmalloc(bytes) : far_ptr{0});
  }
  // At least one byte is asked for, so the block exists even without labels. Zero bytes mean that
  // no name is on the screen yet.
  const uint16_t flags = xmalloc(count != 0 ? count : uint16_t{1});
  memzero(flags, count != 0 ? count : uint16_t{1});
  ds_wr16(LM_BM_SHOWN, flags);
  // bm_labels_pass saves the backgrounds when this cell differs from the current view. A view
  // numbered 0 would count as saved already.
  ds_wr8(LM_BM_SAVED_VIEW, 0);
}

void bm_labels_free() {
  const uint16_t count = ds_rd16(LM_BM_LABEL_COUNT);
  if (ds_rd16(LM_BM_LABELS) != 0) {
    // The saved backgrounds go first, because their addresses are stored in the label block that
    // is freed after the loop.
    for (int i = 0; i < count; ++i) {
      const far_ptr save = ds_rd32(static_cast<uint16_t>(bm_label(i) + PL_SAVE));
      if (save != 0) xfarfree(save);
    }
    xfree(ds_rd16(LM_BM_LABELS));
  }
  for (uint16_t cell : {LM_BM_SHOWN, LM_BM_TEXT})
    if (ds_rd16(cell) != 0) xfree(ds_rd16(cell));
  // With the cells cleared, a second call frees nothing and no stale address remains for the next
  // visit.
  ds_wr16(LM_BM_LABELS, 0);
  ds_wr16(LM_BM_SHOWN, 0);
  ds_wr16(LM_BM_TEXT, 0);
  ds_wr16(LM_BM_LABEL_COUNT, 0);
}

// Saves the backgrounds when the view has changed, then compares the pointer with every label's
// box. A name is drawn or removed only when its state changes, not in each frame.
void bm_labels_pass(int16_t x, int16_t y) {
  lm_font(LM_FONT_SMALL);
  const uint8_t view = ds_rd8(LM_BM_VIEW);
  // Label positions are those of the left view. In the right view they are moved left by part 1's
  // width and a fixed extra.
  const int16_t shift = view == BM_VIEW_LEFT ? int16_t{0} : bm_i16(bm_part_w(BM_FRAME_PART1) + BM_LABEL_SHIFT_EXTRA);
  const bool save = ds_rd8(LM_BM_SAVED_VIEW) != view;
  const uint16_t count = ds_rd16(LM_BM_LABEL_COUNT);
  for (int i = 0; i < count; ++i) {
    const uint16_t text = ds_rd16(static_cast<uint16_t>(bm_label(i) + PL_TEXT));
    const far_ptr buf = ds_rd32(static_cast<uint16_t>(bm_label(i) + PL_SAVE));
    const int16_t lx = bm_i16(bm_label_i16(i, PL_X) - shift), ly = bm_label_i16(i, PL_Y);
    const int16_t tx = bm_i16(lx + BM_CLIP_X1), ty = bm_i16(ly + BM_CLIP_Y1);
    const int16_t tw = gfx_text_width(text);
    // The limits apply to the position relative to the map's corner, before the clip offset is
    // added. A label outside them in this view is not saved. The save comes before this label's
    // own name can be drawn below, so the name is not part of its background.
    if (save && buf != 0 && lx >= BM_SAVE_X1 && lx <= BM_SAVE_X2 && ly >= BM_SAVE_Y1 && ly <= BM_SAVE_Y2) {
      read_back();
      gfx_get_rect(buf, tx, ty, tw, BM_LABEL_H);
    }
    // The box that reacts to the pointer is stored apart from the text position, and its edges
    // count as inside.
    const int16_t left = bm_i16(bm_label_i16(i, PL_LEFT) - shift + BM_CLIP_X1);
    const int16_t right = bm_i16(bm_label_i16(i, PL_RIGHT) - shift + BM_CLIP_X1);
    const int16_t top = bm_i16(bm_label_i16(i, PL_TOP) + BM_CLIP_Y1);
    const int16_t bottom = bm_i16(bm_label_i16(i, PL_BOTTOM) + BM_CLIP_Y1);
    const bool inside = x >= left && x <= right && y >= top && y <= bottom;
    const bool shown = ds_rd8(bm_shown(i)) == 1;
    if (inside && !shown) {
      // Without a text background only the letters cover the map.
      drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
      drv_wr8(DRV_TEXT_FG, BM_LABEL_COLOUR);
      bm_text_both(text, tx, ty);
      ds_wr8(bm_shown(i), 1);
    } else if (!inside && shown) {
      if (buf != 0) bm_rect_put_both(buf, tx, ty, tw);
      ds_wr8(bm_shown(i), 0);
    }
  }
  // Set after the loop, so that the save test holds for all labels of this pass and not just the
  // first.
  ds_wr8(LM_BM_SAVED_VIEW, view);
}

// Gathers everything the callbacks read from cells (labels, bitmap, station, origin) before the
// screen opens, since the first drawing already needs it. Then it loops until the done entry or
// Escape, and releases the labels and the bitmap.
void bigmap_show() {
  bm_labels_load();
  const uint16_t set = bmp_load(make_name(LM_BM_MAP_BASE, -1, LM_BM_MAP_EXT));
  if (set == 0) lm_stop_unported("bigmap_show", BM_LINE_NO_BITMAP);
  ds_wr16(LM_BM_BITMAP, set);
  ds_wr16(LM_BM_PART0_X, static_cast<uint16_t>(BM_CLIP_X1));
  // Part 1 starts where part 0 ends, so the two join into one picture. From here on both move by
  // the same amounts.
  ds_wr16(LM_BM_PART1_X, static_cast<uint16_t>(BM_CLIP_X1 + bm_part_w(BM_FRAME_PART0)));
  ds_wr8(LM_BM_VIEW, BM_VIEW_LEFT);
  // Leaves the choice of the first view to bm_draw_map, which runs once the station's position can
  // be computed.
  ds_wr8(LM_BM_REQUEST, BM_REQ_PLACE);
  ds_wr8(LM_BM_DISMISSED, 0);

  const uint16_t pilot = LM_PILOT_NAME;
  const auto station = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(pilot + PR_STATION)));
  {
    StackMark mark;
    const uint16_t object = stk_alloc(2);
    station_get(station, object, LM_BM_AREA);
    ds_wr8(LM_BM_CARRIER, station_is_carrier(station) != 0 ? 1 : 0);
    // The area number becomes the file extension. Its longest form, -32768, takes 7 bytes with the
    // NUL.
    const uint16_t ext = stk_alloc(8);
    str_int(ext, bm_rd(LM_BM_AREA));
    // Carriers and fields are looked up in databases with different base names, and the position
    // is asked for the pilot's next mission day.
    const uint16_t base = ds_rd8(LM_BM_CARRIER) != 0 ? LM_BM_WD_CARRIER_BASE : LM_BM_WD_FIELD_BASE;
    wd_load_database(make_name(base, -1, ext));
    wd_position(bm_rd(object), ds_rd16(static_cast<uint16_t>(pilot + PR_NEXT_DAY)), LM_BM_WORLD, 1);
    wd_close();
  }
  stattxt_open();
  // The name is copied while the station texts are open, so the callout can use it after they are
  // closed.
  bm_copy_far(LM_BM_NAME, BM_NAME_BYTES, station_name(station));
  stattxt_close();

  const uint16_t areas = table_load(LM_BM_AREA_BASE, LM_BM_AREA_EXT, 4, 3, TL_NEAR | TL_ALL, TC_RAW, 0, 0, 0);
  const far_ptr rec = table_rec(areas, bm_rd(LM_BM_AREA));
  if (rec == 0) lm_stop_unported("bigmap_show", BM_LINE_NO_AREA);
  // The origin is copied out of the record before the table is freed; rec must not be used after
  // that.
  ds_wr16(LM_BM_ORIGIN_X, far_rd16(rec));
  ds_wr16(LM_BM_ORIGIN_Y, far_rd16(far_add(rec, 2)));
  table_free(areas);

  screen_open(BM_SCREEN, codeptr_far(FA_BM_CLEAR_BLACK), BM_STRINGS_BYTES, 1);
  // Puts the first focus on the done entry. This does not end the loop, because the choice is
  // tested only after menu_run has returned.
  ds_wr16(LM_HS_CHOICE, static_cast<uint16_t>(BM_ENTRY_DONE));
  // An arrow button also ends menu_run. The next turn then redraws all hotspots, and bm_draw_map
  // carries out the scroll that bm_frame had requested.
  do {
    hs_set_table(LM_BM_TABLE, BM_ENTRIES);
    hs_focus(bm_rd(LM_HS_CHOICE));
    hs_draw_all();
    menu_run(codeptr_far(FA_BM_FRAME));
  } while (ds_rd16(LM_HS_CHOICE) != static_cast<uint16_t>(BM_ENTRY_DONE));

  bm_labels_free();
  bmp_free(ds_rd16(LM_BM_BITMAP));
  ds_wr16(LM_BM_BITMAP, 0);
}

void bm_init() { hs_default_links(LM_BM_TABLE, BM_ENTRIES); }

void bm_draw_map() {
  lm_clip(BM_CLIP_X1, BM_CLIP_Y1, BM_CLIP_X2, BM_CLIP_Y2);
  const uint8_t request = ds_rd8(LM_BM_REQUEST);
  const uint8_t view = ds_rd8(LM_BM_VIEW);
  // The first drawing measures the station with the parts in the left position. If it lies too far
  // right, the parts are moved at once, without the stepwise scroll.
  if (request == BM_REQ_PLACE) {
    if (bm_station_now().x < BM_RIGHT_FROM_X) {
      ds_wr8(LM_BM_VIEW, BM_VIEW_LEFT);
    } else {
      ds_wr8(LM_BM_VIEW, BM_VIEW_RIGHT);
      bm_parts_move(bm_i16(-bm_scroll_span()));
    }
    ds_wr8(LM_BM_REQUEST, BM_REQ_NONE);
  } else if ((request == BM_REQ_RIGHT && view == BM_VIEW_LEFT) || (request == BM_REQ_LEFT && view == BM_VIEW_RIGHT)) {
    const bool right = request == BM_REQ_RIGHT;
    bm_scroll(right ? int16_t{-1} : int16_t{1});
    // The request is cleared and the view set before hs_draw_all, which can reach this callback
    // again: it must find nothing left to scroll.
    ds_wr8(LM_BM_REQUEST, BM_REQ_NONE);
    ds_wr8(LM_BM_VIEW, right ? BM_VIEW_RIGHT : BM_VIEW_LEFT);
    const int16_t sx = bm_station_now().x;
    // Once the station has left the map's window on the side scrolled away from, its callout is
    // dismissed as well.
    if ((right && sx < BM_CLIP_X1) || (!right && sx > BM_CLIP_X2)) ds_wr8(LM_BM_DISMISSED, 1);
    hs_draw_all();
  }
  // Set again because the scroll and the full redraw may have left another clip rectangle. The
  // full one is restored afterwards for the other hotspots.
  lm_clip(BM_CLIP_X1, BM_CLIP_Y1, BM_CLIP_X2, BM_CLIP_Y2);
  bm_parts_draw(0);
  lm_clip_full();
}

// Stores the clicked hotspot's index as the choice, so the BM_ENTRY numbers compared in bm_frame
// and bigmap_show must match the table's order.
int16_t bm_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_INDEX));
    menu_set_result(1);
  }
  return clicked;
}

void bm_draw_title() {
  StackMark mark;
  // Copied near because gfx_text takes a near text, and cut to the buffer's size.
  const uint16_t text = bm_copy_far(stk_alloc(BM_CALLOUT_TEXT_BYTES), BM_CALLOUT_TEXT_BYTES, scd_string(BM_STR_TITLE));
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_TITLE_PLATE);
  drv_wr8(DRV_TEXT_FLAGS, 1);
  drv_wr8(DRV_TEXT_FG, BM_TITLE_C1);
  // Three copies one line apart give the letters their relief: the upper edge at y, the lower at y
  // + 2, and the face at y + 1 last so that it covers both.
  gfx_text(text, r.x, r.y);
  drv_wr8(DRV_TEXT_FG, BM_TITLE_C3);
  gfx_text(text, r.x, bm_i16(r.y + 2));
  drv_wr8(DRV_TEXT_FG, BM_TITLE_C2);
  gfx_text(text, r.x, bm_i16(r.y + 1));
}

void bm_draw_station() {
  // The size must be read first: the next line stores the station's position in the x and y cells
  // of this same rectangle.
  const lm_rect r = lm_cur_rect();
  bm_station_screen(ui_lm.rect_x, ui_lm.rect_y);
  const int16_t sx = bm_rd(ui_lm.rect_x), sy = bm_rd(ui_lm.rect_y);
  // A station outside the visible part of the map gets neither marker nor callout.
  if (sx < BM_IN_X1 || sx > BM_IN_X2 || sy < BM_IN_Y1 || sy > BM_IN_Y2) return;
  const int side = ds_rd8(static_cast<uint16_t>(LM_PILOT_NAME + PR_SIDE));
  const uint16_t marker = lm_set_frame(ds_rd16(LM_INSIGNIA_SET), BM_MARKER_FRAME + side);
  if (marker != 0) gfx_sprite_flip(marker, sx, sy, 0);
  const bm_callout c = bm_callout_place(sx, sy, r.w, r.h);
  // After dismissal the marker stays and only the callout is left out.
  if (ds_rd8(LM_BM_DISMISSED) != 0) return;
  // The popup box is drawn in the current rectangle, so the computed place goes there together
  // with the hotspot's own width and height.
  lm_set_cur_rect({c.box_x, c.box_y, r.w, r.h});
  draw_popup_box();
  const uint16_t arrow = bm_part(c.arrow_frame);
  if (arrow != 0) gfx_sprite_flip(arrow, sx, c.arrow_y, 0);
  StackMark mark;
  const uint16_t a = bm_copy_far(stk_alloc(BM_CALLOUT_TEXT_BYTES), BM_CALLOUT_TEXT_BYTES, scd_string(BM_STR_STATION));
  const int16_t kind = ds_rd8(LM_BM_CARRIER) != 0 ? BM_STR_CARRIER : BM_STR_FIELD;
  const uint16_t b = bm_copy_far(stk_alloc(BM_CALLOUT_TEXT_BYTES), BM_CALLOUT_TEXT_BYTES, scd_string(kind));
  const uint16_t line = stk_alloc(BM_CALLOUT_TEXT_BYTES);
  lm_font(LM_FONT_SMALL);
  rtl_sprintf_bounded(line, BM_CALLOUT_TEXT_BYTES, LM_BM_FMT_KIND, {a, b});
  text_engrave(line, FLOW_ENGRAVE_C1, FLOW_ENGRAVE_C2, FLOW_ENGRAVE_C3, bm_i16(c.box_x + BM_CALLOUT_TEXT_DX),
               bm_i16(c.box_y + BM_CALLOUT_LINE1_DY));
  rtl_sprintf_bounded(line, BM_CALLOUT_TEXT_BYTES, LM_BM_FMT_NAME, {LM_BM_NAME});
  // Works on the formatted line, so the station's name in LM_BM_NAME keeps its own spelling.
  str_upper(line);
  text_engrave(line, FLOW_ENGRAVE_C1, FLOW_ENGRAVE_C2, FLOW_ENGRAVE_C3, bm_i16(c.box_x + BM_CALLOUT_TEXT_DX),
               bm_i16(c.box_y + BM_CALLOUT_LINE2_DY));
}

void bm_frame() {
  const int16_t px = bm_rd(LM_PTR_X), py = bm_rd(LM_PTR_Y);
  hs_dispatch(px, py, ds_rd16(LM_PRESS), 0);
  if (px >= BM_IN_X1 && px <= BM_IN_X2 && py >= BM_IN_Y1 && py <= BM_IN_Y2) {
    // The first frame with the pointer on the map only dismisses the callout. bm_labels_pass
    // starts a frame later, so it does not save backgrounds in the frame that dismisses it.
    if (ds_rd8(LM_BM_DISMISSED) == 0) {
      ds_wr8(LM_BM_DISMISSED, 1);
      bm_table_mask(BM_ENTRY_REDRAW_A, BM_MASK_ENTERED);
      bm_table_mask(BM_ENTRY_REDRAW_B, BM_MASK_ENTERED);
    } else {
      bm_table_mask(BM_ENTRY_REDRAW_A, BM_MASK_REDRAW);
      bm_table_mask(BM_ENTRY_REDRAW_B, BM_MASK_REDRAW);
      bm_labels_pass(px, py);
    }
  }
  hs_present();
  const uint16_t result = menu_get_result();
  const uint16_t choice = ds_rd16(LM_HS_CHOICE);
  // Only the request is noted here. The scroll itself happens in bm_draw_map when bigmap_show
  // draws the hotspots again.
  if (result == 1 && choice == static_cast<uint16_t>(BM_ENTRY_LEFT)) ds_wr8(LM_BM_REQUEST, BM_REQ_LEFT);
  if (result == 1 && choice == static_cast<uint16_t>(BM_ENTRY_RIGHT)) ds_wr8(LM_BM_REQUEST, BM_REQ_RIGHT);
  // Escape has no button to write a choice, so it is turned into the done entry that ends
  // bigmap_show's loop.
  if (result == MENU_RESULT_ESC) ds_wr16(LM_HS_CHOICE, static_cast<uint16_t>(BM_ENTRY_DONE));
}

// The count returned is written by hand and has to match the registrations above it.
int bigmap_codeptrs() {
  codeptr_register(PROG_LM, FA_BM_DRAW_MAP, codeptr_thunk<bm_draw_map>);
  codeptr_register(PROG_LM, FA_BM_BTN_CB, codeptr_thunk<bm_btn_cb>);
  codeptr_register(PROG_LM, FA_BM_DRAW_TITLE, codeptr_thunk<bm_draw_title>);
  codeptr_register(PROG_LM, FA_BM_DRAW_STATION, codeptr_thunk<bm_draw_station>);
  codeptr_register(PROG_LM, FA_BM_FRAME, codeptr_thunk<bm_frame>);
  return 5;
}

namespace {

[[maybe_unused]] const int bigmap_codeptrs_registered = bigmap_codeptrs();

// dialogs_init sets up the map's links once.
[[maybe_unused]] const bool bigmap_once = [] {
  // Fetches the shared table, adds this module's entry and puts it back, so the entries of other
  // modules survive whatever order they start in.
  shell_once_inits o = shell_once_inits_set({});
  o.bm_init = bm_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
