// Stand-ins until the area's files are read: each stops the game.
#include "core/host/host.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/shape_attr.h"

// Satisfies the callers of the area, shape-attribute and ground routines with bodies that do
// nothing but end in host_fatal, each passing its own name so that the message tells which entry
// point was reached. No argument is read and no program variable is set.
void area_init() { host_fatal("area_init is not ported"); }
void ob_init(int16_t) { host_fatal("ob_init is not ported"); }
void ob_done() { host_fatal("ob_done is not ported"); }
uint32_t area_load(uint16_t, uint16_t, uint16_t, int16_t) { host_fatal("area_load is not ported"); }
void area_free() { host_fatal("area_free is not ported"); }
void area_free2() { host_fatal("area_free2 is not ported"); }
void shape_attr_build() { host_fatal("shape_attr_build is not ported"); }
// No value is returned here or in the other non-void bodies, so they depend on host_fatal never
// coming back; if it did, control would run off the end of the function, which is undefined.
bool shape_attr_refresh() { host_fatal("shape_attr_refresh is not ported"); }
void shape_attr_free() { host_fatal("shape_attr_free is not ported"); }
uint8_t shape_class_cached(uint16_t) { host_fatal("shape_class_cached is not ported"); }
uint8_t shape_layer_cached(uint16_t) { host_fatal("shape_layer_cached is not ported"); }
uint8_t shape_shift_cached(uint16_t) { host_fatal("shape_shift_cached is not ported"); }
int16_t shape_radius_cached(uint16_t) { host_fatal("shape_radius_cached is not ported"); }
void shape_set_class_cached(uint16_t, uint8_t) { host_fatal("shape_set_class_cached is not ported"); }
void shape_set_radius_cached(uint16_t, int16_t) { host_fatal("shape_set_radius_cached is not ported"); }
void gid_load(uint16_t) { host_fatal("gid_load is not ported"); }
void gid_free() { host_fatal("gid_free is not ported"); }
int16_t ground_query(uint16_t, uint32_t, uint32_t, int16_t) { host_fatal("ground_query is not ported"); }
