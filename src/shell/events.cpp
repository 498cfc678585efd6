// The career events: gathering every module's records that apply to the
// pilot, the flight and the range of days, their order, playing each one
// with its animation and its two boxes of text, the animation's text hook
// and the event fonts.
//
// The files are data modules' files and are read with checks: a record
// count whose gathering buffer would not fit one far block skips that
// module's file (a wrapped 16-bit size would overrun the buffer), a record
// cut short is skipped, a text offset outside the module's text block
// gives no text, and the block always ends with a NUL, so a text without
// one ends at the block's end.
#include "shell/events.h"

#include <string>

#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_path.h"
#include "dos/res_font.h"
#include "dos/rtl_stdlib.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ttm_update.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/events_after.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/simshell.h"
#include "sound/snd_control.h"

namespace {

// Bytes one far block holds: records are reached through 16-bit offsets.
constexpr uint32_t EV_FAR_BLOCK_MAX = 0x10000;
constexpr uint16_t EV_SEEK_CUR = 1;
constexpr int16_t EV_SOUND_ALL = 0;

// The size of the cached text block as read (its capacity may be larger):
// offsets are checked against it.
uint16_t ev_text_size = 0;

events_day_step_fn ev_day_step = nullptr;

void ev_squadron_day() {
  if (ev_day_step != nullptr) {
    ev_day_step();
    return;
  }
  career_squadron_day();
}

uint8_t ev_pilot8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + field)); }
int16_t ev_pilot16(uint16_t field) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_PILOT + field))); }

int16_t ev_i16(far_ptr e, uint16_t field) { return static_cast<int16_t>(far_rd16(far_add(e, field))); }
uint16_t ev_u16(far_ptr e, uint16_t field) { return far_rd16(far_add(e, field)); }
uint8_t ev_u8(far_ptr e, uint16_t field) { return far_rd8(far_add(e, field)); }

// A mask word's bit for a value; values of 16 and above have none (the
// 16-bit shift loses them).
bool ev_mask_has(uint16_t mask, unsigned value) { return value < 16 && (mask >> value & 1u) != 0; }

// A value within signed bounds, -1 meaning no bound.
bool ev_within(int16_t value, int16_t lo, int16_t hi) {
  return (lo == CE_NO_BOUND || value >= lo) && (hi == CE_NO_BOUND || value <= hi);
}

int16_t ev_result_word(uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + field)));
}

// The role of the pilot's squadron, the table opened on the career's
// behalf when needed. A pilot without a squadron (the career progress
// clears it while it plays the events of a move or a campaign's end), or
// with one the table does not hold, has no role: -1.
int ev_pilot_role() {
  if (ds_rd8(LM_SQ_OPEN) == 0) {
    squad_open();
    ds_wr8(LM_EV_SQUADS_OPEN, 1);
  }
  const int16_t squadron = ev_pilot16(PR_SQUADRON);
  if (squadron < 0 || squad_valid(squadron) == 0) return -1;
  return squad_role(squadron);
}

// Kind 5: the filters in their order; the role is tested last, as it may
// open the squadron table.
bool ev_dated_applies(uint16_t r) {
  const auto rd16 = [r](uint16_t f) { return ds_rd16(static_cast<uint16_t>(r + f)); };
  const auto rdi = [r](uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(r + f))); };
  if (pilot_event_seen(ds_rd8(static_cast<uint16_t>(r + CE_ID))) != 0) return false;
  const uint16_t sides = rd16(CE_KEY), services = rd16(CE_SERVICES);
  if (sides != 0 && !ev_mask_has(sides, ev_pilot8(PR_SIDE))) return false;
  if (services != 0 && !ev_mask_has(services, ev_pilot8(PR_SERVICE))) return false;
  if (ds_rd16(LM_EV_LAST) < rd16(CE_FIRST_DAY)) return false;
  const uint16_t last_day = rd16(CE_LAST_DAY);
  if (last_day != 0 && last_day < ds_rd16(LM_EV_FIRST)) return false;
  if (!ev_within(ev_pilot16(PR_MISSIONS), rdi(CE_MISSIONS_MIN), rdi(CE_MISSIONS_MAX))) return false;
  if (!ev_within(ev_pilot16(PR_OWN_PLANES), rdi(CE_PLANES_MIN), rdi(CE_PLANES_MAX))) return false;
  if (!ev_within(ev_pilot16(PR_OWN_TARGETS), rdi(CE_TARGETS_MIN), rdi(CE_TARGETS_MAX))) return false;
  const int16_t handoff6 = rdi(CE_HANDOFF6);
  if (handoff6 != CE_NO_BOUND && handoff6 != ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + SIN_AREA)))
    return false;
  const uint16_t roles = rd16(CE_ROLES);
  if (roles != 0) {
    const int role = ev_pilot_role();
    if (role < 0 || !ev_mask_has(roles, static_cast<unsigned>(role))) return false;
  }
  return true;
}

// Whether the record (near) applies; a kept dated event enters the
// pilot's seen list at once.
bool ev_applies(uint16_t r) {
  const int16_t key = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(r + CE_KEY)));
  switch (ds_rd8(static_cast<uint16_t>(r + CE_KIND))) {
    case CE_PROMOTION: return key == static_cast<int8_t>(ds_rd8(LM_EV_RANK));
    case CE_MEDAL: return key == ds_rd8(LM_EV_MEDAL);
    case CE_MISSION_EVENT:
      for (int i = 0; i < EV_RES_EVENTS; ++i) {
        const int16_t id = ev_result_word(static_cast<uint16_t>(EV_RES_EVENT_IDS + 2 * i));
        if (id == -1) break;
        if (key == id) return true;
      }
      return false;
    case CE_RESULT_WORD: return key == ev_result_word(EV_RES_WORD_14);
    case CE_DATED:
      if (!ev_dated_applies(r)) return false;
      pilot_event_add(ds_rd8(static_cast<uint16_t>(r + CE_ID)));
      return true;
    default: return false;
  }
}

std::string ev_file_name(int module) {
  return dos_path_copy(make_name(LM_EV_FILES_BASE, static_cast<int16_t>(module), LM_EV_FILES_EXT));
}

// One module's file into the gathering buffer; returns the buffer (which
// may have been replaced) with count and capacity updated.
far_ptr ev_gather(uint16_t h, int module, far_ptr buf) {
  const StackMark mark;
  const uint16_t rec = stk_alloc(CAREER_EVENT_BYTES);
  if (my_fread(rec, 2, 1, h) != 1) return buf;
  const uint16_t n = ds_rd16(rec);
  const uint16_t count = ds_rd16(LM_EV_COUNT);
  const uint32_t capacity = buf == 0 ? 0 : ds_rd16(LM_EV_CAPACITY);
  if (uint32_t{count} + n > capacity) {
    const uint32_t grown = (uint32_t{count} + n + EV_GROW_STEP) / EV_GROW_STEP * EV_GROW_STEP;
    if (grown * CAREER_EVENT_BYTES > EV_FAR_BLOCK_MAX) {
      host_tracef("[events] %s: %u events do not fit one far block; the file is skipped\n",
                  ev_file_name(module).c_str(), n);
      return buf;
    }
    const far_ptr bigger = xfarmalloc(grown * CAREER_EVENT_BYTES);
    if (count != 0) fmemcpy(bigger, buf, static_cast<uint16_t>(count * CAREER_EVENT_BYTES));
    if (buf != 0) xfarfree(buf);
    buf = bigger;
    ds_wr16(LM_EV_CAPACITY, static_cast<uint16_t>(grown));
  }
  for (uint16_t i = 0; i < n; ++i) {
    if (my_fread(rec, CAREER_EVENT_BYTES, 1, h) != 1) continue;
    if (!ev_applies(rec)) continue;
    const uint16_t k = ds_rd16(LM_EV_COUNT);
    for (uint16_t b = 0; b < CAREER_EVENT_BYTES; ++b)
      far_wr8(far_add(buf, uint32_t{k} * CAREER_EVENT_BYTES + b), ds_rd8(static_cast<uint16_t>(rec + b)));
    ds_wr16(LM_EV_COUNT, static_cast<uint16_t>(k + 1));
  }
  return buf;
}

// The gathered records in a block of their own, in the sort's order.
far_ptr ev_sorted(far_ptr gathered, uint16_t count) {
  const auto bytes = static_cast<uint16_t>(count * CAREER_EVENT_BYTES);
  const far_ptr events = xfarmalloc(bytes);
  fmemcpy(events, gathered, bytes);
  xfarfree(gathered);
  const uint16_t near = xmalloc(bytes);
  for (uint16_t b = 0; b < bytes; ++b) ds_wr8(static_cast<uint16_t>(near + b), far_rd8(far_add(events, b)));
  rtl_qsort(near, count, CAREER_EVENT_BYTES, codeptr_far(FA_EV_COMPARE));
  for (uint16_t b = 0; b < bytes; ++b) far_wr8(far_add(events, b), ds_rd8(static_cast<uint16_t>(near + b)));
  xfree(near);
  return events;
}

void ev_play_all(far_ptr events, uint16_t count, uint8_t catch_up) {
  uint16_t day = ds_rd16(LM_EV_FIRST);
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr e = far_add(events, uint32_t{i} * CAREER_EVENT_BYTES);
    if (ev_u8(e, CE_KIND) == CE_DATED && catch_up != 0) {
      // The counter only paces the steps; each works on DS:4304h's day.
      for (const uint16_t first = ev_u16(e, CE_FIRST_DAY); day < first; ++day) ev_squadron_day();
    }
    event_play(e);
  }
}

void ev_cleanup() {
  const far_ptr block = ds_rd32(LM_EV_TEXT_BLOCK);
  if (ds_rd8(LM_EV_TEXT_MODULE) != EV_NO_MODULE && block != 0) xfarfree(block);
  ds_wr32(LM_EV_TEXT_BLOCK, 0);
  ds_wr16(LM_EV_TEXT_CAP, 0);
  ds_wr8(LM_EV_TEXT_MODULE, EV_NO_MODULE);
  ds_wr32(LM_EV_TEXT1, 0);
  ev_text_size = 0;
  if (ds_rd8(LM_EV_SQUADS_OPEN) != 0) {
    squad_close();
    ds_wr8(LM_EV_SQUADS_OPEN, 0);
  }
  for (const ev_font_file& f : EV_FONT_FILES) {
    if (f.code < EV_FONT_FIRST_FREED) continue;
    const auto slot = static_cast<int16_t>(ds_rd16(f.cache));
    if (slot != 0) font_free(slot);
    ds_wr16(f.cache, 0);
  }
}

// Makes the text block of the module current: the bytes after the
// module file's records, read into the cached far block (grown when too
// small) and ended with a NUL. False when the file gives no block.
bool ev_text_block(uint8_t module) {
  if (ds_rd8(LM_EV_TEXT_MODULE) == module) return true;
  const uint16_t h = my_fopen(make_name(LM_EV_FILE_BASE, module, LM_EV_FILE_EXT), LM_READ_MODE);
  if (h == 0) return false;
  const StackMark mark;
  const uint16_t word = stk_alloc(2);
  bool ok = my_fread(word, 2, 1, h) == 1 &&
            my_fseek(h, int32_t{ds_rd16(word)} * CAREER_EVENT_BYTES, EV_SEEK_CUR) == 0 &&
            my_fread(word, 2, 1, h) == 1;
  if (ok) {
    const uint16_t s = ds_rd16(word);
    far_ptr block = ds_rd32(LM_EV_TEXT_BLOCK);
    if (block == 0 || s > ds_rd16(LM_EV_TEXT_CAP)) {
      if (block != 0) xfarfree(block);
      block = xfarmalloc(uint32_t{s} + 1);
      ds_wr32(LM_EV_TEXT_BLOCK, block);
      ds_wr16(LM_EV_TEXT_CAP, s);
    }
    const uint16_t got = s == 0 ? 0 : my_hread(block, 1, s, h);
    far_wr8(far_add(block, got), 0);
    ev_text_size = got;
    ds_wr8(LM_EV_TEXT_MODULE, module);
  }
  my_fclose(h);
  return ok;
}

// A box's text: block + offset when the offset lies inside the block.
far_ptr ev_text_at(int16_t offset) {
  if (offset < 0 || static_cast<uint16_t>(offset) >= ev_text_size) return 0;
  return far_add(ds_rd32(LM_EV_TEXT_BLOCK), static_cast<uint16_t>(offset));
}

// A rectangle cut to the screen: the driver's copies are not clipped, and
// a file's rectangle (or a text flowed past its box) must not reach past
// the pages.
lm_rect ev_on_screen(int x, int y, int w, int h) {
  const auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  const int x1 = clamp(x, 0, PAGE_W), y1 = clamp(y, 0, PAGE_H);
  const int x2 = clamp(x + w, x1, PAGE_W), y2 = clamp(y + h, y1, PAGE_H);
  return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2 - x1),
          static_cast<int16_t>(y2 - y1)};
}

void ev_copy(int x, int y, int w, int h) {
  const lm_rect r = ev_on_screen(x, y, w, h);
  if (r.w > 0 && r.h > 0) gfx_copy_rect(r.x, r.y, r.w, r.h);
}

lm_rect ev_box(far_ptr e, uint16_t box) {
  return ev_on_screen(ev_i16(e, static_cast<uint16_t>(box + CE_BOX_X)), ev_i16(e, static_cast<uint16_t>(box + CE_BOX_Y)),
                      ev_i16(e, static_cast<uint16_t>(box + CE_BOX_W)), ev_i16(e, static_cast<uint16_t>(box + CE_BOX_H)));
}

bool ev_has_text1() { return ds_rd32(LM_EV_TEXT1) != 0; }
bool ev_has_text2() { return ds_rd32(LM_EV_TEXT2) != 0; }

// The font of the cell becomes current, its height the line height.
uint16_t ev_select_font(uint16_t cell) {
  lm_font(cell);
  const auto h = static_cast<uint16_t>(gfx_font_height(static_cast<int16_t>(ds_rd16(cell))));
  ds_wr16(LM_EV_LINE_H, h);
  return h;
}

uint16_t ev_flow_mode(far_ptr e) { return ev_i16(e, CE_BOX1_FONT) > EV_FONT_FLOW_ABOVE ? 1 : 0; }

}  // namespace

events_day_step_fn events_set_day_step(events_day_step_fn fn) {
  const events_day_step_fn old = ev_day_step;
  ev_day_step = fn;
  return old;
}

void events_run(uint16_t first_day, uint16_t last_day, uint8_t catch_up) {
  ds_wr16(LM_EV_FIRST, first_day);
  ds_wr16(LM_EV_LAST, last_day);
  ds_wr16(LM_EV_COUNT, 0);
  far_ptr events = 0;
  {
    const StackMark mark;
    const uint16_t set = stk_alloc(MODULE_FILE_SET_BYTES);
    open_module_files(set, LM_EV_FILES_BASE, LM_EV_FILES_EXT);
    far_ptr gathered = 0;
    const int highest = module_highest();
    for (int m = 0; m <= highest && m < RT_MODULES; ++m) {
      const uint16_t h = ds_rd16(static_cast<uint16_t>(set + 2 * m));
      if (h != 0) gathered = ev_gather(h, m, gathered);
    }
    files_close(set);
    const uint16_t count = ds_rd16(LM_EV_COUNT);
    if (count != 0) {
      events = ev_sorted(gathered, count);
      ev_play_all(events, count, catch_up);
    } else if (gathered != 0) {
      xfarfree(gathered);
    }
  }
  if (catch_up != 0) {
    while (static_cast<uint16_t>(ev_pilot16(PR_CUR_DAY)) >= ds_rd16(LM_EV_DAY_NEXT)) {
      ev_squadron_day();
      const auto next = static_cast<uint16_t>(ds_rd16(LM_EV_DAY_NEXT) + 1);
      ds_wr16(LM_EV_DAY_NEXT, next);
      if (next == 0) break;  // past the last day there is none to walk
    }
  }
  if (events != 0) xfarfree(events);
  ev_cleanup();
}

int16_t event_compare(uint16_t a, uint16_t b) {
  const auto u8 = [](uint16_t r, uint16_t f) { return ds_rd8(static_cast<uint16_t>(r + f)); };
  const auto u16 = [](uint16_t r, uint16_t f) { return ds_rd16(static_cast<uint16_t>(r + f)); };
  const auto diff = [](uint16_t x, uint16_t y) { return static_cast<int16_t>(static_cast<uint16_t>(x - y)); };
  const uint8_t ka = u8(a, CE_KIND), kb = u8(b, CE_KIND);
  if (ka != kb) return static_cast<int16_t>(ka - kb);
  if (ka == CE_DATED) {
    if (u16(a, CE_FIRST_DAY) != u16(b, CE_FIRST_DAY)) return diff(u16(a, CE_FIRST_DAY), u16(b, CE_FIRST_DAY));
    return diff(u16(a, CE_LAST_DAY), u16(b, CE_LAST_DAY));
  }
  return diff(u16(a, CE_KEY), u16(b, CE_KEY));
}

void event_play(far_ptr e) {
  ds_wr32(LM_EV_TEXT1, 0);
  ds_wr32(LM_EV_TEXT2, 0);
  const int16_t off1 = ev_i16(e, CE_BOX1_TEXT), off2 = ev_i16(e, CE_BOX2_TEXT);
  if ((off1 != CE_NO_TEXT || off2 != CE_NO_TEXT) &&
      ev_text_block(static_cast<uint8_t>(ev_u8(e, CE_ID) >> CE_ID_MODULE_SHIFT))) {
    ds_wr32(LM_EV_TEXT1, ev_text_at(off1));
    ds_wr32(LM_EV_TEXT2, ev_text_at(off2));
    if (ev_has_text1()) ds_wr16(LM_EV_FONT1, event_font(ev_i16(e, CE_BOX1_FONT)));
    if (ev_has_text2()) ds_wr16(LM_EV_FONT2, event_font(ev_i16(e, CE_BOX2_FONT)));
  }
  const bool any_text = ev_has_text1() || ev_has_text2();

  pages_front_to_back();
  screen_clear_black();
  pages_back_to_front();
  wipe_rect(0, 0, PAGE_W, PAGE_H);

  ds_wr32(LM_EV_PLAYING, e);
  snd_stop(EV_SOUND_ALL);
  ds_wr8(LM_EV_MUSIC_STOPPED, 1);

  {
    // The script's name: nine bytes of a file need not end.
    const StackMark mark;
    const uint16_t name = stk_alloc(CE_SCRIPT_BYTES + 1);
    for (uint16_t i = 0; i < CE_SCRIPT_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(name + i), ev_u8(e, static_cast<uint16_t>(CE_SCRIPT + i)));
    ds_wr8(static_cast<uint16_t>(name + CE_SCRIPT_BYTES), 0);
    ttm_play_file(make_name(name, -1, LM_EV_SCRIPT_EXT), LM_PLAY_NO_END, 0, 0, ev_i16(e, CE_SCRIPT_ARG),
                  codeptr_far(LM_TTM_SKIP_CHECK_FN));
  }

  if (ds_rd8(LM_EV_DRAWN) != 0) {
    ds_wr8(LM_EV_DRAWN, 0);
  } else {
    event_set_box1(e, ev_u8(e, CE_BOX1_FRAMED));
    if (ev_has_text1()) event_draw_box1(e, ev_has_text2() ? 0 : 1);
    if (ev_has_text2()) event_draw_box2(e, 1);
  }
  if (any_text) wait_ticks_or_key(EV_TEXT_WAIT_TICKS);
}

void event_ttm_text_hook() {
  const far_ptr e = ds_rd32(LM_EV_PLAYING);
  if (e == 0) return;  // no event is being played
  event_set_box1(e, ev_u8(e, CE_BOX1_FRAMED));
  if (ev_has_text1()) event_draw_box1(e, 0);
  if (ev_has_text2()) event_draw_box2(e, 0);
  // The animation goes on reading and writing its background page (the
  // driver block's words at DS:2310h, 2316h and 2318h).
  const uint16_t bg = drv_rd16(DRV_PAGE_BG);
  drv_wr16(DRV_PAGE_READ, bg);
  drv_wr16(DRV_PAGE_WRITE, bg);
  const lm_rect b = ev_box(e, CE_BOX1);
  const lm_rect c = ev_on_screen(b.x, b.y, b.w, b.h + 1);
  ev_copy(c.x, c.y, c.w, c.h);
  upd_add(c.x, c.y, c.w, c.h, UPD_COPY, static_cast<int16_t>(drv_rd16(DRV_PAGE_BG)),
          static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0, 0);
  ds_wr8(LM_EV_DRAWN, 1);
}

uint16_t event_font(int16_t code) {
  for (const ev_font_file& f : EV_FONT_FILES) {
    if (f.code != code) continue;
    if (ds_rd16(f.cache) == 0)
      ds_wr16(f.cache, static_cast<uint16_t>(font_load(make_name(f.base, -1, f.ext))));
    return ds_rd16(f.cache);
  }
  // The table has nine words; C's remainder keeps a negative code's word
  // inside the data segment just below it.
  return ds_rd16(static_cast<uint16_t>(LM_EV_FONT_TABLE + 2 * (code % EV_FONT_CODES)));
}

void events_init_fonts() {
  for (int c = 0; c < EV_FONT_CODES; ++c) {
    const uint16_t v = c < EV_SHELL_FONT_CODES ? ds_rd16(LM_EV_SHELL_FONTS[c]) : 0;
    ds_wr16(static_cast<uint16_t>(LM_EV_FONT_TABLE + 2 * c), v);
  }
}

void event_set_box1(far_ptr e, uint8_t framed) {
  lm_set_cur_rect(ev_box(e, CE_BOX1));
  pages_front_to_back();
  if (framed != 0) {
    tile_fill_rect();
    lm_draw_frame();
  }
}

void event_draw_box1(far_ptr e, uint8_t copy) {
  drv_wr8(DRV_TEXT_FLAGS, 1);
  drv_wr8(DRV_TEXT_FG, ev_u8(e, CE_BOX1_COLOUR));
  flow_setup(ev_flow_mode(e), ev_select_font(LM_EV_FONT1), 1);
  const lm_rect r = lm_cur_rect();
  lm_set_cur_rect({static_cast<int16_t>(r.x + EV_INSET_X), static_cast<int16_t>(r.y + EV_INSET_Y),
                   static_cast<int16_t>(r.w - EV_INSET_W), static_cast<int16_t>(r.h - EV_INSET_H)});
  flow_text(ds_rd32(LM_EV_TEXT1), 1, 0);
  lm_set_cur_rect(r);
  if (copy != 0) {
    pages_back_to_front();
    ev_copy(r.x, r.y, r.w, r.h);
  }
}

void event_draw_box2(far_ptr e, uint8_t copy) {
  const lm_rect kept = lm_cur_rect();
  drv_wr8(DRV_TEXT_FG, ev_u8(e, CE_BOX2_COLOUR));
  flow_setup(ev_flow_mode(e), ev_select_font(LM_EV_FONT2), 1);
  const lm_rect b = ev_box(e, CE_BOX2);
  lm_set_cur_rect(b);
  const uint8_t used = flow_text(ds_rd32(LM_EV_TEXT2), 1, 0);
  if (copy != 0) {
    pages_back_to_front();
    ev_copy(b.x, b.y, b.w, used);
    if (ev_has_text1()) ev_copy(kept.x, kept.y, kept.w, kept.h);
  }
}

int events_codeptrs() {
  codeptr_register(PROG_LM, FA_EV_COMPARE, codeptr_thunk<event_compare>);
  codeptr_register(PROG_LM, FA_EV_TEXT_HOOK, codeptr_thunk<event_ttm_text_hook>);
  return 2;
}

namespace {

[[maybe_unused]] const int events_codeptrs_registered = events_codeptrs();

// dialogs_init fills the event font table once.
[[maybe_unused]] const bool events_once = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.events_init_fonts = events_init_fonts;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
