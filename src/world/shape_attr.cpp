// The shape attribute cache.
#include "world/shape_attr.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "world/shape_access.h"
#include "world/shape_table.h"

namespace {

// Keeps four header values of each directory shape in far arrays, so that reads need no header.
// shape_attr_build allocates the arrays and fills them through shape_attr_refresh, which also
// switches the cache on. The readers use the arrays while on_for allows it and otherwise ask the
// header accessors. The directory's count sizes the arrays, so it has to be set before the build.
uint16_t cached_count() { return ds_rd16(KV_TS_DIR_COUNT); }
// The cache answers for ids inside the directory while it is on.
bool on_for(uint16_t id) { return ds_rd8(KV_ATTR_ON) != 0 && id < cached_count(); }
// Element id of a far array of elements of `size` bytes (arrays may pass
// 64 KiB: the element's address is normalised).
far_ptr element(uint16_t var, uint16_t id, uint32_t size) {
  // The radius of id 40000 lies 80000 bytes in, so the sum is made on the linear address and then
  // split, leaving an offset of 0 to 15.
  const uint32_t lin = far_lin(ds_rd32(var)) + id * size;
  return make_far(static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 15));
}

far_ptr sa_block(uint32_t n) {
  const far_ptr p = mem_far_new(n, 0);
  // An empty directory asks for 0 bytes, and a null pointer is accepted then.
  if (p == 0 && n != 0) host_fatal("shape_attr_build: no DOS memory for the shape attribute cache (%u bytes)", n);
  return p;
}

bool store8(uint16_t var, uint16_t id, uint8_t v) {
  const far_ptr p = element(var, id, 1);
  if (far_rd8(p) == v) return false;
  far_wr8(p, v);
  return true;
}

}  // namespace

void shape_attr_build() {
  const uint32_t n = cached_count();
  ds_wr32(KV_ATTR_CLASS, sa_block(n));
  ds_wr32(KV_ATTR_LAYER, sa_block(n));
  ds_wr32(KV_ATTR_SHIFT, sa_block(n));
  ds_wr32(KV_ATTR_RADIUS, sa_block(2 * n));
  shape_attr_refresh();
}

bool shape_attr_refresh() {
  bool changed = false;
  const uint16_t n = cached_count();
  for (uint16_t id = 0; id < n; ++id) {
    const auto sid = static_cast<int16_t>(id);
    // The store stands left of the || so that it runs even when a change was already found.
    changed = store8(KV_ATTR_CLASS, id, shape_class(sid)) || changed;
    changed = store8(KV_ATTR_LAYER, id, shape_subclass(sid)) || changed;
    changed = store8(KV_ATTR_SHIFT, id, shape_shift(sid)) || changed;
    const far_ptr r = element(KV_ATTR_RADIUS, id, 2);
    const auto radius = static_cast<uint16_t>(shape_radius(sid));
    if (far_rd16(r) != radius) {
      far_wr16(r, radius);
      changed = true;
    }
  }
  ds_wr8(KV_ATTR_ON, 1);
  return changed;
}

void shape_attr_free() {
  for (const uint16_t var : {KV_ATTR_CLASS, KV_ATTR_LAYER, KV_ATTR_SHIFT, KV_ATTR_RADIUS}) {
    mem_far_delete(ds_rd32(var));
    ds_wr32(var, 0);
  }
  // With the flag off, the readers go back to the headers and no longer touch the freed arrays.
  ds_wr8(KV_ATTR_ON, 0);
}

uint8_t shape_class_cached(uint16_t id) {
  return on_for(id) ? far_rd8(element(KV_ATTR_CLASS, id, 1)) : shape_class(static_cast<int16_t>(id));
}
uint8_t shape_layer_cached(uint16_t id) {
  return on_for(id) ? far_rd8(element(KV_ATTR_LAYER, id, 1)) : shape_subclass(static_cast<int16_t>(id));
}
uint8_t shape_shift_cached(uint16_t id) {
  return on_for(id) ? far_rd8(element(KV_ATTR_SHIFT, id, 1)) : shape_shift(static_cast<int16_t>(id));
}
int16_t shape_radius_cached(uint16_t id) {
  return on_for(id) ? static_cast<int16_t>(far_rd16(element(KV_ATTR_RADIUS, id, 2)))
                    : shape_radius(static_cast<int16_t>(id));
}

void shape_set_class_cached(uint16_t id, uint8_t v) {
  // The header is written even while the cache is on, since shape_attr_refresh copies from it and
  // would otherwise bring the old value back.
  shape_set_class(static_cast<int16_t>(id), v);
  if (on_for(id)) far_wr8(element(KV_ATTR_CLASS, id, 1), v);
}
void shape_set_radius_cached(uint16_t id, int16_t v) {
  shape_set_radius(static_cast<int16_t>(id), v);
  if (on_for(id)) far_wr16(element(KV_ATTR_RADIUS, id, 2), static_cast<uint16_t>(v));
}
