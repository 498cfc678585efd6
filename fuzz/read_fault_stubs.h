// The file layer's count of failed reads, for targets whose files are in
// memory (memfile.h, the kit's images): their reads never fail, so no fault
// is ever counted. Included by one source file of a target.
#pragma once

#include <cstdint>

uint64_t dos_read_faults() { return 0; }
