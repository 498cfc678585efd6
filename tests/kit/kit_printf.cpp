/*
 * Prepares a data segment in which the library's formatted printing can run, and captures what it
 * prints. printf_spec fixes where the tables go and must be applied before the program is built;
 * PrintfProgram then fills them, resets the near heap and reserves one scratch block, split into a
 * format half and an output half. Its sprintf plants the format, calls the library and reads the
 * text back. vpr_record is a separate sink that gathers pieces in one record shared by the whole
 * process, so tests must clear it between runs.
 */
#include "kit/kit_printf.h"

#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_string.h"

namespace kit {

namespace {
constexpr uint16_t FMT_ROOM = 512;
constexpr uint16_t OUT_ROOM = 512;
}  // namespace

SynthSpec printf_spec(SynthSpec base) {
  base.layout.var_at.push_back({G_Uctype_1, RTL_CTYPE_AT});
  base.layout.var_at.push_back({G_Uvpr_class, RTL_VPR_CLASS_AT});
  base.layout.var_at.push_back({G_Uvpr_null, RTL_VPR_NULL_AT});
  return base;
}

namespace {

// The table is indexed by character code less 20h, so 'd' (64h) sets entry 44h. The strings given
// to set must therefore hold no character below the space.
Bytes vpr_class_table() {
  Bytes t(VPR_CLASS_SIZE, VPR_NO_ROLE);
  auto set = [&](const char* chars, uint8_t cls) {
    for (const char* c = chars; *c != 0; ++c) t[static_cast<uint8_t>(*c) - 0x20u] = cls;
  };
  set(" +", VPR_SIGN);
  set("#", VPR_ALT);
  set("*", VPR_STAR);
  set("-", VPR_LEFT);
  set(".", VPR_DOT);
  set("123456789", VPR_DIGIT);
  set("l", VPR_LONG);
  set("h", VPR_SHORT1);
  set("0", VPR_ZERO);
  set("di", VPR_DEC);
  set("o", VPR_OCT);
  set("u", VPR_UNS);
  set("xX", VPR_HEX);
  set("p", VPR_PTR);
  set("eEfgG", VPR_FLOAT);
  set("c", VPR_CHAR);
  set("s", VPR_STR);
  set("n", VPR_COUNT);
  set("N", VPR_NEAR);
  set("F", VPR_FAR);
  return t;
}

}  // namespace

void plant_vpr_class(const SynthProgram& p) { p.put_bytes(p.var(G_Uvpr_class), vpr_class_table()); }

// Writes through the current data segment and layout, so a program must already be entered.
void plant_vpr_class() {
  const Bytes t = vpr_class_table();
  for (size_t i = 0; i < t.size(); ++i) ds_wr8(static_cast<uint16_t>(layout_var(G_Uvpr_class) + i), t[i]);
}

// The range is checked because a code outside it would write into the bytes next to the table.
void set_vpr_class(const SynthProgram& p, uint8_t c, uint8_t cls) {
  if (c < 0x20 || c > 0x7F) throw std::invalid_argument("_vpr_class holds 20h-7Fh only");
  p.put_bytes(static_cast<uint16_t>(p.var(G_Uvpr_class) + c - 0x20), Bytes{cls});
}

void plant_ctype_std(const SynthProgram& p) {
  plant_ctype_letters(p);
  for (uint8_t c : {uint8_t{' '}, uint8_t{'\t'}, uint8_t{'\n'}, uint8_t{'\v'}, uint8_t{'\f'}, uint8_t{'\r'}})
    set_ctype(p, c, CTYPE_SPACE);
}

namespace {
// Asked before var(), which throws for an absent variable.
bool known(const SynthProgram& p, int index) {
  return p.layout().var_known[index] && p.layout().var_off[index] != LAYOUT_VAR_ABSENT;
}
}  // namespace

PrintfProgram::PrintfProgram(const SynthSpec& setup) : prog_(setup) {
  // Tables that the setup makes absent or unknown are left out.
  if (known(prog_, G_Uvpr_class)) plant_vpr_class(prog_);
  if (known(prog_, G_Uvpr_null)) prog_.put_str(prog_.var(G_Uvpr_null), VPR_NULL_TEXT);
  if (known(prog_, G_Uctype_1)) plant_ctype_std(prog_);
  heap_reset();
  // Both halves come from a single planting, which is what makes out_ equal to fmt_ + 512.
  const std::string room(FMT_ROOM + OUT_ROOM, '\0');
  fmt_ = prog_.plant(room.data(), room.size());
  out_ = static_cast<uint16_t>(fmt_ + FMT_ROOM);
}

// The longest format is 511 characters, since the NUL needs the last byte. Each call overwrites
// the format before it at the same offset.
uint16_t PrintfProgram::fmt(const std::string& f) {
  if (f.size() >= FMT_ROOM) throw std::length_error("format longer than the scratch area");
  prog_.put_str(fmt_, f);
  return fmt_;
}

PrintfProgram::Printed PrintfProgram::sprintf(const std::string& f, const dos_args& args) {
  const int16_t r = rtl_sprintf(out_, fmt(f), args);
  return {r, prog_.str_at(out_)};
}

// Assigning {} also sets answer back to 1.
VprPieces& vpr_pieces() {
  static VprPieces record;
  return record;
}

// Copies by length and not up to a NUL, so a piece may hold zero bytes.
uint16_t vpr_record(uint16_t len, uint16_t text, uint16_t out_arg) {
  std::string piece;
  for (uint32_t i = 0; i < len; ++i) piece += static_cast<char>(ds_rd8(static_cast<uint16_t>(text + i)));
  vpr_pieces().pieces.push_back(piece);
  vpr_pieces().args.push_back(out_arg);
  return vpr_pieces().answer;
}

}  // namespace kit
