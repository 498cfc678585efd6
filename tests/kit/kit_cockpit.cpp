/*
 * Builds a flight world on a headless VGA driver and gives it what the cockpit code reads: an
 * aircraft record, a plane pointing to its FMD block, and files in the game folder. The flight
 * program comes first because the chunk, driver and script variables are planted in its memory;
 * the seam recorder must exist before a view is set. Global hooks and the fill slot are swapped
 * while an object lives and put back by its destructor.
 */
#include "kit/kit_cockpit.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_dev.h"
#include "kit/kit_gauges.h"
#include "kit/kit_gfx.h"
#include "kit/kit_sliders.h"
#include "kit/kit_ttm.h"
#include "kit/kit_window_mask.h"
#include "flight/kv_seam.h"
#include "sim/cockpit_calls.h"
#include "world/frame_links.h"
#include "world/sky_draw.h"

namespace kit {

namespace {

// The fixed places the kit plants (the system's constants are not used, so
// that a wrong one shows).
constexpr uint16_t CKT_PLAYER_PLANE = 0x3B09;
constexpr uint8_t CKT_TYPE = 5, CKT_SLOT = 2;
constexpr uint16_t CKT_PLANE_BYTES = 200, CKT_FMD_BYTES = 160;
constexpr uint16_t CKT_DATA_FLAT = 0x06F8, CKT_EXT_SEPARATOR = 0x3723, CKT_PANEL_KIND = 0x05F2,
                   CKT_GAUGE_KIND = 0x05FA, CKT_GAUGE_MODE = 0x0308, CKT_CACHE_NAME = 0x0F38,
                   CKT_CACHE_READ = 0x0F85, CKT_CACHE_READ2 = 0x0F8B, CKT_CACHE_WRITE = 0x0F88, CKT_EMS_LEVEL = 0x0539;
// Ten scenes fit across 320 pixels; the last one, 87, lies at x 224, y 176 and ends at row 195,
// still on the 200-row screen.
constexpr int CKT_SCENES = 88;
// The scene log occupies the last probe, so a test must leave that one alone while logging.
constexpr int CKT_FILL_SLOT = 27, CKT_LOG_PROBE = PROBES - 1;
constexpr uint16_t CKT_READ_MODE = 0x05EB, CKT_MASK_KIND = 0x05F6, CKT_MASK_PATTERNS = 0x0F4D;  // 11 patterns 4 bytes apart

// The frame rendering's view number is the one view_get answers.
int16_t ckt_view_get() { return kv_seam().view_get(); }
// One saved copy for the whole program, so only one CockpitGame may live at a time: a second would
// save the first one's hooks over the originals.
frame_shell_hooks ckt_kept_shell;
view_window_hooks ckt_kept_window;

}  // namespace

CockpitGame::CockpitGame(const CockpitSpec& setup) {
  FlightSpec fs;
  fs.heap_at = SYNTH_BUSY_HEAP_AT;  // room for the driver's arrays and the records
  fs.arena_bytes = 0;               // the cockpit takes nothing from the mission arena
  flight_ = std::make_unique<SynthFlight>(fs);
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  // Checked before the hooks are swapped: a throw here skips the destructor, which would otherwise
  // be needed to restore them.
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("CockpitGame: gfx_init failed");
  model.mode13 = true;
  cockpit_calls_reset();
  ckt_kept_shell = frame_shell;
  ckt_kept_window = view_window;
  frame_shell.view_get = ckt_view_get;
  view_window = {nullptr, nullptr};  // the cockpit's own window routines
  flight_->set_aircraft_type(CKT_TYPE, 0, CKT_SLOT);
  aircraft = flight_->aircraft_rec(CKT_SLOT);
  // The name goes to offsets 10 to 24 and is cut after 15 characters; no terminator is written
  // here.
  for (size_t i = 0; i < setup.aircraft.size() && i < 15; ++i)
    ds_wr8(static_cast<uint16_t>(aircraft + 10 + i), static_cast<uint8_t>(setup.aircraft[i]));
  // Two word arrays side by side: view 2 has its height (190 by default) at offset 44 and its
  // centre row (95) at 52.
  for (uint16_t v = 0; v < 4; ++v) {
    ds_wr16(static_cast<uint16_t>(aircraft + 40 + 2 * v), static_cast<uint16_t>(setup.window_h[v]));
    ds_wr16(static_cast<uint16_t>(aircraft + 48 + 2 * v), static_cast<uint16_t>(setup.centre[v]));
  }
  ds_wr8(static_cast<uint16_t>(aircraft + 83), setup.exhaust_flags);
  plane = flight_->plant(std::vector<uint8_t>(CKT_PLANE_BYTES, 0));
  fmd = flight_->plant(std::vector<uint8_t>(CKT_FMD_BYTES, 0));
  // Must be the type that set_aircraft_type tied to the slot above, or the plane would lead to
  // another aircraft record.
  ds_wr8(static_cast<uint16_t>(plane + 25), CKT_TYPE);
  ds_wr16(static_cast<uint16_t>(plane + 102), fmd);
  ds_wr16(CKT_PLAYER_PLANE, plane);
  ttm_ = std::make_unique<TtmVars>(flight_->prog(), PROG_KV);
  seam_ = std::make_unique<SeamRecorder>();
  set_view(setup.view);
}

// Repeating the current state does nothing. Without that check a second switch-on would save the
// probe itself as the old routine, and the forwarding call would then enter the probe again
// without end.
void CockpitGame::log_scenes(bool on) {
  const auto slot = static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * CKT_FILL_SLOT);
  if (on == logging_) return;
  logging_ = on;
  if (!on) {
    ds_wr32(slot, slot27_);
    probe_action(CKT_LOG_PROBE, nullptr);
    return;
  }
  slot27_ = ds_rd32(slot);
  probe_action(CKT_LOG_PROBE, [this] {
    // The newest recorded call is the one being handled; its two arguments go on to the saved
    // routine.
    const std::vector<uint16_t>& a = probe_calls().back().args;
    const int colour = drv_rd8(DRV_FILL_COL);
    // Colours 3, 3, 4, 3 are logged as 3, 4, 3. After take_scenes the list is empty, so a repeat
    // of the last colour is noted again.
    if (scenes_.empty() || scenes_.back() != colour) scenes_.push_back(colour);
    codeptr_call(slot27_, a.at(0), a.at(1));
  });
  ds_wr32(slot, probe_far(CKT_LOG_PROBE));
}

std::vector<int> CockpitGame::take_scenes() {
  std::vector<int> out;
  out.swap(scenes_);
  return out;
}

CockpitGame::Rect CockpitGame::scene_rect(int scene) {
  // Scene 37 gives x 224, y 66. Rectangles are 30 x 20 in cells of 32 x 22, so neighbours never
  // touch.
  return {static_cast<int16_t>((scene % 10) * 32), static_cast<int16_t>((scene / 10) * 22), 30, 20};
}

void plant_cockpit_texts(SynthProgram& p) {
  ds_wr16(CKT_DATA_FLAT, 1);
  p.put_str(CKT_EXT_SEPARATOR, ".");
  p.put_str(CKT_PANEL_KIND, "TTM");
  p.put_str(CKT_GAUGE_KIND, "GAU");
  p.put_str(CKT_GAUGE_MODE, "rb");
  p.put_str(CKT_CACHE_NAME, "VIEWS.DAT");
  p.put_str(CKT_CACHE_READ, "rb");
  p.put_str(CKT_CACHE_READ2, "rb");
  p.put_str(CKT_CACHE_WRITE, "wb");
  ds_wr8(CKT_EMS_LEVEL, 0);
  p.put_str(CKT_MASK_KIND, "MSK");
  p.put_str(CKT_READ_MODE, "rb");
  const char* tags = "0123X0DX123";
  // "%s" and one tag make three characters, which with the terminator fill the 4-byte spacing
  // exactly: pattern 4, "%sX", is at 0F5Dh. A longer pattern would run into the next.
  for (uint16_t i = 0; i < 11; ++i) p.put_str(static_cast<uint16_t>(CKT_MASK_PATTERNS + 4 * i), std::string("%s") + tags[i]);
}

void CockpitGame::put_cockpit(const std::string& name) {
  plant_cockpit_texts(flight_->prog());
  TtmScript s;
  for (int n = 0; n < CKT_SCENES; ++n) {
    const Rect r = scene_rect(n);
    // Each scene is a frame of its own, with its number as the colour, so a fill identifies its
    // scene.
    s.op(0x2002, {static_cast<uint16_t>(n), static_cast<uint16_t>(n)})
        .op(0xA104, {static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w),
                     static_cast<uint16_t>(r.h)})
        .end_frame();
  }
  const Bytes script = ttm_file(s);
  put_file(name + ".TTM", std::string(script.begin(), script.end()));
  GaugeLayout layout;
  layout.tile_row = 250;  // below the screen: no tiles drawn
  const Bytes lay = gauge_layout_file(layout);
  put_file(name + ".GAU", std::string(lay.begin(), lay.end()));
  const Bytes set = slider_set_file(1, 4, 4);
  put_file(layout.set + ".GAU", std::string(set.begin(), set.end()));
  put_file(layout.tiles + ".GAU", std::string(set.begin(), set.end()));
  // Window masks of one band over the whole screen: "<name><tag>.MSK" per view.
  MaskSpec open;
  open.bands = {{0, 199}};
  const Bytes empty = mask_file(open);
  // Only the masks of views 0 to 3 are written; a test of the extra variants adds its own X or D
  // file.
  for (const char* t : {"0", "1", "2", "3"}) put_file(name + t + ".MSK", std::string(empty.begin(), empty.end()));
}

CockpitGame::~CockpitGame() {
  // Runs while the flight program's memory still exists, since switching off writes the driver
  // slot back; the members are destroyed after this body.
  log_scenes(false);
  frame_shell = ckt_kept_shell;
  view_window = ckt_kept_window;
  seam_.reset();
  gfx_driver_reset();
}

std::string CockpitGame::file(const std::string& name) const {
  // A missing file reads as an empty string, just like an empty one; has_file tells them apart.
  std::ifstream in(flight_->dir().path() / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool CockpitGame::has_file(const std::string& name) const {
  return std::filesystem::exists(flight_->dir().path() / name);
}

void CockpitGame::put_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(flight_->dir().path() / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kit
