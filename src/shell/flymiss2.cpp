// The single-mission set-up screen: flymiss2_setup (generate, show, run,
// apply, go on), the slot words' labels and their relinking in text order,
// the choices' result callback, the roster dialog's callback and
// fm2_apply, which writes the choices into the generated mission.
#include "shell/flymiss2.h"

#include <algorithm>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/flight_types.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/screen.h"
#include "world/vec_math.h"

namespace {

constexpr uint16_t FM2_RESULT_OK = 1, FM2_RESULT_CANCEL = 2;
constexpr uint8_t FM2_MASK_SLOT = 0x74;
// The roster dialog's count line offers 1 to 4 planes (strings 93-96).
constexpr int16_t FM2_PLANE_CHOICES = 4, FM2_STR_PLANES = 93;
// Screen strings: the roster words' label, the aircraft picker's and the
// ace picker's titles; the title bar's text is string kind + 2.
constexpr int16_t FM2_SCD_ROSTER = 15, FM2_SCD_AIRCRAFT = 14, FM2_SCD_ACES = 13, FM2_SCD_TITLE = 2;
// Group-0 strings of the choices (first string of each), and of 'r' and 's'.
constexpr int16_t FM2_STR_SKILL = 173, FM2_STR_ALTITUDE = 4, FM2_STR_WEATHER = 9, FM2_STR_VARIANT = 34,
                  FM2_STR_VARIANT_SHORT = 39, FM2_STR_START_DUEL = 28, FM2_STR_START = 31;
constexpr int16_t FM2_STR_S = 16, FM2_STR_R = 13;
// Services with two variants only.
constexpr uint8_t FM2_SHORT_SERVICE_A = 2, FM2_SHORT_SERVICE_B = 4;
// The texts: the slot text's place, the duel text's rectangle and flow.
constexpr int16_t FM2_TEXT_DX = 20, FM2_TEXT_DY = 8, FM2_TEXT_DY_DUEL = 23;
constexpr int16_t FM2_DUEL_DX = 20, FM2_DUEL_DY = 6, FM2_DUEL_NARROW = 35;
constexpr uint16_t FM2_DUEL_ENGRAVE = 0xFFFD, FM2_DUEL_LINE_H = 7;
constexpr uint16_t FM2_TEXT_BYTES = 300;
// Kind 5: the third text is set-up text 12 + variant; variant 5 hands 4 on.
constexpr int16_t FM2_VARIANT_TEXTS = 12;
constexpr uint8_t FM2_VARIANT_LAST = 5, FM2_VARIANT_LAST_HANDOFF = 4;
// Geometry of the duels (world units).
constexpr int32_t FM2_SIDE_X = 5000, FM2_HIGHER = 3000, FM2_HEAD_ON_X = 19000, FM2_PROJECT = 4000000;
constexpr int32_t FM2_HIGH_WAYPOINT = 10000, FM2_SCRAMBLE_HEAVY_ALT = 20000;
constexpr uint8_t FM2_HEAVY_CLASS = 3;
constexpr uint16_t FM2_SIN_FLAGS = SIN_FLAGS, FM2_SIN_VARIANT = SIN_BYTE_3;

uint16_t fm2_at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }
int16_t fm2_slot(int slot) { return static_cast<int16_t>(ds_rd16(fm2_at(LM_FM2_SLOTS, 2 * slot))); }
void fm2_set_slot(int slot, int v) { ds_wr16(fm2_at(LM_FM2_SLOTS, 2 * slot), static_cast<uint16_t>(v)); }
uint8_t fm2_kind() { return ds_rd8(LM_FM2_KIND); }
uint8_t fm2_service() { return ds_rd8(LM_FM2_SERVICE); }
int16_t fm2_planes(int side) { return static_cast<int16_t>(ds_rd16(fm2_at(mm_flight(side, 0), FS_PLANES))); }
int16_t fm2_flights(int side) { return static_cast<int16_t>(ds_rd16(fm2_at(LM_FLIGHT_COUNTS, 2 * side))); }
far_ptr fm2_entry(int i) { return hs_entry(LM_FM2_TABLE, static_cast<int16_t>(i)); }
void fm2_copy_entry(int to, int from) {
  for (uint16_t k = 0; k < HS_BYTES; ++k) far_wr8(far_add(fm2_entry(to), k), far_rd8(far_add(fm2_entry(from), k)));
}
uint16_t fm2_handoff(uint16_t field) { return fm2_at(layout_var(G_sim_in), field); }

// The pilot code of plane p of a flight: its skill, or 4 + its ace.
uint8_t fm2_code_of(uint16_t flight, int p) {
  const uint8_t skill = ds_rd8(fm2_at(flight, FS_SKILLS + p));
  if (skill != SKILL_ACE) return skill;
  return static_cast<uint8_t>(FM2_CODE_ACE + ds_rd16(fm2_at(flight, FS_ACES + 2 * p)));
}

// Plane p of a flight takes a pilot code.
void fm2_seat_code(uint16_t flight, int p, uint8_t code) {
  if (code >= FM2_CODE_ACE) {
    ds_wr8(fm2_at(flight, FS_SKILLS + p), SKILL_ACE);
    ds_wr16(fm2_at(flight, FS_ACES + 2 * p), static_cast<uint16_t>(code - FM2_CODE_ACE));
  } else {
    ds_wr8(fm2_at(flight, FS_SKILLS + p), code);
  }
}

// The ace list of a side built afresh, every ace among the first n codes
// of the side's flight disabled.
void fm2_ace_list(int side, int n) {
  if (side == 0)
    acelist_build(fm2_service(), 0, 1, 1);
  else
    acelist_build(static_cast<int8_t>(ds_rd8(fm2_at(mm_flight(1, 0), FS_SERVICE))), 1, 1, 0);
  const uint16_t codes = side == 0 ? LM_FM2_WING_CODES : LM_FM2_ENEMY_CODES;
  const int most = side == 0 ? MM_PLANES - 1 : MM_PLANES;
  for (int j = 0; j < std::min(n, most); ++j) {
    const uint8_t code = ds_rd8(fm2_at(codes, j));
    if (code >= FM2_CODE_ACE) acelist_disable(code, static_cast<int16_t>(side));
  }
  acelist_select(static_cast<int16_t>(side));
}

// The aircraft list of a slot: 2 -> 0 (the player's side), 10 -> 1 (the
// enemy), 8 -> 2 (the third party).
int16_t fm2_list_of(int slot) { return slot == FM2_SLOT_AIRCRAFT ? 0 : slot == FM2_SLOT_ENEMY_AC ? 1 : 2; }
uint16_t fm2_len_cell(int16_t list) {
  return list == 0 ? LM_FM2_LEN_LIST0 : list == 1 ? LM_FM2_LEN_LIST1 : LM_FM2_LEN_LIST2;
}
// The aircraft type a slot names, -1 when the slot is unset or outside its
// list (the list is selected).
int16_t fm2_slot_type(int slot) {
  const int16_t list = fm2_list_of(slot);
  acl_select(list, 0);
  const int16_t n = fm2_slot(slot);
  if (n < 0 || n >= static_cast<int16_t>(ds_rd16(fm2_len_cell(list)))) return -1;
  return acl_id(n);
}

// The choice list of slots 3 to 7: its first string and its length.
struct fm2_choice {
  int16_t first, count;
};
fm2_choice fm2_choice_of(int slot) {
  switch (slot) {
    case FM2_SLOT_SKILL: return {FM2_STR_SKILL, 4};
    case FM2_SLOT_ALTITUDE: return {FM2_STR_ALTITUDE, 5};
    case FM2_SLOT_WEATHER: return {FM2_STR_WEATHER, 4};
    case FM2_SLOT_VARIANT: {
      const uint8_t s = fm2_service();
      if (s == FM2_SHORT_SERVICE_A || s == FM2_SHORT_SERVICE_B) return {FM2_STR_VARIANT_SHORT, 2};
      return {FM2_STR_VARIANT, 5};
    }
    default: return {fm2_kind() == MT_DUEL_ACE ? FM2_STR_START_DUEL : FM2_STR_START, 3};
  }
}

// A far text copied into the labels' near buffer, bounded; its NUL always
// within the buffer.
uint16_t fm2_label_text(far_ptr text) {
  uint16_t n = 0;
  if (text != 0)
    for (; n < FM2_LABEL_MAX; ++n) {
      const uint8_t c = far_rd8(far_add(text, n));
      if (c == 0) break;
      ds_wr8(fm2_at(LM_FM2_LABEL_TEXT, n), c);
    }
  ds_wr8(fm2_at(LM_FM2_LABEL_TEXT, n), 0);
  return LM_FM2_LABEL_TEXT;
}

// A far text copied into a near buffer of FM2_TEXT_BYTES.
uint16_t fm2_near_copy(uint16_t buf, far_ptr text) {
  uint16_t n = 0;
  if (text != 0)
    for (; n + 1 < FM2_TEXT_BYTES; ++n) {
      const uint8_t c = far_rd8(far_add(text, n));
      if (c == 0) break;
      ds_wr8(fm2_at(buf, n), c);
    }
  ds_wr8(fm2_at(buf, n), 0);
  return buf;
}

far_ptr fm2_text(int i) {
  if (i < 0 || i >= FM2_TEXT_COUNT) return 0;
  return ds_rd32(fm2_at(LM_FM2_TEXTS, 4 * i));
}

// Kind 5's variant: the row of the (slot 6 + 1)-th ready-made entry the
// player's service has. More than six rows stop the shell.
int16_t fm2_find_variant() {
  const int16_t want = fm2_slot(FM2_SLOT_VARIANT);
  const uint8_t service = fm2_service();
  int16_t seen = -1;
  for (int16_t row = 0;; ++row) {
    if (row >= FM2_READY_VARIANTS_MAX || service >= FM2_READY_SERVICES)
      lm_stop_unported("fm2_draw_text", FM2_LINE_VARIANTS);
    const uint16_t w = ds_rd16(fm2_at(LM_FM2_READY_TABLE, 2 * (FM2_READY_SERVICES * row + service)));
    if (w != 0xFFFF && ++seen == want) return row;
  }
}

// ---- The set-up's preparation ----------------------------------------------------------

void fm2_load_texts(int16_t kind) {
  if (kind == MT_DUEL_ACE) acetxt_open();
  ds_wr8(LM_FM2_KIND, static_cast<uint8_t>(kind));
  lm_strings_load_24e3(make_name(LM_FM2_TEXTS_BASE, -1, LM_FM2_TEXTS_EXT));
  strings_dup_far(LM_FM2_TEXTS, FM2_TEXT_COUNT, 0);
  strings_free();
  lm_strings_load_24e3(make_name(LM_FM2_STRINGS_BASE, 0, LM_FM2_STRINGS_EXT));
}

void fm2_reset_slots() {
  for (int s = 1; s <= FM2_SLOTS; ++s) fm2_set_slot(s, -1);
  for (int i = 1; i <= FM2_SLOTS; ++i) ds_wr8(fm2_at(LM_FM2_ORDER, i), FM2_NO_SLOT);
  for (int i = 1; i <= FM2_SLOTS; ++i)
    fm2_copy_entry(FM2_E_SPARE + i, i);
}

// Slots, aircraft lists, pilot codes and ace lists from the generated mission.
void fm2_take_mission(int16_t arg) {
  const uint16_t lead = mm_flight(0, 0), enemy = mm_flight(1, 0);
  fm2_set_slot(FM2_SLOT_PLANES, fm2_planes(0) - 1);
  fm2_set_slot(FM2_SLOT_WEATHER, ds_rd8(mm_header(MH_WEATHER)));
  fm2_set_slot(FM2_SLOT_ALTITUDE, ds_rd8(fm2_at(lead, FS_ALT_LEVEL)));
  fm2_set_slot(FM2_SLOT_START, ds_rd8(mm_header(MH_VARIANT)));
  fm2_set_slot(FM2_SLOT_ENEMIES, fm2_planes(1) - 1);
  fm2_set_slot(FM2_SLOT_VARIANT, 0);
  ds_wr8(LM_FM2_ROSTER_AGAIN, 0);
  ds_wr8(LM_FM2_RELAY, 1);
  ds_wr8(LM_FM2_SKILL_SHOWN, 0);
  ds_wr8(LM_FM2_SERVICE, fm2_kind() == MT_DUEL_ACE ? uint8_t{1} : static_cast<uint8_t>(arg));

  // A side without a flight has no aircraft in its list.
  constexpr int slot_of_list[3] = {FM2_SLOT_AIRCRAFT, FM2_SLOT_ENEMY_AC, FM2_SLOT_THIRD};
  for (int16_t list = 0; list < 3; ++list) {
    acl_select(list, 0);
    const int16_t n = acl_count();
    ds_wr16(fm2_len_cell(list), static_cast<uint16_t>(n));
    if (fm2_flights(list) <= 0) continue;
    const auto type = static_cast<int16_t>(ds_rd16(fm2_at(mm_flight(list, 0), FS_TYPE)));
    for (int16_t i = 0; i < n; ++i)
      if (acl_id(i) == type) {
        fm2_set_slot(slot_of_list[list], i);
        break;
      }
  }

  // Pilot codes of planes 1-3 and of the enemy's planes 0-3. A generated
  // quick mission seats the player behind the lead; fm2_apply puts the
  // player in plane 0, so the lead takes the player's seat here (a code
  // read from the player's own seat would name ace 0).
  for (int j = 0; j < MM_PLANES - 1; ++j) {
    const bool player = ds_rd8(fm2_at(lead, FS_SKILLS + j + 1)) == SKILL_PLAYER;
    ds_wr8(fm2_at(LM_FM2_WING_CODES, j), fm2_code_of(lead, player ? 0 : j + 1));
  }
  for (int j = 0; j < MM_PLANES; ++j) ds_wr8(fm2_at(LM_FM2_ENEMY_CODES, j), fm2_code_of(enemy, j));
  fm2_ace_list(0, fm2_planes(0) - 1);
  fm2_ace_list(1, fm2_planes(1));

  // The enemy's skill: the mean of its planes' skills (aces count 0).
  const int planes = std::clamp<int>(fm2_planes(1), 0, MM_PLANES);
  int sum = 0;
  for (int j = 0; j < planes; ++j) {
    const uint8_t code = ds_rd8(fm2_at(LM_FM2_ENEMY_CODES, j));
    if (code < FM2_CODE_ACE) sum += code;
  }
  fm2_set_slot(FM2_SLOT_SKILL, planes > 0 ? sum / planes : 0);

  const uint8_t type = fm2_kind();
  if (type == MT_ANTI_SHIP || type == MT_GROUND) {
    const auto target = static_cast<int16_t>(ds_rd16(fm2_at(lead, FS_TARGET)));
    const uint8_t tk = ds_rd8(fm2_at(lead, FS_TARGET_KIND));
    if (tk == TK_SHIP_GROUP && target >= 0 && target < MM_SHIP_GROUPS)
      ds_wr8(LM_FM2_TARGET_BYTE, ds_rd8(fm2_at(mm_ship_group(target), SG_CONVOY_B1)));
    else if (tk == TK_PLACE && target >= 0 && target < MM_PLACES)
      ds_wr8(LM_FM2_TARGET_BYTE, ds_rd8(fm2_at(mm_place(target), PL_KIND)));
  }
}

// ---- fm2_apply's steps -------------------------------------------------------------------

uint16_t fm2_wp(int side, int i) {
  return fm2_at(ds_rd16(fm2_at(mm_flight(side, 0), FS_WP_PTR)), MWP_BYTES * i);
}
int32_t fm2_rd32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }
void fm2_add32(uint16_t at, int32_t d) { ds_wr32(at, ds_rd32(at) + static_cast<uint32_t>(d)); }
// The waypoints of the side's first flight (none without its block).
int16_t fm2_wp_count(int side) {
  const uint16_t f = mm_flight(side, 0);
  return ds_rd16(fm2_at(f, FS_WP_PTR)) != 0 ? static_cast<int16_t>(ds_rd16(fm2_at(f, FS_WAYPOINTS))) : int16_t{0};
}
bool fm2_has_wps(int side, int n) { return fm2_wp_count(side) >= n; }
void fm2_copy_wp(uint16_t to, uint16_t from) {
  for (uint16_t i = 0; i < MWP_BYTES; ++i) ds_wr8(fm2_at(to, i), ds_rd8(fm2_at(from, i)));
}
far_ptr fm2_far(uint16_t near_at) { return make_far(cur_dgroup, near_at); }
uint8_t fm2_heading_byte(uint16_t from, uint16_t to) {
  return static_cast<uint8_t>(heading(fm2_far(from), fm2_far(to)) >> 8);
}

// Kinds 0 and 1: both flights start at their midpoint, then part by the
// start position. A flight without its two waypoints is left alone.
void fm2_duel_geometry() {
  if (!fm2_has_wps(0, 2) || !fm2_has_wps(1, 2)) return;
  const uint16_t p0 = fm2_wp(0, 0), p1 = fm2_wp(0, 1), e0 = fm2_wp(1, 0), e1 = fm2_wp(1, 1);
  const uint16_t mid = lmid(p0, e0);
  fm2_copy_wp(p0, mid);
  fm2_copy_wp(e0, mid);
  if (ds_rd8(LM_FM2_ALT_SHOWN) != 0) {
    const int index = fm2_slot(FM2_SLOT_ALTITUDE) + 1;
    ds_wr8(fm2_at(mm_flight(0, 0), FS_ALT_LEVEL), static_cast<uint8_t>(index));
    ds_wr8(fm2_at(mm_flight(1, 0), FS_ALT_LEVEL), static_cast<uint8_t>(index));
    const uint32_t alt = ds_rd32(fm2_at(LM_FM2_BAND_ALTITUDES, 8 * index));
    for (const uint16_t wp : {p0, p1, e0, e1}) ds_wr32(fm2_at(wp, MWP_ALT), alt);
  }
  const uint16_t lead = mm_flight(0, 0), enemy = mm_flight(1, 0);
  const int16_t start = fm2_slot(FM2_SLOT_START);
  if (start == 1 || start == 2) {
    fm2_add32(fm2_at(p0, MWP_X), FM2_SIDE_X);
    fm2_add32(fm2_at(e0, MWP_X), -FM2_SIDE_X);
    const bool player_higher = start == 1;
    fm2_add32(fm2_at(player_higher ? p0 : e0, MWP_ALT), FM2_HIGHER);
    const uint16_t h = player_higher ? heading(fm2_far(p0), fm2_far(e0)) : heading(fm2_far(e0), fm2_far(p0));
    ds_wr8(fm2_at(lead, FS_HEADING), static_cast<uint8_t>(h >> 8));
    ds_wr8(fm2_at(enemy, FS_HEADING), static_cast<uint8_t>(h >> 8));
    project(fm2_far(p0), h, FM2_PROJECT, p1);
    project(fm2_far(e0), h, FM2_PROJECT, e1);
  } else if (start == 0) {
    fm2_add32(fm2_at(p0, MWP_X), FM2_HEAD_ON_X);
    fm2_add32(fm2_at(e0, MWP_X), -FM2_HEAD_ON_X);
    fm2_copy_wp(p1, e0);
    fm2_copy_wp(e1, p0);
    ds_wr8(fm2_at(lead, FS_HEADING), fm2_heading_byte(p0, p1));
    ds_wr8(fm2_at(enemy, FS_HEADING), fm2_heading_byte(e0, e1));
  }
}

// A flight takes an aircraft type: its class and the formation in force.
uint8_t fm2_set_aircraft(uint16_t flight, int16_t type) {
  ds_wr16(fm2_at(flight, FS_TYPE), static_cast<uint16_t>(type));
  const uint8_t cls = ac_class(type);
  ds_wr8(fm2_at(flight, FS_CLASS), cls);
  ds_wr8(fm2_at(flight, FS_FORMATION),
         flight_formation(static_cast<int8_t>(ds_rd8(fm2_at(flight, FS_SERVICE))), cls, ds_rd16(mm_header(MH_DAY))));
  return cls;
}

void fm2_apply_choices() {
  flight_open();
  ds_wr8(mm_header(MH_WEATHER), static_cast<uint8_t>(fm2_slot(FM2_SLOT_WEATHER)));
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(fm2_slot(FM2_SLOT_START)));
  const uint16_t lead = mm_flight(0, 0), enemy = mm_flight(1, 0), third = mm_flight(2, 0);
  ds_wr16(fm2_at(lead, FS_PLANES), static_cast<uint16_t>(fm2_slot(FM2_SLOT_PLANES) + 1));
  const uint8_t type = fm2_kind();
  if (type == MT_DUEL_ACE || type == MT_DUEL_SQUADRON) fm2_duel_geometry();
  ds_wr16(fm2_at(enemy, FS_PLANES), static_cast<uint16_t>(fm2_slot(FM2_SLOT_ENEMIES) + 1));

  const int16_t own = fm2_slot_type(FM2_SLOT_AIRCRAFT);
  if (own >= 0) {
    const uint8_t cls = fm2_set_aircraft(lead, own);
    ds_wr8(fm2_at(lead, FS_LOADOUT),
           static_cast<uint8_t>(ord_pick(type, static_cast<int8_t>(ac_selfid(own)), ds_rd8(LM_FM2_LOADOUT_BYTE), 0)));
    if (type > MT_DUEL_SQUADRON) {
      const int32_t alt = fm2_rd32(fm2_at(LM_FM2_CLASS_ALTITUDES, 4 * cls));
      const bool with_third = (type == MT_ANTI_SHIP || type == MT_GROUND) && fm2_flights(2) > 0;
      const int16_t n = fm2_wp_count(0), n3 = fm2_wp_count(2);
      for (int16_t i = 0; i < n; ++i) {
        if (fm2_rd32(fm2_at(fm2_wp(0, i), MWP_ALT)) <= FM2_HIGH_WAYPOINT) continue;
        ds_wr32(fm2_at(fm2_wp(0, i), MWP_ALT), static_cast<uint32_t>(alt));
        if (with_third && i < n3) ds_wr32(fm2_at(fm2_wp(2, i), MWP_ALT), static_cast<uint32_t>(alt));
      }
    }
  }
  const int16_t foe = fm2_slot_type(FM2_SLOT_ENEMY_AC);
  if (foe >= 0) {
    const uint8_t cls = fm2_set_aircraft(enemy, foe);
    ds_wr8(fm2_at(enemy, FS_LOADOUT), static_cast<uint8_t>(ord_pick(type, static_cast<int8_t>(foe), 0, 1)));
    if (type == MT_SCRAMBLE && fm2_has_wps(1, 2)) {
      const int32_t alt = cls == FM2_HEAVY_CLASS ? FM2_SCRAMBLE_HEAVY_ALT
                                                 : fm2_rd32(fm2_at(LM_FM2_CLASS_ALTITUDES, 4 * cls));
      for (int i = 0; i < 2; ++i) ds_wr32(fm2_at(fm2_wp(1, i), MWP_ALT), static_cast<uint32_t>(alt));
    }
  }
  const int16_t other = fm2_slot_type(FM2_SLOT_THIRD);
  if (other >= 0 && (type == MT_ESCORT || type == MT_INTERCEPT)) {
    fm2_set_aircraft(third, other);
    ds_wr8(fm2_at(third, FS_LOADOUT), static_cast<uint8_t>(ord_pick(type, static_cast<int8_t>(other), 0, 2)));
  }
  flight_close();
}

// Module k (0-8) is needed for an aircraft type + 1 in (15k + 24,
// 15k + 38], an ace id in (15k + 13, 15k + 28] or a ship class + 1 in
// (10k + 25, 10k + 34].
bool fm2_in(int v, int low, int high) { return v > low && v <= high; }

// Module k's data is needed by the mission.
bool fm2_module_needed(int k) {
  if (k == module_active()) return true;
  const auto type_in = [k](uint16_t flight) {
    return fm2_in(static_cast<int16_t>(ds_rd16(fm2_at(flight, FS_TYPE))) + 1, 15 * k + 24, 15 * k + 38);
  };
  const auto ace_in = [k](uint16_t flight) {
    const int planes = std::clamp<int>(static_cast<int16_t>(ds_rd16(fm2_at(flight, FS_PLANES))), 0, MM_PLANES);
    for (int p = 0; p < planes; ++p)
      if (ds_rd8(fm2_at(flight, FS_SKILLS + p)) == SKILL_ACE &&
          fm2_in(static_cast<int16_t>(ds_rd16(fm2_at(flight, FS_ACES + 2 * p))), 15 * k + 13, 15 * k + 28))
        return true;
    return false;
  };
  const uint16_t lead = mm_flight(0, 0), enemy = mm_flight(1, 0), third = mm_flight(2, 0);
  if (type_in(lead) || type_in(enemy) || ace_in(lead) || ace_in(enemy)) return true;
  if (fm2_flights(2) > 0 && (type_in(third) || ace_in(third))) return true;
  for (int g = 0; g < MM_SHIP_GROUPS; ++g) {
    const int ships = std::clamp<int>(static_cast<int16_t>(ds_rd16(fm2_at(mm_ship_group(g), SG_SHIPS))), 0, MM_SHIPS_MAX);
    for (int s = 0; s < ships; ++s)
      if (fm2_in(ds_rd8(fm2_at(mm_ship_group(g), SG_CLASSES + s)) + 1, 10 * k + 25, 10 * k + 34)) return true;
  }
  return false;
}

void fm2_module_flags() {
  for (int k = 0; k < FM2_FLAG_MODULES; ++k) {
    if (!fm2_module_needed(k)) continue;
    const uint8_t f = ds_rd8(fm2_at(LM_FM2_MODULE_FLAGS, k));
    ds_wr8(mm_header(MH_MODULES), static_cast<uint8_t>(ds_rd8(mm_header(MH_MODULES)) | f));
    ds_wr8(fm2_handoff(FM2_SIN_FLAGS), static_cast<uint8_t>(ds_rd8(fm2_handoff(FM2_SIN_FLAGS)) | f));
  }
}

// Kind 5: the ready-made file of the variant and service replaces the
// generated mission as the script.
void fm2_fly_ready() {
  const auto n = static_cast<int16_t>(5 * ds_rd8(LM_FM2_VARIANT) + fm2_service());
  lm_mission_load(make_name(LM_FM2_READY_BASE, n, LM_FM2_READY_EXT), 1);
  mission_write_script();
  lm_mission_free_1f06();
  ds_wr8(mm_header(MH_MODE), MODE_QUICK);
  ds_wr8(mm_header(MH_TYPE), MT_NONE);
  ds_wr8(fm2_at(mm_flight(0, 0), FS_SERVICE), fm2_service());
  // Freed and cleared, so that no later load frees them again.
  for (const uint16_t at : {LM_RM_TEXT_OFFSETS, LM_RM_TEXTS}) {
    if (ds_rd32(at) != 0) xfarfree(ds_rd32(at));
    ds_wr32(at, 0);
  }
  load_free();
}

}  // namespace

bool flymiss2_setup(int16_t kind, int16_t service_or_ace) {
  fm2_load_texts(kind);
  fm2_reset_slots();
  mission_build(kind, service_or_ace, MODE_QUICK);
  if (kind != MT_NONE) ds_wr8(LM_FM2_KIND, ds_rd8(mm_header(MH_TYPE)));
  fm2_take_mission(service_or_ace);

  for (;;) {
    screen_show(kind, FM2_STRINGS_BYTES, 1);
    draw_title_bar_for(fm2_service(), ds_rd16(mm_header(MH_DAY)), far_off(scd_string(static_cast<int16_t>(fm2_kind() + FM2_SCD_TITLE))));
    hs_set_table(LM_FM2_TABLE, FM2_ENTRIES);
    hs_focus(FM2_E_OK);
    hs_draw_all();
    menu_run(codeptr_far(FA_FM2_FRAME));
    ui_busy();
    const uint8_t choice = ds_rd8(LM_FM2_CHOICE);
    if (choice == FM2_CANCEL) {
      fm2_apply();
      return false;
    }
    if (choice == FM2_OK) break;
  }
  if (kind == MT_DUEL_ACE) {
    fm2_apply();
    return true;
  }
  if (kind != MT_NONE) {
    fm2_apply();
    briefing(-1);
    return ds_rd8(LM_FLY_FLAG) != 0;
  }
  fm2_apply();
  fm2_fly_ready();
  return true;
}

void fm2_links_init() { hs_default_links(LM_FM2_TABLE, FM2_ENTRIES); }

void fm2_on_ok(int16_t value) {
  const uint8_t plane = ds_rd8(LM_FM2_PLANE);
  if (plane != FM2_NO_PLANE) {
    const bool enemy = ds_rd8(LM_FM2_ENEMY_SIDE) != 0;
    if (plane < (enemy ? MM_PLANES : MM_PLANES - 1))
      ds_wr8(fm2_at(enemy ? LM_FM2_ENEMY_CODES : LM_FM2_WING_CODES, plane), static_cast<uint8_t>(acelist_code(value)));
  } else {
    const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
    const uint8_t slot = i >= 1 && i <= FM2_SLOTS ? ds_rd8(fm2_at(LM_FM2_ORDER, i)) : FM2_NO_SLOT;
    if (slot >= 1 && slot <= FM2_SLOTS) fm2_set_slot(slot, value);
  }
  ds_wr8(LM_FM2_CHOSEN, 1);
}

uint16_t fm2_subst(int16_t code, far_ptr entry) {
  const uint8_t target = ds_rd8(LM_FM2_TARGET_BYTE);
  switch (code) {
    case 's': return far_off(strpool_copy(strings_get(0, static_cast<int16_t>(target + FM2_STR_S))));
    case 'r': return far_off(strpool_copy(strings_get(0, static_cast<int16_t>(target + FM2_STR_R))));
    case 't': {
      const uint16_t at = service_side(static_cast<int8_t>(fm2_service())) == 0 ? LM_FM2_T_SIDE0 : LM_FM2_T_SIDE1;
      return far_off(strpool_copy(strings_get(0, static_cast<int16_t>(ds_rd16(at)))));
    }
    default: break;
  }
  if (code >= 'a' && code < 'a' + FM2_SLOTS) {
    fm2_slot_label(static_cast<int16_t>(code - 'a' + 1), entry, 1);
    return 0;
  }
  // Any other letter is laid as an empty text: 0 would make its entry a
  // button.
  ds_wr8(fm2_at(LM_FM2_LABEL_TEXT, FM2_LABEL_MAX), 0);
  return fm2_at(LM_FM2_LABEL_TEXT, FM2_LABEL_MAX);
}

void fm2_slot_label(int16_t slot, far_ptr entry, uint8_t record) {
  uint16_t label = 0;
  switch (slot) {
    case FM2_SLOT_PLANES:
    case FM2_SLOT_ENEMIES:
      label = far_off(scd_string(FM2_SCD_ROSTER));
      break;
    case FM2_SLOT_AIRCRAFT:
    case FM2_SLOT_THIRD:
    case FM2_SLOT_ENEMY_AC: {
      // An aircraft absent from its list has no name to show.
      const int16_t list = fm2_list_of(slot);
      const int16_t n = fm2_slot(slot);
      acl_select(list, fm2_kind() != MT_DUEL_ACE ? 1 : 0);
      if (n >= 0 && n < static_cast<int16_t>(ds_rd16(fm2_len_cell(list)))) label = far_off(acl_name(n));
      break;
    }
    case FM2_SLOT_SKILL:
    case FM2_SLOT_ALTITUDE:
    case FM2_SLOT_WEATHER:
    case FM2_SLOT_VARIANT:
    case FM2_SLOT_START: {
      if (slot == FM2_SLOT_SKILL) ds_wr8(LM_FM2_SKILL_SHOWN, 1);
      if (slot == FM2_SLOT_ALTITUDE) {
        // Above the aircraft's band the altitude goes back to the value
        // before the choice. Without an aircraft there is no band.
        const int16_t own = fm2_slot_type(FM2_SLOT_AIRCRAFT);
        if (own >= 0 && ac_alt_band(own) < fm2_slot(FM2_SLOT_ALTITUDE))
          fm2_set_slot(FM2_SLOT_ALTITUDE, static_cast<int8_t>(ds_rd8(LM_FM2_ALT_BEFORE)));
        else
          ds_wr8(LM_FM2_ALT_SHOWN, 1);
      }
      const fm2_choice c = fm2_choice_of(slot);
      label = fm2_label_text(strings_get(0, static_cast<int16_t>(c.first + fm2_slot(slot))));
      break;
    }
    default:
      return;
  }
  far_wr16(far_add(entry, HS_LABEL), label);
  if (record != 0) {
    // A letter more than ten times in the text has no place in the list.
    const auto n = static_cast<int8_t>(ds_rd8(LM_FM2_WORDS));
    if (n >= 0 && n < FM2_SLOTS) {
      ds_wr8(LM_FM2_WORDS, static_cast<uint8_t>(n + 1));
      ds_wr8(fm2_at(LM_FM2_ORDER, n + 1), static_cast<uint8_t>(slot));
    }
  }
}

namespace {

// The slot words, laid by their letters in entries 1-10, move to entries
// 1..n in text order (through the spare entries, so that no entry is
// overwritten before it is copied) and are chained between OK and cancel.
void fm2_relink() {
  const int n = std::clamp<int>(static_cast<int8_t>(ds_rd8(LM_FM2_WORDS)), 0, FM2_SLOTS);
  for (int i = 1; i <= n; ++i) {
    const uint8_t slot = ds_rd8(fm2_at(LM_FM2_ORDER, i));
    if (slot >= 1 && slot <= FM2_SLOTS) fm2_copy_entry(FM2_E_SPARE + i, slot);
  }
  for (int i = 1; i <= n; ++i) fm2_copy_entry(i, FM2_E_SPARE + i);
  if (n == 0) return;
  const auto link = [](int e, int dir, int to) { far_wr8(far_add(fm2_entry(e), HS_LINKS + dir), static_cast<uint8_t>(to)); };
  for (int i = 2; i <= n; ++i) {
    link(i - 1, 1, i);
    link(i - 1, 3, i);
    link(i, 0, i - 1);
    link(i, 2, i - 1);
  }
  link(1, 0, FM2_E_OK);
  link(1, 2, FM2_E_OK);
  link(n, 1, FM2_E_CANCEL);
  link(n, 3, FM2_E_CANCEL);
  link(FM2_E_CANCEL, 0, n);
  link(FM2_E_CANCEL, 2, n);
  hs_load_rect();
}

// The roster dialog of one side's flight until the player closes it.
void fm2_roster(int slot, far_ptr entry) {
  const int side = slot == FM2_SLOT_ENEMIES ? 1 : 0;
  ds_wr8(LM_FM2_ENEMY_SIDE, static_cast<uint8_t>(side));
  acelist_select(static_cast<int16_t>(side));
  do {
    const int planes = fm2_slot(slot) + 1;
    far_wr16(far_add(entry, HS_WORD), static_cast<uint16_t>(planes));
    const int16_t r = flt_roster(codeptr_far(FA_FM2_ROSTER_CB), side == 0 ? LM_FM2_WING_CODES : LM_FM2_ENEMY_CODES,
                                 static_cast<uint8_t>(side));
    ds_wr8(LM_FM2_ROSTER_AGAIN, static_cast<uint8_t>(r));
    // Every ace among the flight's pilots as it now stands is taken.
    fm2_ace_list(side, side == 0 ? fm2_slot(slot) : fm2_slot(slot) + 1);
  } while (ds_rd8(LM_FM2_ROSTER_AGAIN) != 0);
}

}  // namespace

int16_t fm2_slot_cb() {
  const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  const uint8_t slot = i >= 1 && i <= FM2_SLOTS ? ds_rd8(fm2_at(LM_FM2_ORDER, i)) : FM2_NO_SLOT;
  if (slot < 1 || slot > FM2_SLOTS) return 0;
  if (ds_rd8(LM_FM2_RELAY) != 0) {
    fm2_relink();
    ds_wr8(LM_FM2_RELAY, 0);
  }
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  fm2_slot_label(slot, entry, 0);
  far_wr8(far_add(entry, HS_MASK), FM2_MASK_SLOT);
  const int16_t clicked = choose_entry_cb();
  if (clicked == 0) return 0;
  ds_wr8(LM_FM2_PLANE, FM2_NO_PLANE);
  switch (slot) {
    case FM2_SLOT_PLANES:
    case FM2_SLOT_ENEMIES:
      fm2_roster(slot, entry);
      break;
    case FM2_SLOT_AIRCRAFT:
    case FM2_SLOT_THIRD:
    case FM2_SLOT_ENEMY_AC: {
      const int16_t list = fm2_list_of(slot);
      pick_aircraft(far_off(scd_string(FM2_SCD_AIRCRAFT)), codeptr_far(FA_FM2_ON_OK),
                    static_cast<int16_t>(ds_rd16(fm2_len_cell(list))), static_cast<int8_t>(list),
                    fm2_kind() != MT_DUEL_ACE ? 1 : 0, fm2_slot(slot));
      break;
    }
    default: {
      const fm2_choice c = fm2_choice_of(slot);
      if (slot == FM2_SLOT_ALTITUDE) ds_wr8(LM_FM2_ALT_BEFORE, static_cast<uint8_t>(fm2_slot(slot)));
      far_wr16(far_add(entry, HS_WORD), static_cast<uint16_t>(c.count));
      choose_run(codeptr_far(FA_FM2_ON_OK), fm2_slot(slot), c.first);
      break;
    }
  }
  hs_restart();
  return clicked;
}

void fm2_roster_cb(int16_t plane) {
  if (plane >= 0) {
    ds_wr8(LM_FM2_PLANE, static_cast<uint8_t>(plane));
    pick_list2(far_off(scd_string(FM2_SCD_ACES)), codeptr_far(FA_FM2_ON_OK), acelist_enabled_count());
    return;
  }
  ds_wr8(LM_FM2_PLANE, FM2_NO_PLANE);
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD), FM2_PLANE_CHOICES);
  // The count list starts on the slot the screen's last button numbers
  // (DS:4B3Fh), not on the slot being edited: as the DOS program did.
  choose_run(codeptr_far(FA_FM2_ON_OK), fm2_slot(ds_rd8(LM_FM2_CHOICE)), FM2_STR_PLANES);
}

int16_t fm2_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
    ds_wr8(LM_FM2_CHOICE, static_cast<uint8_t>(i));
    menu_set_result(i == FM2_E_OK ? FM2_RESULT_OK : FM2_RESULT_CANCEL);
  }
  return clicked;
}

void fm2_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_FM2_CHOICE, FM2_CANCEL);
}

void fm2_draw_text() {
  panel_fill_frame();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const lm_rect r = lm_cur_rect();
  int16_t text_y = static_cast<int16_t>(r.y + FM2_TEXT_DY);
  if (fm2_kind() == MT_DUEL_ACE) {
    const auto ace = static_cast<int16_t>(ds_rd16(fm2_at(mm_flight(1, 0), FS_ACES)));
    lm_set_cur_rect({static_cast<int16_t>(r.x + FM2_DUEL_DX), static_cast<int16_t>(r.y + FM2_DUEL_DY),
                     static_cast<int16_t>(r.w - FM2_DUEL_NARROW), r.h});
    flow_setup(FM2_DUEL_ENGRAVE, FM2_DUEL_LINE_H, 1);
    const far_ptr duel = acetxt_duel_text(ace);
    if (duel != 0) flow_text(duel, 1, 0);
    lm_set_cur_rect(r);
    text_y = static_cast<int16_t>(r.y + FM2_TEXT_DY_DUEL);
  }
  ds_wr8(LM_FM2_WORDS, 0);
  ds_wr8(LM_FM2_RELAY, 1);

  const StackMark mark;
  int n = 0;
  const auto add = [&n](far_ptr text) {
    ds_wr16(fm2_at(LM_FM2_TEXT_LIST, 2 * n), fm2_near_copy(stk_alloc(FM2_TEXT_BYTES), text));
    ++n;
  };
  add(fm2_text(fm2_kind()));
  if (fm2_kind() == MT_NONE) {
    const int16_t v = fm2_find_variant();
    ds_wr8(LM_FM2_VARIANT, static_cast<uint8_t>(v));
    ds_wr8(fm2_handoff(FM2_SIN_VARIANT), v == FM2_VARIANT_LAST ? FM2_VARIANT_LAST_HANDOFF : static_cast<uint8_t>(v));
    const uint16_t w = ds_rd16(fm2_at(LM_FM2_READY_TABLE, 2 * (FM2_READY_SERVICES * v + fm2_service())));
    add(fm2_text(w & 0xFF));
    add(fm2_text(FM2_VARIANT_TEXTS + v));
  }
  ds_wr16(fm2_at(LM_FM2_TEXT_LIST, 2 * n), 0);
  flow_text_buttons(LM_FM2_TABLE, FM2_E_FIRST_SLOT, codeptr_far(FA_FM2_SUBST), LM_FM2_TEXT_LIST,
                    static_cast<int16_t>(r.x + FM2_TEXT_DX), text_y, static_cast<int16_t>(r.x + r.w - FM2_TEXT_DX));
  draw_bottom_bar();
}

void fm2_apply() {
  if (ds_rd8(LM_FM2_CHOSEN) != 0) fm2_apply_choices();
  const uint16_t lead = mm_flight(0, 0), enemy = mm_flight(1, 0);
  ds_wr8(fm2_at(lead, FS_SKILLS), SKILL_PLAYER);
  ds_wr16(fm2_at(lead, FS_ACES), 0xFFFF);
  if (fm2_kind() != MT_NONE) {
    for (int j = 1; j < MM_PLANES; ++j) fm2_seat_code(lead, j, ds_rd8(fm2_at(LM_FM2_WING_CODES, j - 1)));
    for (int j = 0; j < MM_PLANES; ++j) fm2_seat_code(enemy, j, ds_rd8(fm2_at(LM_FM2_ENEMY_CODES, j)));
  }
  if (ds_rd8(LM_FM2_SKILL_SHOWN) != 0) {
    const auto skill = static_cast<uint8_t>(fm2_slot(FM2_SLOT_SKILL));
    const int flights = std::clamp<int>(fm2_flights(1), 0, MM_SLOTS);
    for (int f = 0; f < flights; ++f) {
      const int planes = std::clamp<int>(static_cast<int16_t>(ds_rd16(fm2_at(mm_flight(1, f), FS_PLANES))), 0, MM_PLANES);
      for (int p = 0; p < planes; ++p) ds_wr8(fm2_at(mm_flight(1, f), FS_SKILLS + p), skill);
    }
  }
  // The far texts are freed and cleared, so that none is freed twice.
  for (int i = 0; i < FM2_TEXT_COUNT; ++i) {
    const uint16_t at = fm2_at(LM_FM2_TEXTS, 4 * i);
    if (ds_rd32(at) != 0) xfarfree(ds_rd32(at));
    ds_wr32(at, 0);
  }
  strings_free();
  if (fm2_kind() == MT_DUEL_ACE) acetxt_close();
  fm2_module_flags();
}

int flymiss2_codeptrs() {
  codeptr_register(PROG_LM, FA_FM2_BTN_CB, codeptr_thunk<fm2_btn_cb>);
  codeptr_register(PROG_LM, FA_FM2_ON_OK, codeptr_thunk<fm2_on_ok>);
  codeptr_register(PROG_LM, FA_FM2_ROSTER_CB, codeptr_thunk<fm2_roster_cb>);
  codeptr_register(PROG_LM, FA_FM2_SUBST, codeptr_thunk<fm2_subst>);
  codeptr_register(PROG_LM, FA_FM2_DRAW_TEXT, codeptr_thunk<fm2_draw_text>);
  codeptr_register(PROG_LM, FA_FM2_SLOT_CB, codeptr_thunk<fm2_slot_cb>);
  codeptr_register(PROG_LM, FA_FM2_FRAME, codeptr_thunk<fm2_frame>);
  return 7;
}

namespace {

[[maybe_unused]] const int flymiss2_codeptrs_registered = flymiss2_codeptrs();

// dialogs_init sets up the table's links once.
[[maybe_unused]] const bool flymiss2_once = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.fm2_links_init = fm2_links_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
