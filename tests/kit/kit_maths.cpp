// Maths tables of the DOS images, planted by their definitions.
#include "kit/kit_maths.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/mem.h"
#include "core/prog.h"

namespace kit {

// The zero offsets of the intro are the mark that the atan and asin planters test before writing.
// Any id other than the two named cases gets the last set of places.
MathsPlaces maths_places(int program_id) {
  switch (program_id) {
    case PROG_INTRO:
      return {0x19390, 0x0000, 0, 0, 0};
    case PROG_LM:
      return {0x3F500, 0x177A, 0x1FBA, 0x1160, 513};
    default:
      return {0x297A0, 0x5664, 0x6028, 0x63A6, 961};
  }
}

// Truncation decides the odd entries: i = 512 gives 11585.2 and so 11585. At i = 1024 the tiny
// floating-point remainder of cos(pi/2) becomes a clean 0.
int16_t cos_table_entry(uint32_t i) {
  return static_cast<int16_t>(std::trunc(16384.0 * std::cos(i * std::numbers::pi / 2048.0)));
}

// Only the difference from m is stored, which is why a signed byte is enough: m = 256 gives 302 -
// 256 = 46, close to the largest value, and m = 512 gives 0.
int8_t atan_table_entry(uint32_t m) {
  const double angle = 2048.0 / std::numbers::pi * std::atan(m / 512.0);
  return static_cast<int8_t>(std::lround(angle) - static_cast<long>(m));
}

// The two spacings meet without a gap, as 448 x 32 = 3800h. Entry 960 then reaches 3800h + 512 x 4
// = 4000h, a fraction of exactly 1.
uint32_t asin_table_fraction(int program_id, uint32_t i) {
  if (program_id == PROG_LM || i < 448) return i * 32;
  return 0x3800 + (i - 448) * 4;
}

uint16_t asin_table_entry(int program_id, uint32_t i) {
  // Clamped below, because asin of more than 1 is not a number; an index past the table yields the
  // top value, 4000h.
  const double f = asin_table_fraction(program_id, i) / 16384.0;
  return static_cast<uint16_t>(std::lround(std::asin(f > 1.0 ? 1.0 : f) * 32768.0 / std::numbers::pi));
}

namespace {
// Offsets are formed in 16 bits inside the module's segment.
uint32_t lin_at(uint32_t base, uint32_t off) { return base + (off & 0xFFFF); }
}  // namespace

void plant_cos_table(int program_id, const std::function<int16_t(uint32_t)>& entry) {
  const MathsPlaces p = maths_places(program_id);
  // The bound is inclusive: 1025 entries, so that both ends of the quarter wave are present.
  for (uint32_t i = 0; i <= 1024; ++i) lin_wr16(lin_at(p.base, p.cos + 2 * i), static_cast<uint16_t>(entry(i)));
}

void plant_atan_table(int program_id, const std::function<int8_t(uint32_t)>& entry, uint8_t after) {
  const MathsPlaces p = maths_places(program_id);
  // Without this check the table would be written over the start of the module, at offset 0.
  if (p.atan == 0) throw std::logic_error("the intro has no arctangent table");
  for (uint32_t m = 0; m < 512; ++m) lin_wr8(lin_at(p.base, p.atan + m), static_cast<uint8_t>(entry(m)));
  lin_wr8(lin_at(p.base, p.atan + 512u), after);
}

void plant_asin_table(int program_id, const std::function<uint16_t(uint32_t)>& entry) {
  const MathsPlaces p = maths_places(program_id);
  if (p.asin == 0) throw std::logic_error("the intro has no arcsine table");
  // An empty function selects the program's own entries, since the default needs the program id as
  // well as the index.
  for (uint32_t i = 0; i < p.asin_entries; ++i)
    lin_wr16(lin_at(p.base, p.asin + 2 * i), entry ? entry(i) : asin_table_entry(program_id, i));
}

void plant_maths_tables(int program_id) {
  plant_cos_table(program_id);
  if (program_id == PROG_INTRO) return;
  plant_atan_table(program_id);
  plant_asin_table(program_id);
}

MathsProgram::MathsProgram(int program_id, bool plant_tables) {
  // The machine is set up before anything is written to its memory, so the tables come last.
  mem_init_machine();
  prog_test_set_current(program_id);
  cur_dgroup = MATHS_DGROUP;
  dg_sp = MATHS_STACK_TOP;
  if (plant_tables) plant_maths_tables(program_id);
}

MathsProgram::~MathsProgram() { prog_test_set_current(0); }

uint16_t MathsProgram::alloc(uint16_t n) {
  const uint32_t off = next_;
  // Rounds up to a word: 3 bytes from 8000h move the next record to 8004h. The sum is kept in 32
  // bits, so it cannot wrap before the limit test. The last 1000h bytes below the stack top stay
  // reserved for the stack.
  next_ = (next_ + n + 1u) & ~1u;
  if (next_ > MATHS_STACK_TOP - 0x1000) throw std::logic_error("maths test area full");
  for (uint32_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(off + i), 0);
  return static_cast<uint16_t>(off);
}

// Keeps the low 16 bits of each component; get_svec extends the sign again when reading.
void put_svec(uint16_t off, V3 v) {
  for (uint32_t c = 0; c < 3; ++c) {
    ds_wr8(static_cast<uint16_t>(off + 2 * c), static_cast<uint8_t>(v[c]));
    ds_wr8(static_cast<uint16_t>(off + 2 * c + 1), static_cast<uint8_t>(v[c] >> 8));
  }
}

V3 get_svec(uint16_t off) {
  V3 v{};
  for (uint32_t c = 0; c < 3; ++c)
    v[c] = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(off + 2 * c)) | ds_rd8(static_cast<uint16_t>(off + 2 * c + 1)) << 8);
  return v;
}

void put_lvec(uint16_t off, V3 v) {
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t b = 0; b < 4; ++b)
      ds_wr8(static_cast<uint16_t>(off + 4 * c + b), static_cast<uint8_t>(static_cast<uint32_t>(v[c]) >> (8 * b)));
}

V3 get_lvec(uint16_t off) {
  V3 v{};
  for (uint32_t c = 0; c < 3; ++c) {
    // Assembled unsigned and converted at the end, so the top byte can be shifted into bit 31
    // without signed overflow.
    uint32_t u = 0;
    for (uint32_t b = 0; b < 4; ++b) u |= uint32_t{ds_rd8(static_cast<uint16_t>(off + 4 * c + b))} << (8 * b);
    v[c] = static_cast<int32_t>(u);
  }
  return v;
}

// The conversion to signed changes no bits: C000h passes as -16384 and is stored as 00 C0.
void put_angles(uint16_t off, uint16_t pitch, uint16_t roll, uint16_t heading) {
  put_svec(off, {static_cast<int16_t>(pitch), static_cast<int16_t>(roll), static_cast<int16_t>(heading)});
}

// Nine words fill offsets 0 to 17 and the kind byte follows at 18, 19 bytes in all.
void put_mat(uint16_t off, const Mat& m) {
  for (uint32_t i = 0; i < 9; ++i) {
    ds_wr8(static_cast<uint16_t>(off + 2 * i), static_cast<uint8_t>(m.m[i]));
    ds_wr8(static_cast<uint16_t>(off + 2 * i + 1), static_cast<uint8_t>(m.m[i] >> 8));
  }
  ds_wr8(static_cast<uint16_t>(off + 18), m.kind);
}

Mat get_mat(uint16_t off) {
  Mat m{};
  for (uint32_t i = 0; i < 9; ++i)
    m.m[i] = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(off + 2 * i)) | ds_rd8(static_cast<uint16_t>(off + 2 * i + 1)) << 8);
  m.kind = ds_rd8(static_cast<uint16_t>(off + 18));
  return m;
}

}  // namespace kit
