/*
 * Builds the byte images that sound tests plant in memory, and records what the driver sends to
 * the chip. Patches are serialized operator by operator and joined into banks of fixed stride,
 * while the driver image is filled table by table over zeros. The capture puts its own function in
 * the driver's write hook and keeps one static list and tick, so captures share their state and a
 * new one starts by clearing it.
 */
#include "kit/kit_snd.h"

#include <cmath>

#include "sound/adl_driver.h"

namespace kit {

// Each six operators span eight register slots, the last two unused: operator 6 is at 8, operator
// 17 at 2 x 8 + 5 = 21.
int opl_op_offset(int op) { return (op / 6) * 8 + op % 6; }

std::pair<uint8_t, uint16_t> opl_step_block_fnum(int m) {
  const double hz = 440.0 * std::pow(2.0, (m / 4.0 - 69.0) / 12.0);
  // The lowest block whose F-number stays below 1024 wins, which gives the finest pitch
  // resolution. Step 276 is note 69, 440 Hz: blocks 0 to 3 give 9280 down to 1160, too large, and
  // block 4 gives 580.
  for (int block = 0; block < 8; ++block) {
    const double f = hz * std::pow(2.0, 20 - block) / 49716.0;
    if (f < 1024.0)
      return {static_cast<uint8_t>(block), static_cast<uint16_t>(std::lround(f) & 0x3FF)};
  }
  // From step 460 on even block 7 would need 1024 or more, so these steps share the largest
  // F-number.
  return {7, 1023};
}

Bytes adl_image(const AdlImageSpec& setup) {
  Bytes b(adl::END, 0);
  for (int m = 0; m < 508; ++m) {
    const auto [block, fnum] = opl_step_block_fnum(m);
    b[adl::BLOCK + m] = block;
    put16(b, adl::FNUM + 2 * m, fnum);
  }
  for (int i = 0; i < 64; ++i) {
    b[adl::VEL_CURVE + i] = static_cast<uint8_t>(i);
    b[adl::LEVEL + i] = static_cast<uint8_t>(i);
  }
  b[adl::SOUND_ON] = setup.sound_on;
  b[adl::MASTER] = setup.master;
  for (int ch = 0; ch < 16; ++ch) {
    b[adl::CH_VOLUME + ch] = setup.channel_volume;
    put16(b, adl::CH_BEND + 2 * ch, 0x2000);
  }
  for (int v = 0; v < 9; ++v) {
    // A carrier sits three operators after its modulator: voice 4 gets modulator 1 x 6 + 1 = 7 and
    // carrier 10.
    const int mod = (v / 3) * 6 + v % 3;
    b[adl::V_OWNER + v] = 0xFF;
    b[adl::V_NOTE + v] = 0xFF;
    b[adl::V_PROGRAM + v] = 0xFF;
    b[adl::V_MODULATOR + v] = static_cast<uint8_t>(mod);
    b[adl::V_CARRIER + v] = static_cast<uint8_t>(mod + 3);
    b[adl::V_OPS + 2 * v] = static_cast<uint8_t>(mod);
    b[adl::V_OPS + 2 * v + 1] = static_cast<uint8_t>(mod + 3);
  }
  for (int op = 0; op < 18; ++op) {
    // These three tables must agree with the voice map above: operator 10 has 10 % 6 = 4, so it is
    // a carrier, and its channel is 3 + 10 % 3 = 4.
    b[adl::OP_IS_CARRIER + op] = op % 6 >= 3 ? 1 : 0;
    b[adl::OP_REG + op] = static_cast<uint8_t>(opl_op_offset(op));
    b[adl::OP_CHANNEL + op] = static_cast<uint8_t>((op / 6) * 3 + op % 3);
  }
  OpParams mod_def;
  mod_def.total_level = 63;
  OpParams car_def;
  car_def.total_level = 63;
  car_def.connection = 0;
  const Bytes md = mod_def.bytes(), cd = car_def.bytes();
  std::copy(md.begin(), md.end(), b.begin() + adl::MOD_DEFAULTS);
  std::copy(cd.begin(), cd.end(), b.begin() + adl::CAR_DEFAULTS);
  b[adl::WAVE_ENABLE1] = setup.wave_enable;
  return b;
}

// Only the offset advances, wrapping at 64 KB; the segment stays that of the start.
void plant(far_ptr at, const Bytes& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    far_wr8(make_far(far_seg(at), static_cast<uint16_t>(far_off(at) + i)), bytes[i]);
}

Bytes OpParams::bytes() const {
  // The order is the format: total_level is byte 8, connection byte 12.
  return {ksl, mult, feedback, attack, sustain_level, sustain, decay,
          release, total_level, tremolo, vibrato, ksr, connection};
}

// 13 + 13 + 2 = 28 bytes, the stride that patch_bank copies by.
Bytes Patch::bytes() const {
  Bytes b = mod.bytes();
  const Bytes c = car.bytes();
  b.insert(b.end(), c.begin(), c.end());
  b.push_back(mod_wave);
  b.push_back(car_wave);
  return b;
}

Bytes patch_bank(const std::vector<Patch>& first, const std::vector<Patch>* second) {
  auto half = [](const std::vector<Patch>& ps) {
    // Always 48 x 28 = 1344 bytes, so a second half starts at byte 1346 however few patches are
    // given; patches past the 48th are dropped.
    Bytes b(48 * 28, 0);
    for (size_t i = 0; i < ps.size() && i < 48; ++i) {
      const Bytes p = ps[i].bytes();
      std::copy(p.begin(), p.end(), b.begin() + static_cast<long>(28 * i));
    }
    return b;
  };
  Bytes b = half(first);
  if (second) {
    b.push_back(0xAB);
    b.push_back(0xCD);
    const Bytes s = half(*second);
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

uint32_t OplCapture::tick = 0;
std::vector<OplWrite>& OplCapture::writes() {
  static std::vector<OplWrite> w;
  return w;
}
static void capture_write(int reg, int value) {
  OplCapture::writes().push_back({OplCapture::tick, reg, value});
}
OplCapture::OplCapture() {
  clear();
  snd_opl_write = capture_write;
}
OplCapture::~OplCapture() { adl_test_reset(); }
void OplCapture::clear() {
  writes().clear();
  tick = 0;
}
std::vector<std::pair<int, int>> OplCapture::pairs() {
  std::vector<std::pair<int, int>> p;
  for (const auto& w : writes())
    p.emplace_back(w.reg, w.value);
  return p;
}

}  // namespace kit
