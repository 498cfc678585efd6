// The computer pilots' profiles.
#include "sim/pilots.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/res_set.h"
#include "sim/fields.h"

using namespace fields;

namespace {

// Builds a mission's pilot profiles in one near-heap block. pilots_load sizes the block, reads one
// file per flagged slot and then has pilot_convert replace the raw skill words in place. The block
// starts with an index of near pointers by slot, and plane_pilot finds a profile through the same
// word, 0x55CE. Index and profiles share the allocation, so pilots_free releases both at once.
constexpr far_ptr PILO_NO_MODULE = 0;


// (raw x mul >> 10) + add on a signed 32-bit product, kept as 16 bits.
int16_t scaled(int16_t raw, int32_t mul, int32_t add) {
  // Raw 512 with mul 588 and add 512 gives 301056 >> 10 = 294, plus 512 = 806.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(((int32_t{raw} * mul) >> 10) + add)));
}

}  // namespace

void pilot_convert(uint16_t p) {
  auto raw = [&](uint16_t off) { return static_cast<int16_t>(ds_rd16(at(p, off))); };
  // The raw words are all read before the first write because results land on the same offsets:
  // +18 is overwritten and still feeds +20, +22 and +30. Converting a profile twice would scale
  // the results again.
  const int16_t r0 = raw(0), r2 = raw(2), r6 = raw(6), r8 = raw(8), r10 = raw(10), r12 = raw(12), r16 = raw(16),
                r18 = raw(18), r24 = raw(24);
  auto put = [&](uint16_t off, int16_t v) { ds_wr16(at(p, off), static_cast<uint16_t>(v)); };
  put(PP_EYESIGHT, scaled(r0, 588, 512));
  put(PP_LOOK, scaled(r2, 524, 500));
  put(PP_NOTICE, scaled(r2, 1000, 100));
  put(PP_6, scaled(r6, -180, 150));
  put(PP_GUN_ACCURACY, scaled(r8, 900, 100));
  const int16_t v10 = scaled(r10, -800, 600);
  // Raw 1024 gives -800 + 600 = -200, which is stored as 0.
  put(PP_10, v10 < 0 ? 0 : v10);
  put(PP_BANK_LIMIT, scaled(r12, 6000, 8000));
  put(PP_ENGINE_POWER, scaled(r12, 800, 1000));
  put(PP_CRUISE_THROTTLE, scaled(r16, 13, 243));
  put(PP_LEAST_SHOT, scaled(r18, 370, -300));
  put(PP_20, scaled(r18, -1140, 900));
  put(PP_22, scaled(r18, 3500, 7500));
  put(PP_24, scaled(r24, -650, 500));
  put(PP_26, scaled(r24, -650, 500));
  put(PP_28, static_cast<int16_t>((r24 >> 1) + 512));
  put(PP_NOTICE_NEAR, scaled(r18, -1023, 1024));
  put(PP_FLAK_MARK, scaled(r24, 400, 500));
  put(PP_SUN_GLARE, scaled(r0, 130, 820));
}

void pilots_load(uint16_t flags, uint8_t module_mask) {
  const uint16_t names = res_load_set(KV_PILOT_NAMES, module_mask, PILOT_SLOTS, PILOT_SET_VARIANT);
  uint32_t used = 0;
  // This adds the flag bytes up, so a flag of 1 reserves exactly one profile and a larger one
  // reserves more than the load below uses.
  for (uint16_t i = 0; i < PILOT_SLOTS; ++i) used += ds_rd8(at(flags, i));
  const uint32_t bytes = PILOT_INDEX_BYTES + PILOT_PROFILE_SIZE * used;
  const uint16_t block = bytes > 0xFFFF ? 0 : mem_new(static_cast<uint16_t>(bytes), 0, PILO_NO_MODULE, 0);
  if (block == 0) {
    res_free(names);
    host_fatal("pilots_load: no room on the near heap for %u profiles", static_cast<unsigned>(used));
  }
  ds_wr16(KV_PILOT_BLOCK, block);
  uint16_t next = at(block, PILOT_INDEX_BYTES);
  for (uint16_t i = 0; i < PILOT_SLOTS; ++i) {
    if (ds_rd8(at(flags, i)) == 0) continue;
    const far_ptr name = ds_rd32(at(names, 4u * i));
    if (name == 0) host_fatal("pilots_load: pilot slot %u has no name", i);
    file_load(next, PILOT_PROFILE_SIZE, 1, res_name(far_to_near_str(name), KV_KIND_PILOT));
    ds_wr16(at(block, 2u * i), next);
    next = at(next, PILOT_PROFILE_SIZE);
  }
  // The name pointers are read from this set during the loop above, so it can go only now.
  res_free(names);
  for (uint16_t i = 0; i < PILOT_SLOTS; ++i) {
    const uint16_t p = ds_rd16(at(block, 2u * i));
    if (p != 0) pilot_convert(p);
  }
}

void pilots_free() { mem_delete(ds_rd16(KV_PILOT_BLOCK), 0, PILO_NO_MODULE, 0); }
