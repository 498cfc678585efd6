// Fuzz target: arbitrary files as tapes, the way the player meets them.
// Byte 0 chooses the stream's sizes; the rest is the tape file.
//   bits 0-1  the cache (and fill) size: 16, 32, 64 or 256 bytes
//   bit 2     the bit buffer is half the cache, else the whole cache
//
// tape_check judges every file without stopping. A tape it passes is read
// as the player loads it: tape_read_script gives the script bytes as the
// file holds them, play_open reads the header into its place, and vcr_get
// then returns records until the end (the end record or the end of the
// data) within as many calls as the file has bits, the end of the data
// staying the end; rewound, it starts again with its first record. Each record is the one
// the kit's independent reader decodes from the same bytes, vcr_take hands
// out exactly the decoded payload (a data record too long for the buffer:
// nothing), and no assertion report or stop is ever reached.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/ems_lib.h"
#include "dos/ems_pool.h"
#include "dos/kv_memory.h"
#include "dos/lib_calls.h"
#include "dos/res_name.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "flight/bit_stream.h"
#include "flight/huffman.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "flight/tape_files.h"
#include "flight/tape_format.h"
#include "flight/tape_reader.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "kit/kit_huff.h"
#include "kit/kit_script.h"
#include "kit/kit_tape.h"
#include "program.h"
#include "read_fault_stubs.h"
#include "read_stop_stub.h"
#include "sim/script_reader.h"

namespace {

// ---- Places of the synthetic program ------------------------------------------------
constexpr uint16_t VARS_AT = 0x9000;      // the layout's variables, 10h apart
constexpr uint16_t LIB_HEAP_AT = 0xB000;  // the tables' headers
constexpr uint16_t LIB_HEAP_END = 0xB800;
constexpr uint16_t LIT_AT = 0xB800;       // literal strings
constexpr uint16_t NEAR_AT = 0xBC00;      // the decode buffer
constexpr uint16_t NEAR_END = 0xC000;
constexpr uint16_t NAMES_AT = 0xC000;     // the tape's name and the destination of vcr_take
constexpr uint16_t TAKE_AT = 0xC100;
constexpr uint16_t SUBTYPE_AT = 0xC200, COUNT_AT = 0xC202, SCRIPT_PTR_AT = 0xC204, SCRIPT_LEN_AT = 0xC208;
constexpr uint16_t FAR_FIRST = 0x3000, FAR_END = 0x6000;  // far blocks: bit buffers, the script
constexpr uint16_t POOL_SEG = 0x6000, POOL_PARAS = 0x0200;  // one pool entry a table
constexpr uint16_t EMS_SEG = 0x8000, EMS_PARAS = 0x0100;    // one cache a stream
constexpr const char* TAPE_NAME = "FZ.TAP";
constexpr uint16_t TAKE_CANARY_BYTES = 32;

// ---- Files: the tape and the eight table files, read only ---------------------------------
struct OpenFile {
  const std::string* bytes = nullptr;
  int64_t pos = 0;
};
std::map<std::string, std::string> files;
std::map<uint16_t, OpenFile> open_files;
uint16_t next_handle = 1;

std::string ds_string(uint16_t at) {
  std::string s;
  for (uint16_t i = 0; i < 64 && ds_rd8(static_cast<uint16_t>(at + i)) != 0; ++i)
    s += static_cast<char>(ds_rd8(static_cast<uint16_t>(at + i)));
  return s;
}

uint16_t open_file(uint16_t name, uint16_t mode) {
  fuzz_check(ds_string(mode).find_first_of("wa+") == std::string::npos, "tapes are only read");
  const auto f = files.find(ds_string(name));
  if (f == files.end()) return 0;
  fuzz_check(open_files.size() < 4, "files are closed again");
  const uint16_t h = next_handle++;
  open_files[h] = {&f->second, 0};
  return h;
}
OpenFile& file_of(uint16_t h) {
  const auto f = open_files.find(h);
  fuzz_check(f != open_files.end(), "a call on an open file");
  return f->second;
}
int16_t close_file(uint16_t h) {
  file_of(h);
  open_files.erase(h);
  return 0;
}
int16_t seek_file(uint16_t h, int32_t offset, int whence) {
  OpenFile& f = file_of(h);
  int64_t to = offset;
  if (whence == 1) to += f.pos;
  if (whence == 2) to += static_cast<int64_t>(f.bytes->size());
  if (to < 0) return -1;
  f.pos = to;
  return 0;
}
int16_t getc_file(uint16_t h) {
  OpenFile& f = file_of(h);
  if (f.pos >= static_cast<int64_t>(f.bytes->size())) return -1;
  return static_cast<uint8_t>((*f.bytes)[static_cast<size_t>(f.pos++)]);
}
// Whole items from the file into linear memory; the items read.
uint16_t read_file(uint32_t lin, uint32_t size, uint16_t count, uint16_t h) {
  OpenFile& f = file_of(h);
  if (size == 0) return 0;
  const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(f.bytes->size()) - f.pos);
  const auto n = static_cast<uint16_t>(std::min<int64_t>(count, left / size));
  if (n != 0) std::memcpy(mem_range(lin, uint32_t{n} * size), f.bytes->data() + f.pos, uint32_t{n} * size);
  f.pos += int64_t{n} * size;
  return n;
}

// ---- Memory: simple bump allocators over fixed places ------------------------------------
uint16_t lib_heap = LIB_HEAP_AT, near_heap = NEAR_AT, far_next = FAR_FIRST;
int far_live = 0, lib_live = 0;
uint16_t lit_next = LIT_AT;
uint16_t pools_taken = 0;  // bit i: pool entry i + 1
uint16_t ems_taken = 0;    // bit i: EMS handle i + 1
int16_t slider0 = 0;

// The tables as load_huff_tables leaves them: built at the first input
// and copied back at every later one (their files never change, and
// building them costs more than most tapes' reading).
struct tables_loaded {
  std::vector<uint8_t> ram;
  uint16_t lib_heap, near_heap, far_next, lit_next, pools_taken, ems_taken, next_handle;
  int far_live, lib_live;
};

}  // namespace

// ---- The file layer and the run-time library's streams -------------------------------------
uint16_t my_fopen(uint16_t name, uint16_t mode) { return open_file(name, mode); }
int16_t my_fclose(uint16_t h) { return close_file(h); }
// Each memory file has one name: no two names reach one file.
bool vol_real_file_is(uint16_t, uint16_t) { return false; }
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  fuzz_check(uint32_t{buf} + uint32_t{size} * count <= 0x10000, "a read within the data segment");
  return read_file(seg_lin(cur_dgroup, buf), size, count, h);
}
uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  return read_file(far_lin(buf), size, count, h);
}
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) { return seek_file(h, offset, whence); }
int32_t my_filelength(uint16_t h) { return static_cast<int32_t>(file_of(h).bytes->size()); }
uint16_t rtl_fopen(uint16_t name, uint16_t mode) { return open_file(name, mode); }
int16_t rtl_fclose(uint16_t h) { return close_file(h); }
int16_t rtl_fgetc(uint16_t h) { return getc_file(h); }
int16_t rtl_fseek(uint16_t h, int32_t offset, int16_t whence) { return seek_file(h, offset, whence); }
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "tapes are only read");
  return 0;
}
int16_t rtl_fputc(int16_t, uint16_t) {
  fuzz_check(false, "tapes are only read");
  return -1;
}
int dos_rename(uint16_t, uint16_t, uint16_t*) {
  fuzz_check(false, "tapes are only read");
  return 0;
}

// ---- Memory ----------------------------------------------------------------------------------
uint16_t kv_lib_malloc(uint16_t n) {
  fuzz_check(lib_heap + uint32_t{n} <= LIB_HEAP_END, "the tables' headers fit");
  const uint16_t p = lib_heap;
  lib_heap = static_cast<uint16_t>(lib_heap + ((n + 1u) & ~1u));
  ++lib_live;
  return p;
}
void kv_lib_free(uint16_t) { --lib_live; }
uint16_t mem_new(uint16_t n, uint16_t, far_ptr, uint16_t) {
  fuzz_check(near_heap + uint32_t{n} <= NEAR_END, "the decode buffer fits");
  const uint16_t p = near_heap;
  near_heap = static_cast<uint16_t>(near_heap + n);
  return p;
}
far_ptr mem_far_new(uint32_t n, uint16_t) {
  const uint32_t paras = (n + 15) / 16;
  if (n == 0 || far_next + paras > FAR_END) return 0;
  const uint16_t seg = far_next;
  far_next = static_cast<uint16_t>(far_next + paras);
  ++far_live;
  return make_far(seg, 0);
}
void mem_far_delete(far_ptr p) {
  if (p != 0) --far_live;
}
uint16_t kv_pool_alloc_1d32(int16_t, uint16_t bytes) {
  fuzz_check(bytes <= POOL_PARAS * 16u, "a table's nodes fit their entry");
  for (uint16_t i = 0; i < 16; ++i)
    if ((pools_taken >> i & 1) == 0) {
      pools_taken = static_cast<uint16_t>(pools_taken | 1u << i);
      return static_cast<uint16_t>(i + 1);
    }
  fuzz_check(false, "at most 16 pool entries");
  return 0;
}
void kv_pool_free_1d32(uint16_t id) { pools_taken = static_cast<uint16_t>(pools_taken & ~(1u << (id - 1))); }
far_ptr pool_map_save(uint16_t id) {
  fuzz_check(id >= 1 && (pools_taken >> (id - 1) & 1) != 0, "a live pool entry mapped");
  return make_far(static_cast<uint16_t>(POOL_SEG + (id - 1) * POOL_PARAS), 0);
}
void pool_unmap(uint16_t) {}
uint16_t lib_ems_alloc(uint32_t bytes) {
  fuzz_check(bytes <= EMS_PARAS * 16u, "a cache fits its block");
  for (uint16_t i = 0; i < 2; ++i)
    if ((ems_taken >> i & 1) == 0) {
      ems_taken = static_cast<uint16_t>(ems_taken | 1u << i);
      return static_cast<uint16_t>(i + 1);
    }
  fuzz_check(false, "two caches at most");
  return 0;
}
void lib_ems_free(uint16_t h) { ems_taken = static_cast<uint16_t>(ems_taken & ~(1u << (h - 1))); }
far_ptr lib_ems_map(uint16_t h, uint16_t) {
  fuzz_check(h >= 1 && h <= 2 && (ems_taken >> (h - 1) & 1) != 0, "a live cache mapped");
  return make_far(static_cast<uint16_t>(EMS_SEG + (h - 1) * EMS_PARAS), 0);
}
void lib_ems_restore_map(uint16_t) {}

// ---- The rest of the program the reader touches ---------------------------------------------
uint16_t lit(const char* s) {
  const uint16_t p = lit_next;
  const size_t n = std::strlen(s);
  fuzz_check(p + n + 1 <= NEAR_AT, "literals fit");
  for (size_t i = 0; i <= n; ++i) ds_wr8(static_cast<uint16_t>(p + i), static_cast<uint8_t>(s[i]));
  lit_next = static_cast<uint16_t>(p + n + 1);
  return p;
}
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }
std::string dos_path_copy(uint16_t near_path) { return ds_string(near_path); }
void fatal_disk_full() { fuzz_check(false, "nothing written"); std::abort(); }
int16_t slider_set(int16_t i, int16_t value) {
  fuzz_check(i == 0, "only the time scale is set");
  slider0 = value;
  return value;
}
void time_scale_apply() {}

// ---- Seeds -------------------------------------------------------------------------------------
namespace {

std::string one_mission() {
  kit::Script s;
  s.sections.push_back({.type = 0, .records = {kit::header_record({})}});
  const kit::ScriptBytes b = kit::script_bytes(s);
  return {b.begin(), b.end()};
}

kit::Tape seed_tape() {
  kit::Tape t;
  t.header.time_scale = 2;
  t.header.frames = 5;
  t.script = one_mission();
  kit::TapeControls c;
  c.stick_x = -31;
  c.stick_y = 7;
  c.rudder = 15;
  c.buttons = 3;
  c.command = 0x41;
  c.frame_len = 40;
  t.records.push_back(kit::rec_controls(c));
  c.throttle_step = 8;
  t.records.push_back(kit::rec_controls(c));
  c.throttle_step = -8;
  c.frame_len = 16;
  t.records.push_back(kit::rec_controls(c));
  c = {};
  c.throttle_abs = 100;
  t.records.push_back(kit::rec_controls(c));
  t.records.push_back(kit::rec_view({.command = 12, .look_mode = 2, .axis_x = -8, .axis_y = 7}));
  t.records.push_back(kit::rec_data(1, std::string("\x03\x00", 2)));
  t.records.push_back(kit::rec_data(3, ""));
  t.records.push_back(kit::rec_data(0, std::string(16, '\x01')));
  t.records.push_back(kit::rec_controls({}));
  t.records.push_back(kit::rec_end());
  return t;
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  const kit::Tape t = seed_tape();
  fuzz_write_seed(dir, "tape", std::string(1, '\x00'), kit::tape_file(t));
  fuzz_write_seed(dir, "tape_small_cache", std::string(1, '\x04'), kit::tape_file(t));
  kit::Tape cut = t;
  cut.records.pop_back();
  cut.records.push_back(kit::rec_data(2, std::string(12, '\x7F')));
  std::string file = kit::tape_file(cut);
  file.resize(file.size() - 3);  // part of the last data record cut off
  fuzz_write_seed(dir, "tape_cut", std::string(1, '\x01'), file);
  kit::Tape big = t;
  big.records.insert(big.records.begin(), kit::rec_data(9, std::string(40, '\x55')));
  fuzz_write_seed(dir, "tape_long_data", std::string(1, '\x06'), kit::tape_file(big));
}

namespace {

void plant_program(uint8_t sizes) {
  static const uint16_t cache_by_choice[4] = {16, 32, 64, 256};
  const uint16_t cache = cache_by_choice[sizes & 3];
  ds_wr16(KV_BS_CACHE_BYTES, cache);
  ds_wr16(KV_BS_FILL_BYTES, cache);
  ds_wr16(KV_BIT_BUF_BYTES, (sizes & 4) != 0 ? static_cast<uint16_t>(cache / 2) : cache);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(KV_BS_MASKS + i), static_cast<uint8_t>(1u << i));
  auto put = [](uint16_t at, const char* s) {
    for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  };
  put(KV_BS_READ_MODE, "rb");
  put(KV_BS_WRITE_MODE, "wb");
  put(KV_BS_APPEND_MODE, "ab");
  put(KV_TAPE_DIR, "");
  put(KV_HUFF_LOAD_MODE, "rb");
  put(KV_EXT_SEPARATOR, ".");
  ds_wr16(KV_DATA_FLAT, 1);  // the table files lie in the one folder
  put(layout_var(G_data_prefix), "");
  put(kit::TAPE_TABLE_KIND_AT, kit::TAPE_TABLE_KIND);
  for (const kit::TapeTableSpec& s : kit::TAPE_TABLES) put(s.name_at, s.name);
  for (uint16_t t = 0; t < kit::SCRIPT_SIZES.size(); ++t)
    ds_wr16(static_cast<uint16_t>(KV_SECTION_SIZES + 2 * t), kit::SCRIPT_SIZES[t]);
  put(NAMES_AT, TAPE_NAME);
}

// The payload vcr_take should hand out for a record the kit decoded.
std::string expected_payload(const kit::TapeRecord& r) {
  if (r.type == REC_CONTROLS) return kit::controls_bytes(r.controls);
  if (r.type == REC_VIEW) return kit::view_bytes(r.view);
  if (r.type == REC_DATA) return r.data;
  return {};
}

std::string ds_bytes(uint16_t at, size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(at + i)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz_enter_program([](layout_table& t) {
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(t, i, VARS_AT + 0x10u * static_cast<unsigned>(i));
  });
  lib_heap = LIB_HEAP_AT;
  near_heap = NEAR_AT;
  far_next = FAR_FIRST;
  far_live = lib_live = 0;
  lit_next = LIT_AT;
  pools_taken = ems_taken = 0;
  open_files.clear();
  next_handle = 1;
  tape_data_ended_clear();
  if (files.empty())
    for (const kit::TapeTableSpec& s : kit::TAPE_TABLES)
      files[kit::tape_table_file_name(s.which)] = kit::tape_table_file(s.which);
  const std::string tape(reinterpret_cast<const char*>(data + 1), size - 1);
  files[TAPE_NAME] = tape;
  plant_program(data[0]);

  static std::unique_ptr<tables_loaded> loaded;
  if (!loaded) {
    load_huff_tables();
    loaded.reset(new tables_loaded{std::vector<uint8_t>(mem, mem + MEM_SIZE), lib_heap, near_heap, far_next, lit_next,
                                   pools_taken, ems_taken, next_handle, far_live, lib_live});
  } else {
    std::memcpy(mem, loaded->ram.data(), MEM_SIZE);
    lib_heap = loaded->lib_heap;
    near_heap = loaded->near_heap;
    far_next = loaded->far_next;
    lit_next = loaded->lit_next;
    pools_taken = loaded->pools_taken;
    ems_taken = loaded->ems_taken;
    next_handle = loaded->next_handle;
    far_live = loaded->far_live;
    lib_live = loaded->lib_live;
    plant_program(data[0]);  // this input's stream sizes over the first one's
  }
  fuzz_check(open_files.empty(), "the table files are closed");
  alloc_decode_buffer(0);
  fuzz_check(alloc_bit_buffers() == 1, "both bit buffers");

  // The check: any file gets an answer, and a tape it passes is whole.
  const int16_t problem = tape_check(NAMES_AT);
  fuzz_check(open_files.empty(), "the check closes the tape");
  fuzz_check(problem >= TAPE_OK && problem <= TAPE_SCRIPT_BAD, "a known answer");
  const bool whole = tape.size() >= TAPE_SCRIPT_AT && (static_cast<uint8_t>(tape[TH_FLAGS]) & TH_FINISHED) != 0 &&
                     tape.size() >= TAPE_SCRIPT_AT + (static_cast<uint8_t>(tape[TAPE_SCRIPT_LEN_AT]) |
                                                      static_cast<uint8_t>(tape[TAPE_SCRIPT_LEN_AT + 1]) << 8);
  if (!whole) fuzz_check(problem != TAPE_OK, "a tape cut short or unfinished is refused");
  if (problem != TAPE_OK) return 0;

  // The kit's reading of the same bytes.
  kit::TapeRead want;
  try {
    want = kit::read_tape(tape);
  } catch (const std::runtime_error&) {
    fuzz_check(false, "the kit reads a tape the check passed");
  }

  // The script as the file holds it.
  const size_t length = want.tape.script.size();
  fuzz_check(tape_read_script(NAMES_AT, SCRIPT_PTR_AT, SCRIPT_LEN_AT) == 1, "the script is read");
  fuzz_check(ds_rd16(SCRIPT_LEN_AT) == length, "the script's length");
  const far_ptr image = ds_rd32(SCRIPT_PTR_AT);
  for (size_t i = 0; i < length; ++i)
    fuzz_check(lin_rd8(static_cast<uint32_t>(far_lin(image) + i)) == static_cast<uint8_t>(want.tape.script[i]),
               "the script's bytes");
  mem_far_delete(image);
  fuzz_check(open_files.empty(), "the script's reader closes the tape");

  // The records.
  fuzz_check(play_open(NAMES_AT) == 1, "the tape opens");
  fuzz_check(ds_bytes(KV_PLAY_HEADER, TAPE_HEADER_SIZE) == tape.substr(0, TAPE_HEADER_SIZE), "the header in place");
  fuzz_check(slider0 == static_cast<int16_t>(static_cast<uint8_t>(tape[TH_TIME_SCALE]) |
                                             static_cast<uint8_t>(tape[TH_TIME_SCALE + 1]) << 8),
             "the time scale set");
  const uint16_t room = ds_rd16(KV_DECODE_BUF_BYTES);
  size_t k = 0;
  for (;; ++k) {
    fuzz_check(k <= tape.size() * 8 + 1, "the records end");
    const int16_t type = vcr_get(SUBTYPE_AT, COUNT_AT);
    if (type == REC_END) break;
    fuzz_check(k < want.tape.records.size(), "no record after the kit's last");
    const kit::TapeRecord& r = want.tape.records[k];
    fuzz_check(type == r.type, "the kit's record type");
    const std::string payload = expected_payload(r);
    if (type == REC_DATA) {
      fuzz_check(ds_rd16(SUBTYPE_AT) == r.subtype, "the data record's subtype");
      fuzz_check(ds_rd16(COUNT_AT) == r.data.size(), "the data record's count");
    }
    for (uint16_t i = 0; i < TAKE_CANARY_BYTES; ++i) ds_wr8(static_cast<uint16_t>(TAKE_AT + i), 0xA5);
    // A wrong length is refused and copies nothing.
    fuzz_check(vcr_take(TAKE_AT, static_cast<int16_t>(payload.size() + 1)) == 0, "a wrong length refused");
    fuzz_check(ds_bytes(TAKE_AT, TAKE_CANARY_BYTES) == std::string(TAKE_CANARY_BYTES, '\xA5'), "nothing copied");
    const int16_t took = vcr_take(TAKE_AT, static_cast<int16_t>(payload.size()));
    fuzz_check(took == (payload.size() <= room ? 1 : 0), "the payload taken when it fits");
    if (took == 1) {
      fuzz_check(ds_bytes(TAKE_AT, payload.size()) == payload, "the kit's payload");
      fuzz_check(ds_bytes(static_cast<uint16_t>(TAKE_AT + payload.size()), TAKE_CANARY_BYTES - payload.size()) ==
                     std::string(TAKE_CANARY_BYTES - payload.size(), '\xA5'),
                 "nothing past the payload");
    }
  }
  // The end: where the kit's reading ended, and it stays the end.
  // The kit keeps the end record when the tape has one.
  const std::vector<kit::TapeRecord>& got = want.tape.records;
  const size_t kit_records = !got.empty() && got.back().type == REC_END ? got.size() - 1 : got.size();
  fuzz_check(want.ended_by_data == (kit_records == got.size()), "the kit ends by its end record or the data");
  fuzz_check(k == kit_records, "the records the kit reads");
  fuzz_check(vcr_take(TAKE_AT, 0) == 1, "nothing to take at the end");
  // The end of the data stays the end (after an end record the player
  // reads no further).
  if (want.ended_by_data) fuzz_check(vcr_get(SUBTYPE_AT, COUNT_AT) == REC_END, "the end stays the end");
  // Rewound, the tape starts again with its first record.
  fuzz_check(play_rewind() == 1, "the tape rewinds");
  const int16_t first = vcr_get(SUBTYPE_AT, COUNT_AT);
  fuzz_check(first == (kit_records > 0 ? got[0].type : REC_END), "the first record again after a rewind");
  play_close();
  fuzz_check(open_files.empty(), "the player closes the tape");
  return 0;
}
