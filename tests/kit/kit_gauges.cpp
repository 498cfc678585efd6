/*
 * Encodes gauge layout files and reads the finished records back from far memory, both by offsets
 * written out here. A GaugeGame builds the synthetic flight, the chunk variables and the driver
 * variables in that order, starts the VGA driver, plants the strings, and only then swaps in the
 * fake view hooks. The fakes work through globals that the constructor resets, so only one
 * GaugeGame should live at a time.
 */
#include "kit/kit_gauges.h"

#include <stdexcept>

#include "core/mem.h"
#include "dos/res_name.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "kit/kit_sliders.h"
#include "world/frame_links.h"
#include "world/sky_draw.h"

namespace kit {

namespace {

// The places, from the layout's description rather than the product's
// constants, so that a wrong constant shows.
constexpr uint16_t KG_RECS = 0x3F4E;
constexpr uint16_t KG_REC_BYTES = 44;
constexpr uint16_t KG_KIND = 0x05FA;
constexpr uint16_t KG_MODE = 0x0308;
constexpr uint16_t KG_FORMATS[] = {0x1106, 0x110C, 0x1112, 0x1118};

// Takes 14 bytes whatever the length: a short name is padded with zeros, a name of 14 characters
// gets no end byte, and a longer one is cut.
void kg_name(Bytes& out, const std::string& s) {
  for (size_t i = 0; i < 14; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
void kg_word(Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

int16_t kg_view_get() { return gauge_view; }

// With the clip off its edges may be stale, so the left, right and top are opened to the full
// screen before the bottom is set; with it on they are kept. The call is counted even when the
// clip is left alone.
int16_t kg_clip_to_view() {
  ++gauge_clip_calls;
  if (gauge_view_bottom >= 0) {
    if (blk8(DRV_CLIP_ON) == 0) {
      set_blk16(DRV_CLIP_X1, 0);
      set_blk16(DRV_CLIP_X2, static_cast<uint16_t>(blk16(DRV_SCR_W) - 1));
      set_blk16(DRV_CLIP_Y1, 0);
    }
    set_blk16(DRV_CLIP_Y2, static_cast<uint16_t>(gauge_view_bottom));
    set_blk8(DRV_CLIP_ON, 1);
  }
  return static_cast<int16_t>(blk16(DRV_CLIP_Y2));
}

}  // namespace

int16_t gauge_view = 0;
int16_t gauge_view_bottom = -1;
int gauge_clip_calls = 0;

Bytes gauge_layout_file(const GaugeLayout& layout) {
  Bytes out;
  kg_name(out, layout.tiles);
  kg_word(out, layout.tile_row);
  kg_name(out, layout.set);
  // Any negative count stands for the real number; other values let the count word disagree with
  // the records that follow.
  kg_word(out, layout.count >= 0 ? layout.count : static_cast<int>(layout.gauges.size()));
  for (const GaugeSpec& g : layout.gauges) {
    kg_word(out, g.id);
    kg_name(out, g.face);
    for (const int v : {g.frame, g.x, g.y, g.dx, g.dy, g.scale}) kg_word(out, v);
  }
  return out;
}

far_ptr gauge_record_at(int i) {
  const far_ptr recs = ds_rd32(KG_RECS);
  // Only the offset moves, never the segment: record 2 lies 88 bytes past record 0.
  return make_far(far_seg(recs), static_cast<uint16_t>(far_off(recs) + i * KG_REC_BYTES));
}

GaugeRecord gauge_record(int i) {
  const uint32_t a = far_lin(gauge_record_at(i));
  auto w = [&](uint32_t k) { return static_cast<int16_t>(lin_rd16(a + k)); };
  GaugeRecord r{};
  r.id = lin_rd16(a);
  // Stops at a zero or after 14 characters, so a name without its end does not run into the
  // rectangles at +16.
  for (uint32_t k = 0; k < 14 && lin_rd8(a + 2 + k) != 0; ++k) r.face.push_back(static_cast<char>(lin_rd8(a + 2 + k)));
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t k = 0; k < 4; ++k) r.rect[p][k] = w(16 + 8 * p + 2 * k);
  r.frame = w(32);
  r.x = w(34);
  r.y = w(36);
  r.dx = w(38);
  r.dy = w(40);
  r.scale = w(42);
  return r;
}

struct GaugeGame::Impl {
  std::unique_ptr<SynthFlight> flight;
  std::unique_ptr<ChunkVars> chunks;
  std::unique_ptr<GfxDriverVars> drv;
  frame_shell_hooks shell{};
  view_window_hooks window{};
};

GaugeGame::GaugeGame() : impl_(std::make_unique<Impl>()) {
  impl_->flight = std::make_unique<SynthFlight>();
  flight_ = impl_->flight.get();
  impl_->chunks = std::make_unique<ChunkVars>(flight_->prog());
  // The room is planted through flight_, which therefore has to be set before this.
  impl_->drv = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("GaugeGame: gfx_init failed");
  flight_->prog().put_str(KG_KIND, "GAU");
  flight_->prog().put_str(KG_MODE, "rb");
  flight_->prog().put_str(KV_EXT_SEPARATOR, ".");
  ds_wr16(KV_DATA_FLAT, 1);
  for (const uint16_t f : KG_FORMATS) flight_->prog().put_str(f, "%d");
  // The hooks are saved and replaced after gfx_init, since a throw there would skip the destructor
  // that puts them back.
  impl_->shell = frame_shell;
  impl_->window = view_window;
  gauge_view = 0;
  gauge_view_bottom = -1;
  gauge_clip_calls = 0;
  frame_shell.view_get = kg_view_get;
  view_window.clip_to_view = kg_clip_to_view;
}

GaugeGame::~GaugeGame() {
  frame_shell = impl_->shell;
  view_window = impl_->window;
  gfx_driver_reset();
}

void GaugeGame::put_file(const std::string& name, const Bytes& bytes) const {
  flight_->dir().write(name, std::string(bytes.begin(), bytes.end()));
}

void GaugeGame::put_layout(const std::string& name, const GaugeLayout& layout, int frames, int w, int h) const {
  put_file(name + ".GAU", gauge_layout_file(layout));
  put_file(layout.set + ".GAU", slider_set_file(frames, w, h));
}

}  // namespace kit
