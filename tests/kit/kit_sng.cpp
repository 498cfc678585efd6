#include "kit/kit_sng.h"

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

void plant_sng_paths(const SynthProgram& p) {
  p.put_str(KV_SNG_PATH_BANK, SNG_KIT_BANK);
  p.put_str(KV_SNG_PATH_SOUND, SNG_KIT_SOUND);
  p.put_str(KV_SNG_PATH_INFO, SNG_KIT_INFO);
}

}  // namespace kit
