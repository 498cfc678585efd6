// The player's channel remapping: node channels onto driver channels by
// priority and voices, with eviction, rollback and fixed channels.
#include "sound/snd_player.h"

#include <initializer_list>

#include "sound/adl_driver.h"

namespace {

uint8_t wk(uint16_t table, unsigned k) { return pb_rd8(static_cast<uint16_t>(table + k)); }
void set_wk(uint16_t table, unsigned k, uint8_t v) { pb_wr8(static_cast<uint16_t>(table + k), v); }

// A free entry is FFh because 0 is a real virtual channel: slot 0, channel 0.
void clear_entry(unsigned k) {
  set_wk(PB_NEW_MAP, k, 0xFF);
  set_wk(PB_GIVEN, k, 0);
  set_wk(PB_RANK, k, 0);
  set_wk(PB_FIXED, k, 0);
}

// Driver channel of greatest rank (the first of equal ones), or -1 when no
// rank is above 0.
int greatest_rank() {
  int j = -1;
  uint8_t best = 0;
  for (unsigned k = 0; k < 16; ++k)
    if (wk(PB_RANK, k) > best) {
      best = wk(PB_RANK, k);
      j = static_cast<int>(k);
    }
  return j;
}

// The voices the entry held go back to the free count f before the entry is cleared.
void evict(unsigned j, uint8_t& f) {
  f = static_cast<uint8_t>(f + wk(PB_GIVEN, j));
  clear_entry(j);
}

// The fixed, rank, given and new-map tables lie one after another, 16 bytes each, so 64 bytes from
// PB_FIXED cover all four. The free voice count is kept beside them.
void checkpoint(uint8_t f) {
  for (unsigned i = 0; i < 64; ++i)
    set_wk(PB_CHECKPOINT, i, wk(PB_FIXED, i));
  pb_wr8(PB_CHECK_FREE, f);
}

void rollback(uint8_t& f) {
  for (unsigned i = 0; i < 64; ++i)
    set_wk(PB_FIXED, i, wk(PB_CHECKPOINT, i));
  f = pb_rd8(PB_CHECK_FREE);
}

// next_track goes on with the node's other channels, even when this one was not placed; next_node
// gives up the rest of the node.
enum class placed { next_track, next_node };

// Places channel c of node n in slot s.
placed place_channel(far_ptr n, unsigned s, uint8_t c, uint16_t lo, uint16_t hi, uint8_t& f) {
  const uint8_t vb = nd_rd8(n, N_VOICES + c);
  // Slot in the high four bits, channel in the low: slot 2, channel 5 is 25h. It can't equal the
  // free mark FFh, because place_node leaves channel 15 out.
  const auto v = static_cast<uint8_t>(s * 16 + c);
  const uint8_t need = vb & 0x0F;
  const unsigned pn = vb >> 4;
  // The greater the rank, the sooner a channel is evicted. Slot 2 with priority 3 gives 32 + 16 -
  // 3 = 45, and with priority 1 it gives 47. Priority 0 gives rank 0, which greatest_rank never
  // picks, so such a channel is never evicted.
  const auto rank = static_cast<uint8_t>(pn == 0 ? 0 : 16 * s + 16 - pn);
  const bool fixed = (nd_rd8(n, N_FLAGS + c) & 1) != 0;
  int k = -1;
  if (fixed && wk(PB_NEW_MAP, c) == 0xFF) {
    k = c;
  } else {
    // One pass looks for the same virtual channel already placed and for a free entry. The last
    // free one within lo..hi wins, so channels fill from the top.
    for (unsigned i = 0; i < 16; ++i) {
      const uint8_t e = wk(PB_NEW_MAP, i);
      if (e == v)
        return placed::next_track;
      if (e == 0xFF && lo <= i && i <= hi)
        k = static_cast<int>(i);
    }
  }
  // With no free entry, a ranked channel ends its node, and what the node already placed stays. A
  // rank 0 channel evicts instead; if nothing can be evicted, the whole node is undone.
  if (k < 0) {
    if (rank != 0)
      return placed::next_node;
    const int j = greatest_rank();
    if (j < 0) {
      rollback(f);
      return placed::next_node;
    }
    evict(static_cast<unsigned>(j), f);
    k = j;
  }
  // A ranked channel short of voices is only skipped, as a later one may need fewer. A rank 0
  // channel evicts until it fits: with f 2, need 5 and a victim holding 3, one eviction is enough.
  while (f < need) {
    if (rank != 0)
      return placed::next_track;
    const int j = greatest_rank();
    if (j < 0) {
      rollback(f);
      return placed::next_node;
    }
    evict(static_cast<unsigned>(j), f);
  }
  const auto uk = static_cast<unsigned>(k);
  set_wk(PB_NEW_MAP, uk, v);
  set_wk(PB_GIVEN, uk, need);
  set_wk(PB_RANK, uk, rank);
  // Kept apart from f because the branches below for a fixed channel do not all take the voices.
  const auto f1 = static_cast<uint8_t>(f - need);
  if (!fixed) {
    f = f1;
    return placed::next_track;
  }
  set_wk(PB_FIXED, uk, 1);
  if (uk == c) {
    f = f1;
  } else if (wk(PB_FIXED, c) == 0) {
    // The holder of c is not fixed, so the two entries trade places in all four tables and the
    // holder carries on at uk.
    for (uint16_t table : {PB_NEW_MAP, PB_RANK, PB_GIVEN, PB_FIXED}) {
      const uint8_t a = wk(table, uk);
      set_wk(table, uk, wk(table, c));
      set_wk(table, c, a);
    }
    f = f1;
  } else if (rank != 0) {
    // Another fixed channel holds c, so this one withdraws. f has not been reduced yet and needs
    // no correction.
    clear_entry(uk);
  } else if (wk(PB_RANK, c) == 0) {
    // The holder of c is fixed and of rank 0, so it can't be moved; the whole node is undone.
    rollback(f);
    return placed::next_node;
  } else {
    // The holder of c is evicted and the channel moves there. The need is
    // subtracted twice here (once in F1); the reference captures rely on it.
    const uint8_t holder_given = wk(PB_GIVEN, c);
    clear_entry(uk);
    // PB_FIXED at c is not written, since the evicted holder already left it at 1.
    set_wk(PB_NEW_MAP, c, v);
    set_wk(PB_RANK, c, 0);
    set_wk(PB_GIVEN, c, need);
    f = static_cast<uint8_t>(holder_given + f1 - need);
  }
  return placed::next_track;
}

void place_node(far_ptr n, unsigned s, uint16_t lo, uint16_t hi, uint8_t& f) {
  // Taken anew for each node, so a rollback undoes this node's placements and evictions but keeps
  // those of earlier nodes.
  checkpoint(f);
  for (unsigned t = 0; t < 16; ++t) {
    const uint8_t c = nd_rd8(n, N_CHAN + t);
    // The per-channel tables have 15 entries, so these values must be turned away before c is used
    // as an index.
    if (c == 0xFE || c == 0xFF || c == 15)
      continue;
    if ((nd_rd8(n, N_FLAGS + c) & 2) || nd_rd8(n, N_C78 + c) != 0)
      continue;
    if (place_channel(n, s, c, lo, hi, f) == placed::next_node)
      return;
  }
}

}  // namespace

// Sends the whole state of the node's channel, so that nothing of the driver channel's former
// owner remains.
void setup_channel(uint8_t k, far_ptr m, uint8_t c) {
  const uint16_t bend = nd_rd16(m, N_BEND + 2u * c);
  player_drv(ADL_CONTROLLER, k, 0x7B00);
  player_drv(ADL_CONTROLLER, k, static_cast<uint16_t>(0x4B00 + (nd_rd8(m, N_VOICES + c) & 0x0F)));
  player_drv(ADL_PROGRAM, k, nd_rd8(m, N_PROGRAM + c));
  // The current volume is sent just below, so one still queued for this channel must not follow
  // and replace it.
  set_wk(PB_QUEUED_VOL, k, 0xFF);
  player_drv(ADL_CONTROLLER, k,
             static_cast<uint16_t>(0x0700 + scaled_volume(nd_rd8(m, N_CH_VOLUME + c), nd_rd8(m, N_VOLUME))));
  player_drv(ADL_CONTROLLER, k, static_cast<uint16_t>(0x0A00 + nd_rd8(m, N_PAN + c)));
  player_drv(ADL_CONTROLLER, k, static_cast<uint16_t>(0x0100 + nd_rd8(m, N_MODULATION + c)));
  player_drv(ADL_CONTROLLER, k, static_cast<uint16_t>(0x4000 + ((bend & 0x8000) ? 0x7F : 0)));
  // The driver takes the low seven bits in the high byte and the next seven in the low byte: 2000h
  // is sent as 0040h. The sustain flag in bit 15 is masked off.
  player_drv(ADL_PITCH_BEND, k, static_cast<uint16_t>((bend & 0x7F) * 256 + ((bend >> 7) & 0x7F)));
  player_drv(ADL_CONTROLLER, k, static_cast<uint16_t>(0x4E00 + nd_rd8(m, N_LAST_NOTE + c)));
}

// Works in two stages: place_node decides which virtual channels get in, then r settles the driver
// channel for each. Fixed channels and those already sounding keep their place first, and the
// others fill the gaps.
void p_remap() {
  pb_wr16(PB_LOCK, static_cast<uint16_t>(pb_rd16(PB_LOCK) + 1));
  pb_wr8(PB_REMAP, 0);
  for (unsigned k = 0; k < 16; ++k)
    clear_entry(k);
  pb_wr32(PB_SAMPLE_NODE, 0);
  uint8_t r[16];
  for (auto& e : r)
    e = 0xFF;
  const uint16_t lo = pb_rd16(PB_LO), hi = pb_rd16(PB_HI);
  if (pb_slot(0) != 0) {
    // The first listed node sets the reverb for all; 7Fh means the player's default.
    uint8_t reverb = nd_rd8(pb_slot(0), N_REVERB);
    if (reverb == 0x7F)
      reverb = pb_rd8(PB_DEFAULT_REVERB);
    player_drv(ADL_SET_REVERB, 0, reverb);
    uint8_t f = pb_rd8(PB_VOICES);
    for (unsigned s = 0; s < PLAYER_SLOTS; ++s) {
      const far_ptr n = pb_slot(static_cast<int>(s));
      if (n == 0)
        break;
      if (nd_rd8(n, N_PAUSE) != 0)
        continue;
      if (nd_rd8(n, N_SAMPLE) != 0) {
        // Sample nodes take no driver channels, and only the first one listed is recorded.
        if (pb_rd32(PB_SAMPLE_NODE) == 0)
          pb_wr32(PB_SAMPLE_NODE, n);
        continue;
      }
      place_node(n, s, lo, hi, f);
    }
    auto owner_is = [](unsigned j, far_ptr m, uint8_t c) {
      return pb_rd32(static_cast<uint16_t>(PB_OWNER_NODE + 4 * j)) == m && wk(PB_OWNER_CH, j) == c;
    };
    for (unsigned k = 0; k < 16; ++k) {
      const uint8_t x = wk(PB_NEW_MAP, k);
      if (x == 0xFF)
        continue;
      const far_ptr m = pb_slot(x >> 4);
      const auto c = static_cast<uint8_t>(x & 0x0F);
      if (wk(PB_FIXED, k)) {
        r[k] = x;
        set_wk(PB_NEW_MAP, k, 0xFF);
        // A channel that had this place before the remap is not set up again, so its notes go on
        // undisturbed.
        if (!owner_is(k, m, c))
          setup_channel(static_cast<uint8_t>(k), m, c);
        continue;
      }
      // A channel that is not fixed stays on the driver channel it had, without setup, unless a
      // fixed one now takes that place. Otherwise it remains in the new map for the pass below.
      for (unsigned j = lo; j <= hi && j < 16; ++j) {
        if (owner_is(j, m, c)) {
          if (wk(PB_FIXED, j) == 0) {
            r[j] = x;
            set_wk(PB_NEW_MAP, k, 0xFF);
          }
          break;
        }
      }
    }
    // One above hi, as the search steps down before it looks: with hi 8, channel 8 is tried first.
    // The guard ends the search after one full round.
    unsigned q = (hi + 1u) & 0x0F;
    for (unsigned k = 0; k < 16; ++k) {
      const uint8_t x = wk(PB_NEW_MAP, k);
      if (x == 0xFF)
        continue;
      for (int guard = 0; guard < 16; ++guard) {
        q = (q - 1) & 0x0F;
        if (r[q] == 0xFF)
          break;
      }
      if (r[q] != 0xFF)
        break;
      r[q] = x;
      setup_channel(static_cast<uint8_t>(q), pb_slot(x >> 4), static_cast<uint8_t>(x & 0x0F));
    }
  }
  // Driver channels that had an owner and now have none are silenced: sustain off, notes off, no
  // voices. This must come before the owner table is rewritten below.
  for (int k = 15; k >= 0; --k) {
    if (wk(PB_OWNER_CH, static_cast<unsigned>(k)) != 0x0F && r[k] == 0xFF) {
      player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), 0x4000);
      player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), 0x7B00);
      player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), 0x4B00);
    }
  }
  for (unsigned k = 0; k < 16; ++k) {
    set_wk(PB_MAP, k, r[k]);
    // A free channel's FFh becomes 0Fh here, which is the mark for no owner.
    set_wk(PB_OWNER_CH, k, static_cast<uint8_t>(r[k] & 0x0F));
    // Owners are kept by node address, not by slot, because a node's slot can change between
    // remaps.
    pb_wr32(static_cast<uint16_t>(PB_OWNER_NODE + 4 * k), r[k] == 0xFF ? 0 : pb_slot(r[k] >> 4));
  }
  pb_wr16(PB_LOCK, static_cast<uint16_t>(pb_rd16(PB_LOCK) - 1));
}
