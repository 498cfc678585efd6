// Fuzz target: the per-type loaders on files of arbitrary bytes. The input
// starts with 2 bytes of settings, the rest is the file:
//   byte 0   the loader (modulo 7): gun list (aircraft), gun list (ship),
//            damage model (plane), damage model (ship), box list, bullet
//            table, gun-selection texts
//   byte 1   the number of bullet types loaded (gun lists)
//
// Each loader's checker says whether the file is refused (the loader then
// stops the game, which the target does not run). A file the checker takes
// loads into exactly one arena block of the size its count gives, the
// block holds the file's bytes (zero past its end), the slot table names
// it, and nothing else in the data segment changes; the gun state and
// damage state made from it then stay inside their arena blocks (a state
// the arena cannot hold stops the game, which the target does not run).
// The gun-selection texts split inside the file with a NUL ending each.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a file of
// every form the kit builds into DIR as a starting corpus and ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "ds_guard.h"
#include "world/bm_shape.h"
#include "program.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/near_heap.h"
#include "dos/res_name.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_types.h"
#include "memfile.h"
#include "lib_file_stubs.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/bxl.h"
#include "sim/damage_load.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/type_data_file.h"

// The damage tables' loader beside the type loaders sets the bitmap
// shapes' size cap; the type files never reach it.
void bm_set_size_cap(int16_t) { fuzz_check(false, "the type loaders set no size cap"); }

int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}

// A missing file never happens here: the file layer always opens.
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }
// The damage tables' loader binds the sinking state's handlers: nothing
// here runs them.
void codeptr_register_abs(far_ptr, codeptr_fn) {}
// The bullet table's loader registers the bullet class: the pool's table is
// not part of what is fuzzed here, so the registration only answers a row.
constexpr uint16_t FUZZ_BULLET_CLASS = 5;
uint16_t weapon_class_register(far_ptr, far_ptr) { return FUZZ_BULLET_CLASS; }

namespace {

constexpr uint16_t HEAP_AT = 0x6000;
constexpr uint16_t ARENA_BYTES = 0x4000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t OBJ_AT = 0x0500;  // a plane or ship record of 263 bytes
constexpr uint16_t SLOT = 1;
constexpr size_t SETTINGS = 2;

void enter() {
  fuzz_enter_program([](layout_table&) {});
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  arena_init(ARENA_BYTES);
  fuzz_check(ds_rd16(KV_ARENA_BASE) != 0, "the arena");
  ds_wr8(NAME_AT, 'F');
  ds_wr16(KV_EXT_SEPARATOR, '.');
  ds_wr16(KV_PLAYER_PLANE, 0);
}

void expect_block(uint16_t block, uint32_t size, const std::vector<uint8_t>& file, uint32_t from, uint16_t at) {
  for (uint32_t i = 0; i < size - at; ++i) {
    const uint8_t want = from + i < file.size() ? file[from + i] : 0;
    fuzz_check(ds_rd8(static_cast<uint16_t>(block + at + i)) == want, "the block holds the file");
  }
}

void gun_list(const std::vector<uint8_t>& file, bool ship, uint16_t bullets) {
  std::vector<uint8_t> table(2 + 16u * bullets, 0);
  table[0] = static_cast<uint8_t>(bullets);
  const uint16_t bt = arena_alloc(static_cast<uint16_t>(table.size()));
  ds_wr16(bt, bullets);
  ds_wr16(KV_BULLET_TABLE, static_cast<uint16_t>(bt + 2));
  gunlists_alloc(4);
  const uint16_t entry = static_cast<uint16_t>(ds_rd16(KV_GUNLISTS) + 2 * SLOT);
  if (gunlist_fault(file, ship, bullets, type_arena_room()) != nullptr) return;
  const uint16_t mark = arena_alloc(0);
  const DsGuard g;
  const uint16_t list = gunlist_load(SLOT, NAME_AT, ship ? 1 : 0);
  const uint32_t n = ds_rd16(list);
  const uint32_t size = n * (ship ? 10u : 20u) + 4;
  fuzz_check(list == mark && arena_alloc(0) == static_cast<uint16_t>(mark + ((size + 1) & ~1u)), "one block");
  fuzz_check(ds_rd16(entry) == list, "the slot names the list");
  expect_block(list, size, file, 0, 0);
  g.check({{mark, (size + 1) & ~1u}, {entry, 2}, {KV_ARENA_BOTTOM, 2}, ds_stack_room()}, "only the list is written");
  // Its gun state on a computer pilot's plane or on a ship.
  ds_wr8(static_cast<uint16_t>(OBJ_AT + OBJ_KIND), ship ? KIND_SHIP : KIND_PLANE);
  if (n * (ship ? 38u : 12u) > type_arena_room()) return;  // gunlist_attach stops: no room
  const DsGuard g2;
  const uint16_t smark = arena_alloc(0);
  const uint16_t state = gunlist_attach(SLOT, OBJ_AT + OBJ_GUN_LIST, OBJ_AT + OBJ_GUN_STATE, OBJ_AT);
  const uint32_t ssize = (n * (ship ? 38u : 12u) + 1) & ~1u;
  fuzz_check(state == smark && arena_alloc(0) == static_cast<uint16_t>(smark + ssize), "one state block");
  g2.check({{smark, ssize}, {OBJ_AT + OBJ_GUN_LIST, 4}, {list + 2u, 2}, {KV_ARENA_BOTTOM, 2}, ds_stack_room()},
           "only the state is written");
}

void damage(const std::vector<uint8_t>& file, bool ship) {
  damage_tables_alloc(4);
  const uint16_t entry = static_cast<uint16_t>(ds_rd16(KV_DAMAGE_MODELS) + 2 * SLOT);
  if (dmg_fault(file, ship, type_arena_room()) != nullptr) return;
  const uint16_t mark = arena_alloc(0);
  const DsGuard g;
  dmg_load(SLOT, NAME_AT, ship ? 1 : 0);
  const uint16_t model = ds_rd16(entry);
  const uint32_t n = ds_rd16(model) & 15u;
  const uint32_t size = ship ? 4 + 8 * n : 16 + 10 * n;
  fuzz_check(model == mark && arena_alloc(0) == static_cast<uint16_t>(mark + size), "one block");
  expect_block(model, size, file, 0, 0);
  g.check({{mark, size}, {entry, 2}, {KV_ARENA_BOTTOM, 2}, ds_stack_room()}, "only the model is written");
  ds_wr8(static_cast<uint16_t>(OBJ_AT + OBJ_KIND), ship ? KIND_SHIP : KIND_PLANE);
  const uint16_t rec = static_cast<uint16_t>(OBJ_AT + 0x120);
  ds_wr16(static_cast<uint16_t>(rec + 3), static_cast<uint16_t>(file.size() * 37));
  const DsGuard g2;
  const uint16_t smark = arena_alloc(0);
  dmg_state_create(SLOT, OBJ_AT + OBJ_DMG_MODEL, OBJ_AT + OBJ_DMG_STATE, OBJ_AT, rec);
  if (ship) obj_damage_all(OBJ_AT, 512);
  else plane_damage_all(OBJ_AT, 512);
  const uint32_t ssize = (ship ? 8u : 20u) + 2 * n + ((n + 1) & ~1u);
  fuzz_check(arena_alloc(0) == static_cast<uint16_t>(smark + ssize), "one state");
  g2.check({{smark, ssize}, {OBJ_AT + OBJ_DMG_MODEL, 4}, {OBJ_AT + PLANE_FM + FM_POWER1, 4}, {KV_ARENA_BOTTOM, 2},
            ds_stack_room()},
           "only the state is written");
}

void boxes(const std::vector<uint8_t>& file) {
  bxl_table(4);
  const uint16_t entry = static_cast<uint16_t>(ds_rd16(KV_BXL_SLOTS) + 2 * SLOT);
  if (bxl_fault(file, type_arena_room()) != nullptr) return;
  const uint16_t mark = arena_alloc(0);
  const DsGuard g;
  bxl_load_slot(SLOT, NAME_AT);
  const uint16_t h = ds_rd16(entry);
  const uint32_t n = ds_rd8(h);
  fuzz_check(h == mark && ds_rd16(static_cast<uint16_t>(h + 6)) == mark + 8, "header then records");
  fuzz_check(arena_alloc(0) == static_cast<uint16_t>(mark + 8 + 12 * n), "two blocks");
  expect_block(h, 6, file, 0, 0);
  expect_block(static_cast<uint16_t>(mark + 8), 12 * n, file, 6, 0);
  g.check({{mark, 8 + 12 * n}, {entry, 2}, {KV_ARENA_BOTTOM, 2}, ds_stack_room()}, "only the table is written");
}

void bullets(const std::vector<uint8_t>& file) {
  if (bullets_fault(file, type_arena_room()) != nullptr) return;
  const uint16_t mark = arena_alloc(0);
  const DsGuard g;
  bullets_load(NAME_AT);
  const uint32_t size = 2 + 16u * ds_rd16(mark);
  fuzz_check(ds_rd16(KV_BULLET_TABLE) == mark + 2 && bullet_count() == ds_rd16(mark), "the table");
  fuzz_check(ds_rd16(KV_BULLET_CLASS) == FUZZ_BULLET_CLASS, "the bullet class kept");
  expect_block(mark, size, file, 0, 0);
  g.check({{mark, size}, {KV_BULLET_TABLE, 2}, {KV_BULLET_CLASS, 2}, {KV_ARENA_BOTTOM, 2}, {KV_RES_PATH_BUF, 30},
           {KV_FILENAME_BUF, 30}, ds_stack_room()},
          "only the table and its class are written");
}

void texts(const std::vector<uint8_t>& file) {
  uint32_t at[3];
  if (!gun_texts_split(file, at)) return;
  fuzz_check(at[0] == 0 && at[1] >= 2 && at[2] > at[1] && at[2] <= file.size(), "texts inside the file");
  fuzz_check(file[at[1] - 1] == 0 && file[at[2] - 1] == 0, "each text after a NUL");
  fuzz_check(std::find(file.begin() + at[2], file.end(), 0) != file.end(), "the third text ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  enter();
  const std::vector<uint8_t> file(data + SETTINGS, data + size);
  memfile::load(file.data(), file.size(), false);
  switch (data[0] % 7) {
    case 0: gun_list(file, false, data[1]); break;
    case 1: gun_list(file, true, data[1]); break;
    case 2: damage(file, false); break;
    case 3: damage(file, true); break;
    case 4: boxes(file); break;
    case 5: bullets(file); break;
    default: texts(file); break;
  }
  fuzz_check(!memfile::is_open, "the file is closed");
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  const auto seed = [&](const char* name, uint8_t loader, uint8_t bullets, const std::string& bytes) {
    const char sel[2] = {static_cast<char>(loader), static_cast<char>(bullets)};
    fuzz_write_seed(dir, name, std::string_view(sel, 2), bytes);
  };
  seed("guns", 0, 3, kit::gun_list_file(0x2102, {{.bullet = 1, .rounds = 5}, {.bullet = 2}, {}, {}}));
  seed("guns_short", 0, 3, kit::gun_list_file(0x0001, {{}}, 4));
  seed("ship_guns", 1, 0, kit::ship_gun_list_file(0, {{.kind = 1, .type = 5}, {.type = 2}}));
  seed("plane_dmg", 2, 0, kit::plane_damage_file(0x0203, 900, 500, 7, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  seed("ship_dmg", 3, 0, kit::ship_damage_file(0x8241, 300, {{5, 6, 7}}));
  seed("boxes", 4, 0, kit::box_list_file(1, {1, 2, 3, 4}, {{1, 2, 3}, {4, 5, 6}}));
  seed("bullets", 5, 0, kit::bullet_table_file({{.speed = 90}, {.damage = 7}}));
  seed("texts", 6, 0, std::string("Guns\0Cannon\0All\0", 16));
}
