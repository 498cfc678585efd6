// Fuzz target: the ground grid loader and the ground query on chunks of
// arbitrary bytes. The input starts with 16 bytes that set up the query
// (four candidates: shape id, orientation form, heading, position; the
// point), the rest is the GID chunk's body.
//
// A chunk that gid_chunk_fault refuses stops the game, which the target
// does not run. An accepted chunk loads into one DOS block whose table
// entries before the 0 are relocated into it; every query answers 0 or 1,
// a found region lies inside the block, a miss leaves the result zero, and
// gid_free returns the DOS memory to its start.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/dos_file.h"
#include "dos/kv_memory.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_area_files.h"
#include "kit/kit_chunk.h"
#include "lib_file_stubs.h"
#include "memfile.h"
#include "program.h"
#include "world/ground.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"

namespace {

constexpr size_t SETUP = 16;
constexpr uint16_t SLOTS_AT = 0x4000, BACKUP_AT = 0x4200;
constexpr uint16_t NAME_AT = 0x4400, OBJECTS_AT = 0x4500, LIST_AT = 0x4600, POINT_AT = 0x4640, RESULT_AT = 0x4660;

void enter() {
  fuzz_enter_program([](layout_table& t) {
    layout_set_var(t, G_chunk_slots, SLOTS_AT);
    layout_set_var(t, G_chunk_backup, BACKUP_AT);
  });
  ds_wr8(NAME_AT, 'G');
  const char* tag = kit::GID_PATH;
  for (uint16_t i = 0; i <= std::strlen(tag); ++i) ds_wr8(static_cast<uint16_t>(KV_GID_TAG + i), static_cast<uint8_t>(tag[i]));
}

}  // namespace

// What the loader and the query use besides the code under test.
int prog_current_id() { return PROG_KV; }
void prog_test_set_current(int) {}
void codeptr_register_shared(int, codeptr_fn) {}
void codeptr_register(int, uint32_t, codeptr_fn) {}
uint8_t shape_shift_cached(uint16_t id) { return static_cast<uint8_t>(id * 7 & 31); }
uint8_t shape_layer_cached(uint16_t id) { return static_cast<uint8_t>(id & 1); }
int32_t shape_radius_world(int16_t) { return 0; }
far_ptr ts_load_chunk(uint16_t file, uint16_t tag) {
  const uint16_t h = chunk_open(file);
  if (h == 0) return 0;
  const int32_t at = chunk_find(h, tag, 1);
  const int32_t size = at < 0 ? 0 : chunk_size(h);
  chunk_close(h);
  if (at < 0) return 0;
  const far_ptr p = mem_far_new(static_cast<uint32_t>(size), 0);
  for (int32_t i = 0; i < size; ++i) lin_wr8(far_lin(p) + static_cast<uint32_t>(i), memfile::bytes[static_cast<size_t>(at + i)]);
  return p;
}
int32_t my_filelength(uint16_t h) {
  memfile::want(h);
  return static_cast<int32_t>(memfile::size());
}

// The run-time library's own file calls (the loaders read through the file
// layer only) and the game folder.
const char* host_game_dir() { libstub::not_here(); }

void fuzz_write_seeds(const std::string& dir) {
  kit::GidRegion square{.edges = {{1, 0, 50, 0}, {-1, 0, -50, 0}, {0, 1, 0, 50}, {0, -1, 0, -50}}, .height = 7};
  kit::GidRegion sloped{.edges = {{}}, .scale = 64, .height = 100, .slope = {2, 0, 10, 0}};
  const kit::Bytes body = kit::gid_body({{.half_x = 100, .half_y = 100, .regions = {{}, square}},
                                         {.half_x = 20, .half_y = 20, .flags = 1, .regions = {{.height = 55}}},
                                         {.half_x = 100, .half_y = 100, .flags = 2, .regions = {sloped}},
                                         {.half_x = 9, .half_y = 9}});
  const std::string setup = {0, 1, 2, 3, 0x02, 0x06, 0x08, 0x0C, 0x10, 0x20, 0x30, 0x40, 5, 10, 15, 20};
  fuzz_write_seed(dir, "grid", setup, fuzz_view(body));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETUP) return 0;
  const std::vector<uint8_t> body(data + SETUP, data + size);
  if (!gid_chunk_fault(body).empty()) return 0;
  enter();
  const kit::Bytes file = kit::gid_file(body);
  memfile::load(file.data(), file.size(), false);
  const fuzz_memory_state start = fuzz_memory();
  gid_load(NAME_AT);
  const far_ptr block = ds_rd32(KV_GID_BLOCK);
  fuzz_check(block != 0 && far_off(block) == 0, "an accepted chunk is loaded at offset 0 of its block");
  fuzz_check(fuzz_no_chunk_open(), "no chunk file left open");
  const uint16_t count = ds_rd16(KV_GID_COUNT);
  const uint32_t lin = far_lin(block);
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr e = lin_rd32(lin + 4u * i);
    fuzz_check(far_lin(e) >= lin && far_lin(e) + GDESC_SIZE <= lin + body.size(), "a descriptor lies in the block");
  }
  fuzz_check(lin_rd32(lin + 4u * count) == 0, "the table ends with its 0 entry");

  for (uint16_t k = 0; k < 4; ++k) {
    const auto o = static_cast<uint16_t>(OBJECTS_AT + 24 * k);
    std::memset(mem_range(seg_lin(cur_dgroup, o), 24), 0, 24);
    ds_wr16(o, static_cast<uint16_t>(data[4 + k] << 8));
    ds_wr16(static_cast<uint16_t>(o + 2), static_cast<uint16_t>(data[k] % (count + 2u) | (data[k] & 0x80) << 6));
    ds_wr32(static_cast<uint16_t>(o + 4), static_cast<uint32_t>(static_cast<int8_t>(data[8 + k]) * 37));
    ds_wr32(static_cast<uint16_t>(o + 8), static_cast<uint32_t>(static_cast<int8_t>(data[12 + k]) * 29));
    ds_wr32(static_cast<uint16_t>(o + 12), data[k] * 1000u);
    ds_wr16(static_cast<uint16_t>(o + 16), static_cast<uint16_t>(data[8 + k] << 8));
    ds_wr16(static_cast<uint16_t>(o + 20), static_cast<uint16_t>(data[12 + k] << 8));
    ds_wr32(static_cast<uint16_t>(LIST_AT + 4 * k), make_far(cur_dgroup, o));
  }
  for (int q = 0; q < 4; ++q) {
    ds_wr32(POINT_AT, static_cast<uint32_t>(static_cast<int8_t>(data[q * 3]) * 41));
    ds_wr32(POINT_AT + 4, static_cast<uint32_t>(static_cast<int8_t>(data[q * 3 + 1]) * 43));
    const int16_t r = ground_query(RESULT_AT, make_far(cur_dgroup, POINT_AT), make_far(cur_dgroup, LIST_AT),
                                   static_cast<int16_t>(q + 1));
    fuzz_check(r == 0 || r == 1, "the query answers 0 or 1");
    const far_ptr region = ds_rd32(RESULT_AT + GQ_REGION);
    if (r == 1) {
      fuzz_check(far_lin(region) >= lin && far_lin(region) + GREG_FLAT_SIZE <= lin + body.size(),
                 "a found region lies in the block");
      const far_ptr obj = ds_rd32(RESULT_AT + GQ_OBJECT);
      fuzz_check(far_seg(obj) == cur_dgroup && far_off(obj) >= OBJECTS_AT && far_off(obj) < OBJECTS_AT + 24 * (q + 1),
                 "the object is a candidate");
    } else {
      fuzz_check(region == 0 && ds_rd32(RESULT_AT) == 0 && ds_rd32(RESULT_AT + GQ_HEIGHT) == 0, "a miss leaves 0");
    }
  }
  gid_free();
  fuzz_check(ds_rd32(KV_GID_BLOCK) == 0, "freed");
  fuzz_check(fuzz_memory() == start, "the DOS memory is back at its start");
  return 0;
}
