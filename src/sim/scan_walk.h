// The mission scan's walk over the script: the scan results cleared, then
// every record counted by its section type. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Clears the scan results (the range 4513h..4744h, the header, the counts
// and both message positions).
void scan_results_clear();
// Points the reader at the script (far, version word first) of length
// bytes and walks it: counts, used words, distinct types, pilot flags
// (near, 194 bytes), place points (near, 12 bytes each), the header and
// the message positions. buf: a near buffer of 90 bytes. Returns the
// player's aircraft type, -1 when no record has the player's slot, and
// the number of distinct types through distinct.
int16_t scan_walk(far_ptr script, uint16_t length, uint16_t flags, uint16_t places, uint16_t buf, int16_t* distinct);
