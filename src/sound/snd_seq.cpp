// The player's sequencing: track table, event streams, control channel,
// loop mark, end and restart, and the silent fast-forward.
#include "sound/snd_player.h"

#include "core/host/host.h"
#include "sound/adl_driver.h"

namespace {

// A track's bytes: data[0] at T + offset, positions 1-based; offsets wrap
// within T's segment. A track that reads 65536 bytes in one tick ends.
struct track_reader {
  far_ptr node;
  unsigned t;
  uint16_t seg, base;  // T's segment and the track's data offset
  uint16_t pos;
  uint32_t budget = 0x10000;

  uint8_t at(uint16_t p) const { return fp_rd8(seg, static_cast<uint16_t>(base + p - 1)); }
  // Advances the position and returns the byte there; false when the
  // budget is spent.
  bool next(uint8_t* b) {
    if (budget == 0)
      return false;
    --budget;
    // The position moves before the read, so pos names the last byte consumed. Stepping it back by
    // one makes the same byte come up again, which running status and the loop mark rely on.
    pos = static_cast<uint16_t>(pos + 1);
    *b = at(pos);
    return true;
  }
};

// Turns a delay byte into the stored countdown. Inside the event loop the current tick already
// counts as one, so 5 is stored as 4; elsewhere 5 stays 5. F8h stands for 240 ticks with a further
// delay byte behind it, and bit 15 marks that case. With in_loop set, b must not be 0, which would
// wrap to FFFFh; the event loop handles 0 itself.
uint16_t delay_of(uint8_t b, bool in_loop) {
  if (b == 0xF8)
    return in_loop ? 0x80EF : 0x80F0;
  return in_loop ? static_cast<uint16_t>(b - 1) : b;
}

// Two steps: the node's field points at a cell, and that cell holds the table's address.
far_ptr track_table(far_ptr node) { return far_rd32(nd_rd32(node, N_TRACK_PTR)); }

uint8_t t8(far_ptr t, unsigned off) { return fp_rd8(far_seg(t), static_cast<uint16_t>(far_off(t) + off)); }
uint16_t t16(far_ptr t, unsigned off) { return fp_rd16(far_seg(t), static_cast<uint16_t>(far_off(t) + off)); }
void t_wr8(far_ptr t, unsigned off, uint8_t v) { fp_wr8(far_seg(t), static_cast<uint16_t>(far_off(t) + off), v); }

// Converts the device list at T into the 36-byte track table.
void convert_table(far_ptr t) {
  unsigned p = 0;
  uint8_t priority = 0xFF;
  // A leading F0h means an eight-byte header with the priority in byte 1. Without it the priority
  // stays FFh, which p_play takes as none given.
  if (t8(t, 0) == 0xF0) {
    priority = t8(t, 1);
    p = 8;
  }
  const uint8_t want = pb_rd8(PB_DEVICE);
  unsigned count = 0;
  // Outside input: a list without its FFh marks ends after a segment's worth
  // of reading.
  unsigned budget = 0x10000;
  for (bool done = false; !done && budget > 0;) {
    --budget;
    const uint8_t dev = t8(t, p++);
    if (dev == 0xFF)
      break;
    // Each entry has six bytes, with the data offset in the word at +2. In a list whose first
    // device byte is at 0 and has two entries, the offsets are at 3 and 9 and the closing FFh is
    // at 13. Other devices' entries are stepped over in the same way.
    for (; budget > 0; --budget) {
      if (t8(t, p) == 0xFF) {
        ++p;
        break;
      }
      if (dev == want && count < 16) {
        pb_wr16(static_cast<uint16_t>(PB_CONV_OFFSETS + 2 * count), t16(t, p + 2));
        ++count;
      }
      p += 6;
    }
    done = dev == want;
  }
  for (unsigned i = count; i < 16; ++i)
    pb_wr16(static_cast<uint16_t>(PB_CONV_OFFSETS + 2 * i), 0);
  pb_wr8(PB_CONV_PRIORITY, priority);
  // The result is gathered in the player's block first because it overwrites the start of the list
  // it was read from. The FCh FDh FEh tail tells p_play not to convert again; a second pass would
  // take the offsets for device bytes.
  for (unsigned i = 0; i < 32; ++i)
    t_wr8(t, i, pb_rd8(static_cast<uint16_t>(PB_CONV_OFFSETS + i)));
  t_wr8(t, 32, priority);
  t_wr8(t, 33, 0xFC);
  t_wr8(t, 34, 0xFD);
  t_wr8(t, 35, 0xFE);
}

// Drops the message when the track has no driver channel (FFh) or during fast-forward. Callers
// update the node's channel state before calling, so that state stays current even when nothing is
// sent.
void send(uint8_t d, uint16_t code, uint16_t w1) {
  if (d == 0xFF || pb_rd8(PB_FAST_FORWARD))
    return;
  player_drv(code, d, w1);
}

// Saves all sixteen tracks, not just the control track, because a restart in p_sequence copies
// these fields back for the whole node.
void save_loop_mark(far_ptr n) {
  for (unsigned i = 0; i < 16; ++i) {
    nd_wr16(n, N_SAVED_POS + 2 * i, nd_rd16(n, N_POS + 2 * i));
    nd_wr16(n, N_SAVED_DELAY + 2 * i, nd_rd16(n, N_DELAY + 2 * i));
    nd_wr8(n, N_SAVED_STATUS + i, nd_rd8(n, N_STATUS + i));
  }
  nd_wr16(n, N_SAVED_TICKS, nd_rd16(n, N_TICKS));
}

bool skip_to_f7(track_reader& r) {
  uint8_t b = 0;
  do {
    if (!r.next(&b))
      return false;
  } while (b != 0xF7);
  return true;
}

// A control-channel event; false when the track's data ran out.
bool control_event(track_reader& r, uint8_t status) {
  const far_ptr n = r.node;
  const bool ff = pb_rd8(PB_FAST_FORWARD) != 0;
  uint8_t a = 0, v = 0;
  switch (status) {
    case 0xCF:
      if (!r.next(&a))
        return false;
      if (a != 0x7F) {
        // Fast-forward leaves the state byte, and the cue count below, as the node being restored
        // already has them.
        if (!ff)
          nd_wr8(n, N_STATE, a);
        return true;
      }
      {  // loop mark
        uint8_t delta = 0;
        if (!r.next(&delta))
          return false;
        // The mark holds the full delay, not the reduced one. A delta of 5 is saved as 5; the
        // first tick after a restart counts it to 4, which is what normal play holds at the end of
        // the tick with the mark.
        nd_wr16(n, N_DELAY + 2 * r.t, delay_of(delta, false));
        nd_wr8(n, N_STATUS + r.t, 0xCF);
        nd_wr16(n, N_POS + 2 * r.t, r.pos);
        save_loop_mark(n);
        // Steps back so that sequence_track reads the delta itself and goes on as after any other
        // event. The delay goes back to 0 since its value above was only meant for the saved copy.
        r.pos = static_cast<uint16_t>(r.pos - 1);
        nd_wr16(n, N_DELAY + 2 * r.t, 0);
      }
      return true;
    case 0xBF:
      if (!r.next(&a) || !r.next(&v))
        return false;
      if (a == 0x50) {
        nd_wr8(n, N_REVERB, v);
        // Calls the driver directly rather than through send, so the reverb is also set during
        // fast-forward. The value 7Fh selects the player's default.
        player_drv(ADL_SET_REVERB, 0, v == 0x7F ? pb_rd8(PB_DEFAULT_REVERB) : v);
      } else if (a == 0x60) {
        if (!ff)
          nd_wr16(n, N_CUE, static_cast<uint16_t>(nd_rd16(n, N_CUE) + 1));
      } else if (a == 0x52 && v == nd_rd8(n, N_HOLD)) {
        // Position 0 means ended, so this ends every track at once. Tracks later in the same tick
        // return at their position test, and p_sequence then either restarts the node or unlinks
        // it.
        for (unsigned i = 0; i < 16; ++i)
          nd_wr16(n, N_POS + 2 * i, 0);
        r.pos = 0;
      }
      return true;
    case 0x8F:
    case 0x9F:
    case 0xAF:
    case 0xEF:
      return r.next(&a) && r.next(&v);
    case 0xDF:
      return r.next(&a);
    default:  // FFh and unknown: skipped to F7h
      return skip_to_f7(r);
  }
}

// A channel event on track channel c, driver channel d.
bool channel_event(track_reader& r, uint8_t b, uint8_t c, uint8_t d, bool muted) {
  const far_ptr n = r.node;
  uint8_t x = 0, y = 0;
  switch (b & 0xF0) {
    case 0x80:
    case 0x90: {
      if (!r.next(&x) || !r.next(&y))
        return false;
      // A note-on with velocity 0 is treated as a note-off, as is usual in MIDI.
      if ((b & 0xF0) == 0x90 && y != 0) {
        if (d < 16)
          nd_wr8(n, N_LAST_NOTE + c, x);
        send(d, ADL_NOTE_ON, static_cast<uint16_t>(x << 8 | y));
      } else {
        // Cleared only when the released note is the one remembered, so a late note-off does not
        // erase a newer note.
        if (d < 16 && nd_rd8(n, N_LAST_NOTE + c) == x)
          nd_wr8(n, N_LAST_NOTE + c, 0xFF);
        send(d, ADL_NOTE_OFF, static_cast<uint16_t>(x << 8 | y));
      }
      return true;
    }
    case 0xA0:
      if (!r.next(&x) || !r.next(&y))
        return false;
      send(d, ADL_POLY_PRESSURE, static_cast<uint16_t>(x << 8 | y));
      return true;
    case 0xB0:
      if (!r.next(&x) || !r.next(&y))
        return false;
      // The data bytes are read before this test so that a muted channel still keeps its place in
      // the stream.
      if (muted)
        return true;
      switch (x) {
        case 64: {
          // Bit 15 of the bend word holds the sustain pedal and the low bits hold the bend, so
          // each of the two events must preserve the other's part.
          const uint16_t bend = nd_rd16(n, N_BEND + 2u * c);
          nd_wr16(n, N_BEND + 2u * c, static_cast<uint16_t>((bend & 0x7FFF) | (y ? 0x8000 : 0)));
          break;
        }
        case 75:
          // Only the low nibble comes from the event. PB_REMAP is raised instead of calling
          // p_remap here, in the middle of walking the tracks.
          nd_wr8(n, N_VOICES + c, static_cast<uint8_t>((nd_rd8(n, N_VOICES + c) & 0xF0) | y));
          pb_wr8(PB_REMAP, 1);
          break;
        case 78:
          nd_wr8(n, N_C78 + c, static_cast<uint8_t>((nd_rd8(n, N_C78 + c) & 0xF0) | (y ? 1 : 0)));
          pb_wr8(PB_REMAP, 1);
          break;
        case 7:
          nd_wr8(n, N_CH_VOLUME + c, y);
          if (d != 0xFF)
            pb_wr8(static_cast<uint16_t>(PB_QUEUED_VOL + d), 0xFF);
          break;
        case 10:
          nd_wr8(n, N_PAN + c, y);
          break;
        case 1:
          nd_wr8(n, N_MODULATION + c, y);
          break;
        default:
          break;
      }
      send(d, ADL_CONTROLLER, static_cast<uint16_t>(x << 8 | y));
      return true;
    case 0xC0:
      if (!r.next(&x))
        return false;
      if (!muted) {
        nd_wr8(n, N_PROGRAM + c, x);
        send(d, ADL_PROGRAM, x);
      }
      return true;
    case 0xD0:
      if (!r.next(&x))
        return false;
      send(d, ADL_CHAN_PRESSURE, x);
      return true;
    case 0xE0:
      if (!r.next(&x) || !r.next(&y))
        return false;
      if (!muted) {
        const uint16_t bend = nd_rd16(n, N_BEND + 2u * c);
        // The stored and sent forms differ: data bytes 0 and 64 are stored as 2000h, the centre
        // value set by p_play, but sent as 0040h.
        nd_wr16(n, N_BEND + 2u * c, static_cast<uint16_t>((bend & 0x8000) | x | (y << 7)));
        send(d, ADL_PITCH_BEND, static_cast<uint16_t>(x << 8 | y));
      }
      return true;
    default:  // Fxh
      return skip_to_f7(r);
  }
}

void sequence_track(far_ptr n, unsigned t, uint16_t slot, far_ptr tt) {
  const uint8_t c = nd_rd8(n, N_CHAN + t);
  const bool direct = (nd_rd8(n, N_FLAGS + c) & 2) != 0;
  uint8_t d = 0xFF;
  bool muted = false;
  if (direct) {
    d = c;
    // A direct track uses the driver channel of its own number, and counts as muted while the map
    // assigns that channel to something else.
    muted = pb_rd8(static_cast<uint16_t>(PB_MAP + (d & 0x0F))) != 0xFF;
  } else {
    // Map entries combine slot and channel: slot 2, channel 3 is 23h. If no entry matches, d stays
    // FFh and the track is still sequenced, just not heard.
    const unsigned v = slot * 16u + (c & 0x0F);
    for (unsigned k = 0; k < 16; ++k)
      if (pb_rd8(static_cast<uint16_t>(PB_MAP + k)) == v) {
        d = static_cast<uint8_t>(k);
        break;
      }
  }
  track_reader r{n, t, far_seg(tt), static_cast<uint16_t>(far_off(tt) + t16(tt, 2 * t)),
                 nd_rd16(n, N_POS + 2 * t)};
  if (r.pos == 0)
    return;
  const uint16_t delay = nd_rd16(n, N_DELAY + 2 * t);
  if (delay != 0) {
    // The end of an F8h stretch: the byte after it is the next delay, not an event. Any other
    // delay just counts down, and a tick that does so runs no events.
    if (delay == 0x8001) {
      r.pos = static_cast<uint16_t>(r.pos + 1);
      nd_wr16(n, N_POS + 2 * t, r.pos);
      nd_wr16(n, N_DELAY + 2 * t, delay_of(r.at(r.pos), false));
    } else {
      nd_wr16(n, N_DELAY + 2 * t, static_cast<uint16_t>(delay - 1));
    }
    return;
  }
  for (;;) {
    uint8_t b = 0;
    if (!r.next(&b))
      break;
    if (b >= 0x80) {
      nd_wr8(n, N_STATUS + t, b);
    } else {
      // A byte below 80h is the first data byte of an event that reuses the last status, so it is
      // put back for the event code to read.
      r.pos = static_cast<uint16_t>(r.pos - 1);
      b = nd_rd8(n, N_STATUS + t);
    }
    // FCh ends the track. A status below 80h means data came before any status was set, and ends
    // it too.
    if (b == 0xFC || b < 0x80) {
      r.pos = 0;
      break;
    }
    bool ok;
    if ((b & 0x0F) == 0x0F) {
      ok = control_event(r, b);
      // Distinguishes a controller that ended all tracks from an ordinary success. No delay
      // follows in that case.
      if (ok && r.pos == 0)
        break;
    } else {
      ok = channel_event(r, b, c, d, muted);
    }
    uint8_t x = 0;
    if (!ok || !r.next(&x))
      break;
    // A zero delay means the next event belongs to the same tick. Only a nonzero one saves the
    // position and yields.
    if (x == 0)
      continue;
    nd_wr16(n, N_POS + 2 * t, r.pos);
    nd_wr16(n, N_DELAY + 2 * t, delay_of(x, true));
    return;
  }
  if (r.budget == 0)
    r.pos = 0;  // outside input that never yields: the track ends here
  nd_wr16(n, N_POS + 2 * t, r.pos);
}

}  // namespace

void p_play(far_ptr node, uint16_t flag) {
  // A node that is already playing is taken out first, since p_insert below lists it again.
  if (player_test_listed(node)) {
    p_unlink(node);
    p_remap();
  }
  nd_wr8(node, N_PLAY, flag ? 2 : 1);
  const far_ptr tt = track_table(node);
  if (nd_rd32(node, N_TRACK_PTR) != 0xFFFFFFFF &&
      !(t8(tt, 33) == 0xFC && t8(tt, 34) == 0xFD && t8(tt, 35) == 0xFE))
    convert_table(tt);
  for (unsigned k = 0; k < 15; ++k) {
    // Position 13 is data[12], the first delay, so play begins at data[13]. The saved position 3
    // makes a restart without a loop mark begin at data[3], inside the track's header, where a
    // status byte is needed because the saved status is 0.
    nd_wr16(node, N_POS + 2 * k, 13);
    nd_wr16(node, N_SAVED_POS + 2 * k, 3);
    nd_wr16(node, N_DELAY + 2 * k, 0);
    nd_wr16(node, N_SAVED_DELAY + 2 * k, 0);
    nd_wr8(node, N_CHAN + k, 0xFF);
    nd_wr8(node, N_STATUS + k, 0);
    nd_wr8(node, N_SAVED_STATUS + k, 0);
    nd_wr16(node, N_BEND + 2 * k, 0x2000);
    nd_wr8(node, N_VOICES + k, 0xFF);
    nd_wr8(node, N_MODULATION + k, 0);
    // FFh in the program, voices, volume and pan fields means not set yet. Below, the first track
    // on a channel fills them and later tracks on it leave them alone.
    nd_wr8(node, N_PROGRAM + k, 0xFF);
    nd_wr8(node, N_CH_VOLUME + k, 0xFF);
    nd_wr8(node, N_PAN + k, 0xFF);
    nd_wr8(node, N_LAST_NOTE + k, 0xFF);
    nd_wr8(node, N_FLAGS + k, 0);
    nd_wr8(node, N_C78 + k, 0);
  }
  nd_wr8(node, N_CHAN + 15, 0xFF);
  nd_wr8(node, N_STATUS + 15, 0);
  nd_wr8(node, N_SAVED_STATUS + 15, 0);
  nd_wr16(node, N_POS + 30, 13);
  nd_wr16(node, N_SAVED_POS + 30, 3);
  nd_wr16(node, N_DELAY + 30, 0);
  nd_wr8(node, N_SAMPLE, 0);
  nd_wr8(node, N_HOLD, 0);
  nd_wr8(node, N_REVERB, 0x7F);
  nd_wr16(node, N_SAVED_TICKS, 0);
  // The table's priority applies only if it has one and the node is not marked to keep its own.
  if (t8(tt, 32) != 0xFF && nd_rd8(node, N_KEEP_PRIORITY) == 0)
    nd_wr8(node, N_PRIORITY, t8(tt, 32));
  for (unsigned j = 0; j < 16; ++j) {
    const uint16_t off = t16(tt, 2 * j);
    if (off == 0)
      break;
    auto data = [&](unsigned i) { return t8(tt, static_cast<uint16_t>(off + i)); };
    const uint8_t b = data(0);
    if (b == 0xFE) {
      if (pb_rd8(PB_SAMPLES)) {
        // The number is 1-based, as 0 means no sample. The walk stops here and the channel entry
        // stays FFh, which ends the track list for p_sequence.
        nd_wr8(node, N_SAMPLE, static_cast<uint8_t>(j + 1));
        break;
      }
      // Without sample support the track counts as ended. Its saved position is 0 as well, so that
      // a restart does not revive it.
      nd_wr16(node, N_POS + 2 * j, 0);
      nd_wr16(node, N_SAVED_POS + 2 * j, 0);
      nd_wr8(node, N_CHAN + j, 0xFE);
      continue;
    }
    nd_wr8(node, N_STATUS + j, static_cast<uint8_t>(b | 0xB0));
    nd_wr16(node, N_DELAY + 2 * j, delay_of(data(12), false));
    const auto c = static_cast<uint8_t>(b & 0x0F);
    nd_wr8(node, N_CHAN + j, c);
    if (b & 0x10) {
      // A direct track starts at data[3] with no initial delay, and its header supplies no channel
      // defaults.
      nd_wr16(node, N_POS + 2 * j, 3);
      nd_wr16(node, N_DELAY + 2 * j, 0);
      nd_wr8(node, N_FLAGS + c, static_cast<uint8_t>(nd_rd8(node, N_FLAGS + c) | 2));
      continue;
    }
    if (b & 0x20)
      nd_wr8(node, N_FLAGS + c, static_cast<uint8_t>(nd_rd8(node, N_FLAGS + c) | 1));
    if (b & 0x40)
      nd_wr8(node, N_C78 + c, 1);
    if (c == 15 && nd_rd8(node, N_REVERB) == 0x7F) {
      nd_wr8(node, N_REVERB, data(8));
      continue;
    }
    if (c < 15) {
      if (nd_rd8(node, N_VOICES + c) == 0xFF)
        nd_wr8(node, N_VOICES + c, data(1));
      if (nd_rd8(node, N_PROGRAM + c) == 0xFF)
        nd_wr8(node, N_PROGRAM + c, data(4));
      if (nd_rd8(node, N_CH_VOLUME + c) == 0xFF)
        nd_wr8(node, N_CH_VOLUME + c, data(8));
    }
    // For the control channel this is the first channel's volume byte.
    if (nd_rd8(node, N_PAN + c) == 0xFF)
      nd_wr8(node, N_PAN + c, data(11));
  }
  if (nd_rd8(node, N_PLAY) == 2)
    for (unsigned c = 0; c < 15; ++c)
      nd_wr8(node, N_FLAGS + c, static_cast<uint8_t>(nd_rd8(node, N_FLAGS + c) | 1));
  if (!p_insert(node))
    return;
  // snd_node_restore still needs the tick count, and the cue, state, pause and fade fields must
  // survive a restore, so fast-forward leaves before they are cleared.
  if (pb_rd8(PB_FAST_FORWARD))
    return;
  nd_wr16(node, N_CUE, 0);
  nd_wr16(node, N_TICKS, 0);
  nd_wr8(node, N_STATE, 0);
  nd_wr8(node, N_PAUSE, 0);
  for (unsigned i = 0; i < 4; ++i)
    nd_wr8(node, N_FADE_TARGET + i, 0);
  p_remap();
}

// Runs one tick of a node: every track in turn, then the test for the end. FFh in the channel list
// ends it, and FEh is a track to skip.
void p_sequence(far_ptr node, uint16_t slot) {
  pb_wr8(PB_SLOT16, static_cast<uint8_t>(slot * 16));
  nd_wr16(node, N_TICKS, static_cast<uint16_t>(nd_rd16(node, N_TICKS) + 1));
  const far_ptr tt = track_table(node);
  for (unsigned t = 0; t < 16; ++t) {
    const uint8_t c = nd_rd8(node, N_CHAN + t);
    if (c == 0xFF)
      break;
    if (c == 0xFE)
      continue;
    sequence_track(node, t, slot, tt);
  }
  for (unsigned t = 0; t < 16; ++t) {
    if (nd_rd8(node, N_CHAN + t) == 0xFF)
      break;
    // One track still running keeps the node going.
    if (nd_rd16(node, N_POS + 2 * t) != 0)
      return;
  }
  if (nd_rd8(node, N_HOLD) == 0 && nd_rd8(node, N_LOOP) == 0) {
    p_unlink(node);
    pb_wr8(PB_REMAP, 1);
    return;
  }
  ++snd_dbg_restarts;
  // The tick count goes back with the tracks, so it can fall from one call to the next.
  // snd_node_restore uses that drop to detect a restart.
  nd_wr16(node, N_TICKS, nd_rd16(node, N_SAVED_TICKS));
  for (unsigned i = 0; i < 16; ++i) {
    nd_wr16(node, N_POS + 2 * i, nd_rd16(node, N_SAVED_POS + 2 * i));
    nd_wr16(node, N_DELAY + 2 * i, nd_rd16(node, N_SAVED_DELAY + 2 * i));
    nd_wr8(node, N_STATUS + i, nd_rd8(node, N_SAVED_STATUS + i));
  }
}

void snd_node_restore(far_ptr node) {
  host_audio_guard g;
  // p_play clears these bytes, so their high nibbles are set aside here and merged back at the
  // end.
  for (unsigned c = 0; c < 15; ++c)
    pb_wr8(static_cast<uint16_t>(PB_FF_MUTES + c), static_cast<uint8_t>(nd_rd8(node, N_C78 + c) & 0xF0));
  pb_wr8(PB_FAST_FORWARD, 1);
  p_play(node, nd_rd8(node, N_PLAY));
  uint16_t target = nd_rd16(node, N_TICKS);
  nd_wr16(node, N_TICKS, 0);
  const uint8_t loop = nd_rd8(node, N_LOOP);
  // With the loop byte set, the end of the tracks restarts the node instead of unlinking it during
  // the replay.
  nd_wr8(node, N_LOOP, 1);
  const int s = player_slot_of(node);
  const auto slot = static_cast<uint16_t>(s < 0 ? 0 : s);
  if (target != 0) {
    for (;;) {
      const uint16_t h = nd_rd16(node, N_TICKS);
      p_sequence(node, slot);
      const uint16_t i = nd_rd16(node, N_TICKS);
      if (i <= h) {
        // No drop means no progress, so the replay stops rather than run forever. Otherwise the
        // target moves with the count: with h 100, i 20 and target 500 it becomes 420, leaving 400
        // ticks to go as before.
        if (i == h || h == target)
          break;
        target = static_cast<uint16_t>(target + i - h);
      } else if (i == target) {
        break;
      }
    }
  }
  nd_wr8(node, N_LOOP, loop);
  pb_wr8(PB_FAST_FORWARD, 0);
  for (unsigned c = 0; c < 15; ++c)
    nd_wr8(node, N_C78 + c, static_cast<uint8_t>(nd_rd8(node, N_C78 + c) | pb_rd8(static_cast<uint16_t>(PB_FF_MUTES + c))));
  // p_play skipped its closing remap during fast-forward, so it is done here once the channel
  // state is complete.
  p_remap();
}
