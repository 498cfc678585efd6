// The bomb table's loader (apart from the bombs' flight, so that the table
// loaders' fuzz target links it alone).
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/bombs.h"
#include "sim/ordnance.h"
#include "sim/type_data_file.h"

// Loads the bomb table into the mission arena and registers the bomb class. bombs_load reads the
// whole file first and lets bombs_fault compare its sizes before any arena memory is taken; a
// fault goes to host_fatal.
const char* bombs_fault(const std::vector<uint8_t>& file, uint32_t room) {
  if (file.size() < 2) return "no record count";
  // The count is widened to 32 bits because 65535 records would need 655352 bytes.
  const uint32_t n = type_le16(file, 0);
  if (file.size() < 2 + n * BOMB_REC_SIZE) return "fewer records than its count";
  if (2 + n * BOMB_REC_SIZE > room) return "more records than the mission arena holds";
  return nullptr;
}

void bombs_load(uint16_t name) {
  const uint16_t path = res_name(name, KV_KIND_BOMBS);
  const uint16_t h = my_fopen(path, KV_BOMB_OPEN_MODE);
  if (h == 0) assert_fail(codeptr_far(BOMBS_MODULE), BOMBS_LINE_OPEN, path);
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  if (const char* fault = bombs_fault(file, type_arena_room()))
    host_fatal("bombs_load: %s: %s", type_ds_text(path).c_str(), fault);
  const uint16_t n = type_le16(file, 0);
  const auto block = arena_alloc(u16(2 + n * BOMB_REC_SIZE));
  type_put_bytes(block, file, 0, 2 + size_t{n} * BOMB_REC_SIZE);
  // The pointer skips the count word, which bomb_count() reads back at table - 2.
  ds_wr16(KV_BOMB_TABLE, u16(block + 2));
  ds_wr16(KV_BOMB_CLASS_NUM, weapon_class_register(codeptr_far(BOMB_UPDATE_FN), 0));
}
