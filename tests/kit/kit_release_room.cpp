// The near heap room of the synthetic flight program in a release mission
// (kit_release_room.h).
#include "kit/kit_release_room.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_memory.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_heap.h"
#include "world/area_file.h"
#include "world/shape_table.h"

namespace kit {

namespace {

std::string rr_hex(uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 0xF]);
  return s + "h";
}

// A stream whose buffer the library took from the near heap, and how it
// was buffered.
struct RrStream {
  uint16_t fp;
  int16_t type;
  uint16_t bytes;
};

// The library's own buffers (its start gave the standard streams theirs)
// given back, the streams unbuffered for the while; an idle stream only.
std::vector<RrStream> rr_unbuffer_streams() {
  std::vector<RrStream> out;
  for (uint16_t i = 0; i < ds_rd16(layout_var(G_Unfile)); ++i) {
    const uint16_t fp = stream_at(i);
    if (ds_rd16(static_cast<uint16_t>(fp + STREAM_TOKEN)) != fp) continue;
    const uint16_t flags = ds_rd16(static_cast<uint16_t>(fp + STREAM_FLAGS));
    if ((flags & STREAM_F_LIBBUF) == 0) continue;
    if (ds_rd16(static_cast<uint16_t>(fp + STREAM_LEVEL)) != 0)
      throw std::logic_error("release room: stream " + rr_hex(fp) + " holds buffered bytes");
    out.push_back({fp, (flags & STREAM_F_LINEBUF) != 0 ? STREAM_IOLBF : STREAM_IOFBF,
                   ds_rd16(static_cast<uint16_t>(fp + STREAM_BSIZE))});
    rtl_setvbuf(fp, 0, STREAM_IONBF, 0);
  }
  return out;
}

}  // namespace

ReleaseRoom release_room_make(SynthProgram& p) {
  // The start-up's module initialisers make these anew: the shape slots,
  // the class table and distance array; the mission arena is the
  // start-up's too.
  ts_done();
  ob_done();
  arena_done();
  const std::vector<RrStream> streams = rr_unbuffer_streams();
  std::string used;
  for (const HeapBlock& b : heap_blocks())
    if (b.used) used += " " + rr_hex(b.at) + " (" + std::to_string(b.size) + " bytes)";
  if (!used.empty()) throw std::logic_error("release room: near heap blocks still in use:" + used);
  // Never above where the heap began.
  const auto start = static_cast<uint16_t>(std::min<uint32_t>(p.planted_end(), heap_brk()));
  p.limit_planting(start);
  heap_reset(start);
  ds_wr16(layout_var(G_Ustklen), RELEASE_ROOM_STACK);
  for (const RrStream& st : streams)
    if (rtl_setvbuf(st.fp, 0, st.type, st.bytes) != 0) throw std::logic_error("release room: no room for a stream buffer");
  ReleaseRoom r;
  r.heap_start = start;
  r.bytes = 0x10000u - RELEASE_ROOM_STACK - start;
  return r;
}

uint32_t release_room_real_bytes() { return 0x10000u - RELEASE_ROOM_STACK - progs_release[PROG_KV - 1].bss_end; }

}  // namespace kit
