// What the enhanced view's fuzz targets supply in place of the rest of the
// game: the running program, the host's clock and audio lock, the view's
// switches and the tag array, with no fake second pass. A target sets the
// answers it fuzzes through the enhstub variables. Included by one source
// file of a target.
#pragma once

#include <cstdint>

#include "core/host/host.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"

namespace enhstub {
inline int prog = PROG_KV;
inline bool pass_on = false, lod_on = false, dots_on = false;
inline double plane_scale = 1.0;
inline uint8_t tags[ENH_VTAG_BYTES];
inline enh_pass_fake no_fake;
}  // namespace enhstub

int prog_current_id() { return enhstub::prog; }
uint64_t host_ns() { return 0; }
void host_audio_lock() {}
void host_audio_unlock() {}
void host_pump_bar(bool) {}
bool enh_enabled() { return true; }
bool enh_pass_on() { return enhstub::pass_on; }
bool enh_lod_on() { return enhstub::lod_on; }
bool enh_dots_on() { return enhstub::dots_on; }
double enh_plane_scale() { return enhstub::plane_scale; }
void enh_prof(int, uint64_t) {}
uint8_t* enh_vtag = enhstub::tags;
uint8_t enh_vclass = 0;
int enh_wire = 0;
int enh_hitbox_size = 100;
uint8_t enh_pass = 0;
const enh_pass_fake& enh_pass_fake_now() { return enhstub::no_fake; }
bool enh_lod_forced() { return false; }
