// SNG banks and the TTM sound operations.
#include "sound/sng.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "dos/chunk.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"
#include "sound/snd_internal.h"

namespace {

// Memory kinds for the pool. Each block is freed with the kind it was allocated under.
constexpr uint16_t KIND_IMAGE = 7, KIND_TABLE = 6, KIND_INFO = 8;

void free_images(const far_ptr* images, int n) {
  for (int i = 0; i < n; ++i)
    if (images[i] != 0)
      snd_free(images[i], KIND_IMAGE);
}

}  // namespace

// Loads a bank and returns a table of far pointers to its sounds, closed by a zero entry, or 0 on
// failure. The caller releases it with sng_free. The file is closed on each return path.
far_ptr sng_load(uint16_t file) {
  const snd_file f = snd_file_open(file);
  if (f.handle == 0 || chunk_find(f.handle, KV_SNG_PATH_BANK, 1) < 0) {
    snd_file_close(f);
    return 0;
  }
  // The sounds by occurrence, one after another: a sound read without
  // moving through its chunk (no driver) is not found again.
  far_ptr images[SNG_MAX_SOUNDS] = {};
  int n = 0;
  while (chunk_find(f.handle, KV_SNG_PATH_SOUND, static_cast<int16_t>(n + 1)) >= 0) {
    // Tested after another sound is found, so a bank with exactly the maximum number still loads.
    if (n == SNG_MAX_SOUNDS)
      host_fatal("%s", SNG_MSG_TOO_MANY);
    images[n] = snd_res_read(f.handle, chunk_size(f.handle), 0, KIND_IMAGE);
    ++n;
  }
  // One entry more than there are sounds, for the closing zero: three sounds take 16 bytes.
  const auto bytes = static_cast<uint32_t>(4 * n + 4);
  const far_ptr table = snd_alloc(bytes, KIND_TABLE);
  if (table == 0) {
    free_images(images, n);
    snd_file_close(f);
    return 0;
  }
  for (int i = 0; i <= n; ++i)
    fp_wr32(far_seg(table), static_cast<uint16_t>(far_off(table) + 4 * i), i < n ? images[i] : 0);
  // The info chunk is optional; without it the table is returned and the info variable is left as
  // it was.
  if (chunk_find(f.handle, KV_SNG_PATH_INFO, 1) < 0) {
    snd_file_close(f);
    return table;
  }
  const far_ptr info = snd_alloc(bytes, KIND_INFO);
  if (info == 0) {
    free_images(images, n);
    snd_free(table, KIND_TABLE);
    snd_file_close(f);
    return 0;
  }
  // Only the offset is kept, and sng_free joins it with cur_dgroup again. The read takes two bytes
  // per sound, so three sounds fill 6 of the 16 bytes allocated.
  ds_wr16(layout_var(G_snd_sng_inf), far_off(info));
  my_fread(far_off(info), 1, static_cast<uint16_t>(2 * n), f.handle);
  snd_file_close(f);
  return table;
}

// Frees the images up to the zero entry, and the table only after that, as the walk reads it. A
// zero table is accepted and does nothing, leaving the info block alone too.
void sng_free(far_ptr table) {
  if (table == 0)
    return;
  for (uint16_t at = far_off(table);; at = static_cast<uint16_t>(at + 4)) {
    const far_ptr image = fp_rd32(far_seg(table), at);
    if (image == 0)
      break;
    snd_free(image, KIND_IMAGE);
  }
  snd_free(table, KIND_TABLE);
  // Cleared once freed: the pool reads the info table whenever it is set.
  const uint16_t inf = layout_var(G_snd_sng_inf);
  if (ds_rd16(inf) != 0) {
    snd_free(make_far(cur_dgroup, ds_rd16(inf)), KIND_INFO);
    ds_wr16(inf, 0);
  }
}

// The operation comes from a global, not from an argument. The two text operations store names,
// and a load uses the bank name stored by an earlier call. Unknown operations return -1.
int32_t ttm_sound_op(int16_t a1, int16_t a2, int16_t a3, int16_t a4, uint16_t text) {
  switch (ds_rd16(layout_var(G_ttm_op))) {
    case TTM_SND_NAME: return rtl_strcpy(layout_var(G_ttm_snd_name), text);
    case TTM_SND_BANK: return rtl_strcpy(layout_var(G_ttm_snd_bank), text);
    case TTM_SND_LOAD: return snd_load_resource(layout_var(G_ttm_snd_bank), a1);
    case TTM_SND_UNLOAD: return snd_unload(a1);
    case TTM_SND_PLAY: return snd_play(a1);
    case TTM_SND_STOP: return snd_stop(a1);
    case TTM_SND_PAUSE: return snd_pause(a1);
    case TTM_SND_RESUME: return snd_resume(a1);
    case TTM_SND_DISABLE: return snd_disable(a1);
    case TTM_SND_ENABLE: return snd_enable(a1);
    // The node operations act on the first playing node of the id or class.
    case TTM_SND_PRIORITY: return snd_priority(a1, a2);
    case TTM_SND_HOLD: return snd_hold(a1, a2);
    case TTM_SND_PITCH_BEND: return snd_pitch_bend(a1, a2, a3);
    case TTM_SND_FADE: return snd_fade(a1, a2, a3);
    case TTM_SND_CONTROLLER: return snd_controller(a1, a2, a3, a4);
    case TTM_SND_VOLUME: return snd_volume(a1, a2);
    case TTM_SND_REVERB: return snd_reverb(a1);
    case TTM_SND_MASTER_VOLUME: return snd_master_volume(a1);
    default: return -1;
  }
}

namespace {

// Runs during static initialisation, so the function is registered under its code pointer without
// an explicit call.
[[maybe_unused]] const bool sng_codeptrs = [] {
  codeptr_register_shared(F_ttm_sound_op, codeptr_thunk<ttm_sound_op>);
  return true;
}();

}  // namespace
