// The intro's own graphics driver and animation player on the synthetic
// release (see kit_release_intro.h).
#include "kit/kit_release_intro.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_mains.h"
#include "kit/kit_chunk.h"
#include "kit/kit_ttm.h"
#include "kit/kit_volume.h"

namespace kit {

namespace {

constexpr char RLI_PALETTE_FILE[] = "INTRO.PAL";
constexpr uint16_t RLI_HOLD_TICKS = 200;  // the last frame's hold

std::string rli_text(const Bytes& b) { return {b.begin(), b.end()}; }

// The intro's script name without the folder of its kind.
std::string rli_bare(const std::string& dos_name) {
  const size_t cut = dos_name.rfind('\\');
  return cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
}

// Each frame sets its delay and colour before the fill and then closes. Nothing clears the page
// between frames, and release_intro_page counts on that.
TtmScript rli_script(int i) {
  TtmScript s;
  for (int f = 0; f < RELEASE_INTRO_FRAMES; ++f) {
    // Scripts 1 to 4 load no palette, so their colours depend on script 0 having played first.
    if (f == 0 && i == 0) s.str(0xF05F, RLI_PALETTE_FILE);
    const ReleaseRect r = release_intro_rect(i, f);
    const uint8_t c = release_intro_colour(i, f);
    s.delay(release_intro_delay(f));
    s.op(0x2002, {c, c}).op(0xA104, {static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y),
                                     static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h)});
    s.end_frame();
  }
  return s;
}

}  // namespace

// One script's rectangles are 60 wide and 70 apart, so they never touch, while neighbouring
// scripts overlap by 16 rows. Script 4 frame 3 ends at column 285 and row 165, still on the 320 x
// 200 screen.
ReleaseRect release_intro_rect(int script, int frame) { return {16 + 70 * frame, 30 + 24 * script, 60, 40}; }
// Eight colours are set aside for each script and four used, so no two rectangles share one:
// script 4 frame 3 gets 40 + 32 + 3 = 75.
uint8_t release_intro_colour(int script, int frame) { return static_cast<uint8_t>(40 + 8 * script + frame); }
uint16_t release_intro_delay(int frame) { return frame + 1 < RELEASE_INTRO_FRAMES ? 3 : RLI_HOLD_TICKS; }

Bytes release_intro_palette() {
  Bytes b(768);
  // The factors 5, 9 and 13 are odd, so a component repeats only after 64 entries and the colours
  // 40 to 75 all differ. Entry 40 is 200 % 64 = 8, 371 % 64 = 51, 542 % 64 = 30.
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k) b[static_cast<size_t>(3 * c + k)] = static_cast<uint8_t>((c * (5 + 4 * k) + 11 * k) % 64);
  return b;
}

// The bytes are palette indices. The frame must stay below RELEASE_INTRO_FRAMES: frame 4 would
// start at x 296 and spill past column 319 into the next row.
std::vector<uint8_t> release_intro_page(int frame) {
  std::vector<uint8_t> px(320 * 200, 0);
  for (int f = 0; f <= frame; ++f) {
    const ReleaseRect r = release_intro_rect(0, f);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) px[static_cast<size_t>(y * 320 + x)] = release_intro_colour(0, f);
  }
  return px;
}

void release_write_intro_volume(const TempDir& dir, const std::vector<std::pair<std::string, Bytes>>& more) {
  VolumeSpec v;
  v.flags = RELEASE_INTRO_VOLUME_FLAGS;
  v.files.emplace_back(RLI_PALETTE_FILE, rli_text(pal_file(release_intro_palette(), {})));
  for (int i = 0; i < 5; ++i) v.files.emplace_back(rli_bare(intro_script_file(i, -1)), rli_text(ttm_file(rli_script(i))));
  for (const auto& [name, bytes] : more) v.files.emplace_back(name, rli_text(bytes));
  dir.write(RELEASE_INTRO_VOLUME, volume_build(v));
}

// The game comes first, as the driver block and the player's arrays are planted in its program.
ReleaseIntro::ReleaseIntro(const TempDir& running) : game_(std::make_unique<MainsGame>(PROG_INTRO, running)) {
  SynthProgram& p = game_->prog();
  drv_ = std::make_unique<GfxDriverVars>(
      [&p](const std::vector<uint8_t>& room) { return p.plant(room.data(), room.size()); }, 1);
  ttm_ = std::make_unique<TtmVars>(p, PROG_INTRO);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), game_->str("PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), game_->str("PAL:AMG:"));
  set_blk8(DRV_DAC_FLAG, 1);
  plant_pk_methods(layout_var(G_pk_methods));
  plant_flush_pairs({{DRV_PAGE_FRONT, DRV_PAGE_BACK}});
  ds_wr16(layout_var(G_ttm_str_slot), game_->str(std::string(99, ' ')));
}

ReleaseIntro::~ReleaseIntro() = default;

SynthProgram& ReleaseIntro::prog() { return game_->prog(); }

}  // namespace kit
