// Fuzz target: the flight step in every mode on random flight-model data,
// random band limits and a random plane state, for up to 48 steps. The
// input: byte 0 the mode (mod 5), byte 1 the hold request (bit 0) and the
// steps (bits 1-7, a value v of 0-127: 1 step for v < 64, 2 for v < 96,
// 4 for v < 112, 8 for v < 120, 16 for v < 124, else 48), word 2 the
// frame step,
// word 4 the power, then the 214 bytes of the flight-model record, 36
// bytes of band limits, 72 bytes of the flight-model state (its three
// pointers are set by the target), 6 bytes of angles, 12 of position and
// 16 of inputs; missing bytes are 0.
//
// A step costs a third of a millisecond in the sanitizer build, nearly all
// of the input's time. The input sets the whole state, so one step reaches
// any state a longer flight would pass through; the longer flights (every
// count up to 48 is still there) run on fewer inputs: half the inputs take
// one step and a thirty-second 48, some 4 steps an input on average.
//
// Nothing may be written outside the plane, its orientation block, the
// work copy, the touchdown area and the stack below its top, the stack is
// left as it was, and the frame step is restored.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"
#include "sim/fm_band.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/vec_math.h"

namespace {

constexpr uint16_t PLANE = 0x9000, ORIENT = 0x9200, FMD = 0x9300;
constexpr uint16_t STACK_TOP = kit::MathsProgram::MATHS_STACK_TOP;
constexpr uint16_t STACK_FLOOR = STACK_TOP - 0x1000;
// The steps for bits 1-7 of byte 1: each count half as often as the one
// before it, 48 as often as 16.
int steps_for(uint8_t v) {
  if (v < 64) return 1;
  if (v < 96) return 2;
  if (v < 112) return 4;
  if (v < 120) return 8;
  return v < 124 ? 16 : 48;
}

struct Reader {
  const uint8_t* d;
  size_t n, at = 0;
  uint8_t byte() { return at < n ? d[at++] : 0; }
  uint16_t word() {
    const uint8_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }
  void bytes(uint16_t off, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) ds_wr8(static_cast<uint16_t>(off + i), byte());
  }
};

bool allowed(uint16_t off) {
  auto in = [off](uint16_t a, uint16_t len) { return off >= a && off < a + len; };
  return in(PLANE, 264) || in(ORIENT, 44) || in(KV_FMD_WORK, FMD_SIZE) || in(KV_TOUCHDOWN, KV_TOUCHDOWN_AREA) ||
         (off >= STACK_FLOOR && off < STACK_TOP);
}

}  // namespace

// The flight program is the running program; nothing else of the program
// runner, the code-pointer registry or the shapes is needed here.
int prog_current_id() { return PROG_KV; }
void prog_test_set_current(int) {}
void codeptr_register_shared(int, codeptr_fn) {}
int32_t shape_radius_world(int16_t) { return 0; }

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> b(6 + 214 + 36 + 72 + 6 + 12 + 16, 0);
  for (uint8_t mode = 0; mode < 5; ++mode) {
    b[0] = mode;
    b[1] = static_cast<uint8_t>(124 << 1);  // 48 steps
    b[2] = 0;
    b[3] = 1;  // step 256
    b[5] = 4;  // power 1024
    b[6 + 40] = 44;  // thrust 300
    b[6 + 41] = 1;
    fuzz_write_seed(dir, "mode" + std::to_string(mode), "", fuzz_view(b));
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
  const auto mode = static_cast<int16_t>(r.byte() % 5);
  const uint8_t hold_steps = r.byte();
  const auto hold = static_cast<int16_t>(hold_steps & 1);
  const int steps = steps_for(static_cast<uint8_t>(hold_steps >> 1));
  const uint16_t dt = r.word();
  const auto power = static_cast<int16_t>(r.word());
  r.bytes(FMD, FMD_SIZE);
  r.bytes(KV_ALT_LIMITS, 36);
  const uint16_t fm = PLANE + PLANE_FM;
  r.bytes(fm, FM_SIZE);
  ds_wr16(fm + FM_SHAPE, PLANE + OBJ_SHAPE);
  ds_wr16(fm + FM_FMD, FMD);
  ds_wr16(fm + FM_MATRIX, ORIENT);
  r.bytes(PLANE + OBJ_ANGLES, 6);
  r.bytes(PLANE + OBJ_POS, 12);
  r.bytes(PLANE + PLANE_ROLL_IN, 16);
  ds_wr16(PLANE + OBJ_ORIENT, ORIENT);
  ds_wr16(ORIENT + ORIENT_ANGLES, PLANE + OBJ_ANGLES);
  ds_wr16(KV_VEL_FACTOR, VEL_FACTOR);
  ds_wr16(KV_GRAVITY, GRAVITY);
  ds_wr16(KV_REALISM_SET, 1);
  ds_wr16(KV_DT, dt);
  const std::vector<uint8_t> before(mem_range(near_lin(0), 0x10000), mem_range(near_lin(0), 0x10000) + 0x10000);
  for (int i = 0; i < steps; ++i) {
    obj_matrix(ORIENT);
    fm_step(fm, PLANE + PLANE_ROLL_IN, mode, power, 0, hold);
    fuzz_check(dg_sp == STACK_TOP, "the stack is left as it was");
    fuzz_check(ds_rd16(KV_DT) == dt, "the frame step is restored");
    fuzz_check(ds_rd16(fm + FM_FMD) == FMD, "the record pointer is restored");
  }
  fuzz_each_change(mem_range(near_lin(0), 0x10000), before.data(), 0x10000, [](uint32_t off) {
    fuzz_check(allowed(static_cast<uint16_t>(off)), "a write outside the plane and the work copy");
  });
  return 0;
}
