// The host's audio stream: the OPL3 chip rendered in chunks, the sound
// service at an exact sample cadence between chunks, the recursive audio
// mutex and the timer status of register 4.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit.h"
#include "kit/kit_audio.h"

namespace test_host_audio {

namespace {

constexpr uint64_t kPeriod = 49716ull * 20164ull;  // service period, accumulator units
constexpr uint64_t kStep = 1193182;                // added per rendered frame

TEST(HostAudio, RendersTheOplChipSampleForSample) {
  kit::AudioState audio;
  kit::RefOpl ref;
  // A reset chip is silent.
  auto quiet = kit::audio_render(4 * 600);
  EXPECT_EQ(kit::audio_first_diff(quiet, ref.render(600)), -1);
  EXPECT_EQ(kit::audio_peak(quiet, 0, 600), 0);

  // A register of the second bank is written to the first: bank 2's 05h
  // would switch the chip to OPL3 mode, where this channel has no output.
  host_opl_write(0x105, 0x01);
  ref.write(0x05, 0x01);
  for (auto [reg, val] : kit::opl_tone_writes(0)) {
    host_opl_write(reg, val);
    ref.write(reg, val);
  }
  // Requests of several sizes render one continuous stream.
  std::vector<uint8_t> got;
  for (int n : {4 * 1000, 4 * 1024, 4 * 3000, 4, 4 * 77}) {
    auto part = kit::audio_render(n);
    got.insert(got.end(), part.begin(), part.end());
  }
  const auto frames = static_cast<uint32_t>(got.size() / 4);
  EXPECT_EQ(kit::audio_first_diff(got, ref.render(frames)), -1);
  EXPECT_GT(kit::audio_peak(got, frames / 2, frames), 1000);

  auto [reg, val] = kit::opl_key_off(0);
  host_opl_write(reg, val);
  ref.write(reg, val);
  EXPECT_EQ(kit::audio_first_diff(kit::audio_render(4 * 500), ref.render(500)), -1);
}

// The service runs at an exact frame position with the audio mutex held, and
// may take the mutex again (register writes, its own brackets).
std::atomic<bool> g_other_thread_got_lock{false};
std::thread g_other;
int g_service_calls = 0;
void key_on_service() {
  if (g_service_calls++ != 0) return;
  host_audio_lock();
  for (auto [reg, val] : kit::opl_tone_writes(0)) host_opl_write(reg, val);
  host_audio_unlock();
  g_other = std::thread([] {
    host_audio_guard guard;
    g_other_thread_got_lock = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(g_other_thread_got_lock.load()) << "service ran without the audio mutex";
}

TEST(HostAudio, ServiceHoldsTheRecursiveMutexAndWritesAtItsFramePosition) {
  kit::AudioState audio;
  g_service_calls = 0;
  g_other_thread_got_lock = false;
  host_set_sound_service(key_on_service);
  auto got = kit::audio_render(8192);
  g_other.join();
  EXPECT_TRUE(g_other_thread_got_lock.load());
  EXPECT_EQ(g_service_calls, 2);

  kit::RefOpl ref;
  auto want = ref.render(841);
  for (auto [reg, val] : kit::opl_tone_writes(0)) ref.write(reg, val);
  auto rest = ref.render(2048 - 841);
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(kit::audio_first_diff(got, want), -1);
  EXPECT_EQ(kit::audio_peak(got, 0, 841), 0);
  EXPECT_GT(kit::audio_peak(got, 1024, 2048), 1000);
}

TEST(HostAudio, CallbackWaitsWhileAnotherThreadHoldsTheMutex) {
  kit::AudioState audio;
  kit::audio_record();
  std::thread cb;
  {
    host_audio_guard guard;
    cb = std::thread([] { kit::audio_render(400); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kit::audio_frames_rendered(), 0u);
  }
  cb.join();
  EXPECT_EQ(kit::audio_frames_rendered(), 100u);
}

struct RequestCase {
  int nbytes;
  std::vector<int64_t> log;  // chunk sizes; S = a service call
};
constexpr int64_t S = kit::AUDIO_SERVICE;

TEST(HostAudio, OneRequestFromAFreshAccumulator) {
  const RequestCase cases[] = {
      {0, {}},
      {3, {}},
      {4, {1}},
      {8192, {841, S, 840, S, 367}},
      {4 * 841, {841, S}},
      {4099, {841, S, 183}},  // 1024 frames; the 3 extra bytes are silence
      {4 * 5000, {841, S, 840, S, 840, S, 840, S, 840, S, 799}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nbytes);
    kit::AudioState audio;
    kit::audio_record();
    auto buf = kit::audio_render(c.nbytes);
    EXPECT_EQ(kit::audio_log(), c.log);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0) << "byte " << i;
  }
}

TEST(HostAudio, InstallingTheServiceRestartsItsCadence) {
  kit::AudioState audio;
  kit::audio_record();
  kit::audio_render(4 * 400);
  kit::audio_record();  // installs the service again
  kit::audio_render(4 * 1000);
  EXPECT_EQ(kit::audio_log(), (std::vector<int64_t>{400, 841, S, 159}));
}

// Over a long run of irregular requests the service is called exactly
// floor(frames * 1193182 / period) times, each time right after the frame
// where the accumulator crosses a multiple of the period, and no chunk is
// longer than 1024 frames.
TEST(HostAudio, ServiceCadenceOverALongRun) {
  kit::AudioState audio;
  kit::audio_record();
  uint32_t lcg = 12345;
  uint64_t asked = 0;
  while (asked < 20'000'000) {
    lcg = lcg * 1664525u + 1013904223u;
    const int nbytes = static_cast<int>(lcg >> 17);  // 0 .. 32767 bytes, any alignment
    kit::audio_render(nbytes);
    asked += static_cast<uint64_t>(nbytes / 4);
  }
  EXPECT_EQ(kit::audio_frames_rendered(), asked);
  EXPECT_EQ(kit::audio_service_calls(), asked * kStep / kPeriod);

  uint64_t pos = 0, k = 0;
  for (int64_t e : kit::audio_log()) {
    if (e == S) {
      ++k;
      ASSERT_EQ(pos, (k * kPeriod + kStep - 1) / kStep) << "service call " << k;
    } else {
      ASSERT_GE(e, 1);
      ASSERT_LE(e, 1024);
      pos += static_cast<uint64_t>(e);
    }
  }
  EXPECT_EQ(k, kit::audio_service_calls());
}

TEST(HostAudio, TimerControlWritesKeepTheStatusBits) {
  kit::AudioState audio;
  EXPECT_EQ(host_opl_status(), 0x00);
  const struct {
    int reg, value, status;
  } writes[] = {
      {0x04, 0x01, 0xC0},  // timer 1 started
      {0x04, 0x80, 0x00},  // IRQ reset
      {0x04, 0x03, 0xE0},  // both timers
      {0x04, 0x81, 0x00},  // IRQ reset wins over a start
      {0x04, 0x02, 0xA0},  // timer 2
      {0x04, 0x01, 0xE0},  // bits accumulate
      {0x04, 0x80, 0x00},
      {0x04, 0x43, 0xA0},  // timer 1 masked
      {0x04, 0x80, 0x00},
      {0x04, 0x23, 0xC0},  // timer 2 masked
      {0x04, 0x80, 0x00},
      {0x04, 0x60, 0x00},  // masks without starts
      {0x02, 0x01, 0x00},  // other registers leave it alone
      {0x44, 0x01, 0x00},
  };
  for (const auto& w : writes) {
    host_opl_write(w.reg, w.value);
    EXPECT_EQ(host_opl_status(), w.status) << std::hex << "reg " << w.reg << " value " << w.value;
  }
}

// The stream opened by host_init is driven by the platform's audio thread.
std::atomic<int> g_device_services{0};
TEST(HostAudio, DeviceStreamCallsTheService) {
  {
    kit::HeadlessHost host;
    ASSERT_TRUE(host_test_audio_open());
    const kit::OnLeave no_service([] { host_set_sound_service(nullptr); });
    host_set_sound_service([] { g_device_services.fetch_add(1); });
    for (int i = 0; i < 1000 && g_device_services.load() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(g_device_services.load(), 2);
  }
  EXPECT_FALSE(host_test_audio_open());
}

}  // namespace

}  // namespace test_host_audio
