// AdLib driver: entry point, function codes, note handling, voice allocation
// and the reservation of voices by channel.
#include "sound/adl_driver.h"

namespace {

// Plays notes and controllers on nine AdLib voices whose whole state lives in the image at
// drv_base. adl_driver sets that base and dispatch unpacks the arguments and routes each function
// code. A channel can sound only on voices it owns, so controller 75 must reserve some before its
// notes are heard. Note handling picks a voice by owner, note and age bytes, then leaves the
// registers to voice_on, voice_off and set_note. A change of volume, pan, bend, master or sound
// switch goes back through set_note for the voices concerned.
uint16_t o(uint16_t base, unsigned i) { return static_cast<uint16_t>(base + i); }
uint8_t owner(unsigned v) { return adl_rd8(o(ADL_V_OWNER, v)); }
uint8_t note_of(unsigned v) { return adl_rd8(o(ADL_V_NOTE, v)); }

void resound(unsigned v) {
  // set_note works out pitch and level afresh from the channel's present state; the key bit stays
  // set, so the note is not released.
  if (note_of(v) != 0xFF)
    set_note(static_cast<uint8_t>(v), note_of(v), 1);
}

void resound_all() {
  for (unsigned v = 0; v < ADL_VOICES; ++v)
    resound(v);
}

void note_on(uint8_t ch, uint8_t n, uint8_t vel127) {
  // A note-on with velocity 0 is MIDI's other form of note-off.
  if (vel127 == 0) {
    note_off(ch, n);
    return;
  }
  // Only notes 12..107 pass: a lower note wraps, 11 - 12 giving 255. The range leaves room for a
  // full bend in set_note's tables: 12 * 4 - 48 = 0 and 107 * 4 + 48 = 476, within ADL_MAX_STEP.
  if (static_cast<uint8_t>(n - 12) > 95)
    return;
  // Halving brings 0..127 down to 0..63, the index range of the 64-byte velocity curve.
  const uint8_t vel = static_cast<uint8_t>(vel127 >> 1);
  for (uint8_t v = 0; v < ADL_VOICES; ++v) {
    if (owner(v) == ch && note_of(v) == n) {  // retrigger
      // The key bit must drop before it rises again, or the chip would not restart the envelope.
      voice_off(v);
      voice_on(v, n, vel);
      return;
    }
  }
  // The search starts after the voice taken last and wraps, so the channel's voices are used in
  // turn; with r = 7 the order is 8, 0, 1 and so on up to 7.
  const uint8_t r = adl_rd8(o(ADL_CH_LAST, ch));
  uint8_t i = r;
  int oldest = -1;
  uint16_t oldest_age = 0;
  for (int step = 0; step < ADL_VOICES; ++step) {
    i = static_cast<uint8_t>(i + 1);
    if (i >= ADL_VOICES)
      i = 0;
    if (owner(i) != ch)
      continue;
    if (note_of(i) == 0xFF) {
      adl_wr8(o(ADL_CH_LAST, ch), i);
      voice_on(i, n, vel);
      return;
    }
    // voice_on zeroes the age and ADL_TICK raises it while a note is held in the voice, so the
    // largest age marks the oldest note.
    const uint16_t age = adl_rd16(o(ADL_V_AGE, 2u * i));
    if (oldest < 0 || age >= oldest_age) {  // equal ages: the later one
      oldest = i;
      oldest_age = age;
    }
  }
  if (oldest < 0 || oldest_age == 0)
    return;  // a channel without voices, or all started this tick: dropped
  const auto v = static_cast<uint8_t>(oldest);
  voice_off(v);
  adl_wr8(o(ADL_CH_LAST, ch), v);
  voice_on(v, n, vel);
}

void give_ownerless(uint8_t ch, unsigned count) {
  for (unsigned v = 0; v < ADL_VOICES && count > 0; ++v) {
    if (owner(v) == 0xFF) {
      adl_wr8(o(ADL_V_OWNER, v), ch);
      --count;
    }
  }
}

// Brings voices held plus voices owed to x. What cannot be given at once stays owed until another
// channel releases voices.
void reserve(uint8_t ch, uint8_t x) {
  unsigned a = 0;
  for (unsigned v = 0; v < ADL_VOICES; ++v)
    a += owner(v) == ch;
  const unsigned p = adl_rd8(o(ADL_CH_OWED, ch));
  const unsigned t = a + p;
  if (x == t)
    return;
  if (x > t) {
    unsigned need = x - t;
    for (unsigned v = 0; v < ADL_VOICES && need > 0; ++v) {
      if (owner(v) == 0xFF) {
        adl_wr8(o(ADL_V_OWNER, v), ch);
        --need;
      }
    }
    // Example: 2 held, 1 owed and x = 5 make need 2; with one ownerless voice the channel ends
    // with 3 held and 2 owed.
    adl_wr8(o(ADL_CH_OWED, ch), static_cast<uint8_t>(p + need));
    return;
  }
  const unsigned d = t - x;
  // Shrinking cancels owed voices first, since that silences nothing. With 3 held, 2 owed and x =
  // 2, d is 3, so both owed go and one held voice is released.
  if (p >= d) {
    adl_wr8(o(ADL_CH_OWED, ch), static_cast<uint8_t>(p - d));
    return;
  }
  unsigned l = d - p;
  adl_wr8(o(ADL_CH_OWED, ch), 0);
  // Idle voices go first; the second loop cuts sounding notes only if these were too few.
  for (unsigned v = 0; v < ADL_VOICES && l > 0; ++v) {
    if (owner(v) == ch && note_of(v) == 0xFF) {
      adl_wr8(o(ADL_V_OWNER, v), 0xFF);
      --l;
    }
  }
  for (unsigned v = 0; v < ADL_VOICES && l > 0; ++v) {
    if (owner(v) == ch) {
      // voice_off must come before the owner is cleared, because set_note reads the channel's bend
      // and volume through the owner byte.
      voice_off(static_cast<uint8_t>(v));
      adl_wr8(o(ADL_V_OWNER, v), 0xFF);
      --l;
    }
  }
  unsigned f = 0;
  for (unsigned v = 0; v < ADL_VOICES; ++v)
    f += owner(v) == 0xFF;
  if (f == 0)
    return;
  // Freed voices pass to channels still owed some, lowest channel first. With f = 3, channel 1
  // owed 1 and channel 4 owed 5, channel 1 gets one, channel 4 gets two and stays owed 3.
  for (uint8_t i = 0; i < 16; ++i) {
    const unsigned q = adl_rd8(o(ADL_CH_OWED, i));
    if (q == 0)
      continue;
    if (q >= f) {
      adl_wr8(o(ADL_CH_OWED, i), static_cast<uint8_t>(q - f));
      give_ownerless(i, f);
      return;
    }
    adl_wr8(o(ADL_CH_OWED, i), 0);
    f -= q;
    give_ownerless(i, q);
  }
}

void controller(uint8_t ch, uint8_t c, uint8_t x) {
  switch (c) {
    case 7:
    case 10:
      // Volume is stored halved, 127 becoming 63, and query returns that halved value; pan is
      // stored as it comes.
      adl_wr8(o(c == 7 ? ADL_CH_VOLUME : ADL_CH_PAN, ch), c == 7 ? static_cast<uint8_t>(x >> 1) : x);
      for (unsigned v = 0; v < ADL_VOICES; ++v)
        if (owner(v) == ch)
          resound(v);
      break;
    case 64:
      adl_wr8(o(ADL_CH_SUSTAIN, ch), x);
      // Lifting the pedal ends only notes whose note-off came while it was down; keys still held
      // have no sustained mark and go on sounding.
      if (x == 0)
        for (uint8_t v = 0; v < ADL_VOICES; ++v)
          if (owner(v) == ch && adl_rd8(o(ADL_V_SUSTAINED, v)))
            voice_off(v);
      break;
    case 75:
      reserve(ch, x);
      break;
    case 123:
      // Calls voice_off directly, since note_off would merely mark the notes while the pedal is
      // down.
      for (uint8_t v = 0; v < ADL_VOICES; ++v)
        if (owner(v) == ch && note_of(v) != 0xFF)
          voice_off(v);
      break;
    default:
      break;
  }
}

uint16_t query(uint8_t status, uint8_t ch, uint8_t c, uint8_t x) {
  switch (status) {
    case 0xC0:
      return adl_rd8(o(ADL_CH_PROGRAM, ch));
    case 0xE0:
      return adl_rd16(o(ADL_CH_BEND, 2u * ch));
    case 0xB0:
      if (c == 7)
        return adl_rd8(o(ADL_CH_VOLUME, ch));
      if (c == 10)
        return adl_rd8(o(ADL_CH_PAN, ch));
      if (c == 64)
        return adl_rd8(o(ADL_CH_SUSTAIN, ch));
      if (c == 75) {
        // With x = FFh the answer is the number of voices held, otherwise the number still owed.
        if (x != 0xFF)
          return adl_rd8(o(ADL_CH_OWED, ch));
        uint16_t a = 0;
        for (unsigned v = 0; v < ADL_VOICES; ++v)
          a = static_cast<uint16_t>(a + (owner(v) == ch));
        return a;
      }
      return 0xFFFF;
    default:
      return 0xFFFF;
  }
}

// Codes 11..13: the old byte to w0's low byte; FFh only asks.
void swap_byte(uint16_t off, drv_args* a, bool resound_after) {
  const uint8_t old = adl_rd8(off);
  const auto value = static_cast<uint8_t>(a->w[1]);
  if (value != 0xFF) {
    adl_wr8(off, value);
    if (resound_after)
      resound_all();
  }
  a->w[0] = static_cast<uint16_t>((a->w[0] & 0xFF00) | old);
}

void init(drv_args* a) {
  const uint16_t seg = a->w[2];
  const uint16_t off = a->w[0];
  auto p = [&](unsigned i) { return fp_rd8(seg, static_cast<uint16_t>(off + i)); };
  for (unsigned i = 0; i < PATCH_HALF_BYTES; ++i)
    adl_wr8(o(ADL_PATCHES, i), p(i));
  // The bytes AB CD after the first 48 patches announce a second half; without them patches 48..95
  // keep what the image already holds.
  if (p(PATCH_HALF_BYTES) == 0xAB && p(PATCH_HALF_BYTES + 1) == 0xCD)
    for (unsigned i = 0; i < PATCH_HALF_BYTES; ++i)
      adl_wr8(o(ADL_PATCHES_2ND, i), p(PATCH_HALF_BYTES + 2 + i));
  reset();
  adl_wr8(ADL_MASTER, 15);
  resound_all();
  a->w[0] = 0;
  a->w[1] = 0x0F00;
}

void dispatch(uint16_t code, drv_args* a) {
  const auto ch = static_cast<uint8_t>(a->w[0] & 0xFF);
  const auto hi = static_cast<uint8_t>(a->w[1] >> 8);
  const auto lo = static_cast<uint8_t>(a->w[1]);
  switch (code) {
    case ADL_INFO:
      a->w[0] = 0x0103;
      a->w[1] = 0x0009;
      break;
    case ADL_INIT:
      init(a);
      break;
    case ADL_RESET:
      reset();
      break;
    case ADL_TICK:
      for (unsigned v = 0; v < ADL_VOICES; ++v)
        if (note_of(v) != 0xFF)
          adl_wr16(o(ADL_V_AGE, 2 * v), static_cast<uint16_t>(adl_rd16(o(ADL_V_AGE, 2 * v)) + 1));
      break;
    case ADL_NOTE_OFF:
      note_off(ch, hi);
      break;
    case ADL_NOTE_ON:
      note_on(ch, hi, lo);
      break;
    case ADL_CONTROLLER:
      controller(ch, hi, lo);
      break;
    case ADL_PROGRAM:
      // Takes effect at the next voice_on, which compares it with the voice's loaded program;
      // sounding notes keep their patch.
      adl_wr8(o(ADL_CH_PROGRAM, ch), lo);
      break;
    case ADL_PITCH_BEND:
      // The second data byte holds the upper seven bits: lo = 40h and hi = 0 give 2000h, the
      // centre.
      adl_wr16(o(ADL_CH_BEND, 2u * ch), static_cast<uint16_t>((lo * 128u) | hi));
      // Free voices may pass through here: note FFh gives a step near 1020, so set_note returns
      // before writing a register.
      for (uint8_t v = 0; v < ADL_VOICES; ++v)
        if (owner(v) == ch)
          set_note(v, note_of(v), 1);
      break;
    case ADL_SET_REVERB:
      swap_byte(ADL_REVERB, a, false);
      break;
    case ADL_MASTER_VOLUME:
      swap_byte(ADL_MASTER, a, true);
      break;
    case ADL_SET_SOUND_ON:
      swap_byte(ADL_SOUND_ON, a, true);
      break;
    case ADL_QUERY:
      a->w[0] = query(static_cast<uint8_t>(a->w[0] >> 8), static_cast<uint8_t>(a->w[0] & 0x0F), hi, lo);
      break;
    default:
      break;  // 6, 9, 14..16 and codes above 17: nothing
  }
}

}  // namespace

// While the pedal is down the note is only marked and sounds on until controller 64 drops to 0.
// One match is enough, as note_on reuses the voice that already plays the same note.
void note_off(uint8_t ch, uint8_t n) {
  for (uint8_t v = 0; v < ADL_VOICES; ++v) {
    if (owner(v) == ch && note_of(v) == n) {
      if (adl_rd8(o(ADL_CH_SUSTAIN, ch)))
        adl_wr8(o(ADL_V_SUSTAINED, v), 1);
      else
        voice_off(v);
      return;
    }
  }
}

void adl_driver(far_ptr image, uint16_t code, drv_args* args) {
  const far_ptr saved = drv_base;
  drv_base = image;
  dispatch(code, args);
  drv_base = saved;
}
