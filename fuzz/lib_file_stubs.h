// The run-time library's own file calls, for targets whose code under test
// reads through the file layer (memfile.h) only: the programs' small call
// sites beside their allocators forward to these, so any call here is a
// finding. Included by one source file of a target.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common.h"
#include "core/mem.h"

namespace libstub {
[[noreturn]] inline void not_here() {
  fuzz_check(false, "the code under test reads through the file layer only");
  std::abort();
}
}  // namespace libstub

int dos_read(uint16_t, far_ptr, uint16_t, uint16_t*) { libstub::not_here(); }
int16_t rtl_open(uint16_t, uint16_t, uint16_t) { libstub::not_here(); }
int16_t rtl_close(uint16_t) { libstub::not_here(); }
uint16_t rtl_read(uint16_t, uint16_t, uint16_t) { libstub::not_here(); }
int32_t rtl_lseek(uint16_t, int32_t, uint16_t) { libstub::not_here(); }
uint16_t rtl_fopen(uint16_t, uint16_t) { libstub::not_here(); }
int16_t rtl_fclose(uint16_t) { libstub::not_here(); }
int16_t rtl_fputc(int16_t, uint16_t) { libstub::not_here(); }
int16_t rtl_fgetc(uint16_t) { libstub::not_here(); }
uint16_t rtl_fread(uint16_t, uint16_t, uint16_t, uint16_t) { libstub::not_here(); }
uint16_t rtl_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) { libstub::not_here(); }
int16_t rtl_fseek(uint16_t, int32_t, int16_t) { libstub::not_here(); }
int32_t rtl_ftell(uint16_t) { libstub::not_here(); }
void rtl_rewind(uint16_t) { libstub::not_here(); }
