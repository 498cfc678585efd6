// Hit detection against the world's objects.
#include "sim/hit_detect.h"

#include "core/host/host.h"

uint16_t segment_hits_object(uint16_t, far_ptr, int16_t, far_ptr, int16_t, uint16_t) {
  host_fatal("segment_hits_object is not ported");
}
uint16_t outcode(uint16_t, uint16_t, uint16_t) { host_fatal("outcode is not ported"); }
int16_t kv_shape_box(int16_t, uint16_t, uint16_t) { host_fatal("kv_shape_box is not ported"); }
far_ptr segment_hits_ground_object(far_ptr, far_ptr) { host_fatal("segment_hits_ground_object is not ported"); }
int16_t collect_objects_near(far_ptr, int16_t, far_ptr, uint16_t, int16_t, int32_t) {
  host_fatal("collect_objects_near is not ported");
}
int16_t collect_planes_near(uint16_t, int16_t, uint16_t, uint16_t, int16_t, int32_t) {
  host_fatal("collect_planes_near is not ported");
}
uint16_t ship_under(uint16_t, uint16_t) { host_fatal("ship_under is not ported"); }
uint8_t ground_under(far_ptr) { host_fatal("ground_under is not ported"); }
uint8_t ground_height_at(uint16_t, far_ptr) { host_fatal("ground_height_at is not ported"); }
