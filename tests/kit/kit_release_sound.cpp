// The programs' own sound service on the synthetic release (see
// kit_release_sound.h).
#include "kit/kit_release_sound.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/intro_main.h"
#include "dos/lm_main.h"
#include "kit/kit_layout.h"
#include "kit/kit_player.h"
#include "kit/kit_prog.h"
#include "kit/kit_snd_prog.h"
#include "sound/snd_player.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"

namespace kit {

namespace {

Bytes rls_track(uint8_t chan, uint8_t note, uint8_t first_delay) {
  Bytes b = track_header(chan, 1, 0, 127, 64, first_delay);
  for (const int v : {0x90, int{note}, 0x7F, 0x7F, 0x80, int{note}, 0x00, 0x00, 0xFC}) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// The player's block lies at a fixed segment (intro 1573h, mission shell
// 450Ah). The shell's lies inside its program image; the intro's lies
// past it, in the free arena: a filler up to it, a block over it, the
// filler given back, so that no allocation of the program lands on it.
void rls_keep_player_block(int id) {
  if (id != PROG_INTRO) return;
  constexpr uint16_t block_seg = 0x1573;
  const far_ptr probe = dos_alloc(16, 0, 0);
  if (probe == 0) throw std::runtime_error("release sound: no free arena");
  dos_free(probe);
  if (far_seg(probe) > block_seg) return;
  const far_ptr fill =
      far_seg(probe) + 1 < block_seg ? dos_alloc(uint32_t{block_seg - far_seg(probe) - 1u} * 16, 0, 0) : 0;
  const far_ptr keep = dos_alloc(0x400, 0, 0);
  if (far_seg(keep) > block_seg || far_seg(keep) + 0x40 < block_seg + 0x3A)
    throw std::runtime_error("release sound: could not keep the player's block");
  if (fill) dos_free(fill);
}

}  // namespace

ReleaseSound::ReleaseSound(SynthProgram& p, int id, const std::string& file_name)
    : table_(std::make_unique<layout_table>(*prog_layout)) {
  snd_test_set_call_hook(nullptr);
  rls_keep_player_block(id);
  player_test_reset();
  for (const int index : {G_snd_pool, G_snd_vol_curve}) layout_set_var(*table_, index, p.plant(Bytes(64, 0).data(), 64));
  use_ = std::make_unique<UseLayout>(table_.get());
  const auto var = [](int index) { return layout_var(index); };
  const uint16_t adl = p.plant_str("ADL:");
  p.put_bytes(var(G_snd_drv_code), {0, 0, 0, 0, static_cast<uint8_t>(adl), static_cast<uint8_t>(adl >> 8)});
  p.put_str(var(G_snd_drv_tag), "SND:xxxx");
  p.put_str(var(G_snd_patch_tag), "PAT:xxx:");
  p.put_str(var(G_snd_inf_path), SND_INF_PATH);
  p.put_str(var(G_snd_dat_path), "DAT:");
  p.put_str(var(G_snd_dat_tail), "ALL:");
  p.put_str(var(G_snd_pk_mode), "r");
  p.put_str(var(G_snd_rd_mode), "r");
  p.put_bytes(var(G_snd_disabled), {0xFC, 0xFF});
  Bytes curve(64);
  for (int i = 0; i < 64; ++i) curve[static_cast<size_t>(i)] = static_cast<uint8_t>(2 * i);
  p.put_bytes(var(G_snd_vol_curve), curve);
  for (const int index : {G_snd_whole, G_snd_active, G_snd_error, G_snd_rec_head, G_snd_timer_handle,
                          G_snd_timer_owned, G_snd_sng_inf, G_snd_patch_block, G_snd_drv_block, G_snd_iter_rec})
    p.put_bytes(var(index), Bytes(4, 0));
  p.put_bytes(var(G_snd_pool), Bytes(28, 0));
  p.put_bytes(var(G_snd_drv_no), {0xFE, 0xFF});
  p.put_str(id == PROG_INTRO ? INTRO_SND_FILE : LM_SND_FILE, file_name);
}

ReleaseSound::~ReleaseSound() {
  use_.reset();
  player_test_reset();
}

Bytes release_sound_file(uint16_t song_id) {
  SoundFile f;
  if (song_id != 0)
    f.all = {sound_record(song_id, 5, 1, sound_resource({{0, {{rls_track(0, 60, 0)}, {rls_track(1, 64, 2)}}}}))};
  return sound_chunk_file(f);
}

}  // namespace kit
