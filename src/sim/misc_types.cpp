// The area's misc object types.
#include "sim/misc_types.h"

#include <string>

#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/type_data.h"
#include "world/shape_table.h"

namespace {

// Reads one word of type t's entry. The offset is 4 + 4t + field, so the shape number of type 3
// lies at 4 + 12 + 2 = 18. misctbl_load must have set the chunk pointer; t is not compared with
// the number of types.
uint16_t chunk_word(int16_t t, uint16_t field) {
  const far_ptr c = ds_rd32(KV_MISC_CHUNK);
  return fp_rd16(far_seg(c), static_cast<uint16_t>(far_off(c) + MISC_CHUNK_TYPES + MISC_CHUNK_ENTRY * t + field));
}

}  // namespace

void misctbl_load(uint16_t area) {
  ds_wr32(KV_MISC_CHUNK, 0);
  ds_wr32(KV_MISC_RECS, 0);
  ds_wr32(KV_MISC_CHUNK, ts_load_chunk(res_name(area, KV_KIND_SHAPES), KV_MISC_TAG));
  const uint16_t path = res_name(area, KV_KIND_DATA);
  const uint16_t h = my_fopen(path, KV_READ_MODE);
  if (h == 0)
    host_fatal("misctbl_load: assertion at line %u for %s (the module name is not ported)", MISC_LINE_OPEN,
               dos_path_copy(path).c_str());
  // The length covers the whole file. The name and its NUL are taken off it below, once the name
  // has been read.
  const int32_t length = my_filelength(h);
  // The name ends at its NUL; one that runs to the end of the file is refused.
  std::string name;
  for (;;) {
    const int16_t ch = my_fgetc(h);
    if (ch < 0) {
      my_fclose(h);
      host_fatal("misctbl_load: %s: the name at its head has no end", dos_path_copy(path).c_str());
    }
    if (ch == 0) break;
    name.push_back(static_cast<char>(ch));
  }
  // The loop runs one step past the last character so that the NUL is stored as well: a name of 5
  // characters writes 6 bytes.
  for (size_t i = 0; i <= name.size(); ++i)
    ds_wr8(static_cast<uint16_t>(KV_AREA_DATA_NAME + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  const uint32_t rest = static_cast<uint32_t>(length) - static_cast<uint32_t>(name.size()) - 1;
  // The records and their end word stay inside one segment.
  if (rest > MISC_BYTES_MAX) {
    my_fclose(h);
    host_fatal("misctbl_load: %s: %u bytes of misc records, more than %u", dos_path_copy(path).c_str(),
               static_cast<unsigned>(rest), static_cast<unsigned>(MISC_BYTES_MAX));
  }
  // The 3 extra bytes make room for the end word when the count rounds up: 25 bytes give count 1,
  // the end word fills bytes 26 and 27, and 28 = 25 + 3 bytes are needed.
  const far_ptr block = mem_far_new(rest + 3, 0);
  if (block == 0) {
    my_fclose(h);
    host_fatal("misctbl_load: %s: no DOS memory for %u bytes of misc records", dos_path_copy(path).c_str(),
               static_cast<unsigned>(rest + 3));
  }
  ds_wr32(KV_MISC_RECS, block);
  const uint32_t got = rest == 0 ? 0 : my_hread(block, 1, static_cast<uint16_t>(rest), h);
  my_fclose(h);
  // Kept: (bytes + 1) / 26, so 25 trailing bytes count as a record.
  const auto count = static_cast<uint16_t>((got + 1) / MISC_REC_SIZE);
  ds_wr16(KV_MISC_COUNT, count);
  // The end word follows the counted records: 52 bytes read give (52 + 1) / 26 = 2 records and an
  // end word at offset 52.
  far_wr16(make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + MISC_REC_SIZE * count)), 0xFFFF);
}

void misctbl_free() {
  const far_ptr chunk = ds_rd32(KV_MISC_CHUNK);
  mem_far_delete(chunk);
  mem_far_delete(ds_rd32(KV_MISC_RECS));
  ds_wr32(KV_MISC_CHUNK, 0);
  ds_wr32(KV_MISC_RECS, 0);
}

uint16_t objtype_shape(int16_t t) { return chunk_word(t, MISC_CHUNK_SHAPE); }
uint16_t objtype_class(int16_t t) { return chunk_word(t, MISC_CHUNK_CLASS); }

// expand_group in near_grid.cpp takes a nonzero result as the sign of an anti-aircraft item and
// keeps such an item whatever its distance.
int16_t objtype_aa(int16_t t) {
  const uint16_t c = objtype_class(t);
  return c == 1 ? MISC_AA_CLASS1 : c == 2 ? MISC_AA_CLASS2 : 0;
}

// The first record with a matching id wins. Without a match out1 and out2 keep their old contents,
// so a caller that needs to notice this must preset them.
void objtype_names(int16_t id, uint16_t out1, uint16_t out2) {
  const far_ptr recs = ds_rd32(KV_MISC_RECS);
  const uint16_t seg = far_seg(recs);
  // Kept: the walk does not stop at the -1 end and wraps in the segment.
  for (uint32_t i = 0; i < MISC_SEARCH_RECORDS; ++i) {
    const auto rec = static_cast<uint16_t>(far_off(recs) + MISC_REC_SIZE * i);
    if (static_cast<int16_t>(fp_rd16(seg, rec)) != id) continue;
    for (uint16_t k = 0; k < 12; ++k) {
      ds_wr8(static_cast<uint16_t>(out1 + k), fp_rd8(seg, static_cast<uint16_t>(rec + MISC_POINT1 + k)));
      ds_wr8(static_cast<uint16_t>(out2 + k), fp_rd8(seg, static_cast<uint16_t>(rec + MISC_POINT2 + k)));
    }
    return;
  }
}
