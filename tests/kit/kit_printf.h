// Kit for the printf family, sscanf and the number conversions: a synthetic
// program with the printer's character-class table `_vpr_class` (built from
// the class roles: the standard printf characters in their classes, every
// other character without a role), the null-string text `_vpr_null`, and a
// `_ctype_1` with the case bits and the white-space bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/rtl_printf.h"
#include "kit/kit_heap.h"
#include "kit/kit_prog.h"

namespace kit {

// Where the printf layout puts `_vpr_class` (96 bytes) and `_vpr_null`.
inline constexpr uint16_t RTL_VPR_CLASS_AT = 0x0600;
inline constexpr uint16_t RTL_VPR_NULL_AT = 0x0680;
// The class planted for characters without a role (19-21 have none).
inline constexpr uint8_t VPR_NO_ROLE = 21;
// The synthetic program's null-string text.
inline constexpr char VPR_NULL_TEXT[] = "<nil>";

// base with `_ctype_1`, `_vpr_class` and `_vpr_null` placed as above.
SynthSpec printf_spec(SynthSpec base = rtl_spec());

// The standard characters in their classes: ' ' '+' 0, '#' 1, '*' 2, '-' 3,
// '.' 4, '1'-'9' 5, 'l' 6, 'h' 7, '0' 9, 'd' 'i' 10, 'o' 11, 'u' 12,
// 'x' 'X' 13, 'p' 14, 'e' 'E' 'f' 'g' 'G' 15, 'c' 16, 's' 17, 'n' 18,
// 'N' 22, 'F' 23; everything else VPR_NO_ROLE.
void plant_vpr_class(const SynthProgram& p);
// The same in the running program.
void plant_vpr_class();
void set_vpr_class(const SynthProgram& p, uint8_t c, uint8_t cls);
// `_ctype_1` with the case bits and white space (' ', 09h-0Dh) marked.
void plant_ctype_std(const SynthProgram& p);

// A synthetic program with the three tables planted (null text
// VPR_NULL_TEXT; a table that the setup makes absent or unknown is left
// out), an empty near heap and a 1 KiB scratch area for formats and output.
class PrintfProgram {
 public:
  explicit PrintfProgram(const SynthSpec& setup = printf_spec());
  SynthProgram& prog() { return prog_; }
  const SynthProgram& prog() const { return prog_; }

  // The format planted in the scratch area (with its NUL); its offset.
  uint16_t fmt(const std::string& f);
  // The output buffer of the scratch area (512 bytes).
  uint16_t out() const { return out_; }

  // rtl_sprintf of a format into the output buffer.
  struct Printed {
    int16_t result;
    std::string text;  // up to the NUL
  };
  Printed sprintf(const std::string& f, const dos_args& args = {});

  PrintfProgram(const PrintfProgram&) = delete;
  PrintfProgram& operator=(const PrintfProgram&) = delete;

 private:
  SynthProgram prog_;
  uint16_t fmt_;
  uint16_t out_;
};

// An output function for rtl___vprinter that records every piece handed
// over (with the output argument) and answers `answer` (0: a failure).
struct VprPieces {
  std::vector<std::string> pieces;
  std::vector<uint16_t> args;
  uint16_t answer = 1;
};
VprPieces& vpr_pieces();  // the record; vpr_pieces() = {} starts a new one
uint16_t vpr_record(uint16_t len, uint16_t text, uint16_t out_arg);

}  // namespace kit
