// Per-type data: slots, aircraft and ship records, the whole-file loader.
#include "sim/type_data.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/bxl.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/fmd_rec.h"
#include "sim/guns_load.h"
#include "sim/type_data_file.h"

using namespace fields;

namespace {

// Gives each aircraft and ship type used in a mission a small slot number and loads its data under
// that number. The order of calls matters: model_slots_assign writes the slot bytes and counts,
// the load routines size their arena tables from those counts, and the free routines find the
// blocks again through the same slot bytes and tables. Records are read on the flight program's
// own stack and then copied to near blocks, whose pointers go into the tables. A type that cannot
// be loaded stops the game, so no caller has to handle a half-filled table.
constexpr far_ptr TD_NO_MODULE = 0;


// Two passes: all slot bytes are first set to NO_SLOT, then the used types are numbered without
// gaps. With only types 3 and 7 used, byte 3 becomes 0, byte 7 becomes 1 and the count 2.
void assign(uint16_t used, uint16_t types, uint16_t slot_bytes, uint16_t count_var) {
  uint16_t n = 0;
  for (uint16_t t = 0; t < types; ++t) ds_wr8(at(slot_bytes, t), NO_SLOT);
  for (uint16_t t = 0; t < types; ++t)
    if (ds_rd16(at(used, 2u * t)) != 0) ds_wr8(at(slot_bytes, t), static_cast<uint8_t>(n++));
  ds_wr16(count_var, n);
}

// The near copy of type t's name from a names index.
uint16_t td_type_name(uint16_t index_var, uint16_t t, const char* who) {
  // A missing index and a zero entry both end in the same stop message.
  const uint16_t index = ds_rd16(index_var);
  const far_ptr name = index == 0 ? 0 : ds_rd32(at(index, 4u * t));
  if (name == 0) host_fatal("%s: type %u has no name", who, t);
  return far_to_near_str(name);
}

// Gun list, damage model and hit-box list of a type into one slot.
void load_type_files(uint16_t name, int16_t slot, bool ship) {
  gunlist_load(slot, res_name(name, KV_KIND_GUNS), ship ? 1 : 0);
  dmg_load(slot, res_name(name, KV_KIND_DAMAGE), ship ? 1 : 0);
  bxl_load_slot(slot, res_name(name, KV_KIND_HITBOX));
}

// Lifts a data-segment record into a vector, the form in which aircraft_rec_fault checks it.
std::vector<uint8_t> near_bytes(uint16_t p, uint16_t n) {
  std::vector<uint8_t> b(n);
  for (uint16_t i = 0; i < n; ++i) b[i] = ds_rd8(at(p, i));
  return b;
}

// A new near block holding n bytes from p.
uint16_t td_near_copy(uint16_t p, uint16_t n) {
  // The caller owns the block; the free routines later find it through the slot table.
  const uint16_t block = mem_new(n, 0, TD_NO_MODULE, 0);
  if (block == 0) host_fatal("type data: no room on the near heap for a %u-byte record", n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(block, i), ds_rd8(at(p, i)));
  return block;
}

}  // namespace

// Counts shifts until v is empty, which gives the position of the highest set bit and not the
// number of set bits: 5 (binary 101) gives 3, and 8 gives 4.
uint8_t bit_count32(uint32_t v) {
  uint8_t n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

const char* aircraft_rec_fault(const std::vector<uint8_t>& rec) {
  // The size comes first because the next test indexes into the record.
  if (rec.size() < AIRCRAFT_REC_SIZE) return "shorter than its record";
  if (rec[AC_LOAD_SHIFT] > AC_LOAD_SHIFT_MAX) return "a load shift above 10";
  return nullptr;
}

void model_slots_assign(uint16_t aircraft_used, uint16_t ship_used) {
  assign(aircraft_used, AIRCRAFT_TYPES, KV_AIRCRAFT_SLOT, KV_AIRCRAFT_SLOTS);
  assign(ship_used, SHIP_TYPES, KV_SHIP_SLOT, KV_SHIP_SLOTS);
}

void aircraft_load_all(uint16_t aircraft_used) {
  // One word per used slot, not per type; an entry is found by the type's slot byte.
  const uint16_t table = arena_alloc(static_cast<uint16_t>(2u * ds_rd16(KV_AIRCRAFT_SLOTS)));
  ds_wr16(KV_AIRCRAFT_RECS, table);
  for (uint16_t t = 0; t < AIRCRAFT_TYPES; ++t) {
    if (ds_rd16(at(aircraft_used, 2u * t)) == 0) continue;
    const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, t));
    const uint16_t name = td_type_name(KV_AIRCRAFT_NAMES, t, "aircraft_load_all");
    // Both files are read and checked on the stack before any block is taken.
    const uint16_t sp = dg_sp;
    const uint16_t dat = stk_alloc(AIRCRAFT_REC_SIZE), buf = stk_alloc(FMD_SIZE);
    const uint16_t path = res_name(name, KV_KIND_DATA);
    file_load(dat, AIRCRAFT_REC_SIZE, 1, path);
    if (const char* fault = aircraft_rec_fault(near_bytes(dat, AIRCRAFT_REC_SIZE)))
      host_fatal("aircraft_load_all: %s: %s", type_ds_text(path).c_str(), fault);
    file_load(buf, FMD_SIZE, 1, res_name(name, KV_KIND_FMD));
    const uint16_t rec = td_near_copy(dat, AIRCRAFT_REC_SIZE), fmd = td_near_copy(buf, FMD_SIZE);
    ds_wr16(at(rec, AC_FMD), fmd);
    // Derived here, over whatever the file holds at this byte: a mask of 5 has 3 significant bits,
    // so 4 is stored.
    ds_wr8(at(rec, AC_MASK_BITS), static_cast<uint8_t>(bit_count32(ds_rd32(at(rec, AC_BIT_MASK))) + 1));
    const int32_t cruise = fm_cruise_speed(buf, CRUISE_ALT);
    const auto factor = static_cast<int16_t>(ds_rd16(KV_VEL_FACTOR));
    // About 70 % of the cruise speed, then scaled by the velocity factor in 1/1024. A cruise speed
    // of 300 gives 300 x 700 >> 10 = 205, and with a factor of 512 the step is 205 x 512 >> 10 =
    // 102.
    const int32_t step = (factor * ((cruise * CRUISE_PERCENT_1024) >> 10)) >> 10;
    ds_wr16(at(rec, AC_CRUISE_STEP), static_cast<uint16_t>(step));
    // The stack space may go only now, since the cruise speed above was still computed from buf.
    dg_sp = sp;
    load_type_files(name, slot, false);
    if (ds_rd8(at(rec, AC_SOUND_CLASS)) == SOUND_CLASS_DRIVER && ds_rd16(layout_var(G_snd_drv_no)) == 0)
      ds_wr8(at(rec, AC_SOUND_CLASS), SOUND_CLASS_QUIET);
    ds_wr16(at(table, 2u * slot), rec);
  }
}

// Walks the types in the reverse of the loading order. The slot bytes and the table must still be
// those of the load, so this has to run before slots are assigned anew.
void aircraft_free_all() {
  const uint16_t table = ds_rd16(KV_AIRCRAFT_RECS);
  for (int t = AIRCRAFT_TYPES - 1; t >= 0; --t) {
    const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, static_cast<uint16_t>(t)));
    if (slot == NO_SLOT) continue;
    const uint16_t rec = ds_rd16(at(table, 2u * slot));
    // The flight model goes first, because its pointer is kept in the record freed next.
    mem_delete(ds_rd16(at(rec, AC_FMD)), 0, TD_NO_MODULE, 0);
    mem_delete(rec, 0, TD_NO_MODULE, 0);
  }
}

void ship_load_all(uint16_t ship_used) {
  const uint16_t table = arena_alloc(static_cast<uint16_t>(2u * ds_rd16(KV_SHIP_SLOTS)));
  ds_wr16(KV_SHIP_RECS, table);
  // Ships follow the aircraft in the shared slot numbering, so the aircraft count must already be
  // final. With 6 aircraft slots, ship slot 2 uses entry 2 of the ship record table but shared
  // slot 8 for its guns, damage and hit boxes.
  const auto aircraft_slots = static_cast<int16_t>(ds_rd16(KV_AIRCRAFT_SLOTS));
  for (uint16_t t = 0; t < SHIP_TYPES; ++t) {
    if (ds_rd16(at(ship_used, 2u * t)) == 0) continue;
    const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, t));
    const uint16_t name = td_type_name(KV_SHIP_NAMES, t, "ship_load_all");
    const uint16_t sp = dg_sp;
    const uint16_t dat = stk_alloc(SHIP_TYPE_REC_SIZE);
    file_load(dat, SHIP_TYPE_REC_SIZE, 1, res_name(name, KV_KIND_DATA));
    const uint16_t rec = td_near_copy(dat, SHIP_TYPE_REC_SIZE);
    dg_sp = sp;
    ds_wr16(at(table, 2u * slot), rec);
    load_type_files(name, static_cast<int16_t>(slot + aircraft_slots), true);
  }
}

void ship_free_all() {
  const uint16_t table = ds_rd16(KV_SHIP_RECS);
  for (int t = SHIP_TYPES - 1; t >= 0; --t) {
    const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, static_cast<uint16_t>(t)));
    if (slot != NO_SLOT) mem_delete(ds_rd16(at(table, 2u * slot)), 0, TD_NO_MODULE, 0);
  }
}

// The file is read to its end first, because its length is needed to size the far block. The block
// belongs to the caller.
far_ptr file_load_far(uint16_t name) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) host_fatal("file_load_far: %s is missing (the module name and line are not ported)", type_ds_text(name).c_str());
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  const far_ptr block = mem_far_new(static_cast<uint32_t>(file.size()), 0);
  if (block == 0) host_fatal("file_load_far: %s: no DOS memory for its %zu bytes", type_ds_text(name).c_str(), file.size());
  // Goes through linear addresses, so the copy does not wrap at a 16-bit offset.
  for (size_t i = 0; i < file.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(block) + i), file[i]);
  return block;
}
