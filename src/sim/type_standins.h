// Stand-ins for the per-type data of planes and ships (gun lists, damage
// states, hit-box lists) until those Parts are ported: each leaves the
// object's fields at 0 and does nothing else, so that records can be
// created and tested before the type data exists.
#pragma once

#include <cstdint>

// Gun list and gun state of a type slot: +94 and +96 stay 0; returns 0.
uint16_t gunlist_attach(int16_t slot, uint16_t list_out, uint16_t state_out, uint16_t obj);
// Damage model and state: +40 and +42 stay 0; returns 0.
uint16_t dmg_state_create(int16_t slot, uint16_t model_out, uint16_t state_out, uint16_t obj, uint16_t rec);
// Damage on every part: nothing.
void plane_damage_all(uint16_t plane, int16_t v);
void obj_damage_all(uint16_t obj, int16_t v);
// The hit-box list of a slot stored at out: 0.
void bxl_get(int16_t slot, uint16_t out);
