// The music and effects player: block, node table, service tick, fades,
// queued volumes and the node operations of the sound API.
#include "sound/snd_player.h"

#include "core/host/host.h"
#include "core/prog.h"
#include "sound/adl_driver.h"
#include "sound/player_test.h"

// Plays sound nodes from a table of slots ordered by priority and drives the sound device through
// adl_driver. player_attach comes first: it selects the player block and stores the driver address
// that player_init and player_drv read back. On each tick player_service runs fades and track data
// slot by slot, then sends queued volumes. The snd_node functions change the same nodes and block
// between ticks, so changes to the slot table are made under host_audio_guard. PB_MAP ties the two
// sides together: each byte names the slot and virtual channel that a driver channel carries.
uint16_t pl_seg = 0;
uint16_t pl_delta = 0;
uint16_t test_seg = 0;
uint16_t test_delta = 0;
uint32_t snd_dbg_restarts = 0;

static player_drv_hook_fn drv_hook = nullptr;
void player_test_set_drv_hook(player_drv_hook_fn fn) { drv_hook = fn; }

void player_test_reset() {
  drv_hook = nullptr;
  pl_seg = pl_delta = 0;
  test_seg = test_delta = 0;
  snd_dbg_restarts = 0;
}

// With pl_seg at 0, player_service returns at once and no longer touches the ended program's
// memory.
void snd_host_detach() {
  host_set_sound_service(nullptr);
  host_audio_guard g;
  pl_seg = 0;
}

// Combines channel and node volume on a 0 to 127 scale. 127 with 127 gives 128 * 128 >> 8 = 64,
// doubled to 128, less one is 127. 127 with 63 gives 63, and a product below 256 gives 0.
uint8_t scaled_volume(uint8_t cv, uint8_t nv) {
  const unsigned x = (((cv + 1u) & 0xFF) * ((nv + 1u) & 0xFF)) >> 8;
  const auto s = static_cast<uint8_t>(2 * x);
  return s ? static_cast<uint8_t>(s - 1) : 0;
}

// The driver answers in the argument block it was given, so reply receives the words as the call
// left them. The hook runs before the driver.
void player_drv(uint16_t code, uint16_t w0, uint16_t w1, drv_args* reply) {
  drv_args a{{w0, w1, 0}};
  if (drv_hook)
    drv_hook(code, a);
  adl_driver(pb_rd32(PB_DRIVER), code, &a);
  if (reply)
    *reply = a;
}

void player_set_test_base(uint16_t seg, uint16_t off) {
  test_seg = seg;
  test_delta = off;
}

// The segment must be chosen before the first block write. The driver's info reply is then split
// up: a second word of 0x0309 would store 9 voices and device 3, and the top four bits of the
// first word go to PB_SAMPLES.
uint16_t player_attach(far_ptr image) {
  host_audio_guard g;
  switch (prog_current_id()) {
    case PROG_INTRO: pl_seg = 0x1573, pl_delta = 0x0000; break;
    case PROG_LM: pl_seg = 0x450A, pl_delta = 0x0001; break;
    case PROG_KV: pl_seg = 0x3260, pl_delta = 0x0004; break;
    default: pl_seg = test_seg, pl_delta = test_delta; break;
  }
  pb_wr32(PB_DRIVER, image);
  drv_args a{};
  adl_driver(image, ADL_INFO, &a);
  pb_wr8(PB_VOICES, static_cast<uint8_t>(a.w[1]));
  pb_wr8(PB_DEVICE, static_cast<uint8_t>(a.w[1] >> 8));
  pb_wr8(PB_SAMPLES, static_cast<uint8_t>((a.w[0] >> 8) >> 4));
  return a.w[0];
}

uint16_t player_init(far_ptr patches) {
  host_audio_guard g;
  drv_args a{{far_off(patches), 0, far_seg(patches)}};
  adl_driver(pb_rd32(PB_DRIVER), ADL_INIT, &a);
  // This call uses its own argument block, so the ADL_INIT reply in a is still intact for the
  // lines below.
  player_drv(ADL_SET_REVERB, 0, 0);
  pb_wr8(PB_LO, static_cast<uint8_t>(a.w[1]));
  pb_wr8(PB_HI, static_cast<uint8_t>(a.w[1] >> 8));
  return a.w[0];
}

void player_terminate() {
  host_audio_guard g;
  player_drv(ADL_MASTER_VOLUME, 0, 15);
  player_drv(ADL_RESET, 0, 0);
}

// Used slots are packed from 0, so the first empty one ends the search.
int player_slot_of(far_ptr node) {
  for (int i = 0; i < PLAYER_SLOTS; ++i) {
    const far_ptr n = pb_slot(i);
    if (n == 0)
      return -1;
    if (n == node)
      return i;
  }
  return -1;
}

int player_test_listed(far_ptr node) { return player_slot_of(node) >= 0 ? 1 : 0; }

// Closes the gap at slot i to keep the table packed; the last slot is always empty afterwards.
static void slots_up_from(int i) {
  for (int j = i; j < PLAYER_SLOTS - 1; ++j)
    pb_wr32(static_cast<uint16_t>(PB_NODES + 4 * j), pb_slot(j + 1));
  pb_wr32(PB_NODES + 4 * (PLAYER_SLOTS - 1), 0);
}

// Moves slot i and those after it down by one. If the table is full, the entry in the last slot
// drops out.
static void slots_down_insert(int i, far_ptr node) {
  for (int j = PLAYER_SLOTS - 1; j > i; --j)
    pb_wr32(static_cast<uint16_t>(PB_NODES + 4 * j), pb_slot(j - 1));
  pb_wr32(static_cast<uint16_t>(PB_NODES + 4 * i), node);
}

// Does nothing for a node without a slot. PB_MAP is left as it was, so callers run p_remap or set
// PB_REMAP afterwards.
void p_unlink(far_ptr node) {
  const int i = player_slot_of(node);
  if (i < 0)
    return;
  slots_up_from(i);
  nd_wr8(node, N_STATE, NODE_IDLE);
  nd_wr8(node, N_PLAY, 0);
  const uint8_t sample = nd_rd8(node, N_SAMPLE);
  // Bit 7 means a sample has to be stopped, and the low four bits hold its track number counted
  // from 1. 0x83 gives track index 2, whose word lies 4 bytes into the track table.
  if (sample & 0x80) {
    const far_ptr t = far_rd32(nd_rd32(node, N_TRACK_PTR));
    const unsigned track = (sample & 0x0F) - 1u;
    player_drv(ADL_SAMPLE_STOP, fp_rd16(far_seg(t), static_cast<uint16_t>(far_off(t) + 2 * track)), 0);
  }
}

// Equal priority counts as a match, so the newest node goes ahead of its equals: 5 inserted into
// 9, 5, 2 takes slot 1. The result is -1 when a full table holds only higher priorities.
static int insert_slot(uint8_t priority) {
  for (int i = 0; i < PLAYER_SLOTS; ++i) {
    const far_ptr n = pb_slot(i);
    if (n == 0 || nd_rd8(n, N_PRIORITY) <= priority)
      return i;
  }
  return -1;
}

bool p_insert(far_ptr node) {
  const int i = insert_slot(nd_rd8(node, N_PRIORITY));
  if (i < 0)
    return false;
  slots_down_insert(i, node);
  return true;
}

// Stores the new volume and, if the node has a slot, rescales its channels. In now mode the queued
// entry is cleared too, or a later tick would send the older value over the new one.
void p_set_node_volume(far_ptr node, uint8_t v, vol_mode mode) {
  if (nd_rd8(node, N_VOLUME) == v)
    return;
  nd_wr8(node, N_VOLUME, v);
  const int s = player_slot_of(node);
  if (s < 0)
    return;
  auto send = [&](unsigned k, uint8_t value) {
    if (mode == vol_mode::now) {
      pb_wr8(static_cast<uint16_t>(PB_QUEUED_VOL + k), 0xFF);
      player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), static_cast<uint16_t>(0x0700 + value));
    } else {
      pb_wr8(static_cast<uint16_t>(PB_QUEUED_VOL + k), value);
    }
  };
  for (unsigned k = 0; k < 16; ++k) {
    const uint8_t e = pb_rd8(static_cast<uint16_t>(PB_MAP + k));
    // A map byte of 0x23 means slot 2, virtual channel 3.
    if (e != 0xFF && (e >> 4) == s)
      send(k, scaled_volume(nd_rd8(node, N_CH_VOLUME + (e & 0x0F)), v));
  }
  for (unsigned t = 0; t < 16; ++t) {
    const uint8_t c = nd_rd8(node, N_CHAN + t);
    if (c == 0xFF)
      break;
    if (c == 0xFE)
      continue;
    // A channel flagged with bit 1 also gets its volume on the driver channel of the same number,
    // provided no map entry occupies it.
    if ((nd_rd8(node, N_FLAGS + c) & 2) && pb_rd8(static_cast<uint16_t>(PB_MAP + (c & 0x0F))) == 0xFF)
      send(c & 0x0F, scaled_volume(nd_rd8(node, N_CH_VOLUME + c), v));
  }
}

// Moves the volume one step towards the target once every interval + 1 ticks. With step 30, a fade
// from 100 to 0 passes 70, 40 and 10, then lands on 0 because the remaining 10 is within one step.
// Bit 7 of the target is not part of the volume; it asks for the node to be unlinked at the end.
static void fade(far_ptr n) {
  const uint8_t count = nd_rd8(n, N_FADE_COUNT);
  if (count != 0) {
    nd_wr8(n, N_FADE_COUNT, static_cast<uint8_t>(count - 1));
    return;
  }
  nd_wr8(n, N_FADE_COUNT, nd_rd8(n, N_FADE_INTERVAL));
  const unsigned s = nd_rd8(n, N_FADE_STEP);
  const unsigned e = nd_rd8(n, N_FADE_TARGET) & 0x7F;
  const unsigned d = nd_rd8(n, N_VOLUME);
  bool finish = e == d;
  if (e < d) {
    finish = s >= d - e;
    p_set_node_volume(n, static_cast<uint8_t>(finish ? e : d - s), vol_mode::queued);
  } else if (e > d) {
    finish = s >= e - d;
    p_set_node_volume(n, static_cast<uint8_t>(finish ? e : d + s), vol_mode::queued);
  }
  if (!finish)
    return;
  // A step of 0 marks the node as not fading, which is what player_service tests.
  nd_wr8(n, N_FADE_STEP, 0);
  if (nd_rd8(n, N_FADE_TARGET) & 0x80) {
    p_unlink(n);
    // The remap waits for the next tick, since player_service is still walking the slots.
    pb_wr8(PB_REMAP, 1);
  }
}

void player_service() {
  if (pl_seg == 0)
    return;
  host_audio_guard g;
  // While the lock count is above zero the whole tick is skipped, including ADL_TICK.
  if (pb_rd16(PB_LOCK) != 0)
    return;
  if (pb_rd8(PB_REMAP))
    p_remap();
  int i = 0;
  while (i < PLAYER_SLOTS) {
    const far_ptr n = pb_slot(i);
    if (n == 0)
      break;
    if (nd_rd8(n, N_PAUSE) != 0) {
      ++i;
      continue;
    }
    // A node that went idle normally leaves its slot and the next node
    // moves up into it; one that went idle and stayed (bad track data) is
    // passed over, or the loop would serve it for ever.
    const auto gone = [&] { return nd_rd8(n, N_STATE) == NODE_IDLE && pb_slot(i) != n; };
    // The fade runs before the track data, so a node that ends with its fade is not sequenced
    // again. The index then stays put, because the next node has moved into this slot.
    if (nd_rd8(n, N_FADE_STEP) != 0) {
      fade(n);
      if (gone())
        continue;
    }
    if (nd_rd8(n, N_SAMPLE) == 0)
      p_sequence(n, static_cast<uint16_t>(i));
    if (!gone())
      ++i;
  }
  // At most two queued volumes a tick; the next scan starts where this one
  // stopped: at the second channel sent, or at its own start after a full
  // round (even when one volume went out on the way).
  const unsigned start = pb_rd8(PB_VOL_SCAN) & 0x0F;
  unsigned k = start, stop_at = start;
  int sent = 0;
  do {
    const uint8_t q = pb_rd8(static_cast<uint16_t>(PB_QUEUED_VOL + k));
    if (q != 0xFF) {
      pb_wr8(static_cast<uint16_t>(PB_QUEUED_VOL + k), 0xFF);
      player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), static_cast<uint16_t>(0x0700 + q));
      if (++sent == 2) {
        stop_at = k;
        break;
      }
    }
    k = (k + 1) & 0x0F;
  } while (k != start);
  pb_wr8(PB_VOL_SCAN, static_cast<uint8_t>(stop_at));
  player_drv(ADL_TICK, 0, 0);
}

void snd_node_play(far_ptr node, uint16_t flag) {
  host_audio_guard g;
  p_play(node, flag);
}

void snd_node_stop(far_ptr node) {
  host_audio_guard g;
  p_unlink(node);
  p_remap();
}

void snd_node_volume(far_ptr node, uint8_t volume) {
  host_audio_guard g;
  p_set_node_volume(node, volume, vol_mode::now);
}

// A target with bit 7 set differs from any volume up to 127, so a fade-and-stop still goes ahead
// when the volume is already there. The count of 0 makes the first step fall on the next tick that
// serves the node.
void snd_node_fade(far_ptr node, uint8_t target, uint8_t interval, uint8_t step) {
  host_audio_guard g;
  if (nd_rd8(node, N_VOLUME) == target)
    return;
  nd_wr8(node, N_FADE_TARGET, target);
  nd_wr8(node, N_FADE_INTERVAL, interval);
  nd_wr8(node, N_FADE_STEP, step);
  nd_wr8(node, N_FADE_COUNT, 0);
}

// Pauses nest: the node runs again only when the count is back at 0, and a surplus resume is
// ignored.
static void pause_one(far_ptr n, uint16_t on) {
  const uint8_t p = nd_rd8(n, N_PAUSE);
  if (on)
    nd_wr8(n, N_PAUSE, static_cast<uint8_t>(p + 1));
  else if (p != 0)
    nd_wr8(n, N_PAUSE, static_cast<uint8_t>(p - 1));
}

// Node 0 stands for every node in the table.
void snd_node_pause(far_ptr node, uint16_t on) {
  host_audio_guard g;
  if (node != 0) {
    pause_one(node, on);
  } else {
    for (int i = 0; i < PLAYER_SLOTS && pb_slot(i) != 0; ++i)
      pause_one(pb_slot(i), on);
  }
  p_remap();
}

void snd_node_hold(far_ptr node, uint8_t value) { nd_wr8(node, N_HOLD, value); }

void snd_node_set_priority(far_ptr node, uint8_t p) {
  host_audio_guard g;
  if (nd_rd8(node, N_PRIORITY) == p)
    return;
  nd_wr8(node, N_PRIORITY, p);
  const int e = player_slot_of(node);
  if (e < 0)
    return;
  // The node leaves the table first, so it is not compared with itself. That also frees the last
  // slot, so putting it back pushes no other node out.
  slots_up_from(e);
  int k = insert_slot(p);
  if (k < 0 || k == PLAYER_SLOTS - 1)
    k = PLAYER_SLOTS - 1;
  slots_down_insert(k, node);
  p_remap();
}

// The driver channel carrying virtual channel v, or -1.
static int driver_channel_of(unsigned v) {
  for (unsigned k = 0; k < 16; ++k)
    if (pb_rd8(static_cast<uint16_t>(PB_MAP + k)) == v)
      return static_cast<int>(k);
  return -1;
}

void snd_node_pitch_bend(far_ptr node, uint16_t bend, uint16_t channel) {
  host_audio_guard g;
  const int s = player_slot_of(node);
  if (s < 0 || channel > 14)
    return;
  const uint16_t off = static_cast<uint16_t>(N_BEND + 2 * channel);
  // Bit 15 belongs to controller 64, which shares this word, and must survive a bend.
  nd_wr16(node, off, static_cast<uint16_t>((nd_rd16(node, off) & 0x8000) | (bend & 0x7FFF)));
  const int k = driver_channel_of(static_cast<unsigned>(s) * 16 + channel);
  // The driver takes the low seven bits in the high byte and the rest in the low byte, so a bend
  // of 0x2005 is sent as 0x0540.
  if (k >= 0)
    player_drv(ADL_PITCH_BEND, static_cast<uint16_t>(k),
               static_cast<uint16_t>((bend & 0x7F) * 256 + ((bend >> 7) & 0xFF)));
}

// Values the node has a field for are stored even if no driver channel carries the virtual channel
// at the moment. A node without a slot, or a channel above 14, is ignored.
void snd_node_controller(far_ptr node, uint8_t controller, uint8_t value, uint16_t channel) {
  host_audio_guard g;
  const int s = player_slot_of(node);
  if (s < 0 || channel > 14)
    return;
  uint8_t sent = value;
  switch (controller) {
    case 64: {
      const uint16_t off = static_cast<uint16_t>(N_BEND + 2 * channel);
      nd_wr16(node, off, static_cast<uint16_t>((nd_rd16(node, off) & 0x7FFF) | (value ? 0x8000 : 0)));
      break;
    }
    case 7:
      // The node keeps the unscaled channel volume, so later changes of node volume start from the
      // real value; only the driver gets the scaled one.
      nd_wr8(node, N_CH_VOLUME + channel, value);
      sent = scaled_volume(value, nd_rd8(node, N_VOLUME));
      break;
    case 10:
      nd_wr8(node, N_PAN + channel, value);
      break;
    case 1:
      nd_wr8(node, N_MODULATION + channel, value);
      break;
    // Counts requests in the high four bits, from 0 to 15, and keeps the low four: 0x23 becomes
    // 0x33 for a nonzero value and 0x13 for zero. Nothing is sent, as p_remap acts on the change.
    case 78: {
      const uint8_t b = nd_rd8(node, N_C78 + channel);
      unsigned count = b >> 4;
      if (value != 0 && count < 15)
        ++count;
      else if (value == 0 && count > 0)
        --count;
      nd_wr8(node, N_C78 + channel, static_cast<uint8_t>((count << 4) | (b & 0x0F)));
      p_remap();
      return;
    }
    case 127:
      nd_wr8(node, N_PROGRAM + channel, value);
      break;
    default:
      break;
  }
  const int k = driver_channel_of(static_cast<unsigned>(s) * 16 + channel);
  if (k < 0)
    return;
  if (controller == 127)
    player_drv(ADL_PROGRAM, static_cast<uint16_t>(k), value);
  else
    player_drv(ADL_CONTROLLER, static_cast<uint16_t>(k), static_cast<uint16_t>(controller << 8 | sent));
}

uint16_t snd_player_master_volume(uint8_t value) {
  host_audio_guard g;
  // Levels stop at 15, but 255 passes through to the driver unchanged.
  if (value >= 16 && value <= 254)
    value = 15;
  drv_args a{};
  player_drv(ADL_MASTER_VOLUME, 0, value, &a);
  return a.w[0];
}

uint16_t snd_default_reverb(uint8_t value) {
  host_audio_guard g;
  // 255 asks the driver for its setting and changes nothing.
  if (value == 0xFF) {
    drv_args a{};
    player_drv(ADL_SET_REVERB, 0, 0xFF, &a);
    return a.w[0];
  }
  const uint16_t old = pb_rd8(PB_DEFAULT_REVERB);
  if (value <= 10) {
    pb_wr8(PB_DEFAULT_REVERB, value);
    const far_ptr n = pb_slot(0);
    // The new default is sent at once only if the first slot's node has 0x7F, the mark for using
    // the default. Values from 11 to 254 are ignored.
    if (n != 0 && nd_rd8(n, N_REVERB) == 0x7F)
      player_drv(ADL_SET_REVERB, 0, value);
  }
  return old;
}

uint8_t snd_node_signal(far_ptr node) { return nd_rd8(node, N_STATE); }
uint16_t snd_get_cue(far_ptr node) { return nd_rd16(node, N_CUE); }

// Ticks count 60 to the second. Seconds go in the high byte and half the leftover ticks in the low
// byte: 3725 ticks give 1 minute and 0x0202.
uint16_t snd_get_position(far_ptr node, uint16_t* minutes) {
  const unsigned t = nd_rd16(node, N_TICKS);
  if (minutes)
    *minutes = static_cast<uint16_t>(t / 3600);
  return static_cast<uint16_t>(((t % 3600) / 60) * 256 + (t % 60) / 2);
}

uint16_t snd_sound_on(uint8_t value) {
  host_audio_guard g;
  drv_args a{};
  player_drv(ADL_SET_SOUND_ON, 0, value, &a);
  return a.w[0];
}

// Raises or lowers the same count as controller 78 on all 15 channels. The lock keeps
// player_service out until the remap is done.
void snd_node_mute_all(far_ptr node, uint16_t on) {
  host_audio_guard g;
  pb_wr16(PB_LOCK, static_cast<uint16_t>(pb_rd16(PB_LOCK) + 1));
  for (unsigned c = 0; c < 15; ++c) {
    const uint8_t b = nd_rd8(node, N_C78 + c);
    unsigned count = b >> 4;
    if (on && count < 15)
      ++count;
    else if (!on && count > 0)
      --count;
    nd_wr8(node, N_C78 + c, static_cast<uint8_t>((count << 4) | (b & 0x0F)));
  }
  p_remap();
  pb_wr16(PB_LOCK, static_cast<uint16_t>(pb_rd16(PB_LOCK) - 1));
}

// A flag of 0 raises the lock and any other value lowers it, never below 0.
void p_lock(uint16_t flag) {
  const uint16_t c = pb_rd16(PB_LOCK);
  if (flag == 0)
    pb_wr16(PB_LOCK, static_cast<uint16_t>(c + 1));
  else if (c != 0)
    pb_wr16(PB_LOCK, static_cast<uint16_t>(c - 1));
}

namespace {
// No program's sound service outlives it.
[[maybe_unused]] const bool snd_player_prog_hooks = [] {
  prog_hook_register(PROG_AT_END, PROG_HOOK_SOUND, snd_host_detach);
  return true;
}();
}  // namespace
