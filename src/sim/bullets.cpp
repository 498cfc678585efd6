// The bullet table.
#include "sim/bullets.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/bullet_fly.h"
#include "sim/ordnance.h"
#include "sim/type_data_file.h"

// The bullet table file is read whole and checked here against its own count and the arena's room
// before anything is allocated. The count word and the records then go into one arena block, with
// the table pointer set past the count, which is read back from two bytes before it. Loading also
// registers the bullet class.
const char* bullets_fault(const std::vector<uint8_t>& file, uint32_t room) {
  if (file.size() < 2) return "no record count";
  const uint32_t n = type_le16(file, 0);
  if (file.size() < 2 + n * BULLET_REC_SIZE) return "fewer records than its count";
  if (2 + n * BULLET_REC_SIZE > room) return "more records than the mission arena holds";
  return nullptr;
}

void bullets_load(uint16_t name) {
  const uint16_t path = res_name(name, KV_KIND_BULLETS);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0) assert_fail(codeptr_far(BULLETS_MODULE), BULLETS_LINE_OPEN, path);
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  if (const char* fault = bullets_fault(file, type_arena_room()))
    host_fatal("bullets_load: %s: %s", type_ds_text(path).c_str(), fault);
  const uint16_t n = type_le16(file, 0);
  // The size is cut to 16 bits, which is why the room check must come first: 4096 records need
  // 65538 bytes, which would become 2.
  const auto block = arena_alloc(static_cast<uint16_t>(2 + n * BULLET_REC_SIZE));
  type_put_bytes(block, file, 0, 2 + size_t{n} * BULLET_REC_SIZE);
  ds_wr16(KV_BULLET_TABLE, static_cast<uint16_t>(block + 2));
  ds_wr16(KV_BULLET_CLASS,
          weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
}

uint16_t bullet_count() {
  const uint16_t table = ds_rd16(KV_BULLET_TABLE);
  return table == 0 ? 0 : ds_rd16(static_cast<uint16_t>(table - 2));
}
