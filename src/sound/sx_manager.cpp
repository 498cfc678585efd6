// The flight program's sound-effects manager.
#include "sound/sx_manager.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/kv_shell_services.h"
#include "dos/platform.h"
#include "dos/rtl_stdlib.h"
#include "dos/timer.h"
#include "sound/sng.h"
#include "sound/snd_api.h"
#include "sound/snd_player.h"

// Turns queued effect requests into sounds on the pool nodes, once per frame. The sx_play calls
// append records to a one-shot or a continuous queue in the data segment, and sx_update collects
// the audible ones, ranks them, stops the nodes that lose their place and starts the best waiting
// ones. Costs of playing requests are counted afresh in each update, while those of ended sounds
// live on for a time as timed tokens in two pools. sx_init must have succeeded before requests are
// taken or updates do anything, and the world's function table must be filled before that.
sx_world_fns sx_world;

namespace {

// ---- Data-segment access --------------------------------------------------

int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void put_i16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t at(uint16_t base, unsigned add) { return static_cast<uint16_t>(base + add); }

bool started() { return ds_rd8(KV_SX_STARTED) != 0; }

const sx_world_fns& world() {
  // ldist3 stands for the whole table here, so the functions have to be filled in together.
  if (!sx_world.ldist3) host_fatal("sx_manager: the world's maths are not linked");
  return sx_world;
}

// The number of pool nodes the effects use, within the pool's seven.
int node_count() { return std::clamp<int>(i16(KV_SX_NODES), 0, SX_MAX_NODES); }
far_ptr sm_pool_node(int i) { return ds_rd32(at(layout_var(G_snd_pool), 4u * static_cast<unsigned>(i))); }
// A null pool entry counts as not busy, so a search for a free node has to test for null as well,
// as start_request does.
bool busy(far_ptr n) { return n != 0 && nd_rd8(n, N_STATE) != NODE_IDLE; }

// A type has a row when the table holds one and it is one of the 38.
bool has_row(int type) { return type >= 0 && type < SX_TYPES && type < sx_table_rows(); }
// There is no bounds check here: the type must have passed has_row, which queue_request sees to
// before a request is stored.
uint8_t row(int type, uint16_t field) {
  return ds_rd8(at(ds_rd16(KV_SX_ROWS), SXROW_SIZE * static_cast<unsigned>(type) + field));
}
int16_t range_of(int type) { return i16(at(ds_rd16(KV_SX_RANGES), 2u * static_cast<unsigned>(type))); }

// Request fields.
int8_t type_of(uint16_t r) { return static_cast<int8_t>(ds_rd8(at(r, SXR_TYPE))); }
uint8_t node_of(uint16_t r) { return ds_rd8(at(r, SXR_NODE)); }
uint8_t flags_of(uint16_t r) { return ds_rd8(at(r, SXR_FLAGS)); }
int16_t volume_of(uint16_t r) { return i16(at(r, SXR_VOLUME)); }
// A silent request still ranks by its stored volume, takes a node and uses budget; just the volume
// sent to the player is 0.
uint8_t node_volume(uint16_t r) {
  return (flags_of(r) & SXF_SILENT) ? 0 : static_cast<uint8_t>(volume_of(r));
}
uint16_t selected(int j) { return ds_rd16(at(KV_SX_SELECTED, 2u * static_cast<unsigned>(j))); }

// ---- Budgets --------------------------------------------------------------

void add_costs(int type) {
  put_i16(KV_SX_USED1, static_cast<int16_t>(i16(KV_SX_USED1) + row(type, SXROW_COST1)));
  put_i16(KV_SX_USED2, static_cast<int16_t>(i16(KV_SX_USED2) + row(type, SXROW_COST2)));
}

void stop_list_add(far_ptr node) {
  const int16_t n = i16(KV_SX_STOP_COUNT);
  // The list has seven slots and KV_SX_SELECTED begins right behind it, so an eighth entry would
  // overwrite the ranked list.
  if (n >= SX_MAX_NODES) return;
  ds_wr32(at(KV_SX_STOP_LIST, 4u * static_cast<unsigned>(n)), node);
  put_i16(KV_SX_STOP_COUNT, static_cast<int16_t>(n + 1));
}

// Stops a node on its own or forced: the spacing timer runs for the given
// time and the node's costs stay held.
void stop_node(far_ptr node, uint16_t spacing) {
  timeout_start(KV_SX_SPACING, spacing);
  snd_node_stop_far(node);
  // The type comes from the node and not from a request, because a looping node can be stopped
  // when no request for it is left.
  sx_release(static_cast<int8_t>(nd_rd8(node, N_SX_TYPE)));
}

// The bank's image of a type: 0 when the entry is null or the table ends
// (at its first null entry, as sng_free reads it) before the type.
far_ptr bank_image(int type) {
  const uint16_t table = ds_rd16(KV_SX_BANK);
  if (table == 0) return 0;
  for (int i = 0; i <= type; ++i) {
    // The table stores no length, so the entries are walked from the start and none is read past
    // the first null. With a null at index 2, types 0 and 1 have images and type 5 gives 0.
    const far_ptr image = ds_rd32(at(table, 4u * static_cast<unsigned>(i)));
    if (image == 0) return 0;
    if (i == type) return image;
  }
  return 0;
}

// ---- Steps of the update ------------------------------------------------------

// Ages the one-shot queue in place, keeping its order.
void age_shots() {
  const int16_t n = i16(KV_SX_SHOT_COUNT);
  int16_t kept = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t r = at(KV_SX_SHOTS, SXR_SIZE * static_cast<unsigned>(i));
    bool keep;
    if (node_of(r) == SX_NO_NODE) {
      const int16_t waited = i16(at(r, SXR_WAITED));
      // The test comes before the count. With a limit of 3 a waiting request passes at 0, 1 and 2
      // and is dropped in its fourth update; with a limit of 0 it is dropped before it is ever
      // collected.
      keep = waited < i16(KV_SX_MAX_WAIT);
      if (keep) put_i16(at(r, SXR_WAITED), static_cast<int16_t>(waited + 1));
    } else {
      // A one-shot that has its node stays queued until the player leaves the node idle; then its
      // costs move to tokens and the spacing after a natural end begins.
      keep = busy(sm_pool_node(node_of(r)));
      if (!keep) {
        timeout_start(KV_SX_SPACING, ds_rd16(KV_SX_GAP_END));
        sx_release(type_of(r));
      }
    }
    if (!keep) continue;
    const uint16_t to = at(KV_SX_SHOTS, SXR_SIZE * static_cast<unsigned>(kept));
    // Records move only towards the front, by whole records, so source and target never overlap.
    // The move changes a request's offset, which is why the ageing must be done before sx_collect
    // writes offsets into the selected list.
    if (to != r)
      for (uint16_t k = 0; k < SXR_SIZE; ++k) ds_wr8(at(to, k), ds_rd8(at(r, k)));
    ++kept;
  }
  put_i16(KV_SX_SHOT_COUNT, kept);
}

// A busy looping node goes to the first selected request of its type and
// source that has no node yet; without one it is stopped.
void match_loop_nodes(int16_t sel) {
  for (int i = 0; i < node_count(); ++i) {
    const far_ptr n = sm_pool_node(i);
    if (!busy(n) || nd_rd8(n, N_LOOP) == 0) continue;
    const int type = nd_rd8(n, N_SX_TYPE);
    const uint16_t source = nd_rd16(n, N_SX_SOURCE);
    bool matched = false;
    for (int j = 0; j < sel && !matched; ++j) {
      const uint16_t r = selected(j);
      // The source is compared by its offset, not by its coordinates, so a moving source keeps its
      // node. A record that still carries a node number from an earlier update is passed over: the
      // continuous queue has to be cleared and filled again between updates for its loops to play
      // on.
      if (node_of(r) != SX_NO_NODE || static_cast<uint8_t>(type_of(r)) != type || ds_rd16(at(r, SXR_POS)) != source)
        continue;
      ds_wr8(at(r, SXR_NODE), static_cast<uint8_t>(i));
      matched = true;
    }
    if (!matched) stop_list_add(n);
  }
}

// The first pass: which playing requests lose their node.
void first_pass(int16_t sel) {
  // This is a trial count from zero in rank order, without the tokens of ended sounds;
  // sx_budget_start replaces it before anything is started.
  put_i16(KV_SX_USED1, 0);
  put_i16(KV_SX_USED2, 0);
  const int nodes = node_count();
  for (int j = 0; j < sel; ++j) {
    const uint16_t r = selected(j);
    if (node_of(r) == SX_NO_NODE) {
      // A waiting request within the first node_count() ranks falls through to add_costs, so its
      // costs can push a lower-ranked playing request off its node.
      if (j >= nodes) continue;
    } else if (j >= nodes || !sx_fits(r)) {
      stop_list_add(sm_pool_node(node_of(r)));
      ds_wr8(at(r, SXR_NODE), SX_NO_NODE);
    }
    add_costs(type_of(r));
  }
}

void start_request(uint16_t r, int16_t priority) {
  const int type = type_of(r);
  const far_ptr image = bank_image(type);
  // Without an image or an idle node the request stays queued without a node and no costs are
  // booked; an unplayed one-shot then runs out in age_shots.
  if (image == 0) return;
  int idle = -1;
  for (int i = 0; i < node_count() && idle < 0; ++i)
    if (sm_pool_node(i) != 0 && !busy(sm_pool_node(i))) idle = i;
  if (idle < 0) return;
  const far_ptr n = sm_pool_node(idle);
  ds_wr8(at(r, SXR_NODE), static_cast<uint8_t>(idle));
  // Booked at once, so that the next request in play_ranked is tested against what this one uses.
  add_costs(type);
  // Clears what the last sound left in the node, including fields not set below; the fields must
  // therefore be written after this and before snd_node_play.
  for (unsigned k = 0; k < N_SIZE; ++k) nd_wr8(n, k, 0);
  nd_wr8(n, N_LOOP, (flags_of(r) & SXF_CONTINUOUS) ? 1 : 0);
  nd_wr16(n, N_SX_SOURCE, ds_rd16(at(r, SXR_POS)));
  nd_wr8(n, N_SX_TYPE, static_cast<uint8_t>(type));
  nd_wr32(n, N_IMAGE, image);
  nd_wr32(n, N_TRACKS, res_skip_header(image));
  nd_wr8(n, N_VOLUME, node_volume(r));
  nd_wr8(n, N_PRIORITY, static_cast<uint8_t>(priority));
  nd_wr8(n, N_STATE, NODE_IDLE);
  // This is the address of the node's own N_TRACKS field, not of the track data, so it holds just
  // for this node.
  nd_wr32(n, N_TRACK_PTR, make_far(far_seg(n), static_cast<uint16_t>(far_off(n) + N_TRACKS)));
  snd_node_play(n, 0);
  sx_doppler(r, n);
}

void play_ranked(int16_t sel) {
  const int m = std::min<int>(sel, node_count());
  for (int j = 0; j < m; ++j) {
    const uint16_t r = selected(j);
    // Priorities fall with the rank and end at 1: with three selected requests and seven nodes
    // they are 3, 2 and 1.
    const auto p = static_cast<int16_t>(m - j);
    if (node_of(r) != SX_NO_NODE) {
      const far_ptr n = sm_pool_node(node_of(r));
      snd_node_volume(n, node_volume(r));
      snd_node_set_priority(n, static_cast<uint8_t>(p));
      sx_doppler(r, n);
    } else if (ds_rd8(KV_SX_BUDGET_OPEN)) {
      // The first request that may not start closes the budget for the rest of the frame, so a
      // cheaper request of lower rank cannot slip past it. Requests that already play are still
      // updated.
      if (!sx_can_start(r))
        ds_wr8(KV_SX_BUDGET_OPEN, 0);
      else
        start_request(r, p);
    }
  }
}

// ---- Queuing ------------------------------------------------------------------

// A fresh request record of the type's kind: 0 when refused.
uint16_t queue_request(int16_t type, int16_t own) {
  if (!started() || ds_rd8(KV_SX_ON) == 0 || !has_row(type)) return 0;
  uint16_t r;
  if (row(type, SXROW_CONTINUOUS)) {
    const int16_t n = i16(KV_SX_CONT_COUNT);
    if (n >= SX_MAX_CONT) return 0;
    r = at(KV_SX_CONT, SXR_SIZE * static_cast<unsigned>(n));
    put_i16(KV_SX_CONT_COUNT, static_cast<int16_t>(n + 1));
    // The flags byte is left out because it is set as a whole next. The zeros have meanings: no
    // position is at the listener, no velocity is no Doppler, and volume 0 is worked out in
    // sx_collect.
    for (uint16_t k = 0; k < SXR_FLAGS; ++k) ds_wr8(at(r, k), 0);
    ds_wr8(at(r, SXR_FLAGS), SXF_CONTINUOUS);
  } else {
    const int16_t n = i16(KV_SX_SHOT_COUNT);
    if (n >= SX_MAX_SHOTS) return 0;
    r = at(KV_SX_SHOTS, SXR_SIZE * static_cast<unsigned>(n));
    put_i16(KV_SX_SHOT_COUNT, static_cast<int16_t>(n + 1));
    for (uint16_t k = 0; k < SXR_SIZE; ++k) ds_wr8(at(r, k), 0);
  }
  put_i16(at(r, SXR_PITCH), SX_PITCH_NEUTRAL);
  ds_wr8(at(r, SXR_TYPE), static_cast<uint8_t>(type));
  ds_wr8(at(r, SXR_NODE), SX_NO_NODE);
  ds_wr8(at(r, SXR_PRIORITY), row(type, own ? SXROW_PRIO_OWN : SXROW_PRIO_OTHER));
  return r;
}

uint32_t sx_cmp_entry(const uint16_t* a, unsigned n) {
  return codeptr_thunk<sx_cmp>(a, n);
}

}  // namespace

// ---- Start and end ------------------------------------------------------------

int16_t sx_init(uint16_t driver_file, uint16_t table_file, uint16_t bank_file, int16_t driver_no, int16_t skip) {
  if (skip) return 0;
  const int16_t driver = snd_port_driver(driver_no);
  ds_wr8(KV_SX_MT32, 0);
  if (snd_load_driver(driver, driver_file) == 0) return 0;
  const sx_world_fns& w = world();
  ds_wr16(KV_SX_TOKENS2, w.pool_create_near(SX_TOKENS2, SX_TOKEN_BYTES));
  ds_wr16(KV_SX_TOKENS1, w.pool_create_near(SX_TOKENS1, SX_TOKEN_BYTES));
  sx_table_read(table_file);
  snd_pool_alloc();
  // When the bank cannot be read the offset is 0 and the start goes on: requests are then queued,
  // but bank_image finds no image and no node is started.
  ds_wr16(KV_SX_BANK, far_off(sng_load(bank_file)));
  timer_install(TIMER_RATE);
  snd_register_service();
  timer_add(codeptr_far_shared(F_player_service), 4);
  timer_add(codeptr_far(KV_SIM_TICK_CB), 1);
  // Set after the tables, pools and timers are in place, since requests and updates are refused
  // until then.
  ds_wr8(KV_SX_STARTED, 1);
  sx_setup_adl();
  if (ds_rd8(layout_var(G_drv_adapter)) == 3) ps1_audio_off();
  return 1;
}

void sx_shutdown() {
  if (!started()) return;
  // Cleared first, so that a second call returns at once and new requests are refused during the
  // shutdown.
  ds_wr8(KV_SX_STARTED, 0);
  // The nodes point into the bank's images, so they are stopped before sng_free releases those.
  sx_stop_nodes();
  snd_driver_close();
  sng_free(ds_rd16(KV_SX_BANK) ? make_far(cur_dgroup, ds_rd16(KV_SX_BANK)) : 0);
  ds_wr16(KV_SX_BANK, 0);
  // Only the program's timer routine counts the countdown down: without it
  // the wait would never end.
  const uint16_t countdown = layout_var(G_timer_countdown);
  ds_wr16(countdown, 10);
  if (ds_rd8(layout_var(G_timer_installed)) != 0)
    while (ds_rd16(countdown) != 0) host_pump();
  timer_restore();
  snd_host_detach();
}

// ---- The frame ------------------------------------------------------------------

void sx_update(uint16_t listener, int16_t substitute) {
  if (!started()) return;
  put_i16(KV_SX_STOP_COUNT, 0);
  age_shots();
  int16_t sel = sx_collect(KV_SX_SELECTED, KV_SX_SHOTS, i16(KV_SX_SHOT_COUNT));
  // The continuous requests follow the one-shots in the same list: after three one-shots they
  // begin 6 bytes in. At most 30 and 50 entries arise, which fills the list's 80 places exactly.
  sel = static_cast<int16_t>(sel + sx_collect(at(KV_SX_SELECTED, 2u * static_cast<unsigned>(sel)), KV_SX_CONT,
                                              i16(KV_SX_CONT_COUNT)));
  put_i16(KV_SX_SELECTED_COUNT, sel);
  // The substitute comes after the collecting, so range and volume are those of the requested
  // type, and before the matching, because a node carries the type it was started with.
  if (substitute)
    for (int j = 0; j < sel; ++j) {
      const uint16_t r = selected(j);
      const uint8_t sub = row(type_of(r), SXROW_SUBSTITUTE);
      // A substitute without a row of its own is not taken.
      if (sub != 0 && has_row(sub)) ds_wr8(at(r, SXR_TYPE), sub);
    }
  match_loop_nodes(sel);
  if (sel >= 2) rtl_qsort(KV_SX_SELECTED, static_cast<uint16_t>(sel), 2, KV_SX_CMP_STUB);
  first_pass(sel);
  const int16_t stops = i16(KV_SX_STOP_COUNT);
  // Stops come before sx_budget_start, so that the tokens they take are counted in this frame and
  // the spacing they begin already holds back new starts.
  for (int i = 0; i < stops; ++i)
    stop_node(ds_rd32(at(KV_SX_STOP_LIST, 4u * static_cast<unsigned>(i))), ds_rd16(KV_SX_GAP_STOP));
  sx_budget_start();
  play_ranked(sel);
  // Each byte is saved before it is overwritten. As this happens last, the collecting and the
  // Doppler above worked with the listener passed to the previous update and the one before it.
  for (uint16_t k = 0; k < LVEC_BYTES; ++k) {
    ds_wr8(at(KV_SX_LISTENER_OLD, k), ds_rd8(at(KV_SX_LISTENER, k)));
    ds_wr8(at(KV_SX_LISTENER, k), ds_rd8(at(listener, k)));
  }
}

int16_t sx_collect(uint16_t list, uint16_t queue, int16_t n) {
  const sx_world_fns& w = world();
  int16_t appended = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t r = at(queue, SXR_SIZE * static_cast<unsigned>(i));
    const uint16_t pos = ds_rd16(at(r, SXR_POS));
    int32_t dist8 = 0;
    if (pos != 0) {
      const uint32_t d = w.ldist3(KV_SX_LISTENER, pos);
      // The request is left out of this frame's list but stays in its queue, so a waiting one-shot
      // can still be picked later if it comes into range in time.
      if (d > SX_MAX_DISTANCE) continue;
      // Ranges count in steps of 8 world units. The distance limit keeps this at 24999 or less, so
      // the product with 128 below fits 32 bits.
      dist8 = static_cast<int32_t>(d >> 3);
    }
    const int16_t range = range_of(type_of(r));
    if (range != 0 && dist8 >= range) continue;
    ds_wr16(at(list, 2u * static_cast<unsigned>(appended)), r);
    ++appended;
    // Below the range the quotient stays under 128: ldiv_sat never
    // saturates here.
    if (volume_of(r) == 0) put_i16(at(r, SXR_VOLUME), static_cast<int16_t>(range == 0 ? 127 : 127 - dist8 * 128 / range));
  }
  return appended;
}

// Sorts the highest signed priority first, then the louder request. The last tie goes to the lower
// offset, which gives a fixed order whatever the sort does with equals and puts continuous
// requests before one-shots.
int16_t sx_cmp(uint16_t a, uint16_t b) {
  const uint16_t ra = ds_rd16(a), rb = ds_rd16(b);
  const auto pa = static_cast<int8_t>(ds_rd8(at(ra, SXR_PRIORITY)));
  const auto pb = static_cast<int8_t>(ds_rd8(at(rb, SXR_PRIORITY)));
  if (pa != pb) return pa > pb ? -1 : 1;
  if (volume_of(ra) != volume_of(rb)) return volume_of(ra) > volume_of(rb) ? -1 : 1;
  if (ra != rb) return ra < rb ? -1 : 1;
  return 0;
}

int16_t sx_fits(uint16_t request) {
  const int type = type_of(request);
  const bool reserved = (flags_of(request) & SXF_RESERVED) != 0;
  const int r1 = reserved ? 0 : SX_RESERVE1, r2 = reserved ? 0 : SX_RESERVE2;
  // Both budgets must hold. With a first limit of 8, 4 in use and a cost of 4, an ordinary request
  // fails (8 against 7) and a reserved one fits. The answer depends on which count last filled the
  // used fields.
  const bool fits = i16(KV_SX_USED1) + row(type, SXROW_COST1) <= i16(KV_SX_LIMIT1) - r1 &&
                    i16(KV_SX_USED2) + row(type, SXROW_COST2) <= i16(KV_SX_LIMIT2) - r2;
  return fits ? 1 : 0;
}

void sx_release(int16_t type) {
  if (!has_row(type)) return;
  // One token is taken per unit of cost, so the number of running tokens is the cost still held.
  tok_hold(ds_rd16(KV_SX_TOKENS2), row(type, SXROW_HOLD), row(type, SXROW_COST2));
  tok_hold(ds_rd16(KV_SX_TOKENS1), row(type, SXROW_HOLD), row(type, SXROW_COST1));
}

void sx_budget_start() {
  ds_wr8(KV_SX_BUDGET_OPEN, 1);
  // The tokens give the costs of sounds that have ended; the loop below adds those of selected
  // requests that kept their node. Waiting requests are not counted until start_request takes
  // them.
  put_i16(KV_SX_USED2, tok_busy(ds_rd16(KV_SX_TOKENS2)));
  put_i16(KV_SX_USED1, tok_busy(ds_rd16(KV_SX_TOKENS1)));
  const int16_t sel = i16(KV_SX_SELECTED_COUNT);
  for (int j = 0; j < sel; ++j)
    if (node_of(selected(j)) != SX_NO_NODE) add_costs(type_of(selected(j)));
}

void sx_doppler(uint16_t request, far_ptr node) {
  const uint16_t vel = ds_rd16(at(request, SXR_VEL));
  const uint16_t pos = ds_rd16(at(request, SXR_POS));
  int32_t shift = 0;
  // A source at the listener has no motion relative to it.
  if (vel != 0 && pos != 0) {
    const sx_world_fns& w = world();
    const uint16_t saved = dg_sp;
    // The world's functions take near offsets, so the moved position needs a place in the data
    // segment: it is borrowed from the program's stack and given back through dg_sp.
    const uint16_t next = stk_alloc(LVEC_BYTES);
    for (uint16_t k = 0; k < LVEC_BYTES; ++k) ds_wr8(at(next, k), ds_rd8(at(pos, k)));
    w.ladd_v(next, vel);
    // The distances are unsigned, so they are widened before the subtraction, which may be
    // negative. A source that comes closer, from 5000 to 4700, gives +300 and raises a neutral
    // pitch from 8192 to 8492.
    const auto before = static_cast<int64_t>(w.ldist3(KV_SX_LISTENER_OLD, pos));
    const auto after = static_cast<int64_t>(w.ldist3(KV_SX_LISTENER, next));
    dg_sp = saved;
    shift = static_cast<int32_t>(std::clamp<int64_t>(before - after, -SX_DOPPLER_MAX, SX_DOPPLER_MAX));
  }
  const int32_t pitch = std::clamp<int32_t>(i16(at(request, SXR_PITCH)) + shift, SX_PITCH_MIN, SX_PITCH_MAX);
  snd_node_pitch_bend(node, static_cast<uint16_t>(pitch), ds_rd16(KV_SX_BEND_MODE));
}

void sx_stop_nodes() {
  // There is no test of the started flag, as sx_shutdown calls this after clearing it.
  for (int i = 0; i < node_count(); ++i)
    if (busy(sm_pool_node(i))) stop_node(sm_pool_node(i), ds_rd16(KV_SX_GAP_STOP));
}

// ---- Requests ----------------------------------------------------------------------

int16_t sx_play(int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
  const uint16_t r = queue_request(type, own);
  if (r == 0) return 0;
  // Offsets are stored, not the vectors. They are read again in later updates, so both vectors
  // must stay in place as long as the request is queued.
  ds_wr16(at(r, SXR_POS), position);
  ds_wr16(at(r, SXR_VEL), velocity);
  return 1;
}

int16_t sx_play_rsv(int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
  const uint16_t r = queue_request(type, own);
  if (r == 0) return 0;
  ds_wr16(at(r, SXR_POS), position);
  ds_wr16(at(r, SXR_VEL), velocity);
  // The bit is added to the flags, since SXF_CONTINUOUS may already be set and decides whether the
  // node loops.
  ds_wr8(at(r, SXR_FLAGS), static_cast<uint8_t>(flags_of(r) | SXF_RESERVED));
  return 1;
}

int16_t sx_play_ex(int16_t type, uint16_t position, int16_t pitch, uint16_t velocity, uint16_t options, int16_t own) {
  const uint16_t r = queue_request(type, own);
  if (r == 0) return 0;
  ds_wr16(at(r, SXR_POS), position);
  ds_wr16(at(r, SXR_VEL), velocity);
  put_i16(at(r, SXR_PITCH), pitch);
  if (options & 1) ds_wr8(at(r, SXR_FLAGS), static_cast<uint8_t>(flags_of(r) | SXF_SILENT));
  return 1;
}

int16_t sx_play_vol(int16_t type, int16_t volume, int16_t pitch, int16_t own) {
  const uint16_t r = queue_request(type, own);
  if (r == 0) return 0;
  // The position stays 0, so neither distance nor Doppler applies. A volume of 0 counts as not
  // given and becomes 127 in sx_collect; silence needs the option of sx_play_ex.
  put_i16(at(r, SXR_VOLUME), volume);
  put_i16(at(r, SXR_PITCH), pitch);
  return 1;
}

// ---- Switches ----------------------------------------------------------------------

void sx_stop_all() {
  if (!started()) return;
  sx_stop_nodes();
  // One-shots stay queued, so one that is still waiting can start in a later update.
  put_i16(KV_SX_CONT_COUNT, 0);
}

void sx_clear_continuous() { put_i16(KV_SX_CONT_COUNT, 0); }

void sx_off() {
  if (!started()) return;
  ds_wr8(KV_SX_ON, 0);
  sx_stop_nodes();
}

void sx_on() {
  if (started()) ds_wr8(KV_SX_ON, 1);
}

int16_t sx_is_on() { return ds_rd8(KV_SX_ON); }

int16_t sx_enable(int16_t on) {
  if (!started()) return 0;
  // Values other than 0 and 1 leave the switch as it is, but still set the mark and end the
  // spacing.
  if (on == 1) {
    ds_wr8(KV_SX_ON, 1);
  } else if (on == 0) {
    const bool was_on = ds_rd8(KV_SX_ON) != 0;
    ds_wr8(KV_SX_ON, 0);
    if (was_on) sx_stop_nodes();
  }
  put_i16(KV_SX_ENABLED_MARK, -1);
  // This has to follow sx_stop_nodes, which starts the spacing timer again for each node it stops.
  timeout_expire(KV_SX_SPACING);
  return 1;
}

// ---- Kept routines --------------------------------------------------------------------

int16_t sx_type_valid(int16_t type) { return has_row(type) ? 1 : 0; }
int16_t sx_type_continuous(int16_t type) { return has_row(type) ? row(type, SXROW_CONTINUOUS) : 0; }
int16_t sx_is_mt32() { return started() ? ds_rd8(KV_SX_MT32) : 0; }
uint16_t sx_countdown_get() { return ds_rd16(layout_var(G_timer_countdown)); }

void sx_wait10() {
  const uint16_t countdown = layout_var(G_timer_countdown);
  ds_wr16(countdown, 10);
  if (ds_rd8(layout_var(G_timer_installed)) != 0)
    while (ds_rd16(countdown) != 0) host_pump();
}

void sx_nop() {}

void sx_reserve(int16_t type) {
  // The booking lasts until first_pass or sx_budget_start next sets the used counts.
  if (has_row(type)) add_costs(type);
}

int16_t sx_can_start(uint16_t request) {
  return sx_fits(request) && timeout_expired(KV_SX_SPACING) ? 1 : 0;
}

void tok_hold(uint16_t pool, uint16_t ticks, int16_t n) {
  const sx_world_fns& w = world();
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t token = w.pool_alloc_zero_near(pool);
    // An exhausted pool ends the loop quietly, and fewer units are then held than the cost asks
    // for.
    if (token == 0) return;
    timeout_start(token, ticks);
  }
}

int16_t tok_busy(uint16_t pool) {
  const sx_world_fns& w = world();
  uint16_t expired[SX_TOKENS2];
  int n_expired = 0;
  int16_t n_busy = 0;
  for (uint16_t t = w.pool_next_near(pool, 0); t != 0; t = w.pool_next_near(pool, t)) {
    if (!timeout_expired(t))
      ++n_busy;
    else if (n_expired < SX_TOKENS2)
      expired[n_expired++] = t;
  }
  for (int i = 0; i < n_expired; ++i) w.pool_free2(pool, expired[i]);
  return n_busy;
}

void sim_tick_cb() { ds_wr32(KV_SIM_TICKS, ds_rd32(KV_SIM_TICKS) + 1); }

namespace {

// The DOS layer's exits reach sx_shutdown through this; the sort reaches
// the comparison through the overlay stub, the timer the tick callback.
[[maybe_unused]] const bool sx_manager_registered = [] {
  platform_devs.sx_shutdown = sx_shutdown;
  codeptr_register(PROG_KV, KV_SX_CMP, sx_cmp_entry);
  codeptr_register(PROG_KV, KV_SIM_TICK_CB, codeptr_thunk<sim_tick_cb>);
  return true;
}();

}  // namespace
