// Firing the guns and the gun stations.
#include "sim/guns.h"

#include "core/host/host.h"
#include "sound/sx_manager.h"

GunSound gun_sound_calls = {sx_play, sx_play_rsv};
void gun_sound_reset() { gun_sound_calls = {sx_play, sx_play_rsv}; }

void bullets_reset() { host_fatal("bullets_reset is not ported"); }
int16_t gun_type_speed(uint16_t) { host_fatal("gun_type_speed is not ported"); }
int16_t gun_type_refire(uint16_t) { host_fatal("gun_type_refire is not ported"); }
int16_t gun_type_range(uint16_t) { host_fatal("gun_type_range is not ported"); }
void gun_sound(uint16_t, uint16_t) { host_fatal("gun_sound is not ported"); }
int16_t gun_ready(uint16_t, uint16_t) { host_fatal("gun_ready is not ported"); }
uint8_t gun_fire(int16_t, uint16_t, uint16_t, uint16_t) { host_fatal("gun_fire is not ported"); }
int16_t gun_group(uint16_t, uint16_t, uint16_t, uint16_t, int16_t, uint16_t, uint16_t) {
  host_fatal("gun_group is not ported");
}
int16_t bullet_spawn(int16_t, int16_t, int16_t, uint16_t, uint16_t, uint16_t) {
  host_fatal("bullet_spawn is not ported");
}
void station_cycle(uint16_t) { host_fatal("station_cycle is not ported"); }
int16_t kv_station_count(uint16_t) { host_fatal("kv_station_count is not ported"); }
int16_t station_loaded_count(uint16_t) { host_fatal("station_loaded_count is not ported"); }
int16_t station_first(uint16_t) { host_fatal("station_first is not ported"); }
void station_drop(uint16_t, uint16_t) { host_fatal("station_drop is not ported"); }
