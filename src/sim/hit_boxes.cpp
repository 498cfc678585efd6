// Hit boxes.
#include "sim/hit_boxes.h"

#include "core/host/host.h"

uint8_t hit_aircraft_flag = 0;

void hitbox_set_enlarge(int16_t) { host_fatal("hitbox_set_enlarge is not ported"); }
int16_t point_in_boxes(uint16_t, uint16_t, uint16_t, uint16_t) { host_fatal("point_in_boxes is not ported"); }
