// What the shape-table files share (this folder only): the running
// program's near allocator and the walk that checks a loaded table before
// it is relocated.
#pragma once

#include <cstdint>
#include <string>

#include "core/mem.h"

// The flight program's safe_malloc, the mission shell's lib_realloc.
uint16_t ts_near_alloc(uint16_t n);

// Checks a table of size bytes at linear address lin, as loaded and not
// yet relocated: "" when it is sound, else what is wrong with it.
std::string shape_table_fault(uint32_t lin, uint32_t size);
