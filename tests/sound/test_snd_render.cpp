// End to end: a synthetic mission-shell program starts sound, loads a song
// and plays it; the audio stream's PCM equals a reference chip fed the same
// register writes at the service frames of the stream's rule.
#include <gtest/gtest.h>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "kit/kit_audio.h"
#include "kit/kit_player.h"
#include "kit/kit_snd_prog.h"
#include "sound/adl_driver.h"
#include "sound/player_test.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"

namespace test_sound_snd_render {

namespace {

using kit::Bytes;

struct Write {
  uint32_t tick;
  int reg, value;
};
// Shared by the two hooks below, which are plain functions without a context argument. The test
// clears them before it starts.
std::vector<Write> writes;
uint32_t services = 0;
bool rendering = false;

// Stands in for the driver's register output: it notes the write and still passes it on to the
// real chip. Writes made outside the rendering get tick 0. During it, a write made when n - 1
// driver ticks have been counted gets n, the number of the service it belongs to.
void forward(int reg, int value) {
  writes.push_back({rendering ? services + 1 : 0, reg, value});
  host_opl_write(reg, value);
}
void count_service(uint16_t code, const drv_args&) { services += code == ADL_TICK; }

Bytes with_body(uint8_t chan, std::initializer_list<int> body) {
  Bytes b = kit::track_header(chan, 1, 0, 127, 64, static_cast<uint8_t>(*body.begin()));
  for (auto it = body.begin() + 1; it != body.end(); ++it)
    b.push_back(static_cast<uint8_t>(*it));
  return b;
}

TEST(SoundEndToEnd, ShellProgramPlaysSongAsTheReferenceChip) {
  kit::SoundGame g;
  kit::AudioState audio;
  writes.clear();
  services = 0;
  rendering = false;
  // Set before snd_init, so that the register writes of the start-up are recorded too. The
  // reference chip needs them to begin in the same state.
  const kit::Keep<snd_opl_write_fn> write_through(snd_opl_write, forward);
  const kit::OnLeave no_hooks([] {
    host_set_sound_service(nullptr);
    player_test_set_drv_hook(nullptr);
  });
  player_test_set_drv_hook(count_service);
  const Bytes song = kit::sound_resource(
      {{0, {{with_body(0, {0x00, 0x90, 60, 0x7F, 0x10, 0x80, 60, 0x00, 0x00, 0xFC})},
            {with_body(1, {0x02, 0x90, 64, 0x7F, 0x08, 0x80, 64, 0x00, 0x00, 0xFC})}}}});
  const uint16_t name = g.file("song.res", {.all = {kit::sound_record(1002, 5, 1, song)}});
  ASSERT_EQ(snd_init(-1, name), 1);
  snd_register_service();
  ASSERT_EQ(snd_load_resource(name, 0), 1);
  ASSERT_EQ(snd_play(1002), 1);
  constexpr uint32_t TICKS = 30;
  // Service k follows frame ceil(k x 49716 x 20164 / 1193182).
  auto service_frame = [](uint64_t k) { return static_cast<uint32_t>((k * 49716 * 20164 + 1193181) / 1193182); };
  // One service takes about 840.17 frames, so the first falls on frame 841 and the thirtieth on
  // 25206. The 100 extra frames let the last writes be heard and end before a thirty-first service
  // would be due. A frame is 4 bytes.
  const uint32_t frames = service_frame(TICKS) + 100;
  std::vector<uint8_t> pcm(frames * 4);
  rendering = true;
  host_audio_render(pcm.data(), static_cast<int>(pcm.size()));
  rendering = false;
  host_set_sound_service(nullptr);
  player_test_set_drv_hook(nullptr);  // the services stop here, before the comparison
  ASSERT_GE(services, TICKS);

  kit::RefOpl ref;
  std::vector<uint8_t> want;
  size_t w = 0;
  uint32_t at = 0;
  // Round 0 renders nothing and applies the set-up writes. Round k renders up to the frame of
  // service k and then applies that service's writes, so they sound from that frame on. Applying
  // them first would shift the audio by one service.
  for (uint32_t k = 0; k <= services; ++k) {
    const uint32_t until = k == 0 ? 0 : service_frame(k);
    const auto part = ref.render(until - at);
    want.insert(want.end(), part.begin(), part.end());
    at = until;
    for (; w < writes.size() && writes[w].tick == k; ++w)
      ref.write(writes[w].reg, writes[w].value);
  }
  const auto rest = ref.render(frames - at);
  want.insert(want.end(), rest.begin(), rest.end());
  // A write whose tick is out of order would stop the inner loop and stay behind, so this shows
  // that the whole list was used.
  EXPECT_EQ(w, writes.size());
  EXPECT_EQ(kit::audio_first_diff(pcm, want), -1);
  EXPECT_EQ(kit::audio_peak(pcm, 0, service_frame(1)), 0) << "silence before the first note";
  EXPECT_GT(kit::audio_peak(pcm, service_frame(1), service_frame(10)), 0);
  // Comes after the comparison because register writes are still being recorded here; an earlier
  // shutdown could add entries with tick 0 at the end of the list.
  snd_shutdown();
}

}  // namespace

}  // namespace test_sound_snd_render
