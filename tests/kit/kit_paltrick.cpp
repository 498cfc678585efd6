/*
 * Supplies the palette trick file and watches the code that uses it. plant_paltrick puts the name
 * strings in memory and, if asked, the file on disk. PalFxRecorder swaps the effect seam: create
 * and add are logged and passed on, set, reset and update are logged only, and the sky queries
 * return fields the test sets. The lambdas reach the recorder through a file-level pointer, so one
 * may live at a time.
 */
#include "kit/kit_paltrick.h"

#include "dos/res_name.h"
#include "core/layout.h"
#include "gfx/pal_fx.h"
#include "world/palfx.h"

namespace kit {

namespace {
PalFxRecorder* g_active_paltrick = nullptr;
void log(const std::string& s) { g_active_paltrick->calls.push_back(s); }
}  // namespace

std::string paltrick_file(const std::array<PalEffect, 13>& effects, size_t bytes) {
  std::string out;
  for (const PalEffect& e : effects) {
    const Bytes b = palette_effect_bytes(e);
    out.append(b.begin(), b.end());
  }
  // Resizing cuts or pads with zero bytes: 100 keeps two whole descriptions (74 bytes) and 26
  // bytes of the third.
  out.resize(bytes);
  return out;
}

std::array<PalEffect, 13> paltrick_effects() {
  std::array<PalEffect, 13> a{};
  for (uint16_t i = 0; i < 13; ++i) {
    PalEffect& e = a[i];
    // Slot 2, for instance, gets range 18 to 24, colour (2, 4, 61), target 300h, rise 5 and fall
    // 38, so a mixed-up slot shows in every field.
    e.ranges = {{static_cast<uint16_t>(16 + i), static_cast<uint16_t>(20 + 2 * i)}};
    e.rgb = {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(63 - i)};
    e.target = static_cast<int16_t>(0x100 * (i + 1));
    e.rise = static_cast<uint16_t>(3 + i);
    e.fall = static_cast<uint16_t>(40 - i);
  }
  return a;
}

void plant_paltrick(SynthFlight& f, const std::string* file) {
  f.prog().put_str(KV_DATA_FLAT, "\x01");
  f.prog().put_str(KV_EXT_SEPARATOR, ".");
  f.prog().put_str(f.var(G_paltrick_name), "TRICKS");
  f.prog().put_str(f.var(G_paltrick_kind), "PAL");
  f.prog().put_str(0x05EB, "rb");  // the flight program's read mode text
  // With a null file the names are still planted, which lets a test name a file this call did not
  // write.
  if (file) f.dir().write(PALTRICK_FILE, *file);
}

PalFxRecorder::PalFxRecorder() : saved_(palfx_seam) {
  g_active_paltrick = this;
  palfx_seam.create = [](uint16_t n, far_ptr base) {
    log("create " + std::to_string(n));
    return pal_fx_create(n, base);
  };
  palfx_seam.add = [](uint16_t desc, uint16_t i) {
    log("add " + std::to_string(i));
    return pal_fx_add(desc, i);
  };
  palfx_seam.set = [](uint16_t i, uint8_t e, int16_t t) {
    log("set " + std::to_string(i) + " " + std::to_string(e) + " " + std::to_string(t));
  };
  palfx_seam.reset_levels = [] { log("reset"); };
  palfx_seam.update = [](int16_t f) { log("update " + std::to_string(f)); };
  // The arguments are ignored, so the answer is the same whatever range is asked for.
  palfx_seam.darkness_lerp = [](int16_t, int16_t) { return g_active_paltrick->darkness; };
  palfx_seam.sun_in_cloud = [](int32_t d) {
    g_active_paltrick->cloud_range = d;
    return g_active_paltrick->sun_hidden;
  };
  palfx_seam.sun_glare = [] { return g_active_paltrick->glare; };
}

PalFxRecorder::~PalFxRecorder() {
  palfx_seam = saved_;
  g_active_paltrick = nullptr;
}

std::vector<std::string> PalFxRecorder::sets(uint16_t i) const {
  // The closing space keeps slot 1 from matching slot 12: "set 1 1 5" yields "1 5", while "set 12
  // 1 5" is passed over.
  const std::string head = "set " + std::to_string(i) + " ";
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind(head, 0) == 0) out.push_back(c.substr(head.size()));
  return out;
}

void plant_eye_altitude(SynthFlight& f, int32_t a) {
  std::vector<uint8_t> eye(24, 0);
  // The altitude is a little-endian long at +10 of the eye record. The view is two words, the
  // second holding the eye's offset, so a reader goes from KV_VIEW to the view and on to the eye.
  for (int k = 0; k < 4; ++k) eye[10 + k] = static_cast<uint8_t>(static_cast<uint32_t>(a) >> (8 * k));
  const uint16_t e = f.plant(eye);
  const uint16_t view = f.prog().plant_words({0, e});
  ds_wr16(KV_VIEW, view);
}

}  // namespace kit
