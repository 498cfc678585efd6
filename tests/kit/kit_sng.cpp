/*
 * Writes a bank of sounds as a chunk file, boxed or with its chunks at the top level, and plants
 * the tag paths that lead to them.
 */
#include "kit/kit_sng.h"

#include <cstring>
#include <utility>

#include "core/mem.h"
#include "sound/sng.h"

namespace kit {

Bytes sng_bank_file(const SngBank& b) {
  std::vector<Chunk> kids;
  for (const Bytes& r : b.sounds)
    kids.push_back(chunk_leaf("EFF:", packed_body(0, static_cast<uint32_t>(r.size()), r)));
  if (b.info)
    kids.push_back(chunk_leaf("INF:", *b.info));
  if (!b.with_bank)
    return chunk_file(kids);
  return chunk_file({chunk_box("BNK:", kids)});
}

void plant_sng_paths() {
  // Each text is written with its terminating zero. The bank path's 5 bytes just fill 267Ah to
  // 267Eh and the sound path's 9 bytes reach 2687h, so a longer text would run into the next
  // place.
  for (const auto& [at, s] : {std::pair{KV_SNG_PATH_BANK, SNG_KIT_BANK}, {KV_SNG_PATH_SOUND, SNG_KIT_SOUND},
                              {KV_SNG_PATH_INFO, SNG_KIT_INFO}})
    for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
}

}  // namespace kit
