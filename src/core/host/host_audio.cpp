// The audio stream: the emulated OPL3 chip rendered on the platform's audio
// thread, with the sound service (the music and effects player's tick) called
// between two chunks at a fixed rate measured in rendered samples.
//
// One recursive mutex guards the chip, the service and its accumulator, and
// the sound player's state. The service runs with it held and may take it
// again (register writes, the player's own brackets). Every thread counts
// its holds, so that a stop can give them back: the one that ends the
// sound service on the audio thread, and the one on the main thread whose
// shutdown closes the device while the callback waits for the mutex.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/host/host_internal.h"
#include "core/host/host_test.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace {

// One service call per 49716 * 20164 accumulator units; every rendered frame
// adds 1193182, so the service runs at 1193182 / 20164 = 59.17 Hz of audio
// (every fourth tick of the emulated timer).
constexpr uint64_t SVC_PERIOD = 49716ull * 20164ull;
constexpr uint64_t SVC_STEP = HOST_PIT_HZ;
// Largest chunk rendered in one go: 1024 stereo frames, 4 KiB.
constexpr uint32_t MAX_CHUNK = 1024;
constexpr int FRAME_BYTES = 4;

std::recursive_mutex audio_mutex;
thread_local int audio_holds = 0;
opl3_chip opl;
host_sound_service_fn sound_service = nullptr;
uint64_t svc_acc = 0;
uint8_t opl_status = 0;
SDL_AudioDeviceID audio_dev = 0;
host_opl_generator_fn opl_generator = nullptr;  // test seam; null = the chip

void generate(int16_t* out, uint32_t frames) {
  if (opl_generator)
    opl_generator(out, frames);
  else
    OPL3_GenerateStream(&opl, out, frames);
}

// Set by the device's thread at its first call: by then it has read the
// environment (its priority hints), which must not meet a change of the
// environment on another thread (glibc's setenv moves the variables).
std::atomic<bool> audio_called{false};
constexpr int AUDIO_START_WAIT_MS = 500;

void sdl_audio_callback(void*, Uint8* stream, int len) {
  audio_called.store(true, std::memory_order_release);
  host_audio_render(stream, len);
}

// Calls the sound service, with the audio mutex held. A stop reached in it
// off the main thread is carried to the main thread; the service is removed
// so that it does not run again, and the holds it took are given back.
void call_service() {
  if (!sound_service) return;
  const int holds = audio_holds;
  try {
    sound_service();
  } catch (const host_stop_carried&) {
    host_audio_release_holds(holds);
    sound_service = nullptr;
  }
}

void reset_chip() { OPL3_Reset(&opl, static_cast<uint32_t>(HOST_OPL_RATE)); }

}  // namespace

void host_audio_lock() {
  audio_mutex.lock();
  ++audio_holds;
}

void host_audio_unlock() {
  if (audio_holds == 0) return;  // given back by a stop
  --audio_holds;
  audio_mutex.unlock();
}

int host_audio_holds() { return audio_holds; }

void host_audio_release_holds(int keep) {
  while (audio_holds > keep) {
    --audio_holds;
    audio_mutex.unlock();
  }
}

void host_set_sound_service(host_sound_service_fn fn) {
  host_audio_guard lock;
  svc_acc = 0;
  sound_service = fn;
}

void host_opl_write(int reg, int value) {
  host_audio_guard lock;
  const auto r = static_cast<uint8_t>(reg & 0xFF);
  const auto v = static_cast<uint8_t>(value & 0xFF);
  if (r == 4) {
    // Timer control: IRQ reset clears the status; a started, unmasked timer
    // raises its flag and the IRQ flag.
    if (v & 0x80) {
      opl_status = 0;
    } else {
      if ((v & 0x41) == 0x01) opl_status = static_cast<uint8_t>(opl_status | 0xC0);
      if ((v & 0x22) == 0x02) opl_status = static_cast<uint8_t>(opl_status | 0xA0);
    }
  }
  OPL3_WriteReg(&opl, r, v);
}

uint8_t host_opl_status() {
  host_audio_guard lock;
  return opl_status;
}

void host_audio_render(uint8_t* out, int nbytes) {
  host_audio_guard lock;
  if (nbytes < FRAME_BYTES) {
    // The device wants its whole buffer filled: what is not rendered is silence.
    if (nbytes > 0) std::memset(out, 0, static_cast<size_t>(nbytes));
    return;
  }
  uint32_t frames = static_cast<uint32_t>(nbytes / FRAME_BYTES);
  const size_t tail = static_cast<size_t>(nbytes % FRAME_BYTES);
  int16_t chunk_buf[MAX_CHUNK * 2];
  while (frames > 0) {
    const uint64_t until = (SVC_PERIOD - svc_acc + SVC_STEP - 1) / SVC_STEP;
    if (until == 0) {
      svc_acc -= SVC_PERIOD;
      call_service();
      continue;
    }
    uint32_t chunk = frames < MAX_CHUNK ? frames : MAX_CHUNK;
    if (until < chunk) chunk = static_cast<uint32_t>(until);
    generate(chunk_buf, chunk);
    const size_t bytes = static_cast<size_t>(chunk) * FRAME_BYTES;
    std::memcpy(out, chunk_buf, bytes);
    out += bytes;
    frames -= chunk;
    svc_acc += static_cast<uint64_t>(chunk) * SVC_STEP;
    if (svc_acc >= SVC_PERIOD) {
      svc_acc -= SVC_PERIOD;
      call_service();
    }
  }
  if (tail) std::memset(out, 0, tail);
}

void host_audio_open() {
  host_audio_close();
  {
    host_audio_guard lock;
    reset_chip();
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = HOST_OPL_RATE;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = static_cast<Uint16>(MAX_CHUNK);
  want.callback = sdl_audio_callback;
  // No allowed changes: SDL converts to whatever the device really plays.
  audio_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_dev == 0) {
    std::fprintf(stderr, "audio unavailable: %s\n", SDL_GetError());
    return;
  }
  audio_called.store(false, std::memory_order_release);
  SDL_PauseAudioDevice(audio_dev, 0);
  // Return once the device's thread runs (bounded: a callback waiting for
  // the sound lock this thread holds only delays the return).
  for (int ms = 0; ms < AUDIO_START_WAIT_MS && !audio_called.load(std::memory_order_acquire); ++ms) SDL_Delay(1);
}

void host_audio_close() {
  if (audio_dev == 0) return;
  // Closing waits for a running callback to return, and the callback may be
  // waiting for the mutex this thread holds (a stop under the lock).
  host_audio_release_holds(0);
  SDL_CloseAudioDevice(audio_dev);
  audio_dev = 0;
}

void host_audio_detach_service() {
  host_audio_guard lock;
  sound_service = nullptr;
  svc_acc = 0;
}

void host_test_audio_reset() {
  host_audio_guard lock;
  reset_chip();
  svc_acc = 0;
  sound_service = nullptr;
  opl_status = 0;
}

void host_test_set_opl_generator(host_opl_generator_fn fn) {
  host_audio_guard lock;
  opl_generator = fn;
}

bool host_test_audio_open() { return audio_dev != 0; }
