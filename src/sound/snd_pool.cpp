// The pool of seven effect nodes, music nodes and the node operations of
// the sound API.
#include "core/host/host.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "sound/snd_api.h"
#include "sound/snd_internal.h"
#include "sound/snd_player.h"

namespace {

// Each slot is a four-byte far pointer in the data segment, so slot 3 lies 12 bytes past the
// table's start.
uint16_t pool_slot(int i) { return static_cast<uint16_t>(snd_var(G_snd_pool) + 4 * i); }
far_ptr pool_node(int i) { return ds_rd32(pool_slot(i)); }
bool idle(far_ptr n) { return nd_rd8(n, N_STATE) == NODE_IDLE; }

// The player reaches T through a pointer to the field that holds it. Aimed at the node's own
// N_TRACKS, it needs setting only once, and later plays just overwrite N_TRACKS.
void point_at_own_tracks(far_ptr n) { nd_wr32(n, N_TRACK_PTR, make_far(far_seg(n), static_cast<uint16_t>(far_off(n) + N_TRACKS))); }

}  // namespace

// Slot 0 stands for the whole pool: when it is filled the pool counts as allocated and the answer
// is 0, as on failure.
int16_t snd_pool_alloc() {
  if (pool_node(0) != 0)
    return 0;
  for (int i = 0; i < SND_POOL_NODES; ++i) {
    const far_ptr n = snd_alloc(N_SIZE, 2);
    if (n == 0) {
      snd_set_error(1);
      // Gives back the slots already filled, which also clears slot 0, so a later call can try
      // again.
      for (int j = 0; j < i; ++j) {
        dos_free(pool_node(j));
        ds_wr32(pool_slot(j), 0);
      }
      return 0;
    }
    // The zero-filled block has state 0, which idle() takes for a node in use.
    nd_wr8(n, N_STATE, NODE_IDLE);
    point_at_own_tracks(n);
    ds_wr32(pool_slot(i), n);
  }
  return 1;
}

int16_t snd_pool_free() {
  if (pool_node(0) == 0)
    return 0;
  for (int i = 0; i < SND_POOL_NODES; ++i) {
    if (pool_node(i) != 0)
      dos_free(pool_node(i));
    ds_wr32(pool_slot(i), 0);
  }
  return 1;
}

// A node keeps its image after it stops, so idle nodes are passed over; otherwise a finished
// effect would still be found.
far_ptr snd_pool_find(far_ptr image) {
  for (int i = 0; i < SND_POOL_NODES; ++i) {
    const far_ptr n = pool_node(i);
    if (n != 0 && !idle(n) && nd_rd32(n, N_IMAGE) == image)
      return n;
  }
  return 0;
}

// Takes the first idle node and never steals a busy one; with none idle it returns 0. With a table
// at G_snd_sng_inf, value is an index into its (loop, priority) byte pairs: value 3 reads bytes 6
// and 7. Without one, value is the volume and loop is used as given.
far_ptr snd_pool_play(far_ptr image, uint8_t value, uint8_t loop) {
  far_ptr n = 0;
  for (int i = 0; i < SND_POOL_NODES && n == 0; ++i)
    if (pool_node(i) != 0 && idle(pool_node(i)))
      n = pool_node(i);
  if (n == 0)
    return 0;
  nd_wr32(n, N_IMAGE, image);
  nd_wr32(n, N_TRACKS, res_skip_header(image));
  const uint16_t inf = ds_rd16(snd_var(G_snd_sng_inf));
  if (inf != 0) {
    nd_wr8(n, N_LOOP, ds_rd8(static_cast<uint16_t>(inf + 2 * value)));
    nd_wr8(n, N_PRIORITY, ds_rd8(static_cast<uint16_t>(inf + 2 * value + 1)));
    nd_wr8(n, N_VOLUME, 127);
  } else {
    nd_wr8(n, N_LOOP, loop);
    nd_wr8(n, N_PRIORITY, 1);
    nd_wr8(n, N_VOLUME, value);
  }
  snd_node_play(n, 0);
  return n;
}

// Stops only the first node holding the image, idle or not.
void snd_pool_stop_data(far_ptr image) {
  for (int i = 0; i < SND_POOL_NODES; ++i) {
    const far_ptr n = pool_node(i);
    if (n != 0 && nd_rd32(n, N_IMAGE) == image) {
      snd_node_stop_far(n);
      return;
    }
  }
}

void snd_pool_stop_all() {
  for (int i = 0; i < SND_POOL_NODES; ++i) {
    const far_ptr n = pool_node(i);
    if (n != 0 && !idle(n))
      snd_node_stop_far(n);
  }
}

far_ptr snd_node_new(far_ptr image) {
  const far_ptr n = snd_alloc(N_SIZE, 2);
  if (n == 0) {
    snd_set_error(1);
    return 0;
  }
  nd_wr32(n, N_IMAGE, image);
  nd_wr32(n, N_TRACKS, res_skip_header(image));
  point_at_own_tracks(n);
  nd_wr8(n, N_VOLUME, 127);
  nd_wr32(n, N_CHAIN, 0);
  return n;
}

// Marks the node idle at once, so the pool can hand it out again without waiting for the player.
void snd_node_stop_far(far_ptr n) {
  snd_node_stop(n);
  nd_wr8(n, N_STATE, NODE_IDLE);
}

void stop_music_node(far_ptr rec) {
  const far_ptr n = far_rd32(rec + REC_NODE);
  if (n == 0)
    return;
  snd_node_stop(n);
  // The player marks a node it lets go with state FFh; a node that never
  // got into its table is never marked, so the wait also ends when the
  // node is not listed.
  while (nd_rd8(n, N_STATE) != NODE_IDLE && player_test_listed(n))
    host_pump();
  // Freed only after the wait, since a listed node is still read by the player.
  dos_free(n);
  far_wr32(rec + REC_NODE, 0);
}

far_ptr snd_rec_node(far_ptr rec) {
  if (far_rd16(rec + REC_FLAGS) & REC_MUSIC)
    return far_rd32(rec + REC_NODE);
  return snd_pool_find(far_rd32(rec + REC_IMAGE));
}

// For a selector that is not positive, records without a node are skipped and the first node found
// is returned.
far_ptr snd_id_node(int16_t id) {
  if (id > 0) {
    const far_ptr r = snd_rec_iter(id);
    return r ? snd_rec_node(r) : 0;
  }
  for (far_ptr r = snd_rec_iter(id); r != 0; r = snd_rec_iter(-3))
    if (const far_ptr n = snd_rec_node(r); n != 0)
      return n;
  return 0;
}

// Follows n links: 0 or less gives the node itself, and a chain that is too short gives 0.
far_ptr node_nth(far_ptr node, int16_t n) {
  for (int16_t i = 0; i < n && node != 0; ++i)
    node = nd_rd32(node, N_CHAIN);
  return node;
}

void node_stop_nth(far_ptr node, int16_t n) {
  if (const far_ptr x = node_nth(node, n); x != 0)
    snd_node_stop(x);
}

void node_play_nth(far_ptr node, int16_t n, uint8_t volume) {
  if (const far_ptr x = node_nth(node, n); x != 0) {
    nd_wr8(x, N_VOLUME, volume);
    snd_node_play(x, 1);
  }
}
