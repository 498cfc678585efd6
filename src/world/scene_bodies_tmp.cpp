// Not yet built: every routine stops the game.
#include "core/host/host.h"
#include "world/draw_object.h"
#include "world/draw_object_test.h"
#include "world/scene.h"
#include "world/sort_tree.h"

// Supplies link-time definitions for the scene, sort-tree and object-drawing routines, whose
// bodies report the routine's own name through host_fatal. The functions with a result have no
// return statement, so they depend on host_fatal not coming back. scene.cpp defines several of the
// same functions, scene_begin and list_add among them, so one program cannot link both files.
void scene_begin(uint16_t) { host_fatal("scene_begin is not ported"); }
bool class_visible(far_ptr, uint32_t, far_ptr, int16_t) { host_fatal("class_visible is not ported"); }
void scene_gather_static(int16_t) { host_fatal("scene_gather_static is not ported"); }
void scene_force_rebuild() { host_fatal("scene_force_rebuild is not ported"); }
int16_t scene_eye_moved(uint16_t) { host_fatal("scene_eye_moved is not ported"); }
int16_t scene_add_dynamic(far_ptr) { host_fatal("scene_add_dynamic is not ported"); }
int16_t list_add(far_ptr, int32_t) { host_fatal("list_add is not ported"); }
void scene_draw() { host_fatal("scene_draw is not ported"); }
void tree_build(int16_t, far_ptr, sort_node*) { host_fatal("tree_build is not ported"); }
int16_t sort_compare(const sort_arbitration*) { host_fatal("sort_compare is not ported"); }
void tree_entries_to_objects(sort_node*, int16_t) { host_fatal("tree_entries_to_objects is not ported"); }
void visit_draw(const sort_node*) { host_fatal("visit_draw is not ported"); }
void visit_flatten(const sort_node*) { host_fatal("visit_flatten is not ported"); }
void tree_draw(sort_node*) { host_fatal("tree_draw is not ported"); }
void tree_draw_body(sort_node*) { host_fatal("tree_draw_body is not ported"); }
void tree_flatten(sort_node*) { host_fatal("tree_flatten is not ported"); }
void tree_flatten_body(sort_node*) { host_fatal("tree_flatten_body is not ported"); }
void draw_object(far_ptr) { host_fatal("draw_object is not ported"); }
void draw_entry_default(far_ptr) { host_fatal("draw_entry_default is not ported"); }
void draw_entry(far_ptr) { host_fatal("draw_entry is not ported"); }
uint16_t fill_record(uint16_t, far_ptr) { host_fatal("fill_record is not ported"); }
uint16_t draw_record(far_ptr) { host_fatal("draw_record is not ported"); }
uint16_t seg_hits(far_ptr, far_ptr, far_ptr) { host_fatal("seg_hits is not ported"); }
int32_t dist_limit(int16_t) { host_fatal("dist_limit is not ported"); }
uint32_t scene_capture_key(far_ptr) { host_fatal("scene_capture_key is not ported"); }
// effect_draw calls through this table's ts_draw, so the object has to exist for the program to
// link, even though no drawing routine is named here.
scene_draw_fns scene_draw_fn{};
// Empty, so whatever a test has put into scene_draw_fn stays there after this call.
void scene_draw_fns_reset() {}
