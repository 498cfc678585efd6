// Flight plans: the player's route as one text line per waypoint, expanded
// from the templates of the flight-plan string table.
#include "campaign/flight_plans.h"

#include <string>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/mission_model.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"

namespace {

int16_t field16(uint16_t rec, uint16_t field) { return s16(ds_rd16(u16(rec + field))); }

uint16_t line_entry(int16_t line) { return u16(LM_FP_TEXTS + 4u * static_cast<uint16_t>(line)); }

// The 500-byte work buffer of one line, filled up to 499 characters.
class WorkLine {
 public:
  WorkLine() : buf_(stk_alloc(FP_WORK_BYTES)) { ds_wr8(buf_, 0); }
  uint16_t buf() const { return buf_; }
  uint16_t len() const { return len_; }

  void put(uint8_t c) {
    if (len_ >= FP_WORK_BYTES - 1) return;
    ds_wr8(u16(buf_ + len_), c);
    ++len_;
    ds_wr8(u16(buf_ + len_), 0);
  }
  void put_far(far_ptr s) {
    for (uint8_t c = far_rd8(s); c != 0; c = far_rd8(s)) {
      put(c);
      s = far_add(s, 1);
    }
  }
  void put_number(int32_t v) {
    for (char c : std::to_string(v)) put(static_cast<uint8_t>(c));
  }
  void put_format(uint16_t fmt, const dos_args& args) {
    const uint16_t room = static_cast<uint16_t>(FP_WORK_BYTES - len_);
    len_ = static_cast<uint16_t>(len_ + rtl_sprintf_bounded(u16(buf_ + len_), room, fmt, args));
  }

 private:
  uint16_t buf_;
  uint16_t len_ = 0;
};

// %a: the player flight's target by name: a place's kind or a ship
// group's convoy kind (any target kind but a place reads a ship group).
far_ptr target_name(uint16_t player) {
  const int16_t target = field16(player, FS_TARGET);
  if (s8(ds_rd8(u16(player + FS_TARGET_KIND))) == TK_PLACE)
    return strings_get(FP_GROUP_PLACE_KINDS, ds_rd8(u16(mm_place(target) + PL_KIND)));
  return strings_get(FP_GROUP_CONVOY_KINDS, ds_rd8(u16(mm_ship_group(target) + SG_CONVOY_B1)));
}

// %b: the player flight's base as the station's name with its prefix.
void put_base(WorkLine& w, uint16_t player) {
  const bool ship = ds_rd8(u16(player + FS_BASE_SHIP)) != 0;
  const int16_t base = field16(player, FS_BASE);
  const int16_t object = ship ? field16(mm_ship_group(base), SG_OBJECT) : field16(mm_place(base), PL_OBJECT);
  const int16_t station = station_find(object, ds_rd8(mm_header(MH_AREA)), ship ? 1 : 0);
  const far_ptr prefix = ship ? ds_rd32(LM_FP_CARRIER) : make_far(cur_dgroup, LM_FP_OTHER_TEXT);
  w.put_format(LM_FP_BASE_FORMAT, {dos_far(prefix), dos_far(station_name(station))});
}

}  // namespace

void fltplan_sim_on() { ds_wr8(LM_FP_SIM_SET, 1); }

void fltplan_sim_off() { ds_wr8(LM_FP_SIM_SET, 0); }

uint16_t fltplan_messages() { return LM_FP_TEXTS; }

void fltplan_build() {
  const int16_t lines = field16(mm_flight(0, 0), FS_WAYPOINTS);
  if (lines > FP_LINES_MAX) host_fatal(FP_MSG_TOO_MANY, lines, FP_LINES_MAX);
  ds_wr16(LM_FP_LINES, static_cast<uint16_t>(lines));
  const int16_t group =
      static_cast<int16_t>(ds_rd8(mm_header(MH_TYPE)) + (ds_rd8(LM_FP_SIM_SET) != 0 ? FP_SCRIPT_GROUPS : 0));
  ds_wr8(LM_FP_GROUP, u8(static_cast<uint32_t>(group)));
  lm_strings_load_24e3(make_name(LM_FP_FILE_BASE, -1, LM_FP_FILE_EXT));
  ds_wr32(LM_FP_CARRIER, strings_get(FP_GROUP_CARRIER, 0));

  // Lines are made only for the flight's waypoints: a patrol or sweep of
  // one waypoint gets no second line that nothing would free.
  if (lines > 0) fltplan_add(group, 0, 0);
  const int16_t type = static_cast<int16_t>(group % FP_SCRIPT_GROUPS);
  if (type == MT_PATROL || type == MT_SWEEP) {
    // Template 1 for every line between the first and the last, 2 for the
    // last.
    for (int16_t line = 1; line <= lines - 2; ++line) fltplan_add(group, 1, line);
    if (lines >= 2) fltplan_add(group, 2, static_cast<int16_t>(lines - 1));
  } else {
    for (int16_t line = 1; line < lines; ++line) fltplan_add(group, line, line);
  }
  strings_free();
  ds_wr8(LM_FP_BUILT, 1);
}

void fltplan_add(int16_t group, int16_t tmpl, int16_t line) {
  if (line < 0 || line >= FP_LINES_MAX) host_fatal(FP_MSG_BAD_LINE, line, FP_LINES_MAX);
  ds_wr16(LM_FP_LINE, static_cast<uint16_t>(line));
  const uint16_t player = mm_flight(0, 0), enemy = mm_flight(1, 0), third = mm_flight(2, 0);
  StackMark mark;
  WorkLine w;
  far_ptr t = strings_get(group, tmpl);
  for (uint8_t c = far_rd8(t); c != 0; c = far_rd8(t)) {
    t = far_add(t, 1);
    if (c != '%') {
      w.put(c);
      continue;
    }
    const uint8_t code = far_rd8(t);
    switch (code) {
      case 'a':
        w.put_far(target_name(player));
        break;
      case 'b':
        put_base(w, player);
        break;
      case 'c':
        w.put_far(ac_plural(field16(third, FS_TYPE)));
        break;
      case 'd':
        w.put_number(s16(ds_rd16(LM_FP_LINE)));
        break;
      case 'e':
        w.put_far(ace_name(field16(enemy, FS_ACES)));
        break;
      case 'f':
        w.put_format(LM_FP_TYPE_FORMAT, {dos_far(ac_name(field16(enemy, FS_TYPE)))});
        break;
      case 'g':
        w.put_number(fm_bearing(ds_rd16(u16(player + FS_WP_PTR)), ds_rd16(u16(enemy + FS_WP_PTR))));
        break;
      default:
        w.put_far(make_far(cur_dgroup, LM_FP_OTHER_TEXT));
        break;
    }
    // A percent sign at the template's end stands for the other text and
    // ends it.
    if (code == 0) break;
    t = far_add(t, 1);
  }
  const uint16_t n = static_cast<uint16_t>(w.len() + 1);
  const far_ptr block = xfarmalloc(n);
  fmemcpy(block, make_far(cur_dgroup, w.buf()), n);
  ds_wr32(line_entry(line), block);
}

void fltplan_free() {
  if (ds_rd8(LM_FP_BUILT) == 0) return;
  const int16_t lines = s16(ds_rd16(LM_FP_LINES));
  for (int16_t line = 0; line < lines && line < FP_LINES_MAX; ++line) {
    const far_ptr block = ds_rd32(line_entry(line));
    if (block != 0) xfarfree(block);
    ds_wr32(line_entry(line), 0);
  }
  ds_wr8(LM_FP_BUILT, 0);
}
