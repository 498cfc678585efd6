// Temporary stand-ins for the gunnery routines that target choice and the
// threat check call, until they are merged: the cached aim solution as it
// stands, and the gun list's station count.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/gunnery.h"
#include "sim/guns.h"
#include "sim/object_rec.h"

uint16_t gun_solution(uint16_t plane) { return u16(plane + PLANE_AIM); }

int16_t turret_count(uint16_t plane) { return kv_station_count(u16(plane + OBJ_GUN_LIST)); }
