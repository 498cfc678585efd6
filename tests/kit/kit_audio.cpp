/*
 * Records and checks the host's audio stream. After audio_record(), the host's generator and sound
 * service are replaced by two functions that write to one shared log and two counters. Tests
 * render through audio_render() and either read that log or compare the bytes with a RefOpl given
 * the same register writes. An AudioState should be built first, as it clears the log and puts the
 * real chip back.
 */
#include "kit/kit_audio.h"

#include <cstdlib>
#include <cstring>

#include "core/host/host.h"
#include "core/host/host_test.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace kit {

namespace {
std::vector<int64_t> g_audio_log;
uint64_t g_frames = 0;
uint64_t g_services = 0;

void recorder(int16_t* out, uint32_t frames) {
  // A frame is two 16-bit samples, 4 bytes, so 100 frames clear 400 bytes.
  std::memset(out, 0, static_cast<size_t>(frames) * 4);
  g_audio_log.push_back(frames);
  g_frames += frames;
}
void recording_service() {
  // Goes into the same log as the chunks, which keeps the order of services and rendering visible.
  g_audio_log.push_back(AUDIO_SERVICE);
  ++g_services;
}
}  // namespace

AudioState::AudioState() {
  host_test_set_opl_generator(nullptr);
  host_test_audio_reset();
  audio_log_clear();
}
// The log and counters are left as they are, readable until the next clear.
AudioState::~AudioState() {
  host_set_sound_service(nullptr);
  host_test_set_opl_generator(nullptr);
}

void audio_record() {
  host_test_set_opl_generator(recorder);
  host_set_sound_service(recording_service);
}
const std::vector<int64_t>& audio_log() { return g_audio_log; }
void audio_log_clear() {
  g_audio_log.clear();
  g_frames = 0;
  g_services = 0;
}
uint64_t audio_frames_rendered() { return g_frames; }
uint64_t audio_service_calls() { return g_services; }

std::vector<uint8_t> audio_render(int nbytes) {
  // A size of zero or less gives an empty buffer, yet nbytes is passed on unchanged. The fill
  // makes bytes the callback left unwritten stand out from silence.
  std::vector<uint8_t> buf(nbytes > 0 ? static_cast<size_t>(nbytes) : 0, 0xAA);
  host_audio_render(buf.data(), nbytes);
  return buf;
}

std::vector<std::pair<int, int>> opl_tone_writes(int ch) {
  // Melodic channel ch uses the modulator slot at offset (ch / 3) * 8 + ch % 3
  // and the carrier three slots later.
  const int mod = (ch / 3) * 8 + ch % 3;
  // For channel 4 the modulator is 1 * 8 + 1 = 9 and the carrier 12, so the first writes go to 29h
  // and 2Ch.
  const int car = mod + 3;
  // The key-on is last so that envelope, level and pitch are set when the note starts. 244h is
  // 580, and 580 * 49716 / 2^16 gives about 440 Hz.
  return {
      {0x20 + mod, 0x21},  // sustained envelope, frequency multiple 1
      {0x20 + car, 0x21},
      {0x40 + mod, 0x3F},  // modulator quiet
      {0x40 + car, 0x00},  // carrier at full level
      {0x60 + mod, 0xF0},  // fastest attack, no decay
      {0x60 + car, 0xF0},
      {0x80 + mod, 0x00},  // sustain at full level, no release
      {0x80 + car, 0x00},
      {0xE0 + mod, 0x00},  // sine
      {0xE0 + car, 0x00},
      {0xC0 + ch, 0x01},   // additive, no feedback
      {0xA0 + ch, 0x44},   // frequency number 244h, block 4
      {0xB0 + ch, 0x32},   // key on | block 4 | frequency high bits
  };
}
// 12h is the key-on value 32h without bit 20h; block and frequency bits stay, so the pitch is
// unchanged.
std::pair<int, int> opl_key_off(int ch) { return {0xB0 + ch, 0x12}; }

struct RefOpl::Chip {
  opl3_chip c;
};
RefOpl::RefOpl() : chip_(std::make_unique<Chip>()) { OPL3_Reset(&chip_->c, 49716); }
// Defined here because unique_ptr needs the complete Chip to delete it.
RefOpl::~RefOpl() = default;
void RefOpl::write(int reg, int value) {
  OPL3_WriteReg(&chip_->c, static_cast<uint16_t>(reg), static_cast<uint8_t>(value));
}
std::vector<uint8_t> RefOpl::render(uint32_t frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
  OPL3_GenerateStream(&chip_->c, s.data(), frames);
  std::vector<uint8_t> out(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const auto u = static_cast<uint16_t>(s[i]);
    // Splitting by hand fixes the byte order on any machine: -2 is FFFEh and becomes FE FF.
    out[2 * i] = static_cast<uint8_t>(u & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  return out;
}

int audio_peak(const std::vector<uint8_t>& bytes, size_t from_frame, size_t to_frame) {
  int peak = 0;
  // Frames 10 to 20 are samples 20 to 39; a range past the end is cut short.
  for (size_t i = from_frame * 2; i < to_frame * 2 && 2 * i + 1 < bytes.size(); ++i) {
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    // Widened to int first, so -32768 gives 32768.
    const int a = std::abs(static_cast<int>(v));
    if (a > peak) peak = a;
  }
  return peak;
}

// Four bytes make a frame, so a difference at byte 9 reports frame 2.
long audio_first_diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i / 4);
  return a.size() == b.size() ? -1 : static_cast<long>(n / 4);
}

}  // namespace kit
