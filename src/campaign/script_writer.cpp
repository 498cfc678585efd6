// script_write: the generated mission as the mission script SCRIPT.DAT.
// Sections 0, 7, 1, 2, 4, 5, 8, 9 in that order (2 and 4 only when they
// have records); the records cross-reference each other by their numbers
// in file order.
#include "campaign/script_writer.h"

#include "campaign/flight_plans.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_model.h"
#include "campaign/ranks.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/shell_services.h"

namespace {

// Header modes for which no script is written.
constexpr uint8_t MODE_NO_SCRIPT_A = 3, MODE_NO_SCRIPT_B = 4;

int16_t rd16s(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
uint16_t sw_at(uint16_t base, uint32_t i) { return static_cast<uint16_t>(base + i); }

// The open script, written to a temporary beside SCRIPT.DAT that takes its
// place only once it is whole: every write, the close, the flush to the
// disk and the rename are checked, and a failure stops the shell with the
// file as it was. No stop leaves a cut SCRIPT.DAT behind or takes the
// previous mission's script (the DOS shell did both): a stop that ends the
// process (the writer's own, a table lookup's in a routine it calls)
// removes the temporary through the host's stop clean-up, and one that
// unwinds (a DOS program's exit, the near allocator's) removes it as it
// unwinds through here.
class ScriptOut {
 public:
  ScriptOut() {
    if (!file_replace_open(LM_SCRIPT_NAME, LM_SCRIPT_MODE, &file_))
      lm_stop_unported("script_write", SCRIPT_LINE_OPEN);
    cleanup_.fn = [](void* self) { static_cast<ScriptOut*>(self)->abandon(); };
    cleanup_.ctx = this;
    host_stop_cleanup_push(&cleanup_);
  }
  ~ScriptOut() {
    try {
      abandon();
    } catch (...) {
      // A stop while unwinding from a stop: the first one is reported.
    }
  }
  ScriptOut(const ScriptOut&) = delete;
  ScriptOut& operator=(const ScriptOut&) = delete;

  // Closes and removes the temporary, before a stop; nothing once the
  // file is committed or given up.
  void abandon() {
    host_stop_cleanup_pop(&cleanup_);
    file_replace_drop(&file_);
  }
  void bytes(uint16_t src, uint16_t n) {
    if (n != 0 && !file_replace_put(&file_, src, n)) {
      abandon();
      write_failed("a write failed");
    }
  }
  void word(uint16_t v) {
    StackMark mark;
    const uint16_t b = stk_alloc(2);
    ds_wr16(b, v);
    bytes(b, 2);
  }
  void section(uint16_t type, uint16_t count) {
    word(type);
    word(count);
  }
  // The whole script in SCRIPT.DAT's place.
  void close() {
    host_stop_cleanup_pop(&cleanup_);
    const char* what = "";
    if (file_replace_commit(&file_, &what) != file_replace_result::done) write_failed(what);
  }

 private:
  [[noreturn]] static void write_failed(const char* what) {
    host_fatal(SCRIPT_MSG_WRITE, dos_path_copy(LM_SCRIPT_NAME).c_str(), what);
  }
  file_replace_out file_;
  host_stop_cleanup cleanup_;
};

// Flights in script order: side 0 slot 0 (the player's) first, then side
// by side in slot order.
int flights_in_order(uint16_t out[MM_SIDES * MM_SLOTS]) {
  int n = 0;
  for (int s = 0; s < MM_SIDES; ++s) {
    const int16_t count = rd16s(sw_at(LM_FLIGHT_COUNTS, 2u * static_cast<uint32_t>(s)));
    for (int i = 0; i < count && i < MM_SLOTS; ++i) out[n++] = mm_flight(s, i);
  }
  return n;
}

int16_t ship_group_count() {
  const int16_t n = rd16s(LM_SHIP_GROUP_COUNT);
  return n < MM_SHIP_GROUPS ? n : static_cast<int16_t>(MM_SHIP_GROUPS);
}

// Writes n records of size bytes built by fill(record, i) in one near
// block (the near allocator refuses an empty section).
template <class Fill>
void write_records(ScriptOut& out, uint16_t type, uint16_t n, uint16_t size, Fill fill) {
  const uint16_t block = xmalloc(static_cast<uint16_t>(n * size));
  memzero(block, static_cast<uint16_t>(n * size));
  for (uint16_t i = 0; i < n; ++i) fill(sw_at(block, uint32_t{i} * size), i);
  out.section(type, n);
  out.bytes(block, static_cast<uint16_t>(n * size));
  xfree(block);
}

void put_pos(uint16_t dst, uint16_t wp) {
  ds_wr32(sw_at(dst, 0), ds_rd32(sw_at(wp, MWP_X)));
  ds_wr32(sw_at(dst, 4), ds_rd32(sw_at(wp, MWP_Y)));
  ds_wr32(sw_at(dst, 8), ds_rd32(sw_at(wp, MWP_ALT)));
}

// The stores of a plane of the aircraft type with the loadout.
void put_stores(uint16_t rec, int16_t aircraft, int16_t loadout) {
  ds_wr8(sw_at(rec, SAC_ROCKET_KIND), 255);
  ds_wr8(sw_at(rec, SAC_ROCKETS), 255);
  ds_wr8(sw_at(rec, SAC_STORE_KIND), 255);
  ds_wr8(sw_at(rec, SAC_STORE_COUNT), 255);
  for (int i = 0; i < 2 * SAC_STORE_PAIRS; ++i) ds_wr8(sw_at(rec, SAC_STORES + static_cast<uint32_t>(i)), 255);
  // A flight left without an aircraft type (-1) still travels into the
  // script; it has no loadout to look up.
  if (aircraft < 0) return;
  const int16_t n = ord_n(aircraft, loadout);
  if (n <= 0) return;
  StackMark mark;
  const uint16_t qty = stk_alloc(2u * static_cast<uint16_t>(n)), codes = stk_alloc(2u * static_cast<uint16_t>(n));
  ord_items(aircraft, loadout, qty, codes);
  int pairs = 0;
  for (int16_t i = 0; i < n; ++i) {
    const int16_t kind = rd16s(sw_at(codes, 2u * static_cast<uint16_t>(i)));
    const auto count = static_cast<uint8_t>(ds_rd16(sw_at(qty, 2u * static_cast<uint16_t>(i))));
    if (kind == ITEM_DROPTANK) {
      ds_wr8(sw_at(rec, SAC_DROPTANK), 1);
    } else if (kind >= ITEM_OTHER_FIRST && kind <= ITEM_OTHER_LAST) {
      if (pairs < SAC_STORE_PAIRS) {
        ds_wr8(sw_at(rec, SAC_STORES + 2u * static_cast<uint32_t>(pairs)), static_cast<uint8_t>(kind - ITEM_OTHER_FIRST));
        ds_wr8(sw_at(rec, SAC_STORES + 2u * static_cast<uint32_t>(pairs) + 1), count);
        ++pairs;
      }
    } else if (kind == ITEM_ROCKETS) {
      ds_wr8(sw_at(rec, SAC_ROCKET_KIND), 0);
      ds_wr8(sw_at(rec, SAC_ROCKETS), count);
    } else if (kind == ITEM_STORE_A || kind == ITEM_STORE_B) {
      ds_wr8(sw_at(rec, SAC_STORE_KIND), kind == ITEM_STORE_A ? 1 : 0);
      ds_wr8(sw_at(rec, SAC_STORE_COUNT), count);
    }
    // Kinds 1-9 and 20 and above are not carried by the record.
  }
}

uint8_t pilot_code(uint16_t f, int p) {
  const uint8_t skill = ds_rd8(sw_at(f, FS_SKILLS + static_cast<uint32_t>(p)));
  if (skill == SKILL_PLAYER) return PILOT_CODE_PLAYER;
  if (skill & 0x80) return static_cast<uint8_t>(PILOT_CODE_ACE + ds_rd8(sw_at(f, FS_ACES + 2u * static_cast<uint32_t>(p))));
  return static_cast<uint8_t>(ds_rd8(sw_at(f, FS_SERVICE)) * 4u + skill);
}

void write_script() {
  // Checked before the file is opened (the DOS shell had no such check).
  const int16_t ng = ship_group_count();
  for (int16_t g = 0; g < ng; ++g) {
    const int16_t wps = rd16s(sw_at(mm_ship_group(g), SG_WAYPOINTS));
    if (wps != 1)
      host_fatal("script_write: ship group %d has %d waypoints; the script holds exactly one per ship group", g, wps);
  }

  ranks_load();
  ScriptOut out;
  out.word(SCRIPT_VERSION);

  // Section 0: the header; a career mission carries the active module's bits.
  const uint8_t mode = ds_rd8(mm_header(MH_MODE));
  if (mode == MODE_CAREER)
    ds_wr8(mm_header(MH_MODULES), static_cast<uint8_t>(ds_rd8(mm_header(MH_MODULES)) |
                                                       ds_rd8(sw_at(LM_SCRIPT_MODULE_BITS, module_active()))));
  out.section(SCR_HEADER, 1);
  out.bytes(LM_MISSION_HEADER, MISSION_HEADER_BYTES);

  uint16_t flights[MM_SIDES * MM_SLOTS];
  const int nf = flights_in_order(flights);

  // Section 7: the waypoints, the player's numbered as messages.
  uint16_t first_wp[MM_SIDES * MM_SLOTS + MM_SHIP_GROUPS];
  uint32_t wp_total = 0;
  for (int i = 0; i < nf; ++i) {
    first_wp[i] = static_cast<uint16_t>(wp_total);
    wp_total += ds_rd16(sw_at(flights[i], FS_WAYPOINTS));
  }
  for (int16_t g = 0; g < ng; ++g) first_wp[nf + g] = static_cast<uint16_t>(wp_total++);
  {
    struct Wp {
      uint16_t src;
      uint8_t message;
    };
    // The record number i belongs to flight or ship group k's waypoint j.
    auto locate = [&](uint16_t i) -> Wp {
      for (int k = 0; k < nf; ++k) {
        const uint16_t n = ds_rd16(sw_at(flights[k], FS_WAYPOINTS));
        if (i >= first_wp[k] && i < first_wp[k] + n) {
          const uint16_t j = static_cast<uint16_t>(i - first_wp[k]);
          return {sw_at(ds_rd16(sw_at(flights[k], FS_WP_PTR)), uint32_t{j} * MWP_BYTES),
                  k == 0 ? static_cast<uint8_t>(j) : SWP_NO_MESSAGE};
        }
      }
      const int g = i - first_wp[nf];
      return {ds_rd16(sw_at(mm_ship_group(g), SG_WP_PTR)), SWP_NO_MESSAGE};
    };
    write_records(out, SCR_WAYPOINTS, static_cast<uint16_t>(wp_total), SCRIPT_WP_BYTES, [&](uint16_t rec, uint16_t i) {
      const Wp w = locate(i);
      ds_wr8(sw_at(rec, SWP_KIND), 0);
      ds_wr8(sw_at(rec, SWP_MESSAGE), w.message);
      put_pos(sw_at(rec, SWP_POS), w.src);
    });
  }

  // Section 1: one aircraft record per plane.
  uint16_t first_plane[MM_SIDES * MM_SLOTS];
  uint32_t planes = 0;
  for (int i = 0; i < nf; ++i) {
    first_plane[i] = static_cast<uint16_t>(planes);
    planes += ds_rd16(sw_at(flights[i], FS_PLANES));
  }
  write_records(out, SCR_AIRCRAFT, static_cast<uint16_t>(planes), SCRIPT_AIRCRAFT_BYTES, [&](uint16_t rec, uint16_t i) {
    int k = nf - 1;
    while (k > 0 && i < first_plane[k]) --k;
    const uint16_t f = flights[k];
    const int p = i - first_plane[k];
    const int16_t type = rd16s(sw_at(f, FS_TYPE));
    const uint8_t service = ds_rd8(sw_at(f, FS_SERVICE));
    ds_wr8(sw_at(rec, SAC_TYPE), static_cast<uint8_t>(type));
    ds_wr8(sw_at(rec, SAC_SERVICE), service);
    ds_wr8(sw_at(rec, SAC_PILOT), pilot_code(f, p));
    ds_wr8(sw_at(rec, SAC_FUEL), 128);
    ds_wr8(sw_at(rec, SAC_BYTE_6), 128);
    ds_wr8(sw_at(rec, SAC_RANK), mode == MODE_QUICK ? static_cast<uint8_t>(rank_last(static_cast<int8_t>(service)))
                                                 : ds_rd8(LM_PILOT_RANK));
    ds_wr16(sw_at(rec, SAC_ORIENT), 0xFFFF);
    put_stores(rec, type, static_cast<int8_t>(ds_rd8(sw_at(f, FS_LOADOUT))));
  });

  // Section 2: the ships, group by group.
  uint16_t first_ship[MM_SHIP_GROUPS];
  uint32_t ships = 0;
  for (int16_t g = 0; g < ng; ++g) {
    first_ship[g] = static_cast<uint16_t>(ships);
    ships += ds_rd16(sw_at(mm_ship_group(g), SG_SHIPS));
  }
  if (ships != 0)
    write_records(out, SCR_SHIPS, static_cast<uint16_t>(ships), SCRIPT_SHIP_BYTES, [&](uint16_t rec, uint16_t i) {
      int g = ng - 1;
      while (g > 0 && i < first_ship[g]) --g;
      const uint16_t sg = mm_ship_group(g);
      ds_wr8(sw_at(rec, SSH_CLASS), ds_rd8(sw_at(sg, SG_CLASSES + static_cast<uint32_t>(i - first_ship[g]))));
      ds_wr8(sw_at(rec, SSH_SERVICE), ds_rd8(sw_at(sg, SG_SERVICE)));
      ds_wr16(sw_at(rec, SSH_WORD_4), 0xFFFF);
    });

  // Section 4: the places.
  const auto places = static_cast<uint16_t>(rd16s(LM_PLACE_COUNT) < MM_PLACES ? rd16s(LM_PLACE_COUNT) : MM_PLACES);
  if (rd16s(LM_PLACE_COUNT) != 0)
    write_records(out, SCR_PLACES, places, SCRIPT_PLACE_BYTES, [&](uint16_t rec, uint16_t i) {
      const uint16_t pl = mm_place(i);
      ds_wr8(sw_at(rec, SPL_KIND), ds_rd8(sw_at(pl, PL_KIND)));
      ds_wr8(sw_at(rec, SPL_SERVICE), ds_rd8(sw_at(pl, PL_SERVICE)));
      ds_wr32(sw_at(rec, SPL_X), ds_rd32(sw_at(pl, PL_POS + MWP_X)));
      ds_wr32(sw_at(rec, SPL_Y), ds_rd32(sw_at(pl, PL_POS + MWP_Y)));
    });

  // Section 5: the groups, flights then ship groups.
  const uint16_t ship_base_1 = ng > 0 ? ds_rd16(sw_at(mm_ship_group(0), SG_SHIPS)) : 0;
  write_records(out, SCR_GROUPS, static_cast<uint16_t>(nf + ng), SCRIPT_GROUP_BYTES, [&](uint16_t rec, uint16_t i) {
    ds_wr16(sw_at(rec, SGR_WORD_16), 0xFFFF);
    ds_wr16(sw_at(rec, SGR_ESCORTED), 0xFFFF);
    for (uint16_t j = 0; j < 5; ++j) ds_wr8(sw_at(rec, SGR_PAIRS + 2u * j), 255);
    if (i < nf) {
      const uint16_t f = flights[i];
      const uint8_t target_kind = ds_rd8(sw_at(f, FS_TARGET_KIND));
      const uint16_t wps = ds_rd16(sw_at(f, FS_WAYPOINTS));
      ds_wr8(sw_at(rec, SGR_KIND), SGR_KIND_PLANES);
      ds_wr8(sw_at(rec, SGR_FORMATION), ds_rd8(sw_at(f, FS_FORMATION)));
      ds_wr8(sw_at(rec, SGR_ALT_LEVEL), ds_rd8(sw_at(f, FS_ALT_LEVEL)));
      ds_wr8(sw_at(rec, SGR_ORDERS), ds_rd8(sw_at(f, FS_ORDERS)));
      ds_wr8(sw_at(rec, SGR_HEADING), ds_rd8(sw_at(f, FS_HEADING)));
      ds_wr8(sw_at(rec, SGR_BASE_SHIP), ds_rd8(sw_at(f, FS_BASE_SHIP)));
      ds_wr8(sw_at(rec, SGR_TARGET_KIND), target_kind == TK_SHIP_GROUP ? TK_FLIGHT : target_kind);
      ds_wr8(sw_at(rec, SGR_BYTE_7), 255);
      // A carrier base: the first ship of its group (group 0 starts at 0,
      // any other at group 0's ship count).
      uint16_t base = ds_rd16(sw_at(f, FS_BASE));
      if (ds_rd8(sw_at(f, FS_BASE_SHIP)) == 1) base = base == 0 ? 0 : ship_base_1;
      ds_wr16(sw_at(rec, SGR_BASE), base);
      ds_wr16(sw_at(rec, SGR_MEMBERS), ds_rd16(sw_at(f, FS_PLANES)));
      ds_wr16(sw_at(rec, SGR_FIRST), first_plane[i]);
      ds_wr16(sw_at(rec, SGR_HOME_WP), first_wp[i]);
      ds_wr16(sw_at(rec, SGR_TARGETS), 1);
      uint16_t target = ds_rd16(sw_at(f, FS_TARGET));
      if (target_kind == TK_SHIP_GROUP) target = static_cast<uint16_t>(target + nf);
      ds_wr16(sw_at(rec, SGR_TARGET), target);
      ds_wr16(sw_at(rec, SGR_ROUTE_WPS), static_cast<uint16_t>(wps - 1));
      ds_wr16(sw_at(rec, SGR_ROUTE_FIRST), static_cast<uint16_t>(first_wp[i] + 1));
      ds_wr8(sw_at(rec, SGR_HELD), ds_rd8(sw_at(f, FS_GEN_BYTE)));
      ds_wr8(sw_at(rec, SGR_BYTE_32), 3);
      ds_wr32(sw_at(rec, SGR_LONG_36), static_cast<uint32_t>(SGR_FLIGHT_LONG_36));
    } else {
      const int g = i - nf;
      const uint16_t sg = mm_ship_group(g);
      ds_wr8(sw_at(rec, SGR_KIND), SGR_KIND_SHIPS);
      ds_wr8(sw_at(rec, SGR_FORMATION), ds_rd8(sw_at(sg, SG_FORMATION)));
      ds_wr8(sw_at(rec, SGR_HEADING), ds_rd8(sw_at(sg, SG_HEADING)));
      ds_wr8(sw_at(rec, SGR_TARGET_KIND), 255);
      ds_wr8(sw_at(rec, SGR_BYTE_7), 255);
      ds_wr16(sw_at(rec, SGR_MEMBERS), ds_rd16(sw_at(sg, SG_SHIPS)));
      ds_wr16(sw_at(rec, SGR_FIRST), first_ship[g]);
      ds_wr16(sw_at(rec, SGR_HOME_WP), first_wp[nf + g]);
      ds_wr16(sw_at(rec, SGR_ROUTE_WPS), static_cast<uint16_t>(ds_rd16(sw_at(sg, SG_WAYPOINTS)) - 1));
      ds_wr16(sw_at(rec, SGR_ROUTE_FIRST), static_cast<uint16_t>(first_wp[nf + g] + 1));
      ds_wr8(sw_at(rec, SGR_HELD), 1);
    }
  });

  // Sections 8 and 9: the player's flight plan, one line per waypoint.
  stattxt_open();
  fltplan_sim_on();
  fltplan_build();
  stattxt_close();
  const uint16_t n = ds_rd16(sw_at(mm_flight(0, 0), FS_WAYPOINTS));
  if (n == 0) lm_stop_unported("script_write", SCRIPT_LINE_NO_WAYPOINTS);
  const uint16_t lines = fltplan_messages();
  auto line_length = [&](uint16_t i) {
    const far_ptr s = ds_rd32(sw_at(lines, 4u * i));
    uint16_t len = 0;
    while (far_rd8(far_add(s, len)) != 0) ++len;
    return len;
  };
  write_records(out, SCR_MSG_OFFSETS, n, 2, [&, offset = uint16_t{0}](uint16_t rec, uint16_t i) mutable {
    ds_wr16(rec, offset);
    offset = static_cast<uint16_t>(offset + line_length(i) + 1);
  });
  uint32_t text_bytes = 0;
  for (uint16_t i = 0; i < n; ++i) text_bytes += line_length(i) + 1u;
  out.section(SCR_MSG_TEXTS, static_cast<uint16_t>(text_bytes));
  {
    StackMark mark;
    const uint16_t copy = stk_alloc(SCRIPT_LINE_COPY_BYTES);
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t len = line_length(i);
      // Lines are cut at 499 characters when they are built.
      static_assert(FP_WORK_BYTES <= SCRIPT_LINE_COPY_BYTES, "a built flight-plan line fits the copy");
      if (len >= SCRIPT_LINE_COPY_BYTES)
        host_fatal("script_write: flight-plan line %u has %u characters, more than the copy holds", i, len);
      const far_ptr s = ds_rd32(sw_at(lines, 4u * i));
      for (uint16_t j = 0; j <= len; ++j) ds_wr8(sw_at(copy, j), far_rd8(far_add(s, j)));
      out.bytes(copy, static_cast<uint16_t>(len + 1));
    }
  }

  fltplan_free();
  out.close();
  ranks_free();
}

}  // namespace

void lm_script_write(uint16_t flag) {
  const uint8_t mode = ds_rd8(mm_header(MH_MODE));
  if (mode == MODE_READY) {
    // Already copied from its file; the hand-off record marks a career.
    if (flag != 0) ds_wr8(mm_header(MH_MODE), MODE_CAREER);
    return;
  }
  if (mode == MODE_NO_SCRIPT_A || mode == MODE_NO_SCRIPT_B || ds_rd8(mm_header(MH_TYPE)) == MT_NONE) return;
  write_script();
}

namespace {

[[maybe_unused]] const bool script_writer_services = [] {
  shell_services t = shell_services_set({});
  t.script_write = lm_script_write;
  shell_services_set(t);
  return true;
}();

}  // namespace
