// What the renderer tells the enhanced view, and asks it: the second-pass
// flag, the polygon, fill and object notifications and the finest-detail
// question. The results of the notifications are unused (0). Tests switch
// the pass flag and may force the finest-detail answer.
#pragma once

#include <cstdint>

// Nonzero during the enhanced view's second render pass.
extern uint8_t enh_pass;

// Every polygon after its vertices are transformed, before clipping
// (source 0: the 16-bit drawers, 1: the 32-bit one).
int16_t enh_poly(int16_t source);
// Just before and just after poly_fill of a filled polygon.
int16_t enh_poly_fill();
int16_t enh_poly_done();
// Once per drawn polygon shape after its draw mode is chosen.
int16_t enh_ts_object(int16_t scale_shift);
// True during the second pass with finer detail on: the finest LOD.
bool enh_lod_finest();

// Tests: the finest-detail answer forced on, and both back to their start.
void enh_render_hooks_set_lod_finest(bool on);
void enh_render_hooks_reset();
