// Stand-ins for the per-type data of planes and ships.
#include "sim/type_standins.h"

#include "core/mem.h"

uint16_t gunlist_attach(int16_t, uint16_t, uint16_t, uint16_t) { return 0; }
uint16_t dmg_state_create(int16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
void plane_damage_all(uint16_t, int16_t) {}
void obj_damage_all(uint16_t, int16_t) {}
void bxl_get(int16_t, uint16_t out) { ds_wr16(out, 0); }
