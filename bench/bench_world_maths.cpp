// The maths, matrix and orientation routines per call on random inputs,
// beside a plain emulated-memory read and write. Goals: a table lookup
// within 3 ns, mat_from_angles within 60 ns, mat_mul within 30 ns; two to
// three times more points at accessor overhead.
#include "bench_scope.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace bench_world_maths {

namespace {

constexpr uint32_t N = 1024;  // random inputs cycled through
constexpr uint16_t AREA = 0x8000;

// The flight program entered with true maths tables and a data segment of
// random records: A lvecs/svecs at AREA, angles at AREA + 8000h.
struct Setup {
  Setup() {
    mem_init_machine();
    prog_test_set_current(PROG_KV);
    // The data segment has to be chosen before the ds_wr8 fill below, which writes through it; the
    // two tables go to linear addresses.
    cur_dgroup = 0x4600;
    dg_sp = 0xF000;
    // A quarter turn in 1025 words, 16384 standing for 1.0 and fractions cut off: entry 0 is
    // 16384, entry 512 is 11585, and entry 1024, which the inclusive bound adds, is 0.
    for (uint32_t i = 0; i <= 1024; ++i)
      lin_wr16(KV_MATHS_BASE + KV_COS_TABLE + 2 * i,
               static_cast<uint16_t>(static_cast<int16_t>(16384.0 * std::cos(i * std::numbers::pi / 2048.0))));
    // Each byte holds only how far the angle exceeds m, with 512 for an eighth of a turn, since
    // the angle itself would not fit. For m = 256 the angle rounds to 302, so 46 is stored; at
    // both ends the excess is 0.
    for (uint32_t m = 0; m <= 512; ++m)
      lin_wr8(KV_MATHS_BASE + KV_ATAN_TABLE + m,
              static_cast<uint8_t>(std::lround(2048.0 / std::numbers::pi * std::atan(m / 512.0)) - m));
    // The fixed seed gives every run the same inputs, so timings stay comparable.
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < 0x6000; ++i) ds_wr8(static_cast<uint16_t>(AREA + i), static_cast<uint8_t>(rng()));
    for (uint32_t i = 0; i < N; ++i) {
      u16s.push_back(static_cast<uint16_t>(rng()));
      // The shift keeps the sign and varies the magnitude, from full 32-bit values down to 17-bit
      // ones.
      s32s.push_back(static_cast<int32_t>(rng()) >> (rng() % 16));
    }
  }
  ~Setup() { prog_test_set_current(0); }
  std::vector<uint16_t> u16s;
  std::vector<int32_t> s32s;
};

// Near offset of record i, cycling after N records: i = 1025 with size 12 gives 0x800C. The last
// modulus keeps every start below 0xD000, where Mats puts its matrices.
uint16_t rec(uint32_t i, uint32_t size) { return static_cast<uint16_t>(AREA + (i % N) * size % 0x5000); }

void BM_MemRead16(benchmark::State& state) {
  Setup s;
  uint32_t i = 0, sum = 0;
  for (auto _ : state) sum += ds_rd16(rec(i++, 2));
  // Consuming the sum keeps the compiler from dropping the reads as unused.
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_MemRead16);

void BM_MemWrite16(benchmark::State& state) {
  Setup s;
  uint32_t i = 0;
  for (auto _ : state) {
    ds_wr16(rec(i, 2), static_cast<uint16_t>(i));
    ++i;
  }
}
VRNH_BENCHMARK(BM_MemWrite16);

void BM_Cos16(benchmark::State& state) {
  Setup s;
  uint32_t i = 0;
  int32_t sum = 0;
  for (auto _ : state) sum += cos16(s.u16s[i++ % N]);
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_Cos16);

void BM_Atan2_16(benchmark::State& state) {
  Setup s;
  uint32_t i = 0;
  int32_t sum = 0;
  for (auto _ : state) {
    // Neighbouring inputs form the pair; the modulus on i + 1 makes the last one pair with the
    // first.
    sum += atan2_16(static_cast<int16_t>(s.u16s[i % N]), static_cast<int16_t>(s.u16s[(i + 1) % N]));
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_Atan2_16);

void BM_Atan2_32(benchmark::State& state) {
  Setup s;
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    sum += r3d_atan2_32(s.s32s[i % N], s.s32s[(i + 1) % N]);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_Atan2_32);

void BM_Isqrt32(benchmark::State& state) {
  Setup s;
  uint32_t i = 0, sum = 0;
  // The unsigned product wraps at 32 bits and fills the high bits of small inputs: 3 becomes
  // 3668339987. An odd factor keeps distinct inputs distinct.
  for (auto _ : state) sum += r3d_isqrt32(static_cast<uint32_t>(s.s32s[i++ % N]) * 2654435761u);
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_Isqrt32);

void BM_Ldist3(benchmark::State& state) {
  Setup s;
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    sum += ldist3(rec(i, 12), rec(i + 1, 12));
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_Ldist3);

// Kind 1 (heading only), 2 (roll) or 3 (pitch) by the argument.
void BM_MatFromAngles(benchmark::State& state) {
  Setup s;
  const auto kind = state.range(0);
  const uint16_t ang = 0xE000, m = 0xE010;
  uint32_t i = 0;
  for (auto _ : state) {
    // Zero angles select the kind, so setting bit 0 stops a random angle from being 0 and changing
    // it. Kind 2 writes zero, nonzero, nonzero. These three writes are timed along with the call.
    ds_wr16(ang, kind == 3 ? static_cast<uint16_t>(s.u16s[i % N] | 1) : 0);
    ds_wr16(ang + 2, kind >= 2 ? static_cast<uint16_t>(s.u16s[(i + 1) % N] | 1) : 0);
    ds_wr16(ang + 4, static_cast<uint16_t>(s.u16s[(i + 2) % N] | 1));
    mat_from_angles(ang, m);
    ++i;
  }
}
VRNH_BENCHMARK(BM_MatFromAngles)->Arg(1)->Arg(2)->Arg(3);

// Matrices of kind 3 built once; products between them.
struct Mats {
  // Needs a finished Setup, whose random fill reaches 0xDFFF and would overwrite the matrices.
  // Only the first angle is forced nonzero, which is enough for kind 3.
  explicit Mats(Setup& s) {
    for (uint32_t i = 0; i < 64; ++i) {
      const uint16_t ang = 0xE000;
      ds_wr16(ang, static_cast<uint16_t>(s.u16s[i] | 1));
      ds_wr16(ang + 2, s.u16s[i + 64]);
      ds_wr16(ang + 4, s.u16s[i + 128]);
      mat_from_angles(ang, at(i));
    }
  }
  // 64 slots of 20 bytes, 0xD000 to 0xD4FF; index 64 is slot 0 again, so callers may pass any i.
  static uint16_t at(uint32_t i) { return static_cast<uint16_t>(0xD000 + (i % 64) * 20); }
};

void BM_MatMulKind3(benchmark::State& state) {
  Setup s;
  Mats ms(s);
  uint32_t i = 0;
  for (auto _ : state) {
    // The product goes outside the slots, so the operands stay as built.
    mat_mul(Mats::at(i), Mats::at(i + 1), 0xE020);
    ++i;
  }
}
VRNH_BENCHMARK(BM_MatMulKind3);

void BM_LvecRotateN(benchmark::State& state) {
  Setup s;
  Mats ms(s);
  uint32_t i = 0;
  for (auto _ : state) {
    // Takes linear addresses, hence near_lin; lrotate below is given near offsets.
    lvec_rotate_n(near_lin(rec(i, 12)), near_lin(Mats::at(i)), near_lin(0xE040));
    ++i;
  }
}
VRNH_BENCHMARK(BM_LvecRotateN);

void BM_VtxRotateShift(benchmark::State& state) {
  Setup s;
  Mats ms(s);
  uint32_t i = 0, carry = 0;
  for (auto _ : state) {
    // Steps by 6 bytes, three 16-bit coordinates, instead of the 12 of a long vector.
    carry += vtx_rotate_shift(near_lin(rec(i, 6)), near_lin(Mats::at(i)), near_lin(0xE040), 4);
    ++i;
  }
  benchmark::DoNotOptimize(carry);
}
VRNH_BENCHMARK(BM_VtxRotateShift);

void BM_Lrotate(benchmark::State& state) {
  Setup s;
  Mats ms(s);
  uint32_t i = 0;
  for (auto _ : state) {
    lrotate(rec(i, 12), Mats::at(i), 0xE040);
    ++i;
  }
}
VRNH_BENCHMARK(BM_Lrotate);

void BM_AnglesTo(benchmark::State& state) {
  Setup s;
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    sum += angles_to(0xE060, rec(i, 12), rec(i + 1, 12));
    ++i;
  }
  benchmark::DoNotOptimize(sum);
}
VRNH_BENCHMARK(BM_AnglesTo);

}  // namespace

}  // namespace bench_world_maths
