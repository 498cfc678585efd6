// Gun lists, gun state and the player's gun-selection texts.
#include "sim/guns_load.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/bullets.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/type_data_file.h"

using namespace fields;

namespace {


// Either bit makes group A present, and a present group owns exactly one record and one state
// entry, even as a pair. Entries run in the order A, B, stations, so the indexing elsewhere
// depends on this test and the next.
bool gl_has_a(uint16_t flags) { return (flags & (GUNS_A_SINGLE | GUNS_A_PAIR)) != 0; }
bool gl_has_b(uint16_t flags) { return (flags & (GUNS_B_SINGLE | GUNS_B_PAIR)) != 0; }

// Gives the address of the slot's near pointer in the table, not the list itself. gunlists_alloc
// must have run, and slot must lie below the count it was given.
uint16_t slot_entry(int16_t slot, const char* who) {
  const uint16_t table = ds_rd16(KV_GUNLISTS);
  if (table == 0) host_fatal("%s: the gun list table is not allocated", who);
  return at(table, 2u * static_cast<uint16_t>(slot));
}

// The gun-selection texts of the player's type, whole into far memory.
void load_gun_texts() {
  const uint16_t path = res_name(KV_PLAYER_TYPE_NAME, KV_KIND_GUN_TEXTS);
  const uint16_t h = my_fopen(path, KV_GUN_TEXTS_MODE);
  if (h == 0) assert_fail(codeptr_far(GUNS_MODULE), GUNS_LINE_TEXTS_OPEN, path);
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  uint32_t start[3];
  if (!gun_texts_split(file, start))
    host_fatal("gunlist_attach: %s: a gun-selection text has no end", type_ds_text(path).c_str());
  const far_ptr block = mem_far_new(static_cast<uint32_t>(file.size()), 0);
  if (block == 0) host_fatal("gunlist_attach: %s: no DOS memory for the gun-selection texts", type_ds_text(path).c_str());
  for (size_t i = 0; i < file.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(block) + i), file[i]);
  // Each far pointer is brought to an offset below 16 by moving whole paragraphs into the segment:
  // a start of 37 becomes segment + 2, offset 5. Only the block's segment enters the sum, so this
  // relies on the block starting at offset 0.
  const uint16_t ptrs[3] = {KV_GUN_TEXT_A, KV_GUN_TEXT_B, KV_GUN_TEXT_BOTH};
  for (int i = 0; i < 3; ++i)
    ds_wr32(ptrs[i], make_far(static_cast<uint16_t>(far_seg(block) + (start[i] >> 4)), static_cast<uint16_t>(start[i] & 15)));
}

}  // namespace

const char* gunlist_fault(const std::vector<uint8_t>& file, bool ship, uint16_t bullet_count, uint32_t room) {
  if (file.size() < 2) return "no record count";
  const uint32_t n = type_le16(file, 0);
  const uint32_t rec = ship ? SGUN_REC_SIZE : GUN_REC_SIZE;
  // Computed in 32 bits so that a large count cannot wrap past the check: 4000 aircraft records
  // need 80004 bytes, which 16 bits would turn into 14468.
  if (n * rec + GUNS_RECORDS > room) return "more records than the mission arena holds";
  const uint16_t flags = type_le16(file, GUNS_FLAGS);
  if (!ship) {
    // gun_state_init walks this many records and state entries without looking at the count. Flags
    // 0x2102, for example, mean an A pair, a single B and two stations, so four records are
    // needed.
    const uint32_t needed = (gl_has_a(flags) ? 1u : 0u) + (gl_has_b(flags) ? 1u : 0u) + (flags & GUNS_STATIONS_MASK);
    if (n < needed) return "fewer records than its groups and stations";
  }
  // Records past the end of a short file stay zero.
  for (uint32_t i = 0; i < n; ++i) {
    const size_t r = GUNS_RECORDS + size_t{i} * rec;
    if (ship && type_le16(file, r + SGUN_TYPE) > SGUN_TYPE_MAX) return "a gun type word above 5";
    if (!ship && type_le16(file, r + GUN_BULLET) >= bullet_count) return "a bullet type beyond the bullet table";
  }
  return nullptr;
}

bool gun_texts_split(const std::vector<uint8_t>& file, uint32_t out[3]) {
  const size_t n = file.size();
  // The NUL at or after from, or n when there is none.
  auto nul_from = [&](size_t from) {
    for (size_t i = from; i < n; ++i)
      if (file[i] == 0) return i;
    return n;
  };
  out[0] = 0;
  // Byte 0 is not examined, so the first text takes up at least one byte before its NUL. For the
  // bytes A, NUL, B, C, NUL, D, NUL the starts are 0, 2 and 5.
  const size_t end1 = nul_from(1);
  if (end1 >= n) return false;
  out[1] = static_cast<uint32_t>(end1 + 1);
  const size_t end2 = nul_from(end1 + 2);
  if (end2 >= n) return false;
  out[2] = static_cast<uint32_t>(end2 + 1);
  return nul_from(end2 + 1) < n;
}

void gunlists_alloc(uint16_t count) { ds_wr16(KV_GUNLISTS, arena_alloc(static_cast<uint16_t>(count * 2u))); }

uint16_t gunlist_load(int16_t slot, uint16_t name, int16_t is_ship) {
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) assert_fail(codeptr_far(GUNS_MODULE), GUNS_LINE_LIST_OPEN, name);
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  const bool ship = is_ship != 0;
  const uint16_t entry = slot_entry(slot, "gunlist_load");
  if (const char* fault = gunlist_fault(file, ship, bullet_count(), type_arena_room()))
    host_fatal("gunlist_load: %s: %s", type_ds_text(name).c_str(), fault);
  const uint16_t n = type_le16(file, 0);
  const auto size = static_cast<uint16_t>(n * (ship ? SGUN_REC_SIZE : GUN_REC_SIZE) + GUNS_RECORDS);
  const uint16_t list = arena_alloc(size);
  ds_wr16(list, n);
  // The flags and records keep their file layout in memory, so everything after the count is
  // copied in one piece.
  type_put_bytes(at(list, GUNS_FLAGS), file, 2, size - 2u);
  ds_wr16(entry, list);
  return list;
}

void gun_state_init(uint16_t pair, int16_t shift) {
  const uint16_t list = ds_rd16(pair), state = ds_rd16(at(pair, 2));
  const uint16_t flags_at = at(list, GUNS_FLAGS);
  // The selection bits live in the list, which all objects attached to the slot share, so bits
  // left by an earlier attach are cleared first.
  auto flags = static_cast<uint16_t>(ds_rd16(flags_at) & ~(GUNS_A_SELECTED | GUNS_B_SELECTED));
  uint16_t i = 0;
  // Record k and state entry k belong to the same gun, which is why one running index serves both.
  auto rounds = [&](uint16_t k) {
    const uint16_t r = ds_rd16(at(list, GUNS_RECORDS + k * GUN_REC_SIZE + GUN_ROUNDS));
    ds_wr16(at(state, k * GST_SIZE + GST_ROUNDS), static_cast<uint16_t>(r << (shift & 15)));
  };
  if (gl_has_a(flags)) {
    ds_wr16(at(state, i * GST_SIZE + GST_SIDE), (flags & GUNS_A_SINGLE) ? GST_SIDE_SINGLE : GST_SIDE_PAIR);
    rounds(i++);
    flags |= GUNS_A_SELECTED;
  }
  if (gl_has_b(flags)) {
    ds_wr16(at(state, i * GST_SIZE + GST_SIDE), (flags & GUNS_B_SINGLE) ? GST_SIDE_SINGLE : GST_SIDE_PAIR);
    rounds(i++);
    // B starts selected only when there is no group A, so at most one group is selected here.
    if (!gl_has_a(flags)) flags |= GUNS_B_SELECTED;
  }
  // Stations get rounds only; their side word is not written.
  for (uint16_t s = 0; s < (flags & GUNS_STATIONS_MASK); ++s) rounds(i++);
  ds_wr16(flags_at, flags);
}

uint16_t gunlist_attach(int16_t slot, uint16_t list_out, uint16_t state_out, uint16_t obj) {
  const uint16_t list = ds_rd16(slot_entry(slot, "gunlist_attach"));
  if (list == 0) host_fatal("gunlist_attach: slot %d has no gun list", slot);
  const uint16_t n = ds_rd16(at(list, GUNS_COUNT));
  const bool ship = ds_rd8(at(obj, OBJ_KIND)) == KIND_SHIP;
  // Ship and plane entries differ in size, 38 against 12 bytes, so the object's kind must be set
  // before this call.
  const uint32_t bytes = uint32_t{n} * (ship ? SGST_SIZE : GST_SIZE);
  if (bytes > type_arena_room()) host_fatal("gunlist_attach: no room in the mission arena for %u guns", n);
  const uint16_t state = arena_alloc(static_cast<uint16_t>(bytes));
  ds_wr16(list_out, list);
  ds_wr16(state_out, state);
  if (ship) {
    for (uint16_t k = 0; k < n; ++k) {
      const uint16_t rec = at(list, GUNS_RECORDS + k * SGUN_REC_SIZE), e = at(state, k * SGST_SIZE);
      ds_wr32(at(e, SGST_SHIP), make_far(cur_dgroup, obj));
      ds_wr16(at(e, SGST_TYPE), ds_rd16(at(rec, SGUN_TYPE)));
      ds_wr8(at(e, SGST_SIDE), ds_rd8(at(obj, OBJ_SIDE)));
      ds_wr8(at(e, SGST_KIND), ds_rd8(at(rec, SGUN_KIND)));
    }
    return state;
  }
  // KV_PLAYER_PLANE must already hold obj, or the player's plane is treated like any other and
  // gets no texts, counters or lamps.
  const bool player = obj == ds_rd16(KV_PLAYER_PLANE);
  const uint16_t sp = dg_sp;
  // A temporary pair on the DGROUP stack, released by restoring dg_sp.
  const uint16_t pair = stk_alloc(4);
  ds_wr16(pair, list);
  ds_wr16(at(pair, 2), state);
  // Other planes get double rounds: a record of 300 gives the player 300 and them 600.
  gun_state_init(pair, player ? 0 : 1);
  dg_sp = sp;
  if (!player) return state;
  load_gun_texts();
  const uint16_t flags = ds_rd16(at(list, GUNS_FLAGS));
  // The lamps follow the selection made by gun_state_init, A before B, and the byte's other bits
  // are kept.
  auto lamps = static_cast<uint8_t>(ds_rd8(KV_GUN_LAMPS) & ~(LAMP_A | LAMP_B));
  if (gl_has_a(flags)) {
    ds_wr16(KV_ROUNDS_A, ds_rd16(at(state, GST_ROUNDS)));
    lamps |= LAMP_A;
  }
  if (gl_has_b(flags)) {
    // B's entry is the second one, at byte 12, when group A exists, and otherwise the first.
    ds_wr16(KV_ROUNDS_B, ds_rd16(at(state, (gl_has_a(flags) ? GST_SIZE : 0) + GST_ROUNDS)));
    if (!gl_has_a(flags)) lamps |= LAMP_B;
  }
  ds_wr8(KV_GUN_LAMPS, lamps);
  return state;
}

void gunlist_loadout_free() {
  // The first text starts at offset 0 of the block, so its pointer is also the block's. The other
  // two point inside the same block and must not be freed themselves.
  mem_far_delete(ds_rd32(KV_GUN_TEXT_A));
  for (const uint16_t p : {KV_GUN_TEXT_A, KV_GUN_TEXT_B, KV_GUN_TEXT_BOTH}) ds_wr32(p, 0);
}
