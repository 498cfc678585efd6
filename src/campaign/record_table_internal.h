// Shared inside src/campaign: the opens of a table's module files and the
// mode strings each open passes.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/record_table.h"

// The mode strings of the opens, three bytes apart from LM_TABLE_MODES (all
// of them "read binary" in the shell's data, so which open takes which one
// does not change what is read).
inline constexpr uint16_t rt_mode(int slot) { return static_cast<uint16_t>(LM_TABLE_MODES + 3 * slot); }
inline constexpr uint16_t RT_MODE_LOAD_0 = rt_mode(0);       // table_load: base, digit 0
inline constexpr uint16_t RT_MODE_LOAD_BASE = rt_mode(1);    // table_load: base alone
inline constexpr uint16_t RT_MODE_LOAD_K = rt_mode(2);       // table_load: base, digit k
inline constexpr uint16_t RT_MODE_REC_A = rt_mode(3);        // swap_open for records
inline constexpr uint16_t RT_MODE_REC_B = rt_mode(4);
inline constexpr uint16_t RT_MODE_TEXT_A = rt_mode(5);       // swap_open for texts
inline constexpr uint16_t RT_MODE_TEXT_B = rt_mode(6);
inline constexpr uint16_t RT_MODE_SET_0 = rt_mode(7);        // open_module_files: base, digit 0
inline constexpr uint16_t RT_MODE_SET_BASE = rt_mode(8);     // open_module_files: base alone
inline constexpr uint16_t RT_MODE_SET_K = RT_MODE_LOAD_K;    // open_module_files: base, digit k
static_assert(rt_mode(8) + 3 <= LM_TABLE_MODES_END, "the mode strings end at 1B1Dh");

// Opens module m of base/ext: module 0 is base + "0" + ext (mode_a), else
// base + ext (mode_b); module k is base + k + ext (mode_a). 0 when absent.
uint16_t module_file_open(uint16_t base, uint16_t ext, int16_t module, uint16_t mode_a, uint16_t mode_b);

// A loaded table holding an id past what the shell's users of it can hold
// (a fixed pick list, a signed counter): the table is freed and the shell
// stops with the damaged-file report naming the module file that holds
// the id (module 0's under the name the load found).
[[noreturn]] void table_refuse_id(uint16_t handle, int16_t id, const std::string& what);
