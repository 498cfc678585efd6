// AdLib driver: patches, pitch, levels and the register write sequences.
#include "sound/adl_driver.h"

#include "core/host/host.h"

// Turns the voice state in the driver image into OPL register writes, all of which leave through
// snd_opl_write. voice_on loads a patch through write_op when the program has changed, then calls
// set_note, which writes pitch, key bit and output levels. voice_off uses the same routine with
// the key bit clear. reset puts default operators on the chip and clears the global flags. All but
// the test reset need drv_base to point at the image.
snd_opl_write_fn snd_opl_write = host_opl_write;
far_ptr drv_base = 0;

void adl_test_reset() {
  snd_opl_write = host_opl_write;
  drv_base = 0;
}

static void opl(unsigned reg, unsigned value) {
  // set_note relies on this mask: it passes the whole F-number word to A0h and only the low byte
  // may go out.
  snd_opl_write(static_cast<int>(reg & 0xFF), static_cast<int>(value & 0xFF));
}

static uint16_t voice_op_reg(uint16_t table, uint8_t v) {
  // Two lookups: the table gives the voice's operator, and ADL_OP_REG gives that operator's
  // register offset.
  return adl_rd8(static_cast<uint16_t>(ADL_OP_REG + adl_rd8(static_cast<uint16_t>(table + v))));
}

void write_op(uint8_t op, uint16_t src, uint8_t wave) {
  const uint16_t sh = static_cast<uint16_t>(ADL_OP_SHADOW + ADL_OP_SHADOW_SIZE * op);
  for (uint16_t i = 0; i < OPP_SIZE; ++i)
    adl_wr8(static_cast<uint16_t>(sh + i), adl_rd8(static_cast<uint16_t>(src + i)));
  // The waveform becomes the 14th shadow byte, at index OPP_SIZE, cut to the OPL2's four shapes.
  adl_wr8(static_cast<uint16_t>(sh + OPP_SIZE), static_cast<uint8_t>(wave & 3));
  auto p = [&](uint16_t i) -> unsigned { return adl_rd8(static_cast<uint16_t>(sh + i)); };
  const unsigned r = adl_rd8(static_cast<uint16_t>(ADL_OP_REG + op));
  opl(0xBD, (adl_rd8(ADL_VIBRATO_DEPTH) ? 0x40u : 0u) | (adl_rd8(ADL_TREMOLO_DEPTH) ? 0x80u : 0u) |
                adl_rd8(ADL_BD_LOW));
  opl(0x08, adl_rd8(ADL_NOTE_SELECT) ? 0x40 : 0);
  opl(0x40 + r, (p(OPP_KSL) << 6) | (p(OPP_TOTAL_LEVEL) & 0x3F));
  // C0h is shared by the two operators of a voice, so only the modulator writes it. The connection
  // is inverted: feedback 3 with connection 0 gives 7, the low bit meaning additive.
  if (!adl_rd8(static_cast<uint16_t>(ADL_OP_IS_CARRIER + op)))
    opl(0xC0 + adl_rd8(static_cast<uint16_t>(ADL_OP_CHANNEL + op)),
        ((p(OPP_FEEDBACK) * 2) | (p(OPP_CONNECTION) == 0 ? 1u : 0u)) & 0x0F);
  opl(0x60 + r, (p(OPP_ATTACK) << 4) | (p(OPP_DECAY) & 0x0F));
  opl(0x80 + r, (p(OPP_SUSTAIN_LEVEL) << 4) | (p(OPP_RELEASE) & 0x0F));
  opl(0x20 + r, (p(OPP_TREMOLO) ? 0x80u : 0u) | (p(OPP_VIBRATO) ? 0x40u : 0u) |
                    (p(OPP_SUSTAIN) ? 0x20u : 0u) | (p(OPP_KSR) ? 0x10u : 0u) | (p(OPP_MULT) & 0x0F));
  if (adl_rd8(ADL_WAVE_ENABLE1) || adl_rd8(ADL_WAVE_ENABLE2))
    opl(0xE0 + r, p(OPP_SIZE));
}

void voice_on(uint8_t v, uint8_t note, uint8_t velocity) {
  adl_wr16(static_cast<uint16_t>(ADL_V_AGE + 2 * v), 0);
  const uint8_t ch = adl_rd8(static_cast<uint16_t>(ADL_V_OWNER + v));
  const uint8_t prog = adl_rd8(static_cast<uint16_t>(ADL_CH_PROGRAM + ch));
  // With the sound off the loaded program is left unchanged, so the patch is still fetched by the
  // first note after the sound returns.
  if (prog != adl_rd8(static_cast<uint16_t>(ADL_V_PROGRAM + v)) && adl_rd8(ADL_SOUND_ON)) {
    adl_wr8(static_cast<uint16_t>(ADL_V_PROGRAM + v), prog);
    const uint16_t p = static_cast<uint16_t>(ADL_PATCHES + PATCH_SIZE * prog);
    auto pb = [&](uint16_t i) { return adl_rd8(static_cast<uint16_t>(p + i)); };
    adl_wr8(static_cast<uint16_t>(ADL_V_ADDITIVE + v), 1);
    // In FM mode the modulator's level shapes the timbre and must stay as the patch has it. In
    // additive mode it is heard directly, so its loudness is kept for set_note to scale.
    if (pb(PATCH_MOD + OPP_CONNECTION) != 0) {
      adl_wr8(static_cast<uint16_t>(ADL_V_ADDITIVE + v), 0);
    } else {
      // The chip's total level is an attenuation; 63 minus it gives a loudness, so level 20
      // becomes 43.
      const uint16_t loud = static_cast<uint16_t>(63 - pb(PATCH_MOD + OPP_TOTAL_LEVEL));
      adl_wr16(static_cast<uint16_t>(ADL_V_MOD_KSL + 2 * v), pb(PATCH_MOD + OPP_KSL));
      adl_wr16(static_cast<uint16_t>(ADL_V_MOD_LOUD + 2 * v), loud);
      adl_wr16(static_cast<uint16_t>(ADL_V_MOD_SCALED + 2 * v), static_cast<uint16_t>((loud * 137u & 0xFFFF) >> 11));
    }
    const uint16_t loud = static_cast<uint16_t>(63 - pb(PATCH_CAR + OPP_TOTAL_LEVEL));
    adl_wr16(static_cast<uint16_t>(ADL_V_CAR_KSL + 2 * v), pb(PATCH_CAR + OPP_KSL));
    adl_wr16(static_cast<uint16_t>(ADL_V_CAR_LOUD + 2 * v), loud);
    adl_wr16(static_cast<uint16_t>(ADL_V_CAR_SCALED + 2 * v), static_cast<uint16_t>((loud * 137u & 0xFFFF) >> 11));
    write_op(adl_rd8(static_cast<uint16_t>(ADL_V_OPS + 2 * v)), p, pb(PATCH_MOD_WAVE));
    write_op(adl_rd8(static_cast<uint16_t>(ADL_V_OPS + 2 * v + 1)), static_cast<uint16_t>(p + PATCH_CAR),
             pb(PATCH_CAR_WAVE));
  }
  // Must be stored before set_note, which reads it back for the level.
  adl_wr8(static_cast<uint16_t>(ADL_V_VELOCITY + v), velocity);
  set_note(v, note, 1);
}

void voice_off(uint8_t v) {
  adl_wr8(static_cast<uint16_t>(ADL_V_SUSTAINED + v), 0);
  // The old note is needed here to keep the pitch right during the release. FFh has to follow,
  // because set_note stores the note it is given.
  set_note(v, adl_rd8(static_cast<uint16_t>(ADL_V_NOTE + v)), 0);
  adl_wr8(static_cast<uint16_t>(ADL_V_NOTE + v), 0xFF);
  adl_wr16(static_cast<uint16_t>(ADL_V_AGE + 2 * v), 0);
}

static unsigned op_level(unsigned ksl, unsigned l, unsigned loud) {
  // Scales loudness by l / 63 and turns it back into attenuation. With loud 43, l = 63 returns the
  // patch's own level 20, and l = 31 gives 1333 / 63 = 21, so level 42.
  const unsigned scaled = (l * loud) & 0xFFFF;
  return (ksl << 6) | ((63u - scaled / 63u) & 0xFFFF);
}

void set_note(uint8_t v, uint8_t note, uint8_t keyon) {
  adl_wr8(static_cast<uint16_t>(ADL_V_NOTE + v), note);
  const uint8_t ch = adl_rd8(static_cast<uint16_t>(ADL_V_OWNER + v));
  const uint16_t b = adl_rd16(static_cast<uint16_t>(ADL_CH_BEND + 2 * ch));
  // Four pitch steps per note, and one more per 170 bend units from the centre: note 60 with bend
  // 3FFFh gives 240 + 48 = 288.
  uint16_t m = static_cast<uint16_t>(note * 4);
  if (b > 0x2000)
    m = static_cast<uint16_t>(m + static_cast<uint8_t>((b - 0x2000u) / 170u));
  else if (b < 0x2000)
    m = static_cast<uint16_t>(m - (0x2000u - b) / 170u);
  // One test covers both ends, as a step below zero has wrapped to a large number. The note byte
  // is already stored by then.
  if (m > ADL_MAX_STEP)
    return;
  const uint16_t f = adl_rd16(static_cast<uint16_t>(ADL_FNUM + 2 * m));
  opl(0xA0 + v, f);
  // Key bit 5, block in bits 2..4, top F-number bits below: key on, block 4 and F-number 2xxh give
  // 32h.
  opl(0xB0 + v, (((keyon * 8u) | adl_rd8(static_cast<uint16_t>(ADL_BLOCK + m))) << 2) | (f >> 8));
  uint8_t a = 0;
  // With the sound off the note and key bit are still written, so a later resound brings the level
  // back.
  if (adl_rd8(ADL_SOUND_ON)) {
    const unsigned curve = (adl_rd8(static_cast<uint16_t>(ADL_VEL_CURVE + adl_rd8(static_cast<uint16_t>(ADL_V_VELOCITY + v)))) + 1u) & 0xFF;
    const unsigned vol = (adl_rd8(static_cast<uint16_t>(ADL_CH_VOLUME + ch)) + 1u) & 0xFF;
    const unsigned x = ((curve * vol) >> 6) & 0xFF;
    const unsigned d = (x * ((adl_rd8(ADL_MASTER) + 1u) & 0xFF)) & 0xFFFF;
    // Full scale is 64 * 64 >> 6 = 64, times 16 = 1024, then 64 - 1 = 63, the last index of
    // ADL_LEVEL. The 1 is not taken from a zero, which would wrap to 255.
    a = static_cast<uint8_t>((d >> 4) - ((d & 0x0FF0) ? 1u : 0u));
  }
  const unsigned l = adl_rd8(static_cast<uint16_t>(ADL_LEVEL + a));
  opl(0x40 + voice_op_reg(ADL_V_CARRIER, v),
      op_level(adl_rd16(static_cast<uint16_t>(ADL_V_CAR_KSL + 2 * v)), l,
               adl_rd16(static_cast<uint16_t>(ADL_V_CAR_LOUD + 2 * v))));
  if (adl_rd8(static_cast<uint16_t>(ADL_V_ADDITIVE + v)))
    opl(0x40 + voice_op_reg(ADL_V_MODULATOR, v),
        op_level(adl_rd16(static_cast<uint16_t>(ADL_V_MOD_KSL + 2 * v)), l,
                 adl_rd16(static_cast<uint16_t>(ADL_V_MOD_LOUD + 2 * v))));
}

void reset() {
  opl(0x01, 0x00);
  adl_wr8(ADL_UNUSED_1383, 0);
  adl_wr8(ADL_BD_LOW, 0);
  for (uint8_t op = 0; op < ADL_OPERATORS; ++op) {
    const uint16_t def = adl_rd8(static_cast<uint16_t>(ADL_OP_IS_CARRIER + op)) ? ADL_CAR_DEFAULTS : ADL_MOD_DEFAULTS;
    for (uint16_t i = 0; i < OPP_SIZE; ++i)
      adl_wr8(static_cast<uint16_t>(ADL_SCRATCH + i), adl_rd8(static_cast<uint16_t>(def + i)));
    write_op(op, ADL_SCRATCH, 0);
  }
  opl(0xBD, (adl_rd8(ADL_VIBRATO_DEPTH) ? 0x40u : 0u) | (adl_rd8(ADL_TREMOLO_DEPTH) ? 0x80u : 0u) |
                adl_rd8(ADL_BD_LOW));
  adl_wr8(ADL_TREMOLO_DEPTH, 0);
  adl_wr8(ADL_VIBRATO_DEPTH, 0);
  adl_wr8(ADL_NOTE_SELECT, 0);
  // write_op has been sending BDh with the old depth flags; this write, after they are cleared,
  // turns them off on the chip.
  opl(0xBD, adl_rd8(ADL_BD_LOW));
  opl(0x08, 0x00);
  // Clears pitch and key bit of all nine voices on the chip only; the note bytes in the image
  // stay.
  for (unsigned r = 0xA0; r <= 0xA8; ++r) {
    opl(r, 0);
    opl(r + 0x10, 0);
  }
  adl_wr8(ADL_WAVE_ENABLE1, 0x20);
  adl_wr8(ADL_WAVE_ENABLE2, 0);
  for (uint8_t op = 0; op < ADL_OPERATORS; ++op)
    opl(0xE0 + adl_rd8(static_cast<uint16_t>(ADL_OP_REG + op)), 0);
  // Bit 5 of register 1 lets the OPL2 use waveforms other than the sine.
  opl(0x01, 0x20);
}
