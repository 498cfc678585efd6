// The DOS programs' AdLib driver, run on its data image in `mem`.
//
// The image is a chunk of the game data (its tables are the driver's own);
// the state areas below it are the driver's per-channel and per-voice state.
// Every register write goes through `snd_opl_write`, so tests and the sound
// self-test can divert the writes into a capture.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Image layout (offsets from the image start) ---------------------------
inline constexpr uint16_t ADL_BLOCK = 0x39;         // 508 bytes: block per pitch step
inline constexpr uint16_t ADL_FNUM = 0x236;         // 508 u16: F-number word per step
inline constexpr uint16_t ADL_VEL_CURVE = 0x630;    // 64 bytes
inline constexpr uint16_t ADL_LEVEL = 0x670;        // 64 bytes
inline constexpr uint16_t ADL_REVERB = 0x6B0;       // u8
inline constexpr uint16_t ADL_SOUND_ON = 0x6B1;     // u8
inline constexpr uint16_t ADL_MASTER = 0x6B2;       // u8 0..15
inline constexpr uint16_t ADL_CH_PROGRAM = 0x6B3;   // 16 bytes
inline constexpr uint16_t ADL_CH_VOLUME = 0x6C3;    // 16 bytes: controller 7 / 2
inline constexpr uint16_t ADL_CH_PAN = 0x6D3;       // 16 bytes
inline constexpr uint16_t ADL_CH_SUSTAIN = 0x6E3;   // 16 bytes
inline constexpr uint16_t ADL_CH_OWED = 0x6F3;      // 16 bytes: voices still owed
inline constexpr uint16_t ADL_CH_BEND = 0x703;      // 16 u16, 2000h centre
inline constexpr uint16_t ADL_CH_LAST = 0x723;      // 16 bytes: last voice taken
inline constexpr uint16_t ADL_V_OWNER = 0x733;      // 9 bytes, FFh none
inline constexpr uint16_t ADL_V_NOTE = 0x73E;       // 9 bytes, FFh free
inline constexpr uint16_t ADL_V_VELOCITY = 0x749;   // 9 bytes, 0..63
inline constexpr uint16_t ADL_V_SUSTAINED = 0x754;  // 9 bytes
inline constexpr uint16_t ADL_V_AGE = 0x75F;        // 9 u16, driver ticks
inline constexpr uint16_t ADL_V_PROGRAM = 0x775;    // 9 bytes: program loaded
inline constexpr uint16_t ADL_V_CARRIER = 0x780;    // 9 bytes: carrier operator
inline constexpr uint16_t ADL_V_MODULATOR = 0x789;  // 9 bytes: modulator operator
inline constexpr uint16_t ADL_OP_IS_CARRIER = 0x792;  // 18 bytes
inline constexpr uint16_t ADL_OP_REG = 0x7A4;         // 18 bytes: register offset R
inline constexpr uint16_t ADL_OP_CHANNEL = 0x7B6;     // 18 bytes: added to C0h
inline constexpr uint16_t ADL_V_OPS = 0x7C8;          // 9 x (modulator, carrier) for patches
inline constexpr uint16_t ADL_MOD_DEFAULTS = 0x7DA;   // 14 bytes (13 used)
inline constexpr uint16_t ADL_CAR_DEFAULTS = 0x7E8;   // 14 bytes (13 used)
inline constexpr uint16_t ADL_OP_SHADOW = 0x7F6;      // 18 x 14 bytes
inline constexpr uint16_t ADL_OP_SHADOW_SIZE = 14;
inline constexpr uint16_t ADL_PATCHES = 0x8F2;        // 96 x 28 bytes
inline constexpr uint16_t ADL_PATCHES_2ND = 0xE32;    // patches 48..95
static_assert(ADL_PATCHES + 48 * 28 == ADL_PATCHES_2ND);
inline constexpr uint16_t ADL_SCRATCH = 0x1372;       // 13 bytes
inline constexpr uint16_t ADL_NOTE_SELECT = 0x1380;   // u8
inline constexpr uint16_t ADL_TREMOLO_DEPTH = 0x1381; // u8
inline constexpr uint16_t ADL_VIBRATO_DEPTH = 0x1382; // u8
inline constexpr uint16_t ADL_UNUSED_1383 = 0x1383;   // u8, cleared by reset
inline constexpr uint16_t ADL_BD_LOW = 0x1384;        // u8
inline constexpr uint16_t ADL_WAVE_ENABLE1 = 0x1385;  // u8
inline constexpr uint16_t ADL_WAVE_ENABLE2 = 0x1386;  // u8
inline constexpr uint16_t ADL_V_CAR_KSL = 0x138A;     // 9 u16
inline constexpr uint16_t ADL_V_CAR_LOUD = 0x13A0;    // 9 u16: 63 - total level
inline constexpr uint16_t ADL_V_CAR_SCALED = 0x13B6;  // 9 u16: loudness x 137 >> 11 (unread)
inline constexpr uint16_t ADL_V_MOD_KSL = 0x13CC;     // 9 u16
inline constexpr uint16_t ADL_V_MOD_LOUD = 0x13E2;    // 9 u16
inline constexpr uint16_t ADL_V_ADDITIVE = 0x13F8;    // 9 bytes
inline constexpr uint16_t ADL_V_MOD_SCALED = 0x1403;  // 9 u16 (unread)
inline constexpr uint16_t ADL_IMAGE_END = ADL_V_MOD_SCALED + 18;

// `op_params`: 13 bytes per operator.
inline constexpr uint16_t OPP_KSL = 0, OPP_MULT = 1, OPP_FEEDBACK = 2, OPP_ATTACK = 3,
                          OPP_SUSTAIN_LEVEL = 4, OPP_SUSTAIN = 5, OPP_DECAY = 6, OPP_RELEASE = 7,
                          OPP_TOTAL_LEVEL = 8, OPP_TREMOLO = 9, OPP_VIBRATO = 10, OPP_KSR = 11,
                          OPP_CONNECTION = 12, OPP_SIZE = 13;
static_assert(OPP_CONNECTION + 1 == OPP_SIZE);
// `adl_patch`: 28 bytes.
inline constexpr uint16_t PATCH_MOD = 0, PATCH_CAR = 13, PATCH_MOD_WAVE = 26, PATCH_CAR_WAVE = 27,
                          PATCH_SIZE = 28;
static_assert(PATCH_CAR_WAVE + 1 == PATCH_SIZE);
inline constexpr uint16_t PATCH_HALF_BYTES = 48 * PATCH_SIZE;  // 1344
inline constexpr int ADL_VOICES = 9;
inline constexpr int ADL_OPERATORS = 18;
inline constexpr uint16_t ADL_MAX_STEP = 507;

// Function codes.
enum : uint16_t {
  ADL_INFO = 0, ADL_INIT = 1, ADL_RESET = 2, ADL_TICK = 3, ADL_NOTE_OFF = 4, ADL_NOTE_ON = 5,
  ADL_POLY_PRESSURE = 6, ADL_CONTROLLER = 7, ADL_PROGRAM = 8, ADL_CHAN_PRESSURE = 9,
  ADL_PITCH_BEND = 10, ADL_SET_REVERB = 11, ADL_MASTER_VOLUME = 12, ADL_SET_SOUND_ON = 13,
  ADL_SAMPLE_STOP = 15, ADL_QUERY = 17,
};

// `drv_args`: w0 channel (and query status), w1 data bytes, w2 patch segment.
struct drv_args {
  uint16_t w[3];
};

using snd_opl_write_fn = void (*)(int reg, int value);
// The register writer; host_opl_write unless a capture replaced it.
extern snd_opl_write_fn snd_opl_write;
// Image address during a driver call.
extern far_ptr drv_base;

void adl_driver(far_ptr image, uint16_t code, drv_args* args);

// Internal routines on the image at drv_base (register programming).
void write_op(uint8_t op, uint16_t src, uint8_t wave);
void voice_on(uint8_t v, uint8_t note, uint8_t velocity);
void voice_off(uint8_t v);
void set_note(uint8_t v, uint8_t note, uint8_t keyon);
void note_off(uint8_t ch, uint8_t note);
void reset();

// Image bytes at drv_base (offsets wrap within its segment).
inline uint8_t adl_rd8(uint16_t off) { return fp_rd8(far_seg(drv_base), static_cast<uint16_t>(far_off(drv_base) + off)); }
inline uint16_t adl_rd16(uint16_t off) { return fp_rd16(far_seg(drv_base), static_cast<uint16_t>(far_off(drv_base) + off)); }
inline void adl_wr8(uint16_t off, uint8_t v) { fp_wr8(far_seg(drv_base), static_cast<uint16_t>(far_off(drv_base) + off), v); }
inline void adl_wr16(uint16_t off, uint16_t v) { fp_wr16(far_seg(drv_base), static_cast<uint16_t>(far_off(drv_base) + off), v); }

// Restores host_opl_write as the writer and clears drv_base.
void adl_test_reset();
