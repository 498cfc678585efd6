// Bitmap shapes: shapes drawn as pre-rendered pictures chosen by the view
// angles, with their size cap and multiplier.
#pragma once

#include <cstdint>

// The flight program's size cap (DGROUP 23BCh): v, or back to 512.
void bm_set_size_cap(int16_t v);
void bm_reset_size_cap();
