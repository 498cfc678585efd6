// Kit for the maths module's tables of the DOS images: the cosine quarter
// wave, the arctangent correction (with one distinct byte after it) and the
// arcsine, planted by their definitions at each program's base, one function
// per table, each entry overridable per test; and a program entered without
// an EXE with a free data segment for maths tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kit {

// Where each program's maths module lies (linear base) and its tables'
// offsets in it.
struct MathsPlaces {
  uint32_t base;
  uint16_t cos, atan, asin;  // atan and asin 0 for the intro: none
  uint32_t asin_entries;
};
MathsPlaces maths_places(int program_id);

// The entries by their definitions.
// Cosine entry i = 16384 cos(i pi/2048) truncated toward zero.
int16_t cos_table_entry(uint32_t i);
// Arctangent correction m = round(2048/pi atan(m/512)) - m.
int8_t atan_table_entry(uint32_t m);
// The fraction that arcsine entry i samples in the program (the flight
// program: one per 32 below 3800h, one per 4 above; the mission shell: one
// per 32) and the entry itself, round(asin(f/4000h) x 8000h/pi).
uint32_t asin_table_fraction(int program_id, uint32_t i);
uint16_t asin_table_entry(int program_id, uint32_t i);
// The byte planted after the arctangent table (read as entry 512): unlike
// the table's true continuation (0).
inline constexpr uint8_t ATAN_AFTER_BYTE = 0x11;

void plant_cos_table(int program_id, const std::function<int16_t(uint32_t)>& entry = cos_table_entry);
void plant_atan_table(int program_id, const std::function<int8_t(uint32_t)>& entry = atan_table_entry,
                      uint8_t after = ATAN_AFTER_BYTE);
// Default: asin_table_entry of the program.
void plant_asin_table(int program_id, const std::function<uint16_t(uint32_t)>& entry = {});
// Every maths table of the program by its definition (the intro: cosine).
void plant_maths_tables(int program_id);

// A fresh machine with the program entered (prog_test_set_current), its data
// segment at paragraph MATHS_DGROUP (above every fixed address of the maths
// and 3D code), the software stack from MATHS_STACK_TOP down, and the
// program's maths tables planted; left at the end. Test records go to
// alloc(), from MATHS_FREE up.
class MathsProgram {
 public:
  static constexpr uint16_t MATHS_DGROUP = 0x4600;
  static constexpr uint16_t MATHS_FREE = 0x8000;
  static constexpr uint16_t MATHS_STACK_TOP = 0xF000;
  explicit MathsProgram(int program_id = 3, bool plant_tables = true);
  ~MathsProgram();
  // n bytes (zeroed, word-aligned) of the free area.
  uint16_t alloc(uint16_t n);
  MathsProgram(const MathsProgram&) = delete;
  MathsProgram& operator=(const MathsProgram&) = delete;

 private:
  uint32_t next_ = MATHS_FREE;
};

// Records at data-segment offsets, written and read byte by byte through the
// emulated memory: svec and angles3 (3 words), lvec (3 dwords), mat3 (9
// words and the kind byte).
using V3 = std::array<int32_t, 3>;
void put_svec(uint16_t off, V3 v);
V3 get_svec(uint16_t off);
void put_lvec(uint16_t off, V3 v);
V3 get_lvec(uint16_t off);
void put_angles(uint16_t off, uint16_t pitch, uint16_t roll, uint16_t heading);
struct Mat {
  std::array<int16_t, 9> m;
  uint8_t kind;
  bool operator==(const Mat&) const = default;
};
void put_mat(uint16_t off, const Mat& m);
Mat get_mat(uint16_t off);

}  // namespace kit
