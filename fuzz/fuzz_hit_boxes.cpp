// Fuzz target: the segment test against random box lists. The input: a
// flags byte (bit 0 the aircraft flag), the hit-box size word (taken into
// 10..400 as the command line allows), the enlargement word (any), the
// list's count byte (taken modulo 23, or any value below 0), its shift
// byte (any) and radius, the segment's two ends and the object's position
// (lvecs), its angles, then the 22 boxes; missing bytes are 0.
//
// Nothing may be written outside the enlargement word, the hit point, the
// distance routines' scratch, the object's orientation block and the stack
// below its top; the stack is left as it was; the answer is 0 or the hit
// point.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "kit/kit_maths.h"
#include "sim/hit_boxes.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/vec_math.h"

namespace {

constexpr uint16_t LIST = 0x9000, BOXES = 0x9010, START = 0x9200, END = 0x9210, POS = 0x9220, ANGLES = 0x9230,
                   ORIENT = 0x9240;
constexpr uint16_t STACK_TOP = kit::MathsProgram::MATHS_STACK_TOP;
constexpr uint16_t STACK_FLOOR = STACK_TOP - 0x1000;

struct Reader {
  const uint8_t* d;
  size_t n, at = 0;
  uint8_t byte() { return at < n ? d[at++] : 0; }
  uint16_t word() {
    const uint8_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }
  uint32_t dword() {
    const uint16_t lo = word();
    return lo | uint32_t{word()} << 16;
  }
  void bytes(uint16_t off, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) ds_wr8(static_cast<uint16_t>(off + i), byte());
  }
};

bool allowed(uint16_t off) {
  auto in = [off](uint16_t a, uint16_t len) { return off >= a && off < a + len; };
  return in(KV_HIT_ENLARGE, 2) || in(KV_HIT_POINT, LVEC_SIZE) || in(KV_LMID_SCRATCH, LVEC_SIZE) ||
         in(ORIENT, ORIENT_SIZE) || (off >= STACK_FLOOR && off < STACK_TOP);
}

void put_lvec(uint16_t off, int32_t x, int32_t y, int32_t z) {
  ds_wr32(off, static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(off + 4), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(off + 8), static_cast<uint32_t>(z));
}

}  // namespace

// The flight program is the running program; the enhanced view's hit-box
// size is the one global of it that the box test reads.
int prog_current_id() { return PROG_KV; }
void prog_test_set_current(int) {}
void codeptr_register_shared(int, codeptr_fn) {}
int enh_hitbox_size = 100;
int32_t shape_radius_world(int16_t) { return 0; }

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> b;
  auto w16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto w32 = [&](int32_t v) {
    w16(static_cast<uint16_t>(v));
    w16(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
  };
  for (uint8_t seed = 0; seed < 4; ++seed) {
    b.clear();
    b.push_back(seed & 1);
    w16(static_cast<uint16_t>(seed * 80));
    w16(seed);
    b.push_back(static_cast<uint8_t>(1 + seed * 7));
    b.push_back(seed);
    w32(100000);
    for (int32_t v : {-300, 0, 0, 300 + 20000 * (seed & 2), 0, 0, 0, 0, 0}) w32(v);
    w16(0);
    w16(0);
    w16(static_cast<uint16_t>(seed * 0x1000));
    for (int k = 0; k < 22; ++k)
      for (int16_t v : {-100, -100, -100, 100, 100, 100}) w16(static_cast<uint16_t>(v - k));
    fuzz_write_seed(dir, "list" + std::to_string(seed), "", fuzz_view(b));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool machine = [] {
    mem_init_machine();
    cur_dgroup = kit::MathsProgram::MATHS_DGROUP;
    kit::plant_maths_tables(3);
    return true;
  }();
  (void)machine;
  dg_sp = STACK_TOP;
  std::memset(mem_range(near_lin(0), 0x10000), 0, 0x10000);
  Reader r{data, size};
  hit_aircraft_flag = r.byte() & 1;
  enh_hitbox_size = 10 + r.word() % 391;
  hitbox_set_enlarge(static_cast<int16_t>(r.word()));
  const auto count = static_cast<int8_t>(r.byte());
  ds_wr8(LIST + BOXL_COUNT, static_cast<uint8_t>(count < 0 ? count : count % 23));
  ds_wr8(LIST + BOXL_SHIFT, r.byte());
  ds_wr32(LIST + BOXL_RADIUS, r.dword());
  ds_wr16(LIST + BOXL_BOXES, BOXES);
  for (uint16_t v : {START, END, POS}) {
    const auto x = static_cast<int32_t>(r.dword()), y = static_cast<int32_t>(r.dword());
    put_lvec(v, x, y, static_cast<int32_t>(r.dword()));
  }
  r.bytes(ANGLES, 6);
  r.bytes(BOXES, HIT_SCRATCH_BYTES);
  obj_set_angles(ORIENT, ANGLES);
  const std::vector<uint8_t> before(mem_range(near_lin(0), 0x10000), mem_range(near_lin(0), 0x10000) + 0x10000);

  const uint16_t hit = segment_hits_boxes(START, END, ORIENT, POS, LIST);
  fuzz_check(hit == 0 || hit == KV_HIT_POINT, "the answer is 0 or the hit point");
  fuzz_check(dg_sp == STACK_TOP, "the stack is left as it was");
  fuzz_each_change(mem_range(near_lin(0), 0x10000), before.data(), 0x10000, [](uint32_t off) {
    fuzz_check(allowed(static_cast<uint16_t>(off)), "a write outside the test's places");
  });
  hit_aircraft_flag = 0;
  return 0;
}
