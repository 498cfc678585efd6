// Fuzz target: area_load on world and detail files of arbitrary bytes. The
// input starts with 4 bytes: byte 0 the number of attack positions (mod
// 11), byte 1 the mission day, bytes 2-3 the world file's length W; then W
// bytes of world file and the rest as the detail file.
//
// A world file that world_file_fault refuses, or a detail file that
// flt_records_fault refuses, stops the game, which the target does not run.
// So does a header whose tables would not fit the DOS memory. An accepted
// pair loads: statics and groups within the room the header
// made, every list entry a placed static or group, the ground-target
// counts those of the attack positions, no chunk file open, the header
// block and the data-segment stack given back, and area_free2 returns the
// DOS memory to its start.
//
// The target lists answer a date state made from a group's position; the
// shapes' attributes come from their ids; three macros of up to four
// items are planted.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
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
#include "dos/dos_path.h"
#include "dos/file_bytes.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "kit/kit_area_files.h"
#include "lib_file_stubs.h"
#include "program.h"
#include "world/area_file.h"
#include "world/flt_classes.h"
#include "world/macros.h"
#include "world/shape_attr.h"
#include "world/target_list.h"

namespace {

constexpr size_t SETUP = 4;
constexpr uint16_t SLOTS_AT = 0x4000, BACKUP_AT = 0x4200;
constexpr uint16_t NAME_AT = 0x4400, POS_AT = 0x4500, COUNTS_AT = 0x4600;
constexpr uint16_t PROG_END = static_cast<uint16_t>((MACRO_EXPAND_LIN + MACRO_EXPAND_MAX * MACRO_ITEM_SIZE) / 16 + 1);

// ---- The file layer: named files in memory, a handle per open file ----------
struct open_file {
  std::string name;
  int64_t pos = 0;
};
std::map<std::string, std::vector<uint8_t>> files;
std::map<uint16_t, open_file> open_files;
uint16_t next_handle = 0x100;

open_file& want(uint16_t h) {
  const auto it = open_files.find(h);
  if (it == open_files.end()) {
    fuzz_check(false, "file layer called with a handle that is not open");
    std::abort();
  }
  return it->second;
}
const std::vector<uint8_t>& bytes_of(uint16_t h) { return files[want(h).name]; }

void put_ds(uint16_t off, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void enter(uint8_t day) {
  fuzz_enter_program([](layout_table& t) {
    layout_set_var(t, G_chunk_slots, SLOTS_AT);
    layout_set_var(t, G_chunk_backup, BACKUP_AT);
  });
  // The program block reaches past the macro expansion buffer (a fixed
  // address of the program's image), as the flight program's does.
  dos_arena_reset(SEG_PSP, PROG_END, "FUZZ");
  put_ds(KV_HEADER_TAG, kit::WORLD_HEADER_PATH);
  put_ds(KV_OBJECT_TAG, kit::WORLD_OBJECT_PATH);
  put_ds(KV_GROUP_TAG, kit::WORLD_GROUP_PATH);
  put_ds(KV_PRECOUNT_TAG, kit::WORLD_GROUP_PATH);
  put_ds(KV_KIND_WORLD, kit::AREA_WORLD_KIND);
  put_ds(KV_KIND_DETAIL, kit::AREA_DETAIL_KIND);
  put_ds(KV_TARGET_TEMPLATE, kit::AREA_TEMPLATE);
  put_ds(KV_DETAIL_MODE, "rb");
  put_ds(KV_EXT_SEPARATOR, ".");
  ds_wr16(KV_DATA_FLAT, 1);
  put_ds(NAME_AT, "ISLA");
  ds_wr16(KV_MISSION_DAY, day);
  ds_wr16(HEAP_BRK_OFF, 0x8000);
  area_init();
  // Three macros: 0 of one item, 1 of four, 2 of none.
  const uint16_t counts[3] = {1, 4, 0};
  const far_ptr table = ds_rd32(KV_MACRO_TABLE);
  for (uint16_t m = 0; m < 3; ++m) {
    const far_ptr rec = table + m * MACRO_REC_SIZE;
    far_wr16(rec + MACRO_COUNT, counts[m]);
    const far_ptr items = mem_far_new(uint32_t{counts[m]} * MACRO_ITEM_SIZE + 1, 0);
    for (uint16_t k = 0; k < counts[m]; ++k) {
      far_wr16(items + k * MACRO_ITEM_SIZE + MITEM_SHAPE, static_cast<uint16_t>(k * 3));
      far_wr32(items + k * MACRO_ITEM_SIZE + MITEM_X, k * 100u);
    }
    far_wr32(rec + MACRO_MEMBERS, items);
  }
  ds_wr16(KV_MACRO_COUNT, 3);
}

// An upper bound of the DOS memory the tables of the world file take.
uint32_t tables_bound() {
  const uint16_t h = chunk_open(res_name(NAME_AT, KV_KIND_WORLD));
  uint32_t t = 0;
  if (chunk_find(h, KV_HEADER_TAG, 1) >= 0) {
    const std::vector<uint8_t> b = file_read_bytes(h, static_cast<uint32_t>(chunk_size(h)));
    const size_t at = b.empty() ? 0 : 1 + 2 * size_t{b[0]};
    for (size_t i = 0; i < WORLD_COUNTS && at + 2 * i + 1 < b.size(); ++i) t += b[at + 2 * i] | b[at + 2 * i + 1] << 8;
  }
  chunk_close(h);
  return t * (SI_SIZE + GE_SIZE + 4) + DEPTH_BLOCK_BYTES + 0x1000;
}

bool inside(far_ptr p, uint16_t table_var, uint32_t count, uint32_t size) {
  const uint32_t first = far_lin(ds_rd32(table_var));
  const uint32_t lin = far_lin(p);
  return lin >= first && lin < first + count * size && (lin - first) % size == 0;
}

}  // namespace

// ---- What the loader uses besides the code under test ------------------------
uint16_t my_fopen(uint16_t name, uint16_t) {
  const std::string n = dos_path_copy(name);
  if (files.find(n) == files.end()) return 0;
  open_files[next_handle] = {n, 0};
  return next_handle++;
}
int16_t my_fclose(uint16_t h) {
  want(h);
  open_files.erase(h);
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  open_file& f = want(h);
  const std::vector<uint8_t>& b = bytes_of(h);
  if (size == 0) return 0;
  const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(b.size()) - f.pos);
  const auto n = static_cast<uint16_t>(std::min<int64_t>(count, left / size));
  fuzz_ds_write(buf, b.data() + f.pos, uint32_t{n} * size);
  f.pos += uint32_t{n} * size;
  return n;
}
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  open_file& f = want(h);
  int64_t to = offset;
  if (whence == 1) to += f.pos;
  if (whence == 2) to += static_cast<int64_t>(bytes_of(h).size());
  if (to < 0) return -1;
  f.pos = to;
  return 0;
}
int32_t my_ftell(uint16_t h) { return static_cast<int32_t>(want(h).pos); }
int16_t my_rewind(uint16_t h) {
  want(h).pos = 0;
  return 0;
}
int32_t my_filelength(uint16_t h) { return static_cast<int32_t>(bytes_of(h).size()); }

int prog_current_id() { return PROG_KV; }
void prog_test_set_current(int) {}
void codeptr_register_shared(int, codeptr_fn) {}
void codeptr_register(int, uint32_t, codeptr_fn) {}
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }
codeptr_fn codeptr_lookup(far_ptr p) {
  fuzz_check(p == KV_RECORD_HANDLER_STUB, "only the record handler is called");
  return codeptr_thunk<object_record_handler>;
}

void target_load(uint16_t) {}
void target_free() {}
int16_t target_at_date(uint16_t pos, uint16_t day) {
  const uint32_t h = ds_rd32(pos) * 7 + ds_rd32(static_cast<uint16_t>(pos + 4)) * 13 + day;
  const int16_t states[8] = {-1, 0, 3, 10, 7, 10, 1, -1};
  return states[h % 8];
}
uint8_t shape_class_cached(uint16_t id) { return static_cast<uint8_t>(id % 3); }
uint8_t shape_layer_cached(uint16_t id) { return static_cast<uint8_t>(id / 3 % 2); }
int32_t shape_radius_world(int16_t id) { return id * 1000; }

// The run-time library's own file calls (the loaders read through the file
// layer only) and the game folder.
const char* host_game_dir() { libstub::not_here(); }

void fuzz_write_seeds(const std::string& dir) {
  kit::WorldFile w;
  w.counts = kit::world_counts(3, 2, 1);
  w.skipped = {1, 2};
  w.objects[0] = {{.id = 0, .pos = {1000, 2000, 30}, .pitch = 5}, {.id = 1, .pos = {-500, 100, 0}}};
  w.objects[4] = {{.id = 2, .pos = {0, 0, 0}, .heading = 0x4000}};
  w.groups = {{kit::WorldGroup{.id = 0x8001, .pos = {5000, 5000, 0}}, kit::WorldGroup{.id = 0x8000, .pos = {-3000, 0, 0}},
               kit::WorldGroup{.id = 0xC002, .pos = {9000, 9000, 0}, .extent = {4, 5, 6}}}};
  const kit::Bytes world = kit::world_file(w);
  const kit::Bytes detail = kit::detail_file({{.cls = 3, .threshold = 200, .dist0 = 10, .dist255 = 265},
                                              {.cls = 1, .mode = 1, .key0 = 4, .key255 = 9, .density0 = 100}});
  std::string setup = {3, 100, static_cast<char>(world.size() & 0xFF), static_cast<char>(world.size() >> 8)};
  std::string rest(world.begin(), world.end());
  rest.append(detail.begin(), detail.end());
  fuzz_write_seed(dir, "island", setup, rest);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETUP) return 0;
  const size_t wlen = std::min<size_t>(data[2] | data[3] << 8, size - SETUP);
  files.clear();
  open_files.clear();
  next_handle = 0x100;
  files["ISLA.WLD"].assign(data + SETUP, data + SETUP + wlen);
  files["ISLA.DTL"].assign(data + SETUP + wlen, data + size);
  enter(data[1]);
  const int16_t n = static_cast<int16_t>(data[0] % (ATTACK_MAX + 1));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = static_cast<uint16_t>(POS_AT + 12 * i);
    ds_wr32(p, i % 2 ? 5000u : static_cast<uint32_t>(-3000));
    ds_wr32(static_cast<uint16_t>(p + 4), i % 2 ? 5000u : 0u);
    ds_wr32(static_cast<uint16_t>(p + 8), static_cast<uint32_t>(i));
  }
  if (!world_file_fault(res_name(NAME_AT, KV_KIND_WORLD)).empty()) return 0;
  if (!flt_records_fault(files["ISLA.DTL"], ds_rd16(KV_VIS_CLASS_COUNT)).empty()) return 0;
  // A header that asks for more DOS memory than there is stops the game.
  const fuzz_memory_state start = fuzz_memory();
  if (tables_bound() > start.dos_free) return 0;
  const uint16_t sp = dg_sp;
  const uint32_t copies = area_load(NAME_AT, POS_AT, COUNTS_AT, n);
  fuzz_check(dg_sp == sp, "the data-segment stack is given back");
  fuzz_check(open_files.empty() && fuzz_no_chunk_open(), "no file left open");
  fuzz_check(ds_rd16(KV_WORLD_HEADER) == 0, "the header block is freed");
  fuzz_check(copies == ds_rd32(KV_GT_COPIES), "the copies are returned");
  const uint32_t statics = ds_rd16(KV_STATICS_PLACED), groups = ds_rd16(KV_GROUPS_PLACED);
  fuzz_check(ds_rd16(KV_OBJ_COUNT) == statics + groups, "every placed object is listed once");
  for (uint16_t i = 0; i < ds_rd16(KV_OBJ_COUNT); ++i) {
    const far_ptr e = lin_rd32(far_lin(ds_rd32(KV_OBJ_LIST)) + 4u * i);
    fuzz_check(inside(e, KV_STATIC_TABLE, statics, SI_SIZE) || inside(e, KV_GROUP_TABLE, groups, GE_SIZE),
               "a list entry is a placed static or group");
  }
  int32_t sum = 0;
  for (int16_t j = 0; j < n; ++j) {
    const auto c = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(COUNTS_AT + 2 * j)));
    fuzz_check(c >= 0, "a count is not negative");
    sum += c;
  }
  fuzz_check(ds_rd16(KV_GT_COUNT) == static_cast<uint16_t>(sum), "the copies are the counts' sum");
  area_free2();
  fuzz_check(fuzz_memory().dos_free == start.dos_free, "the DOS memory is back at its start");
  return 0;
}
