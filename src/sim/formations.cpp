// The formation tables.
#include "sim/formations.h"

#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/type_data.h"
#include "sim/type_data_file.h"

namespace {

// The vector is read without a bounds check: the caller must make sure that from + n bytes exist,
// as forms_load does with its size test.
far_ptr far_copy(const std::vector<uint8_t>& b, size_t from, size_t n) {
  const far_ptr block = mem_far_new(static_cast<uint32_t>(n), 0);
  if (block == 0) host_fatal("forms_load: no DOS memory for a %zu-byte formation table", n);
  for (size_t i = 0; i < n; ++i) lin_wr8(static_cast<uint32_t>(far_lin(block) + i), b[from + i]);
  return block;
}

}  // namespace

void forms_load() {
  const uint16_t path = res_name(KV_FORMS_NAME, KV_KIND_DATA);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0)
    host_fatal("forms_load: %s is missing (the module name and line are not ported)", type_ds_text(path).c_str());
  const std::vector<uint8_t> file = type_file_bytes(h);
  my_fclose(h);
  // Both tables need 408 + 448 = 856 bytes; further bytes are ignored. The test has to precede the
  // copies, which index the file directly.
  if (file.size() < size_t{FORM_PLANE_BYTES} + FORM_SHIP_BYTES)
    host_fatal("forms_load: %s: shorter than its two tables (%zu bytes)", type_ds_text(path).c_str(), file.size());
  // The ship table starts at byte 408, right behind the planes, yet its block is allocated first.
  // formation_offset reads through the plane pointer stored last.
  const far_ptr ships = far_copy(file, FORM_PLANE_BYTES, FORM_SHIP_BYTES);
  ds_wr32(KV_FORM_SHIPS, ships);
  ds_wr32(KV_FORM_PLANES, far_copy(file, 0, FORM_PLANE_BYTES));
}
