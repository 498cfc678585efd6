// Table files of 12-byte records.
#include "sim/bxl.h"

#include "core/host/host.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "sim/fields.h"
#include "sim/type_data_file.h"

using namespace fields;

namespace {


// Record files are loaded either into the mission arena, filed under a slot, or into the near heap
// for the caller. Both ways read and check the whole file first, then allocate a header and a
// record block and fill them. The slot array must be allocated before a slot is loaded or read.
constexpr far_ptr NO_MODULE = 0;

// Reads the table file at name; false when it does not open. A file
// refused by its checks stops the game before anything is allocated.
bool read_table(uint16_t name, uint16_t mode, uint32_t room, const char* who, std::vector<uint8_t>* file) {
  const uint16_t h = my_fopen(name, mode);
  if (h == 0) return false;
  *file = type_file_bytes(h);
  my_fclose(h);
  if (const char* fault = bxl_fault(*file, room)) host_fatal("%s: %s: %s", who, type_ds_text(name).c_str(), fault);
  return true;
}

void fill(uint16_t header, uint16_t records, const std::vector<uint8_t>& file) {
  type_put_bytes(header, file, 0, BXL_FILE_HEADER);
  // The file's 6 header bytes fill the front of the 8-byte header, and the record pointer takes
  // the last 2. With a count of 3 the records are file bytes 6 to 41.
  type_put_bytes(records, file, BXL_FILE_HEADER, size_t{file[0]} * BXL_REC_SIZE);
  ds_wr16(at(header, BXL_RECORDS), records);
}

}  // namespace

const char* bxl_fault(const std::vector<uint8_t>& file, uint32_t room) {
  // This must come before the count byte is read, since an empty file has none.
  if (file.size() < BXL_FILE_HEADER) return "shorter than its header";
  const uint32_t n = file[BXL_COUNT];
  if (n > BXL_MAX_RECORDS) return "more than 22 records";
  if (file.size() < BXL_FILE_HEADER + n * BXL_REC_SIZE) return "fewer records than its count";
  // The header grows from 6 bytes in the file to 8 in memory, so 22 records take 270 bytes of file
  // but 272 of room.
  if (BXL_HEADER_SIZE + n * BXL_REC_SIZE > room) return "larger than the mission arena holds";
  return nullptr;
}

void bxl_table(uint16_t count) { ds_wr16(KV_BXL_SLOTS, arena_alloc(static_cast<uint16_t>(count * BXL_SLOT_BYTES))); }

void bxl_load_slot(int16_t slot, uint16_t name) {
  const uint16_t slots = ds_rd16(KV_BXL_SLOTS);
  if (slots == 0) host_fatal("bxl_load_slot: the table slots are not allocated");
  std::vector<uint8_t> file;
  if (!read_table(name, KV_BXL_MODE_ARENA, type_arena_room(), "bxl_load_slot", &file)) return;
  const uint16_t header = arena_alloc(BXL_HEADER_SIZE);
  const uint16_t records = arena_alloc(static_cast<uint16_t>(file[BXL_COUNT] * BXL_REC_SIZE));
  fill(header, records, file);
  // Stored last, so the slot never points at a header that is not filled yet.
  ds_wr16(at(slots, 2u * static_cast<uint16_t>(slot)), header);
}

far_ptr bxl_load(uint16_t name) {
  std::vector<uint8_t> file;
  // The largest room value lets the size check pass; a full heap shows up as a 0 from the
  // allocations below.
  if (!read_table(name, KV_BXL_MODE_HEAP, 0xFFFFFFFFu, "bxl_load", &file)) return 0;
  const uint16_t header = mem_new(BXL_HEADER_SIZE, 0, NO_MODULE, 0);
  const uint16_t records = mem_new(static_cast<uint16_t>(file[BXL_COUNT] * BXL_REC_SIZE), 0, NO_MODULE, 0);
  // Either allocation may fail alone, so whichever succeeded is released before the game stops.
  if (header == 0 || records == 0) {
    if (header != 0) mem_delete(header, 0, NO_MODULE, 0);
    if (records != 0) mem_delete(records, 0, NO_MODULE, 0);
    host_fatal("bxl_load: %s: no room on the near heap", type_ds_text(name).c_str());
  }
  fill(header, records, file);
  return make_far(cur_dgroup, header);
}

void bxl_get(int16_t slot, uint16_t out) {
  const uint16_t slots = ds_rd16(KV_BXL_SLOTS);
  if (slots == 0) host_fatal("bxl_get: the table slots are not allocated");
  ds_wr16(out, ds_rd16(at(slots, 2u * static_cast<uint16_t>(slot))));
}
