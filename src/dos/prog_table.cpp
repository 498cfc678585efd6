// The table of the three DOS programs: their files, data segments, layouts
// and main routines.
#include "core/layout.h"
#include "core/prog.h"
#include "dos/mains.h"

// clang-format off
const program_desc progs_release[PROG_COUNT] = {
    {1, "INTRO.EXE", "INTRO", 0, 0x1B310, 0x17E0, 0x242C, 0x348C, 0x2316, 0x222A, 0x00AA,
     "vmcode.ovl", &layout_intro, intro_main},
    {2, "LM.EXE", "LM", 0, 0x54930, 0x4D08, 0x40CA, 0x782E, 0x3FB4, 0x3F4C, 0x2036,
     "Varnholt ver. 1.2", &layout_lm, lm_main},
    {3, "KV.EXE", "KV", 1, 0x728F0, 0x3EA4, 0x3AF4, 0x71F8, 0x05B2, 0x39AA, 0x0541,
     "At least 112K EMS memory required", &layout_kv, kv_main},
};
// clang-format on

const program_desc* progs = progs_release;
