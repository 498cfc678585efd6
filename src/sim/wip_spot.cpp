// Temporary stand-ins for the spotting and notice routines that target
// choice and the threat check call, until they are merged: the split of a
// spotted set by its rule, a rebuild of elements that changes nothing, and
// a notice test that stops the game.
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/elements.h"
#include "sim/notice.h"
#include "sim/object_rec.h"

void elements_rebuild(uint16_t, int16_t) {}

int16_t spotted_split(uint16_t out, uint16_t plane, uint16_t friends) {
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const int16_t n = s16(ds_rd16(KV_PLANE_COUNT));
  int16_t total = 0;
  for (int16_t i = 0; i < n; ++i)
    if ((ds_rd8(u16(plane + PLANE_SPOTTED + i / 8)) >> (i % 8) & 1) != 0) ++total;
  int16_t front = 0, back = static_cast<int16_t>(total - 1);
  for (int16_t i = 0; i < n; ++i) {
    if ((ds_rd8(u16(plane + PLANE_SPOTTED + i / 8)) >> (i % 8) & 1) == 0) continue;
    const uint16_t q = ds_rd16(u16(list + 2 * i));
    const bool enemy = ds_rd8(u16(q + OBJ_SIDE)) + ds_rd8(u16(plane + OBJ_SIDE)) == 1;
    ds_wr16(u16(out + 2 * (enemy ? front++ : back--)), q);
  }
  if (friends != 0) ds_wr16(friends, u16(total - front));
  return front;
}

int16_t ai_spot_reaction(uint16_t, uint16_t) { host_fatal("ai_spot_reaction is not ported"); }
