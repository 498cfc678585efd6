// Playback control of the DOS programs' sound API and the sound classes.
#include "sound/snd_control.h"

#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/platform.h"
#include "sound/snd_api.h"
#include "sound/snd_internal.h"
#include "sound/snd_player.h"

namespace {

// Starts, stops, silences and adjusts sounds by walking a linked list of records in the running
// program's memory. Music plays on a node kept in its record's REC_NODE, while effects play on
// pool nodes looked up by their image. A shared state word tells which class is switched off, and
// snd_play reads it before it starts anything. A sound that has to wait for its class carries
// REC_RESTART; snd_enable clears that mark and plays the sound again. Pause, volume, fade and the
// other setters find nodes through snd_id_node and pass them to the player.
snd_call_hook_fn g_snd_call_hook = nullptr;

// The off states share numbers with the class selectors: -1 selects all music and also means music
// off. snd_enable relies on this when it compares the state with its selector.
inline constexpr int16_t CLASS_ALL_ON = -4, MUSIC_OFF = -1, EFFECTS_OFF = -2, ALL_OFF = 0;

far_ptr find_rec(int16_t id) {
  far_ptr r = ds_rd32(snd_var(G_snd_rec_head));
  while (r != 0 && static_cast<int16_t>(far_rd16(r + REC_ID)) != id)
    r = far_rd32(r + REC_NEXT);
  return r;
}

uint16_t flags(far_ptr r) { return far_rd16(r + REC_FLAGS); }
bool music(far_ptr r) { return flags(r) & REC_MUSIC; }
void set_flags(far_ptr r, uint16_t f) { far_wr16(r + REC_FLAGS, f); }
void clear_restart(far_ptr r) { set_flags(r, static_cast<uint16_t>(flags(r) & ~REC_RESTART)); }
int16_t id_of(far_ptr r) { return static_cast<int16_t>(far_rd16(r + REC_ID)); }
int16_t state() { return static_cast<int16_t>(ds_rd16(snd_var0(G_snd_disabled))); }
void set_state(int16_t s) { ds_wr16(snd_var0(G_snd_disabled), static_cast<uint16_t>(s)); }
// A selector above 0 matches no record here, so callers deal with single ids first.
bool in_class(far_ptr r, int16_t sel) { return sel == 0 || (sel == -1 && music(r)) || (sel == -2 && !music(r)); }

// Applies fn to the first playing node of the selector and to every further
// record of the same iteration that has one; 0 when none plays.
template <class F>
int16_t each_node(int16_t selector, F fn) {
  const far_ptr first = snd_id_node(selector);
  if (first == 0)
    return 0;
  fn(first);
  // A positive selector names one sound, so there is no further record to visit.
  if (selector > 0)
    return 1;
  for (far_ptr r = snd_rec_iter(-3); r != 0; r = snd_rec_iter(-3))
    if (const far_ptr n = snd_rec_node(r); n != 0)
      fn(n);
  return 1;
}

// Patches the list head or the predecessor's link, then frees the record. The image goes first
// because its address is stored in the record. Callers stop the sound beforehand, while its flags
// and node can still be read.
void unlink_and_free(far_ptr rec) {
  const uint16_t head = snd_var(G_snd_rec_head);
  far_ptr r = ds_rd32(head);
  if (r == rec) {
    ds_wr32(head, far_rd32(rec + REC_NEXT));
  } else {
    while (r != 0 && far_rd32(r + REC_NEXT) != rec)
      r = far_rd32(r + REC_NEXT);
    if (r != 0)
      far_wr32(r + REC_NEXT, far_rd32(rec + REC_NEXT));
  }
  if (far_rd32(rec + REC_IMAGE) != 0)
    dos_free(far_rd32(rec + REC_IMAGE));
  dos_free(rec);
}

// Sound effects stop for good: no record but music restarts, and every
// pool node stops.
void stop_effects() {
  for (far_ptr r = ds_rd32(snd_var(G_snd_rec_head)); r != 0; r = far_rd32(r + REC_NEXT))
    if (!music(r))
      clear_restart(r);
  snd_pool_stop_all();
}

}  // namespace

int16_t snd_play(int16_t id) {
  if (g_snd_call_hook && g_snd_call_hook("snd_play", id)) return 1;
  const far_ptr r = find_rec(id);
  if (r == 0)
    return 0;
  // A sound already marked to restart, one without an image and music that already has a node
  // count as handled: nothing changes and the result is 1.
  if ((flags(r) & REC_RESTART) || far_rd32(r + REC_IMAGE) == 0 || far_rd32(r + REC_NODE) != 0)
    return 1;
  const int16_t s = state();
  // Music takes over from other music. Any other music record with a node stops first, even when
  // music is off and this one is only marked for later.
  if (music(r)) {
    for (far_ptr o = ds_rd32(snd_var(G_snd_rec_head)); o != 0; o = far_rd32(o + REC_NEXT))
      if (o != r && music(o) && far_rd32(o + REC_NODE) != 0)
        snd_stop(id_of(o));
    if (s == MUSIC_OFF || s == ALL_OFF) {
      set_flags(r, flags(r) | REC_RESTART);
      return 1;
    }
    const far_ptr n = snd_node_new(far_rd32(r + REC_IMAGE));
    if (n == 0)
      return 0;
    far_wr32(r + REC_NODE, n);
    nd_wr8(n, N_LOOP, (flags(r) & REC_LOOPS) ? 1 : 0);
    nd_wr8(n, N_PRIORITY, static_cast<uint8_t>(far_rd16(r + REC_PRIORITY)));
    nd_wr8(n, N_VOLUME, 127);
    snd_node_play(n, 1);
    return 1;
  }
  // An effect whose image is already in the pool is not started a second time.
  if (snd_pool_find(far_rd32(r + REC_IMAGE)) != 0)
    return 1;
  if (s != ALL_OFF && s != EFFECTS_OFF) {
    snd_pool_play(far_rd32(r + REC_IMAGE), 127, (flags(r) & REC_LOOPS) ? 1 : 0);
    return 1;
  }
  // With effects off, only a looping effect is marked for snd_enable; a one-shot is dropped, and
  // the call still returns 1.
  if (flags(r) & REC_LOOPS)
    set_flags(r, flags(r) | REC_RESTART);
  return 1;
}

int16_t snd_stop(int16_t selector) {
  if (g_snd_call_hook && g_snd_call_hook("snd_stop", selector)) return 1;
  if (selector > 0) {
    const far_ptr r = find_rec(selector);
    if (r == 0)
      return 0;
    clear_restart(r);
    if (music(r))
      stop_music_node(r);
    else
      snd_pool_stop_data(far_rd32(r + REC_IMAGE));
    return 1;
  }
  if (selector == -1 || selector == 0) {
    // snd_play stops other music before it starts a record, so the walk can end at the first one
    // that has a node.
    for (far_ptr r = ds_rd32(snd_var(G_snd_rec_head)); r != 0; r = far_rd32(r + REC_NEXT)) {
      if (!music(r))
        continue;
      clear_restart(r);
      if (far_rd32(r + REC_NODE) != 0) {
        stop_music_node(r);
        break;
      }
    }
    if (selector == -1)
      return 1;
  }
  if (selector == -2 || selector == 0)
    stop_effects();
  return 1;
}

int16_t snd_unload(int16_t selector) {
  if (selector == 0 || selector == -2)
    snd_pool_stop_all();
  if (ds_rd32(snd_var(G_snd_rec_head)) == 0)
    return 0;
  if (selector > 0) {
    const far_ptr r = find_rec(selector);
    if (r == 0)
      return 0;
    snd_stop(selector);
    unlink_and_free(r);
    return 1;
  }
  int16_t any = 0;
  far_ptr r = ds_rd32(snd_var(G_snd_rec_head));
  while (r != 0) {
    // The link is read before unlink_and_free releases the record that holds it.
    const far_ptr next = far_rd32(r + REC_NEXT);
    if (in_class(r, selector)) {
      snd_stop(id_of(r));
      unlink_and_free(r);
      any = 1;
    }
    r = next;
  }
  return any;
}

int16_t snd_disable(int16_t selector) {
  if (g_snd_call_hook && g_snd_call_hook("snd_disable", selector)) return 1;
  if (selector > 0)
    return 0;
  if (selector == -2 || selector == 0)
    stop_effects();
  // Switching off one class while the other is already off gives ALL_OFF. For example, state -2
  // (effects off) with selector -1 becomes 0, while state -4 becomes -1.
  const int16_t old = state();
  int16_t s = ALL_OFF;
  if (selector == -1)
    s = (old == CLASS_ALL_ON || old == MUSIC_OFF) ? MUSIC_OFF : ALL_OFF;
  else if (selector == -2)
    s = (old == CLASS_ALL_ON || old == EFFECTS_OFF) ? EFFECTS_OFF : ALL_OFF;
  set_state(s);
  if (s == old)
    return 1;
  for (far_ptr r = ds_rd32(snd_var(G_snd_rec_head)); r != 0; r = far_rd32(r + REC_NEXT)) {
    if (!in_class(r, selector) || snd_rec_node(r) == 0)
      continue;
    // The mark is set after snd_stop because snd_stop clears it.
    snd_stop(id_of(r));
    if (flags(r) & (REC_MUSIC | REC_LOOPS))
      set_flags(r, flags(r) | REC_RESTART);
  }
  return 1;
}

int16_t snd_enable(int16_t selector) {
  if (g_snd_call_hook && g_snd_call_hook("snd_enable", selector)) return 1;
  if (selector > 0)
    return 0;
  // Leaves off only the class that was not named. From ALL_OFF, selector -1 gives EFFECTS_OFF;
  // from MUSIC_OFF, selector -1 gives CLASS_ALL_ON. Enabling a class that is already on keeps the
  // state.
  const int16_t old = state();
  int16_t s = old;
  if (selector == 0 || old == selector)
    s = CLASS_ALL_ON;
  else if (old == ALL_OFF)
    s = selector == -1 ? EFFECTS_OFF : MUSIC_OFF;
  // The state must change before the loop, since snd_play would otherwise mark the sounds again
  // instead of starting them.
  set_state(s);
  for (far_ptr r = ds_rd32(snd_var(G_snd_rec_head)); r != 0; r = far_rd32(r + REC_NEXT)) {
    if (!in_class(r, selector) || !(flags(r) & REC_RESTART))
      continue;
    // snd_play returns early on a marked record, so the mark has to go first.
    clear_restart(r);
    snd_play(id_of(r));
  }
  return 1;
}

int16_t snd_pause(int16_t selector) {
  return each_node(selector, [](far_ptr n) { snd_node_pause(n, 1); });
}

// Pauses are counted per node, so a sound paused twice needs two resumes.
int16_t snd_resume(int16_t selector) {
  return each_node(selector, [](far_ptr n) { snd_node_pause(n, 0); });
}

int16_t snd_volume(int16_t selector, int16_t step) {
  // The step is an index into a 64-entry curve: -5 reads entry 0 and 100 reads entry 63.
  const uint16_t s = step < 0 ? 0 : (step > 63 ? 63 : static_cast<uint16_t>(step));
  const uint8_t v = ds_rd8(static_cast<uint16_t>(snd_var0(G_snd_vol_curve) + s));
  return each_node(selector, [v](far_ptr n) { snd_node_volume(n, v); });
}

int16_t snd_fade(int16_t selector, int16_t target, int16_t steps) {
  const far_ptr first = snd_id_node(selector);
  if (first == 0)
    return 0;
  // The rate comes from the first node's volume and is used for every node of the selector. From
  // 127 to 27 in 50 steps, the difference is -100 and the rate 2. A quotient of 0, or zero steps,
  // gives rate 1, because the player takes a rate of 0 as no fade.
  const auto diff = static_cast<int16_t>(target - static_cast<int8_t>(nd_rd8(first, N_VOLUME)));
  const auto step = static_cast<int16_t>(steps == 0 ? 0 : diff / steps);
  const int rate = step == 0 ? 1 : (step < 0 ? -step : step);
  return each_node(selector, [&](far_ptr n) {
    snd_node_fade(n, static_cast<uint8_t>(target), 1, static_cast<uint8_t>(rate));
  });
}

int16_t snd_priority(int16_t selector, int16_t value) {
  // Unlike volume and fade, this reaches only the first node found, even for a class selector;
  // hold, pitch bend and controller do the same.
  const far_ptr n = snd_id_node(selector);
  if (n == 0)
    return 0;
  snd_node_set_priority(n, static_cast<uint8_t>(value));
  return 1;
}

int16_t snd_hold(int16_t selector, int16_t value) {
  const far_ptr n = snd_id_node(selector);
  if (n == 0)
    return 0;
  snd_node_hold(n, static_cast<uint8_t>(value));
  return 1;
}

int16_t snd_pitch_bend(int16_t selector, int16_t value, int16_t mode) {
  const far_ptr n = snd_id_node(selector);
  if (n == 0)
    return 0;
  snd_node_pitch_bend(n, static_cast<uint16_t>(value), static_cast<uint16_t>(mode));
  return 1;
}

int16_t snd_controller(int16_t selector, int16_t a, int16_t b, int16_t c) {
  const far_ptr n = snd_id_node(selector);
  if (n == 0)
    return 0;
  snd_node_controller(n, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint16_t>(c));
  return 1;
}

int16_t snd_master_volume(int16_t value) {
  snd_player_master_volume(static_cast<uint8_t>(value));
  return 1;
}

int16_t snd_reverb(int16_t value) {
  snd_default_reverb(static_cast<uint8_t>(value));
  return 1;
}

namespace {

// The DOS layer's exits reach snd_unload through this.
[[maybe_unused]] const bool snd_control_devices = [] {
  platform_devs.snd_unload = [](int16_t selector) { snd_unload(selector); };
  return true;
}();

}  // namespace

void snd_test_set_call_hook(snd_call_hook_fn fn) { g_snd_call_hook = fn; }
