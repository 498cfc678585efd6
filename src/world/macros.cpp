// World macros and the scene record arena.
#include "world/macros.h"

#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/wrap.h"
#include "dos/dos_path.h"
#include "dos/file_bytes.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "world/fixed_math.h"
#include "world/orient.h"

namespace {

constexpr uint16_t MACR_NAME_BYTES = 8;
constexpr uint16_t ORIGIN_BYTES = 12;

far_ptr far_at(uint16_t off) { return make_far(cur_dgroup, off); }

[[noreturn]] void macro_assert(uint16_t line, const std::string& what) {
  host_fatal("macros: assertion at line %u%s%s (the module name is not ported)", line, what.empty() ? "" : " for ",
             what.c_str());
}

// Reads a little-endian word; the caller must have checked that both bytes exist.
uint16_t macr_rd16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Checks the groups that the load will read (at most `room` of them) and
// returns their count; any fault stops the game before anything is stored.
uint16_t check_file(const std::vector<uint8_t>& b, const std::string& path, int32_t room) {
  // The group count is the word at offset 1; the byte before it is not examined.
  if (b.size() < 3) host_fatal("%s: the macro file is shorter than its 3-byte header", path.c_str());
  const uint16_t groups = macr_rd16(b, 1);
  size_t at = 3;
  uint16_t read = 0;
  // With no room left the loop does not run and the count is 0. Groups beyond the room are neither
  // checked nor loaded.
  for (; read < groups && read < room; ++read) {
    if (at + MACR_NAME_BYTES + 2 + ORIGIN_BYTES > b.size())
      host_fatal("%s: group %u of %u: its header runs past the end of the file", path.c_str(), read, groups);
    const uint16_t n = macr_rd16(b, at + MACR_NAME_BYTES);
    // macro_expand copies a macro's members into a fixed buffer without a bound of its own, so
    // this limit is what keeps 32 x 22 = 704 bytes from being exceeded.
    if (n > MACRO_EXPAND_MAX)
      host_fatal("%s: group %u: member count %u is above %u", path.c_str(), read, n, MACRO_EXPAND_MAX);
    at += MACR_NAME_BYTES + 2 + ORIGIN_BYTES;
    if (at + size_t{n} * MACRO_ITEM_SIZE > b.size())
      host_fatal("%s: group %u: its %u members run past the end of the file", path.c_str(), read, n);
    at += size_t{n} * MACRO_ITEM_SIZE;
  }
  return read;
}

far_ptr table() { return ds_rd32(KV_MACRO_TABLE); }
far_ptr arena() { return ds_rd32(KV_RECORD_ARENA); }
int16_t loaded() { return static_cast<int16_t>(ds_rd16(KV_MACRO_COUNT)); }

// The loaded macro that a group's shape-id word names (its low 14 bits),
// or 0 when the index is at or above the loaded count: the table holds
// only the capacity's entries, and those past the loaded ones are zero.
far_ptr loaded_macro(far_ptr group) {
  const uint16_t index = far_rd16(far_add(group, GROUP_ID)) & 0x3FFF;
  // Compared as unsigned, so that every 14-bit index is tested against the count directly.
  if (index >= uint16_t(loaded())) return 0;
  return far_add(table(), uint32_t{index} * MACRO_REC_SIZE);
}

void far_zero(far_ptr p, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) far_wr8(far_add(p, i), 0);
}

}  // namespace

// Sets up the storage but not the arena's two ends: kv_arena_reset_34f1 has to run before the
// first record is taken.
void macros_alloc(int16_t capacity, uint16_t m) {
  const far_ptr t = mem_far_new(uint32_t(uint16_t(capacity)) * MACRO_REC_SIZE, 0);
  if (t == 0) macro_assert(MACRO_LINE_TABLE, "");
  // One byte beyond m x 22: the first 40-byte record ends on it (the DOS
  // block's paragraph rounding gave the room for every m the game uses).
  const far_ptr a = mem_far_new(uint32_t{m} * MACRO_ITEM_SIZE + 1, 0);
  if (a == 0) macro_assert(MACRO_LINE_ARENA, "");
  ds_wr32(KV_MACRO_TABLE, t);
  ds_wr16(KV_MACRO_CAPACITY, uint16_t(capacity));
  ds_wr32(KV_RECORD_ARENA, a);
  // For m = 100 the mark is 2201, so the first 40-byte record occupies bytes 2161 to 2200, the
  // last of the block.
  ds_wr16(KV_ARENA30_MARK, u16(uint32_t{m} * MACRO_ITEM_SIZE + 1));
}

void macros_load(uint16_t name) {
  const std::string path = dos_path_copy(name);
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) macro_assert(MACRO_LINE_OPEN, path);
  const std::vector<uint8_t> b = file_read_bytes(h);
  my_fclose(h);
  // Loading appends, so the room is what earlier loads left of the capacity.
  const int32_t room = static_cast<int16_t>(ds_rd16(KV_MACRO_CAPACITY)) - int32_t{loaded()};
  // Everything the loop below reads has been bounds-checked here, which is why it indexes the
  // bytes without tests.
  const uint16_t groups = check_file(b, path, room);
  size_t at = 3;
  for (uint16_t g = 0; g < groups; ++g) {
    const int16_t index = loaded();
    ds_wr16(KV_MACRO_COUNT, u16(index + 1));
    const far_ptr slot = far_add(table(), uint32_t(uint16_t(index)) * MACRO_REC_SIZE);
    at += MACR_NAME_BYTES;
    const uint16_t n = macr_rd16(b, at);
    at += 2;
    far_wr16(slot, n);
    for (uint16_t i = 0; i < ORIGIN_BYTES; ++i) far_wr8(far_add(slot, MACRO_ORIGIN + i), b[at + i]);
    at += ORIGIN_BYTES;
    const far_ptr members = mem_far_new(uint32_t{n} * MACRO_ITEM_SIZE, 0);
    // A null block is accepted for a group without members, which needs no storage.
    if (members == 0 && n != 0) macro_assert(MACRO_LINE_MEMBERS, path);
    far_wr32(far_add(slot, MACRO_MEMBERS), members);
    uint16_t stored = 0;
    for (uint16_t k = 0; k < n; ++k, at += MACRO_ITEM_SIZE) {
      // A skipped member lowers the stored count, and the kept ones are packed from the front.
      // With 5 members of which one is FFFFh, the count becomes 4 and entries 0 to 3 are used, in
      // a block sized for 5. The loop header still advances the file position.
      if (macr_rd16(b, at + MITEM_SHAPE) == 0xFFFF) {
        far_wr16(slot, u16(far_rd16(slot) - 1));
        continue;
      }
      const far_ptr dst = far_add(members, uint32_t{stored++} * MACRO_ITEM_SIZE);
      for (uint16_t i = 0; i < MACRO_ITEM_SIZE; ++i) far_wr8(far_add(dst, i), b[at + i]);
    }
  }
}

// Releases the member blocks but keeps the table and its capacity, so macros_load can fill it
// again. The blocks must go before the count and the table are zeroed, since both are needed to
// find them.
void macros_clear() {
  const far_ptr t = table();
  for (int16_t i = 0; i < loaded(); ++i)
    mem_far_delete(far_rd32(far_add(t, uint32_t(uint16_t(i)) * MACRO_REC_SIZE + MACRO_MEMBERS)));
  ds_wr16(KV_MACRO_COUNT, 0);
  if (t != 0) far_zero(t, u16(uint32_t(ds_rd16(KV_MACRO_CAPACITY)) * MACRO_REC_SIZE));
}

// Member blocks are not released here and are reached through the table, so macros_clear has to
// come first.
void macros_free() {
  mem_far_delete(table());
  mem_far_delete(arena());
  ds_wr32(KV_MACRO_TABLE, 0);
  ds_wr32(KV_RECORD_ARENA, 0);
}

// Unlike loaded_macro this does not compare the index with the loaded count; the caller must pass
// one that is in the table.
far_ptr macro_entry(uint16_t index) { return far_add(table(), uint32_t(index & 0x1FFFu) * MACRO_REC_SIZE); }

// Works on copies, so the stored members stay relative to their group and can serve several
// groups. Each call overwrites the buffer from its start, so a result must be used before the next
// expansion.
int16_t macro_expand(far_ptr group) {
  const far_ptr m = loaded_macro(group);
  if (m == 0) return 0;
  const auto count = static_cast<int16_t>(far_rd16(m));
  const far_ptr members = far_rd32(far_add(m, MACRO_MEMBERS));
  const uint16_t heading = far_rd16(far_add(group, GROUP_HEADING));
  const uint32_t gx = far_rd32(far_add(group, GROUP_X)), gy = far_rd32(far_add(group, GROUP_Y));
  const far_ptr buffer = make_far(u16(MACRO_EXPAND_LIN >> 4), u16(MACRO_EXPAND_LIN & 0xF));
  for (int16_t k = 0; k < count; ++k) {
    const far_ptr src = far_add(members, uint32_t(uint16_t(k)) * MACRO_ITEM_SIZE);
    const far_ptr dst = far_add(buffer, uint32_t(uint16_t(k)) * MACRO_ITEM_SIZE);
    for (uint16_t i = 0; i < MACRO_ITEM_SIZE; ++i) far_wr8(far_add(dst, i), far_rd8(far_add(src, i)));
    if (heading != 0) {
      // Turning comes before the move below, so the member swings about the group's position and
      // not about the world origin. The group's heading replaces the member's own; with heading 0
      // the stored one stays.
      lrot_z(far_add(dst, MITEM_X), heading);
      far_wr16(far_add(dst, MITEM_HEADING), heading);
    }
    // Unsigned addition gives the right sum for negative offsets too, and wraps at 32 bits. Z is
    // not moved by the group.
    far_wr32(far_add(dst, MITEM_X), far_rd32(far_add(dst, MITEM_X)) + gx);
    far_wr32(far_add(dst, MITEM_Y), far_rd32(far_add(dst, MITEM_Y)) + gy);
  }
  return count;
}

uint32_t macro_distance(far_ptr group) {
  const uint16_t id = far_rd16(far_add(group, GROUP_ID));
  // Ids below 8000h are not groups; 8005h would take the origin of macro 5, and C000h or above the
  // centre in the group itself.
  if (id < GROUP_MACRO) return 0;
  far_ptr v = far_add(group, GROUP_CENTRE);
  if (id < GROUP_SPECIAL) {
    // The DOS program read the table entry of any index, past the table's
    // end too; a macro group whose macro is not loaded has no extent.
    const far_ptr m = loaded_macro(group);
    if (m == 0) return 0;
    v = far_add(m, MACRO_ORIGIN);
  }
  const far_ptr ref = far_at(KV_MACRO_REF);
  // Offsets 0, 4 and 8 are the three 32-bit components of a vector.
  auto axis = [&](uint16_t o) {
    return lmag_diff(static_cast<int32_t>(far_rd32(far_add(ref, o))), static_cast<int32_t>(far_rd32(far_add(v, o))));
  };
  return ldist3v(axis(0), axis(4), axis(8));
}

// Empties the arena by resetting both ends, which drops all 30- and 40-byte records at once
// without touching their bytes.
void kv_arena_reset_34f1() {
  ds_wr16(KV_ARENA30_BOTTOM, 0);
  ds_wr16(KV_ARENA30_TOP, ds_rd16(KV_ARENA30_MARK));
}

// The 30-byte records grow up from the start and the 40-byte ones down from the mark; the space
// between the two ends is shared.
far_ptr arena_alloc30() {
  const uint16_t bottom = ds_rd16(KV_ARENA30_BOTTOM), top = ds_rd16(KV_ARENA30_TOP);
  // An exact fit is allowed. With 45 bytes free one record succeeds, and the next finds 15 and
  // gets 0, leaving the ends unchanged.
  if (int32_t{top} - bottom < 30) return 0;
  ds_wr16(KV_ARENA30_BOTTOM, u16(bottom + 30));
  const far_ptr p = far_add(arena(), bottom);
  far_zero(p, 30);
  return p;
}

far_ptr arena_alloc40() {
  const uint16_t bottom = ds_rd16(KV_ARENA30_BOTTOM), top = ds_rd16(KV_ARENA30_TOP);
  if (int32_t{top} - bottom < 40) return 0;
  ds_wr16(KV_ARENA30_TOP, u16(top - 40));
  // The new top is also the record's start, since this side grows downward.
  const far_ptr p = far_add(arena(), u16(top - 40));
  far_zero(p, 40);
  return p;
}

// Both frees take no pointer and give back the most recently taken record of their size, so
// records must be released in reverse order and once per successful allocation.
void arena_free30() { ds_wr16(KV_ARENA30_BOTTOM, u16(ds_rd16(KV_ARENA30_BOTTOM) - 30)); }
void arena_free40() { ds_wr16(KV_ARENA30_TOP, u16(ds_rd16(KV_ARENA30_TOP) + 40)); }
