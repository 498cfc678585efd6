/*
 * Starts the graphics driver on a synthetic flight program so that tests can draw a horizon and
 * read the back page as pixels. The fake celestial routine and the replacement line hook carry no
 * object of their own, so they reach the live HorizonGame or ShellDrawRecorder through a
 * file-level pointer. Each constructor sets its pointer and each destructor clears it, so keep at
 * most one object of each kind alive at a time.
 */
#include "kit/kit_horizon.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "world/horizon.h"
#include "world/r3d_state.h"
#include "world/shell_report.h"

namespace kit {

namespace {

HorizonGame* g_active_horizon = nullptr;
ShellDrawRecorder* drawing = nullptr;
constexpr uint32_t CELESTIAL_AT = 0x7F00'0010;  // a synthetic file-relative address

uint32_t fake_celestial(const uint16_t*, unsigned) {
  ++g_active_horizon->celestial_calls;
  const std::vector<uint8_t> p = g_active_horizon->page();
  // Counts the watched colour at the moment of the call, which shows how much of it had been
  // painted before the celestial routine ran.
  g_active_horizon->watched_at_call.push_back(static_cast<int>(std::count(p.begin(), p.end(), g_active_horizon->watch)));
  return 0;
}

}  // namespace

HorizonGame::HorizonGame(int id) {
  FlightSpec setup;
  setup.id = id;
  f_ = std::make_unique<SynthFlight>(setup);
  vga_init();
  gfx_driver_reset();
  ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, 1);
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("HorizonGame: gfx_init failed");
  if (sky_alloc() == 0) throw std::runtime_error("HorizonGame: sky_alloc failed");
  set_blk8(DRV_FILL_COL2, 0);
  view(8, 160, 100);
  window(0, 0, 319, 199);
  clear_page(0);
  // Set last because a throw above skips the destructor, which would leave the pointer aimed at a
  // dead object.
  g_active_horizon = this;
}

HorizonGame::~HorizonGame() {
  // This body runs before f_ is destroyed, so the synthetic program still exists during the driver
  // reset.
  g_active_horizon = nullptr;
  gfx_driver_reset();
}

void HorizonGame::view(int16_t zoom, int16_t cx, int16_t cy) {
  lin_wr16(r3d_state() + R3D_ZOOM, static_cast<uint16_t>(zoom));
  lin_wr16(r3d_state() + R3D_CENTRE_X, static_cast<uint16_t>(cx));
  lin_wr16(r3d_state() + R3D_CENTRE_Y, static_cast<uint16_t>(cy));
}

void HorizonGame::window(int x1, int y1, int x2, int y2) { set_clip(x1, y1, x2, y2); }

std::vector<uint8_t> HorizonGame::page() const { return page_pixels(blk16(DRV_PAGE_BACK)); }

void HorizonGame::clear_page(uint8_t colour) {
  VgaModel m;
  paint_page(m, blk16(DRV_PAGE_BACK), [&](int, int) { return colour; });
}

far_ptr HorizonGame::celestial() { return f_->register_routine(CELESTIAL_AT, fake_celestial); }

void plant_shell_reports(SynthFlight& f) {
  SynthProgram& p = f.prog();
  p.put_str(LM_FATAL_HEAD1, "H1|");
  p.put_str(LM_FATAL_HEAD2, "H2|");
  p.put_str(LM_FATAL_LINE, "%s:%u:%s|");
  p.put_str(LM_FATAL_DEFAULT, "d");
  p.put_str(LM_OVERFLOW_HEAD, "OV|");
  p.put_str(LM_OVERFLOW_SOURCE, "in %s|");
  p.put_str(LM_OVERFLOW_LINE, "at %u|");
  p.put_str(LM_STACK_HEAD, "ST|");
  p.put_str(LM_STACK_SOURCE_FMT, "by %s|");
  p.put_str(LM_STACK_LINE_FMT, "ln %u|");
  p.put_str(LM_STACK_USED_FMT, "used %lu|");
}

ShellDrawRecorder::ShellDrawRecorder() : saved_(shell_3d_seam) {
  drawing = this;
  shell_3d_seam.line = [](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    drawing->calls.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
                             " " + std::to_string(y2));
  };
}

ShellDrawRecorder::~ShellDrawRecorder() {
  // Puts back the whole set of hooks, so changes made to the others during the recorder's life are
  // undone too.
  shell_3d_seam = saved_;
  drawing = nullptr;
}

}  // namespace kit
