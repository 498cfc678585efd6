// Kit: the message game, a running flight program for the string pool and
// the message lines.
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_ems.h"
#include "kit/kit_str_pool.h"

namespace kit {

namespace {

// Places of the flight program's image, from its description rather than
// the product's constants.
constexpr uint16_t SPG_NAME_AT = 0x0246, SPG_KIND_AT = 0x024F;
constexpr uint16_t SPG_MSG_FONT = 0x3F2E, SPG_MSG_TIME = 0x18CC;
constexpr uint32_t SPG_POOL_MODULE = 0x3A52'0000, SPG_WRAP_MODULE = 0x3A52'0020;
constexpr uint16_t SPG_POOLS_MAPPED = 0x207E, SPG_EMS_PRESENT = 0x1FEC;

// The loop runs to k = s.size() inclusive, so "WRAP" writes five bytes, the last one the closing
// 0.
void spg_far_text(uint32_t file_addr, const std::string& s) {
  const uint32_t lin = far_lin(codeptr_far(file_addr));
  for (size_t k = 0; k <= s.size(); ++k) lin_wr8(static_cast<uint32_t>(lin + k), k < s.size() ? static_cast<uint8_t>(s[k]) : 0);
}

}  // namespace

MsgGame::MsgGame(const MsgGameSpec& setup) : TypesGame(FlightSpec{.heap_at = setup.heap_at}) {
  SynthProgram& p = f().prog();
  // The table is a copy of the layout in force, so moving the two EMS variables leaves the
  // original as it was. use_ is given a pointer to this copy; declared after table_, it is
  // destroyed before it.
  table_ = std::make_unique<layout_table>(*prog_layout);
  // The EMS library's handle table is longer than the synthetic stride.
  const std::vector<uint8_t> room(64, 0);
  layout_set_var(*table_, G_ems_handles, p.plant(room.data(), room.size()));
  layout_set_var(*table_, G_ems_present, SPG_EMS_PRESENT);
  use_ = std::make_unique<UseLayout>(table_.get());
  ems_install();
  emm_pools_clear();
  ds_wr16(SPG_POOLS_MAPPED, 0xFFFF);
  drv_ = std::make_unique<GfxDriverVars>([&p](const std::vector<uint8_t>& r) { return p.plant(r.data(), r.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("MsgGame: gfx_init failed");
  const Bytes glyphs = sp_font_glyphs();
  // The glyphs are planted first because the font slot takes their near offset, which plant
  // returns.
  plant_sp_font(SP_MSG_FONT_SLOT, p.plant(glyphs.data(), glyphs.size()));
  ds_wr16(SPG_MSG_FONT, SP_MSG_FONT_SLOT);
  ds_wr16(SPG_MSG_TIME, static_cast<uint16_t>(setup.msg_time));
  plant_str_pool_names(p);
}

void plant_str_pool_names(SynthProgram& p) {
  p.put_str(SPG_NAME_AT, "STRINGS");
  p.put_str(SPG_KIND_AT, "STP");
  spg_far_text(SPG_POOL_MODULE, "STRPOOL");
  spg_far_text(SPG_WRAP_MODULE, "WRAP");
}

// A destructor's body runs before its members are destroyed, so the driver is reset while drv_ and
// the layout copy still exist.
MsgGame::~MsgGame() { gfx_driver_reset(); }

void MsgGame::put_file(const Bytes& bytes) { write(SP_POOL_FILE, std::string(bytes.begin(), bytes.end())); }

void MsgGame::load_pool(const std::vector<std::vector<std::string>>& groups) {
  // The file has to be in place before the load. str_pool_load is passed no name, so SP_POOL_FILE
  // must agree with the name and kind that plant_str_pool_names puts in the data segment.
  put_file(str_pool_file(str_pool_bytes(groups)));
  str_pool_load();
}

far_ptr MsgGame::far_str(const std::string& s) { return make_far(cur_dgroup, plant_str(s)); }

}  // namespace kit
