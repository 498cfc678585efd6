// Fuzz target: the enhanced view's scene capture and hit-box capture on
// arbitrary renderer state, hook sequences and world data.
//
// The input: a settings byte (bit 0 the mission shell, else the flight
// program; bit 1 the viewer's pair instead of the scene's; bit 2 plane size
// 50; bit 3 wire mode 1; bit 4 the shadow word set), then 64 bytes of
// seed, repeated over the renderer's whole state-block segment and the
// data segment (the world's lists, pointers and records), then a sequence
// of hook calls, one byte each with its arguments following.
//
// After every hook: each polygon's vertices lie inside the vertex array, its
// count is 1..64, its object index is -1 or a record's; every stored
// coordinate, position, orientation and corner is finite. At the end the
// emulated memory is as it was but for the scratch below the data-segment
// stack.
//
// The work per input is bounded: in the flight program the world's object
// count, as the seed repeats it, is taken modulo 13 when above 12 (negative
// and small counts kept), so the hit-box capture walks at most 12 objects
// of up to 127 boxes each, not up to 32767; every branch of the walk
// (ships, aircraft, skipped kinds, the player, the aircraft at the list's
// head) is taken within those 12. The two segments are filled from a
// quarter made a word at a time.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_sky_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enh_tracer.h"
#include "enhanced/enh_viewer.h"
#include "enhanced/enhanced.h"
#include "enh_stubs.h"
#include "sim/object_rec.h"

namespace {

uint8_t g_vram[ENH_VTAG_BYTES];  // the video memory the capture's page copies read

constexpr uint16_t FZ_DGROUP = 0x1000;
constexpr uint16_t FZ_STACK_TOP = 0xF000;
constexpr uint16_t FZ_SCRATCH = 64;  // below the stack top: the matrix scratch
constexpr int FZ_SEED_BYTES = 64;
constexpr int FZ_MAX_OPS = 64;
// The most world objects (each with up to 127 hit boxes) whose boxes the
// flight program's scene end captures.
constexpr int16_t FZ_MAX_WORLD_OBJECTS = 12;

std::unique_ptr<layout_table> fz_layout() {
  auto t = std::make_unique<layout_table>();
  t->name = "fuzz";
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(*t, i, 0x0800 + 0x10u * static_cast<unsigned>(i));
  return t;
}

void fz_links() {
  enh_links.vram = [] { return g_vram; };
  enh_links.card_regs_save = [](uint8_t*) {};
  enh_links.card_regs_restore = [](const uint8_t*) {};
  enh_links.pool_peek = [](uint16_t id, uint32_t far_addr, void* buffer, uint32_t n) {
    if (id & 1) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) out[i] = far_rd8(far_add(far_addr, i));
    return 1;
  };
  enh_links.mat_from_angles = [](uint32_t angles, uint32_t mat) {
    for (uint32_t i = 0; i < 9; ++i) lin_wr16(mat + 2 * i, static_cast<uint16_t>(lin_rd16(angles) + i));
    lin_wr8(mat + 18, 3);
  };
  enh_links.cos = [](uint16_t a) { return static_cast<int16_t>(a ^ 0x5555); };
}

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void check_snapshot(const enh_snapshot& s) {
  for (uint32_t i = 0; i < s.polys.count; ++i) {
    const enh_poly_rec& p = s.polys.data[i];
    fuzz_check(p.count >= 1 && p.count <= ENH_POLY_MAX_VERTS, "polygon count 1..64");
    fuzz_check(uint64_t{p.first_vertex} + p.count <= s.vertices.count, "polygon vertices inside the array");
    fuzz_check(p.object == -1 || (p.object >= 0 && static_cast<uint32_t>(p.object) < s.objects.count),
               "polygon object -1 or a record");
  }
  for (uint32_t i = 0; i < s.vertices.count; ++i) {
    const enh_vertex& v = s.vertices.data[i];
    fuzz_check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), "vertex finite");
  }
  for (uint32_t i = 0; i < s.objects.count; ++i) {
    const enh_object_rec& o = s.objects.data[i];
    fuzz_check(finite3(o.position) && finite3(o.r) && finite3(o.r + 3) && finite3(o.r + 6) && finite3(o.tracer_step),
               "object finite");
  }
  for (uint32_t i = 0; i < s.boxes.count; ++i) {
    const enh_box_rec& b = s.boxes.data[i];
    for (const auto& c : b.corner)
      fuzz_check(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]), "box corner finite");
    fuzz_check(b.object == -1 || (b.object >= 0 && static_cast<uint32_t>(b.object) < s.objects.count),
               "box object -1 or a record");
  }
  fuzz_check(finite3(s.eye) && finite3(s.eye_matrix) && std::isfinite(s.centre_x) && std::isfinite(s.scale),
             "frame finite");
}

std::vector<uint8_t> g_before;

void check_memory() {
  const uint32_t lo = seg_lin(FZ_DGROUP, FZ_STACK_TOP - FZ_SCRATCH), hi = seg_lin(FZ_DGROUP, FZ_STACK_TOP);
  fuzz_check(std::memcmp(mem, g_before.data(), lo) == 0, "memory below the scratch unchanged");
  fuzz_check(std::memcmp(mem + hi, g_before.data() + hi, MEM_SIZE - hi) == 0, "memory above the scratch unchanged");
  fuzz_check(dg_sp == FZ_STACK_TOP, "stack pointer back");
}

// Byte i of the segment is seed[(i + rot) mod 64] + (i / 64) * 3Bh: the
// additions repeat every 256 blocks of 64 bytes, so 16 KiB are made (a
// 64-bit word at a time, the bytes adding without carries) and copied to
// the other three quarters.
void fill_segment(uint16_t seg, const uint8_t* seed, uint32_t rot) {
  constexpr uint32_t QUARTER = 256 * FZ_SEED_BYTES;
  uint8_t* p = mem_range(seg_lin(seg, 0), 0x10000);
  uint64_t block[FZ_SEED_BYTES / 8];
  uint8_t rotated[FZ_SEED_BYTES];
  for (uint32_t i = 0; i < FZ_SEED_BYTES; ++i) rotated[i] = seed[(i + rot) % FZ_SEED_BYTES];
  std::memcpy(block, rotated, sizeof block);
  constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, HIGH = 0x8080808080808080ull;
  for (uint32_t j = 0; j < 256; ++j) {
    const uint64_t add = 0x0101010101010101ull * static_cast<uint8_t>(j * 0x3B);
    uint64_t out[FZ_SEED_BYTES / 8];
    for (int w = 0; w < FZ_SEED_BYTES / 8; ++w)
      out[w] = ((block[w] & LOW7) + (add & LOW7)) ^ ((block[w] ^ add) & HIGH);
    std::memcpy(p + j * FZ_SEED_BYTES, out, sizeof out);
  }
  for (uint32_t q = 1; q < 4; ++q) std::memcpy(p + q * QUARTER, p, QUARTER);
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  std::string seed(FZ_SEED_BYTES, '\0');
  for (int i = 0; i < FZ_SEED_BYTES; ++i) seed[static_cast<size_t>(i)] = static_cast<char>(i * 7);
  const std::string ops = std::string("\x00\x02\x04\x05\x06\x07\x08\x09\x0A\x0B\x06\x07\x08\x0C", 14);
  fuzz_write_seed(dir, "kv", std::string(1, '\x08'), seed + ops);
  fuzz_write_seed(dir, "viewer", std::string(1, '\x03'), seed + ops);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The capture runs with the second pass, the finest detail and the dots on.
  enhstub::pass_on = enhstub::lod_on = enhstub::dots_on = true;
  static const std::unique_ptr<layout_table> table = [] {
    mem_init_machine();
    fz_links();
    return fz_layout();
  }();
  if (size < 1 + FZ_SEED_BYTES) return 0;
  FuzzReader r{data, size};
  const uint8_t settings = r.byte();
  uint8_t seed[FZ_SEED_BYTES];
  for (uint8_t& b : seed) b = r.byte();

  enhstub::prog = (settings & 1) ? PROG_LM : PROG_KV;
  enhstub::plane_scale = (settings & 4) != 0 ? 0.5 : 1.0;
  enh_wire = (settings & 8) ? 1 : 0;
  prog_layout = table.get();
  cur_dgroup = FZ_DGROUP;
  dg_sp = FZ_STACK_TOP;
  enh_capture_reset();
  fill_segment(FZ_DGROUP, seed, 0);
  fill_segment(enhstub::prog == PROG_LM ? ENH_LM_STATE_SEG : ENH_KV_STATE_SEG, seed, 17);
  ds_wr16(layout_var(G_shadow_mode), (settings & 16) ? 1 : 0);
  const auto objects = static_cast<int16_t>(ds_rd16(KV_OBJECT_COUNT));
  if (enhstub::prog == PROG_KV && objects > FZ_MAX_WORLD_OBJECTS)
    ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(objects % (FZ_MAX_WORLD_OBJECTS + 1)));
  g_before.assign(mem, mem + MEM_SIZE);

  if (settings & 2)
    enh_viewer_begin();
  else
    enh_scene_begin();
  for (int op = 0; op < FZ_MAX_OPS && r.n > 0; ++op) {
    switch (r.byte() % 13) {
      case 0: enh_object(r.dword(), static_cast<int16_t>(r.byte() & 1)); break;
      case 1: enh_ts_object(static_cast<int16_t>(r.word())); break;
      case 2: enh_ts_object(static_cast<int16_t>(static_cast<int8_t>(r.byte()) % 8)); break;
      case 3: enh_poly(static_cast<int16_t>(r.byte() & 1)); break;
      case 4: enh_poly(0); break;
      case 5: enh_poly(1); break;
      case 6: enh_poly_fill(); break;
      case 7: enh_poly_done(); break;
      case 8: enh_sky(r.word(), r.word()); break;
      case 9: enh_sky_callback(r.byte() & 1); break;
      case 10: enh_ground_dots(r.word()); break;
      case 11: {
        const auto on = static_cast<int16_t>(r.byte() & 1);
        enh_tracer(on, static_cast<int16_t>(r.word()), static_cast<int16_t>(r.word()), static_cast<int16_t>(r.word()));
        break;
      }
      default: enh_far_dot(static_cast<int16_t>(r.byte() & 1)); break;
    }
    if (enh_snap_cur) check_snapshot(*enh_snap_cur);
  }
  if (settings & 2)
    enh_viewer_end();
  else
    enh_scene_end();
  for (const enh_snapshot& s : enh_snaps) check_snapshot(s);
  check_memory();
  return 0;
}
