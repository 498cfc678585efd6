// Kit for the sound driver and player: a synthetic AdLib driver image (its
// tables made here from the OPL formulas and chosen curves, independently of
// the driver), patches and patch banks, a capture of the driver's register
// writes, sound resources and the tracks inside them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_mz.h"  // Bytes

namespace kit {

// ---- Driver image ----------------------------------------------------------

// Offsets of the driver image as the driver's format fixes them (written
// here from the format, not taken from the driver's header).
namespace adl {
inline constexpr uint16_t BLOCK = 0x39, FNUM = 0x236, VEL_CURVE = 0x630, LEVEL = 0x670,
                          REVERB = 0x6B0, SOUND_ON = 0x6B1, MASTER = 0x6B2, CH_PROGRAM = 0x6B3,
                          CH_VOLUME = 0x6C3, CH_PAN = 0x6D3, CH_SUSTAIN = 0x6E3, CH_OWED = 0x6F3,
                          CH_BEND = 0x703, CH_LAST = 0x723, V_OWNER = 0x733, V_NOTE = 0x73E,
                          V_VELOCITY = 0x749, V_SUSTAINED = 0x754, V_AGE = 0x75F, V_PROGRAM = 0x775,
                          V_CARRIER = 0x780, V_MODULATOR = 0x789, OP_IS_CARRIER = 0x792,
                          OP_REG = 0x7A4, OP_CHANNEL = 0x7B6, V_OPS = 0x7C8, MOD_DEFAULTS = 0x7DA,
                          CAR_DEFAULTS = 0x7E8, PATCHES = 0x8F2, PATCHES_2ND = 0xE32,
                          WAVE_ENABLE1 = 0x1385, WAVE_ENABLE2 = 0x1386, V_CAR_KSL = 0x138A,
                          V_CAR_LOUD = 0x13A0, V_MOD_KSL = 0x13CC, V_MOD_LOUD = 0x13E2,
                          V_ADDITIVE = 0x13F8, END = 0x1415;
}  // namespace adl

struct AdlImageSpec {
  uint8_t sound_on = 1;
  uint8_t master = 15;
  uint8_t channel_volume = 63;  // every channel's volume byte
  uint8_t wave_enable = 0x20;   // first waveform enable byte
};

// OPL operator register offsets of operators 0..17 (the chip's layout).
int opl_op_offset(int op);
// Pitch step m (quarter semitones, step 4 x note): OPL block and F-number of
// the note's frequency 440 x 2^((m / 4 - 69) / 12) Hz at 49716 Hz.
std::pair<uint8_t, uint16_t> opl_step_block_fnum(int m);

// The image bytes: tables from the formulas and chosen curves (velocity
// curve v -> v, level table A -> A), operator maps of
// the chip's two-operator voices, default operator sets, every voice free
// and ownerless, loaded program FFh, bends 2000h.
Bytes adl_image(const AdlImageSpec& setup = {});
// Writes bytes at a far address.
void plant(far_ptr at, const Bytes& bytes);

// ---- Patches -----------------------------------------------------------------

struct OpParams {
  uint8_t ksl = 0, mult = 1, feedback = 0, attack = 15, sustain_level = 2, sustain = 1,
          decay = 4, release = 5, total_level = 10, tremolo = 0, vibrato = 0, ksr = 0,
          connection = 1;
  Bytes bytes() const;  // the 13 bytes
};
struct Patch {
  OpParams mod, car;
  uint8_t mod_wave = 0, car_wave = 0;
  Bytes bytes() const;  // the 28 bytes
};
// 48 patches (missing ones zero), and with `second` 48 more behind ABh CDh.
Bytes patch_bank(const std::vector<Patch>& first, const std::vector<Patch>* second = nullptr);

// ---- Register capture --------------------------------------------------------

struct OplWrite {
  uint32_t tick;
  int reg, value;
  bool operator==(const OplWrite&) const = default;
};
// Replaces the driver's register writer with a recorder for its lifetime;
// `tick` is stamped on every write.
class OplCapture {
 public:
  OplCapture();
  ~OplCapture();
  static uint32_t tick;
  static std::vector<OplWrite>& writes();
  // Register/value pairs only.
  static std::vector<std::pair<int, int>> pairs();
  static void clear();
  OplCapture(const OplCapture&) = delete;
  OplCapture& operator=(const OplCapture&) = delete;
};

}  // namespace kit
