/*
 * Puts known input state into the running program's memory and reads a few results back. The
 * planting functions build records from plain values and write them to the data segment, at fixed
 * variables, at an offset the caller gives or in a block taken from SynthFlight. The remaining
 * setters change one variable in place. No copy is kept here, so a later call replaces what an
 * earlier one left at the same address.
 */
#include "kit/kit_view_input.h"

#include <sstream>
#include <vector>

#include "core/layout.h"
#include "dos/kv_shell_services.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "flight/pointer_input.h"
#include "flight/view_input.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

constexpr uint16_t VI_DLG_ITEM_BYTES = 22;

void vi_put(uint16_t at, const Bytes& b) {
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), b[i]);
}

}  // namespace

// The record starts as zeros and is written whole, so bytes without a named field become 0 and
// nothing of an earlier record survives.
void write_raw(uint16_t at, const RawIn& r) {
  Bytes b(RAW_INPUT_BYTES, 0);
  put16(b, RAW_STICK_X, static_cast<uint16_t>(r.stick_x));
  put16(b, RAW_STICK_Y, static_cast<uint16_t>(r.stick_y));
  put16(b, RAW_KEY_STICK_X, static_cast<uint16_t>(r.key_x));
  put16(b, RAW_KEY_STICK_Y, static_cast<uint16_t>(r.key_y));
  put16(b, RAW_MOUSE_X, static_cast<uint16_t>(r.mouse_x));
  put16(b, RAW_MOUSE_Y, static_cast<uint16_t>(r.mouse_y));
  b[RAW_ZOOM] = static_cast<uint8_t>(r.zoom);
  b[RAW_SCAN] = r.scan;
  b[RAW_HAT] = r.hat;
  b[RAW_HAT_CHANGED] = r.hat_changed;
  b[RAW_FLAGS33] = r.flags33;
  b[RAW_FLAGS34] = r.flags34;
  b[RAW_FLAGS35] = r.flags35;
  b[RAW_FLAGS36] = r.flags36;
  vi_put(at, b);
}

uint16_t vi_block(SynthFlight& f, uint16_t n) { return f.plant(Bytes(n, 0)); }

void plant_view_input_data(const ViewInputData& d) {
  for (uint16_t i = 0; i < 4; ++i) {
    ds_wr8(static_cast<uint16_t>(KV_CLICK_KEYS + i), d.click_keys[i]);
    ds_wr16(static_cast<uint16_t>(KV_HAT_VIEW_TABLE + 2 * i), static_cast<uint16_t>(d.hat_views[i]));
  }
  const uint16_t box[4] = {KV_BOX_X0, KV_BOX_X1, KV_BOX_Y0, KV_BOX_Y1};
  for (int i = 0; i < 4; ++i) ds_wr16(box[i], static_cast<uint16_t>(d.box[i]));
}

void plant_hover_item(SynthFlight& f, int16_t x0, int16_t x, int16_t w, uint8_t flags) {
  Bytes items(2 * VI_DLG_ITEM_BYTES, 0);
  put16(items, DLG_ITEM_X, static_cast<uint16_t>(x0));
  put16(items, VI_DLG_ITEM_BYTES + DLG_ITEM_X, static_cast<uint16_t>(x));
  put16(items, VI_DLG_ITEM_BYTES + DLG_ITEM_W, static_cast<uint16_t>(w));
  items[VI_DLG_ITEM_BYTES + DLG_ITEM_FLAGS] = flags;
  // Both items go in as one block, so item 1 lies exactly 22 bytes after item 0.
  const uint16_t at = f.plant(items);
  ds_wr32(KV_DLG_ITEM_PTR, make_far(cur_dgroup, at));
  ds_wr32(KV_HOVER_ITEM, make_far(cur_dgroup, static_cast<uint16_t>(at + VI_DLG_ITEM_BYTES)));
}

void vi_set_mouse_present(bool present) { ds_wr8(layout_var(G_mouse_present), present ? 1 : 0); }
// The variable holds four times the pixel position: 640 reads as 160.
int vi_mouse_x() { return ds_rd16(layout_var(G_mouse_x4)) / 4; }
int vi_mouse_y() { return ds_rd16(layout_var(G_mouse_y4)) / 4; }

void vi_run_timer(bool on) { ds_wr8(layout_var(G_timer_installed), on ? 1 : 0); }
void vi_set_ticks(uint32_t ticks) { ds_wr32(KV_SIM_TICKS, ticks); }

// A logged call is a line of text: the name, then its numbers. With i = 1, "f 3 7" gives 7. A call
// with too few numbers also gives -1, which cannot be told from a logged -1.
int64_t seam_last_arg(const SeamRecorder& rec, const std::string& name, size_t i) {
  const std::vector<std::string> calls = rec.of(name);
  if (calls.empty()) return -1;
  std::istringstream in(calls.back());
  std::string word;
  in >> word;
  int64_t v = -1;
  for (size_t k = 0; k <= i; ++k)
    if (!(in >> v)) return -1;
  return v;
}

}  // namespace kit
