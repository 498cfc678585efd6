// The torpedo table's loader.
#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/bullets.h"
#include "sim/ordnance.h"
#include "sim/torpedoes.h"
#include "sim/type_data_file.h"

// Reads the torpedo table whole, checks it as plain bytes, and only then takes arena space and
// copies the records in, so a refused file stops the game with the arena untouched. The count word
// must fit both the file's length and the room left: three types need 2 + 3 x 18 = 56 bytes in the
// file and 54 in the arena.
const char* torps_fault(const std::vector<uint8_t>& file, uint32_t room) {
  if (file.size() < 2) return "no record count";
  const uint32_t n = type_le16(file, 0);
  if (n < TORP_TYPES_MIN) return "fewer than two torpedo types";
  if (file.size() < 2 + n * TORP_REC_SIZE) return "fewer records than its count";
  if (n * TORP_REC_SIZE > room) return "more records than the mission arena holds";
  return nullptr;
}

void torps_load(uint16_t name) {
  const uint16_t path = res_name(name, KV_KIND_BULLETS);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) assert_fail(codeptr_far(TORPS_MODULE), TORPS_LINE_OPEN, path);
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  if (const char* fault = torps_fault(file, type_arena_room()))
    host_fatal("torps_load: %s: %s", type_ds_text(path).c_str(), fault);
  const uint16_t n = type_le16(file, 0);
  // The room is at most 65535 bytes, so after the check n x 18 fits 16 bits.
  const uint16_t table = arena_alloc(static_cast<uint16_t>(n * TORP_REC_SIZE));
  type_put_bytes(table, file, 2, size_t{n} * TORP_REC_SIZE);
  ds_wr16(KV_TORP_TABLE, table);
  ds_wr16(KV_TORP_CLASS, weapon_class_register(codeptr_far(TORP_UPDATE_FN), codeptr_far(TORP_DRAW_FN)));
}
