// Kit: string-pool files, the block font, the message game and the pixel
// model of a message box.
#include "kit/kit_str_pool.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_ems.h"

namespace kit {

namespace {

// Places of the flight program's image, from the file format's description
// rather than the product's constants.
constexpr uint16_t SPK_NAME_AT = 0x0246, SPK_KIND_AT = 0x024F;
constexpr uint16_t SPK_MSG_FONT = 0x3F2E, SPK_MSG_TIME = 0x18CC;
constexpr uint32_t SPK_POOL_MODULE = 0x3A52'0000, SPK_WRAP_MODULE = 0x3A52'0020;
constexpr uint16_t SPK_POOLS_MAPPED = 0x207E, SPK_EMS_PRESENT = 0x1FEC;

void spk_put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void spk_far_text(uint32_t file_addr, const std::string& s) {
  const uint32_t lin = far_lin(codeptr_far(file_addr));
  for (size_t k = 0; k <= s.size(); ++k) lin_wr8(static_cast<uint32_t>(lin + k), k < s.size() ? static_cast<uint8_t>(s[k]) : 0);
}

}  // namespace

Bytes str_pool_bytes(const std::vector<std::vector<std::string>>& groups) {
  size_t tables = 2 * groups.size();
  for (const auto& g : groups) tables += 2 * g.size();
  size_t texts = 0;
  for (const auto& g : groups)
    for (const auto& t : g) texts += t.size() + 1;
  Bytes b(tables + texts, 0);
  size_t table_at = 2 * groups.size();
  size_t text_at = tables;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    spk_put16(b, 2 * gi, static_cast<uint16_t>(table_at / 2));
    for (const auto& t : groups[gi]) {
      spk_put16(b, table_at, static_cast<uint16_t>(text_at));
      table_at += 2;
      for (char c : t) b[text_at++] = static_cast<uint8_t>(c);
      b[text_at++] = 0;
    }
  }
  return b;
}

Bytes str_pool_file(const Bytes& pool, int count) {
  Bytes b(2, 0);
  spk_put16(b, 0, static_cast<uint16_t>(count < 0 ? pool.size() : static_cast<size_t>(count)));
  b.insert(b.end(), pool.begin(), pool.end());
  return b;
}

uint8_t sp_glyph_row(uint8_t c, int r) {
  if (c == ' ') return 0;
  if (r == 0) return 0xFC;
  return static_cast<uint8_t>(((c * (r + 2) + r) & 0x3F) << 2);
}

void plant_sp_font(SynthProgram& p, int s) {
  Bytes glyphs;
  for (int c = SP_FONT_FIRST; c < SP_FONT_FIRST + SP_FONT_COUNT; ++c)
    for (int r = 0; r < SP_FONT_H; ++r) glyphs.push_back(sp_glyph_row(static_cast<uint8_t>(c), r));
  const uint16_t at = p.plant(glyphs.data(), glyphs.size());
  const auto u = static_cast<uint16_t>(s);
  ds_wr8(static_cast<uint16_t>(layout_var(G_font_kind) + u), 0);
  ds_wr8(static_cast<uint16_t>(layout_var(G_font_uline) + u), 0);
  set_blk8(static_cast<uint16_t>(DRV_FONT_W + u), SP_FONT_W);
  set_blk8(static_cast<uint16_t>(DRV_FONT_H + u), SP_FONT_H);
  set_blk8(static_cast<uint16_t>(DRV_FONT_FIRST + u), SP_FONT_FIRST);
  set_blk8(static_cast<uint16_t>(DRV_FONT_COUNT + u), SP_FONT_COUNT);
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_glyphs) + 4 * u), make_far(cur_dgroup, at));
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_ofs) + 4 * u), 0);
  ds_wr32(static_cast<uint16_t>(layout_var(G_font_wid) + 4 * u), 0);
}

MsgGame::MsgGame(const MsgGameSpec& setup) {
  SynthProgram& p = f().prog();
  table_ = std::make_unique<layout_table>(*prog_layout);
  // The EMS library's handle table is longer than the synthetic stride.
  const std::vector<uint8_t> room(64, 0);
  layout_set_var(*table_, G_ems_handles, p.plant(room.data(), room.size()));
  layout_set_var(*table_, G_ems_present, SPK_EMS_PRESENT);
  use_ = std::make_unique<UseLayout>(table_.get());
  ems_install();
  emm_pools_clear();
  ds_wr16(SPK_POOLS_MAPPED, 0xFFFF);
  drv_ = std::make_unique<GfxDriverVars>([&p](const std::vector<uint8_t>& r) { return p.plant(r.data(), r.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("MsgGame: gfx_init failed");
  plant_sp_font(p, SP_MSG_FONT_SLOT);
  ds_wr16(SPK_MSG_FONT, SP_MSG_FONT_SLOT);
  ds_wr16(SPK_MSG_TIME, static_cast<uint16_t>(setup.msg_time));
  p.put_str(SPK_NAME_AT, "STRINGS");
  p.put_str(SPK_KIND_AT, "STP");
  spk_far_text(SPK_POOL_MODULE, "STRPOOL");
  spk_far_text(SPK_WRAP_MODULE, "WRAP");
}

MsgGame::~MsgGame() { gfx_driver_reset(); }

void MsgGame::put_file(const Bytes& bytes) { write(SP_POOL_FILE, std::string(bytes.begin(), bytes.end())); }

void MsgGame::load_pool(const std::vector<std::vector<std::string>>& groups) {
  put_file(str_pool_file(str_pool_bytes(groups)));
  str_pool_load();
}

far_ptr MsgGame::far_str(const std::string& s) { return make_far(cur_dgroup, plant_str(s)); }

void model_msg_box(std::vector<uint8_t>& pic, int y, int h, uint8_t fg, const std::vector<std::string>& lines) {
  auto put = [&pic](int x, int yy, uint8_t c) {
    if (x >= 0 && x < 320 && yy >= 0 && yy < 200) pic[static_cast<size_t>(yy * 320 + x)] = c;
  };
  for (int yy = y; yy < y + h; ++yy)
    for (int x = 0; x < 320; ++x) {
      uint8_t c = 200;
      if (yy == y) c = 198;
      if (yy == y + h - 1) c = 201;
      if (x == 0 || x == 319) c = 199;
      put(x, yy, c);
    }
  for (size_t k = 0; k < lines.size(); ++k) {
    int x = 4;
    const int top = y + 2 + static_cast<int>(k) * SP_FONT_H;
    for (char ch : lines[k]) {
      for (int r = 0; r < SP_FONT_H; ++r)
        for (int b = 0; b < SP_FONT_W; ++b)
          if (sp_glyph_row(static_cast<uint8_t>(ch), r) & (0x80 >> b)) put(x + b, top + r, fg);
      x += SP_FONT_W;
    }
  }
}

}  // namespace kit
