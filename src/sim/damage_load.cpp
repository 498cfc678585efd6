// Damage models and damage states.
#include "sim/damage_load.h"

#include <algorithm>
#include <initializer_list>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/brain_class.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/script_rec.h"
#include "sim/type_data.h"
#include "sim/type_data_file.h"
#include "world/bm_shape.h"

using namespace fields;

namespace {


// Puts damage models and damage states into the mission arena, where plane_hit_zone later works on
// them. damage_tables_alloc makes the slot table, dmg_load checks a model file and enters its copy
// in a slot, and dmg_state_create reads that slot to build one object's state, so the calls must
// come in that order. The low four bits of the model's flags word size the model, the state's zone
// arrays and the zone loops. damage_tables_load stands apart: it fills fixed tables in the data
// segment and registers the damage state descriptors.
uint32_t model_size(uint16_t flags, bool ship) {
  const uint32_t n = flags & DM_ZONES_MASK;
  return ship ? DM_SHIP_ZONES + DM_SHIP_ZONE_BYTES * n : DM_PLANE_ZONES + DM_PLANE_ZONE_BYTES * n;
}

// Returns the near address of the slot's word, not the model itself, so dmg_load can write through
// it and dmg_state_create can read it. The table does not hold its length: slot must lie below the
// count given to damage_tables_alloc.
uint16_t table_entry(int16_t slot, const char* who) {
  const uint16_t table = ds_rd16(KV_DAMAGE_MODELS);
  if (table == 0) host_fatal("%s: the damage model table is not allocated", who);
  return at(table, 2u * static_cast<uint16_t>(slot));
}

// The subtraction runs in 32 bits so that a large loss cannot wrap round to a positive power: 700
// less 1024 gives -324, which becomes 0.
int16_t less_floored(int16_t power, int16_t v) {
  const int32_t r = int32_t{power} - v;
  return static_cast<int16_t>(r < 0 ? 0 : r);
}

// Needs both pointers of obj in place. The zone count comes from the model because the state does
// not keep one. Values are overwritten, not added, and the zone bytes stay as they were.
void all_zones(uint16_t obj, int16_t v) {
  const uint16_t state = ds_rd16(at(obj, OBJ_DMG_STATE)), model = ds_rd16(at(obj, OBJ_DMG_MODEL));
  ds_wr16(at(state, DS_LEVEL), static_cast<uint16_t>(v));
  const uint16_t n = ds_rd16(at(model, DM_FLAGS)) & DM_ZONES_MASK;
  const uint16_t zones = ds_rd16(at(state, DS_ZONE_WORDS));
  for (uint16_t z = 0; z < n; ++z) ds_wr16(at(zones, 2u * z), static_cast<uint16_t>(v));
}

// A table file's bytes, refused unless it holds rows whole rows.
std::vector<uint8_t> table_file(uint16_t name, uint16_t rows) {
  const uint16_t path = res_name(name, KV_KIND_DATA);
  const std::string text = type_ds_text(path);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) host_fatal("damage_tables_load: %s is missing (the module name and line are not ported)", text.c_str());
  std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  // A longer file passes, since the caller copies only the rows it needs: 19 rows of 8 bytes take
  // the first 152.
  if (file.size() < size_t{rows} * DAMAGE_ROW_BYTES)
    host_fatal("damage_tables_load: %s holds %zu whole rows of %u bytes, %u needed", text.c_str(),
               file.size() / DAMAGE_ROW_BYTES, DAMAGE_ROW_BYTES, rows);
  return file;
}

}  // namespace

void damage_tables_load() {
  const std::vector<uint8_t> ground = table_file(KV_GROUND_DAMAGE_NAME, GROUND_DAMAGE_ROWS);
  const std::vector<uint8_t> sink = table_file(KV_SINK_TABLE_NAME, SINK_TABLE_ROWS);
  type_put_bytes(KV_GROUND_DAMAGE, ground, 0, GROUND_DAMAGE_ROWS * DAMAGE_ROW_BYTES);
  type_put_bytes(KV_SINK_TABLE, sink, 0, SINK_TABLE_ROWS * DAMAGE_ROW_BYTES);
  class_register(KV_STATE_GOING_DOWN);
  class_register(KV_STATE_SHIP_SINKING);
  ship_sinking_bind();  // its handlers lie in the image: they run as passes that do nothing
  class_register(KV_STATE_WRECK_ON_DECK);
  bm_set_size_cap(DAMAGE_BM_SIZE_CAP);
}

// The checks run in an order that lets each rely on the one before; the flags word is read only
// once two bytes are known to exist. A plane file with flags 0x0205 has two engines and five
// zones, so it needs 16 + 50 = 66 bytes.
const char* dmg_fault(const std::vector<uint8_t>& file, bool ship, uint32_t room) {
  if (file.size() < 2) return "no flags word";
  const uint16_t flags = type_le16(file, 0);
  const uint32_t size = model_size(flags, ship);
  if (ship && ((flags & DM_SHIP_SIZE_MASK) >> 8) > DM_SHIP_SIZE_MAX) return "a ship size class above 2";
  if (!ship && (flags & DM_ZONES_MASK) == 0) return "a plane model without zones";
  // The engines are the first zones of a plane: plane_hit_zone takes a zone index below the engine
  // count as an engine, and asserts this same limit.
  if (!ship && ((flags & DM_ENGINES_MASK) >> 8) > (flags & DM_ZONES_MASK)) return "more engines than zones";
  if (file.size() < size) return "shorter than its zones";
  if (size > room) return "larger than the mission arena holds";
  return nullptr;
}

void damage_tables_alloc(uint16_t count) {
  ds_wr16(KV_DAMAGE_MODELS, arena_alloc(static_cast<uint16_t>(count * 2u)));
}

void dmg_load(int16_t slot, uint16_t name, int16_t ship) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0)
    host_fatal("dmg_load: assertion at line %u for %s (the module name is not ported)", DMG_LINE_OPEN,
               type_ds_text(name).c_str());
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  const uint16_t entry = table_entry(slot, "dmg_load");
  if (const char* fault = dmg_fault(file, ship != 0, type_arena_room()))
    host_fatal("dmg_load: %s: %s", type_ds_text(name).c_str(), fault);
  // Bytes beyond the last zone are dropped. The 16-bit size is wide enough: at 15 zones a plane
  // model takes 166 bytes and a ship model 124.
  const auto size = static_cast<uint16_t>(model_size(type_le16(file, 0), ship != 0));
  const uint16_t model = arena_alloc(size);
  type_put_bytes(model, file, 0, size);
  ds_wr16(entry, model);
}

// obj's kind must be set before the call, because it decides between the ship and the plane
// layout.
uint16_t dmg_state_create(int16_t slot, uint16_t model_out, uint16_t state_out, uint16_t obj, uint16_t rec) {
  const uint16_t model = ds_rd16(table_entry(slot, "dmg_state_create"));
  if (model == 0) host_fatal("dmg_state_create: slot %d has no damage model", slot);
  const bool ship = ds_rd8(at(obj, OBJ_KIND)) == KIND_SHIP;
  const uint16_t n = ds_rd16(at(model, DM_FLAGS)) & DM_ZONES_MASK;
  // Tested ahead of the three allocations below, so a refusal comes before any of them. 4n is more
  // than the arrays' 2n + n bytes: a plane with 15 zones asks for 80 and uses 65.
  if (uint32_t{ship ? DS_SHIP_SIZE : DS_PLANE_SIZE} + 4u * n > type_arena_room())
    host_fatal("dmg_state_create: no room in the mission arena for a damage state");
  const uint16_t state = arena_alloc(ship ? DS_SHIP_SIZE : DS_PLANE_SIZE);
  ds_wr16(at(state, DS_LEVEL), 0);
  ds_wr16(at(state, DS_ZONE_WORDS), arena_alloc(static_cast<uint16_t>(2 * n)));
  const uint16_t bytes = arena_alloc(n);
  for (uint16_t z = 0; z < n; ++z) ds_wr8(at(bytes, z), 0xFF);
  ds_wr16(at(state, DS_ZONE_BYTES), bytes);
  ds_wr16(at(state, DS_OBJECT), obj);
  if (!ship) {
    if (rec != 0) {
      // With the tank byte set, fuel counts k << 21 and tank 1 holds at most TANK_FULL, which is
      // 64 << 21. For k = 100, tank 1 gets 64 << 21 and tank 2 the remaining 36 << 21. With the
      // byte zero, tank 1 takes k << 20, half as much, and tank 2 stays empty.
      const uint32_t k = ds_rd8(at(rec, SCR_AC_FUEL));
      uint32_t tank1 = k << 21, tank2 = 0;
      if (ds_rd8(at(rec, SCR_AC_TANK)) == 0) {
        tank1 = k << 20;
      } else if (k > TANK_SPLIT_K) {
        tank1 = TANK_FULL;
        tank2 = (k << 21) - TANK_FULL;
      }
      ds_wr32(at(state, DS_TANK1), tank1);
      ds_wr32(at(state, DS_TANK2), tank2);
    }
    ds_wr16(at(state, DS_CRITICAL), 0);
  }
  ds_wr16(model_out, model);
  ds_wr16(state_out, state);
  return state;
}

// Levels are set to v but power is lowered by v, so a repeated call costs power again: from 1000,
// two calls with 300 leave 400 while the zones still read 300. The second power word changes only
// for the player's two-engine plane; plane_hit_zone likewise takes other planes' losses from the
// first word alone.
void plane_damage_all(uint16_t plane, int16_t v) {
  all_zones(plane, v);
  const uint16_t p1 = at(plane, PLANE_FM + FM_POWER1), p2 = at(plane, PLANE_FM + FM_POWER2);
  ds_wr16(p1, static_cast<uint16_t>(less_floored(static_cast<int16_t>(ds_rd16(p1)), v)));
  const uint16_t model = ds_rd16(at(plane, OBJ_DMG_MODEL));
  if (plane == ds_rd16(KV_PLAYER_PLANE) && (ds_rd16(at(model, DM_FLAGS)) & DM_ENGINES_MASK) == DM_ENGINES_TWO)
    ds_wr16(p2, static_cast<uint16_t>(less_floored(static_cast<int16_t>(ds_rd16(p2)), v)));
}

void obj_damage_all(uint16_t obj, int16_t v) { all_zones(obj, v); }

int16_t ship_sinking_pass(uint16_t) { return 0; }

void ship_sinking_bind() {
  for (const uint16_t slot : {SC_STEER, SC_ACT, SC_THINK}) {
    const far_ptr h = ds_rd32(u16(KV_STATE_SHIP_SINKING + slot));
    if (h != 0) codeptr_register_abs(h, codeptr_thunk<ship_sinking_pass>);
  }
}
