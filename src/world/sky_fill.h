// The sky fill's two ways of painting the window on either side of the
// horizon line (by rows for a line nearer horizontal, by columns for one at
// 45 degrees or steeper), the fill of one whole side, and the call of the
// celestial routine between sky and ground. Main thread only.
#pragma once

#include <cstdint>

// The row fill's side of the line shifted by `shift` rows toward the sky:
// the sky side (ground = 0) or the ground side of the unshifted line
// (ground = 1), in the colour; spans for the rows the line's extent
// covers, `gfx_rect` for the whole rows beyond.
void horizon_fill_rest(int16_t shift, uint8_t colour, int16_t ground);
// The routine at 3FFCh, when set, between enh_sky_callback(1) and (0).
void sky_call_celestial();
