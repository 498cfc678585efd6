/*
 * Encodes effect descriptions and stands in for the shell services that palette code calls. While
 * FakePalFxServices lives, the replaced entries append a line to its log and then run the test's
 * callback or mimic the side effect. They find the object through a file-level pointer, so one may
 * live at a time, and its destructor restores the whole service table.
 */
#include "kit/kit_pal_fx.h"

#include "core/mem.h"
#include "gfx/gfx_driver.h"

namespace kit {

Bytes palette_effect_bytes(const PalEffect& e) {
  Bytes b;
  auto word = [&](uint16_t w) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
  };
  // Ranges past the sixth are dropped and missing ones become 0, 0, so this part is 24 bytes
  // whatever the input. The rest adds 1 + 3 + 6 + 1 + 2, making 37.
  for (size_t k = 0; k < 6; ++k) {
    const auto r = k < e.ranges.size() ? e.ranges[k] : std::pair<uint16_t, uint16_t>{0, 0};
    word(r.first);
    word(r.second);
  }
  b.push_back(e.direct ? 1 : 0);
  if (e.direct) {
    for (uint8_t c : e.rgb) b.push_back(c);
  } else {
    word(e.index);
    // The pad byte makes the index as long as the three colour bytes, so the fields after it keep
    // their offsets in both forms.
    b.push_back(0);
  }
  word(static_cast<uint16_t>(e.target));
  word(e.rise);
  word(e.fall);
  b.push_back(e.enabled);
  word(static_cast<uint16_t>(e.level));
  return b;
}

namespace {

FakePalFxServices* g_active_pal_fx = nullptr;

std::string page_name() {
  const uint16_t w = drv_rd16(DRV_PAGE_WRITE);
  // The front page is tested first, so when front and back are the same page the answer is
  // "front".
  if (w == drv_rd16(DRV_PAGE_FRONT)) return "front";
  if (w == drv_rd16(DRV_PAGE_BACK)) return "back";
  return "other";
}

std::string pal_fx_ds_text(uint16_t off) {
  std::string s;
  for (char c; (c = static_cast<char>(ds_rd8(off))) != 0; ++off) s += c;
  return s;
}

}  // namespace

FakePalFxServices::FakePalFxServices() : saved_(pal_fx_svc) {
  g_active_pal_fx = this;
  pal_fx_svc.timeout_start = [](uint16_t rec, uint16_t duration) {
    g_active_pal_fx->calls.push_back("timeout_start " + std::to_string(rec) + " " + std::to_string(duration));
  };
  pal_fx_svc.vcr_panel_mouse_show = []() -> int16_t {
    g_active_pal_fx->calls.emplace_back("mouse_show");
    // The callback runs before shown is read, so on_show can choose the answer to this very call.
    if (g_active_pal_fx->on_show) g_active_pal_fx->on_show();
    return g_active_pal_fx->shown;
  };
  pal_fx_svc.vcr_panel_mouse_hide = [] {
    g_active_pal_fx->calls.emplace_back("mouse_hide");
    if (g_active_pal_fx->on_hide) g_active_pal_fx->on_hide();
  };
  pal_fx_svc.banner_text = [](uint16_t text) {
    g_active_pal_fx->calls.push_back("banner_text " + pal_fx_ds_text(text) + " " + page_name());
  };
  pal_fx_svc.item_center = [](uint16_t colour) {
    g_active_pal_fx->calls.push_back("item_center " + std::to_string(colour));
    // Drawing code that follows reads these driver bytes, so logging alone would leave it with
    // stale colours.
    drv_wr8(DRV_FILL_ON, 1);
    drv_wr8(DRV_FILL_COL, static_cast<uint8_t>(colour));
    drv_wr8(DRV_DRAW_COL, static_cast<uint8_t>(colour));
  };
  pal_fx_svc.vcr_poll_panel = [] {
    g_active_pal_fx->calls.emplace_back("poll");
    if (g_active_pal_fx->on_poll) g_active_pal_fx->on_poll();
  };
}

FakePalFxServices::~FakePalFxServices() {
  pal_fx_svc = saved_;
  g_active_pal_fx = nullptr;
}

}  // namespace kit
