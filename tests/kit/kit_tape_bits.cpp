// Kit: the bit stream's and Huffman tables' running flight program.
#include "kit/kit_tape_bits.h"

#include <filesystem>
#include <vector>

#include "dos/ems_pool.h"
#include "flight/bit_stream.h"
#include "flight/huffman.h"
#include "kit/kit_ems.h"

namespace kit {

// Readies a running flight program for the bit stream and the Huffman tables, and reads back the
// files they leave. The constructor copies the current layout, gives two EMS variables new places
// in the copy and puts the copy in force before it installs EMS. The stream's sizes, masks and
// open modes are planted last.
TapeBitsGame::TapeBitsGame(const TapeBitsSpec& setup) {
  SynthProgram& p = f().prog();
  table_ = std::make_unique<layout_table>(*prog_layout);
  // The EMS library's handle table is longer than the synthetic stride.
  const std::vector<uint8_t> room(64, 0);
  layout_set_var(*table_, G_ems_handles, p.plant(room.data(), room.size()));
  layout_set_var(*table_, G_ems_present, 0x1FEC);
  use_ = std::make_unique<UseLayout>(table_.get());
  ems_install();
  emm_pools_clear();
  ds_wr16(KV_POOL_MAPPED, 0xFFFF);
  p.put_str(p.var(G_data_prefix), "");
  plant_bit_stream_image(p, setup);
}

void plant_bit_stream_image(SynthProgram& p, const TapeBitsSpec& setup) {
  ds_wr16(KV_BS_CACHE_BYTES, setup.cache_bytes);
  ds_wr16(KV_BS_FILL_BYTES, setup.fill_bytes);
  // The mask for bit i is 1 << i, so the eight bytes run 1, 2, 4 up to 128.
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(KV_BS_MASKS + i), static_cast<uint8_t>(1u << i));
  p.put_str(KV_BS_READ_MODE, "rb");
  p.put_str(KV_BS_WRITE_MODE, "wb");
  p.put_str(KV_BS_APPEND_MODE, "ab");
  p.put_str(KV_HUFF_LOAD_MODE, "rb");
}

// Members go in reverse order of declaration, so use_ is destroyed before the table it was given a
// pointer to.
TapeBitsGame::~TapeBitsGame() = default;

far_ptr TapeBitsGame::far_buffer(uint16_t n) {
  const std::vector<uint8_t> zero(n, 0);
  return make_far(cur_dgroup, f().prog().plant(zero.data(), zero.size()));
}

std::string TapeBitsGame::file(const std::string& name) {
  // A missing file and an empty one both give ""; exists() tells them apart.
  return exists(name) ? f().dir().read(name) : std::string();
}

bool TapeBitsGame::exists(const std::string& name) { return std::filesystem::exists(f().dir().path() / name); }

}  // namespace kit
