// Files of near records whose first word names a text (the rank and medal
// files): a u16 count, the records, a u16 text size and the text. Both go
// into near blocks of the shell's heap; each record's first word becomes
// the near address of its name.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Where the shell keeps a file's count and its two blocks (near words).
struct NamedRecordsAt {
  uint16_t count;
  uint16_t records;
  uint16_t text;
};

// Reads the file at the near path with the near mode text into new blocks
// (those of an earlier read stay allocated). A missing file is the
// module's assertion at line_missing; a file that does not hold what it
// announces (cut short, a count too large for a block, a name without its
// end) is closed and the shell stops with a report naming routine, file
// and fault. kind and kinds name one record and several ("rank", "ranks").
void named_records_read(const char* routine, const char* kind, const char* kinds, uint16_t path, uint16_t mode,
                        far_ptr module, uint16_t line_missing, uint16_t rec_bytes, const NamedRecordsAt& at);
