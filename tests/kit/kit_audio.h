// Kit for the host's audio stream: a clean audio state, a recorder of what
// the stream renders (chunk sizes and service calls, in order), a reference
// OPL3 chip driven beside the host's, and synthetic register writes.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

// Chip reset to 49716 Hz, accumulator 0, no service, the real chip renders;
// the recorder is cleared. Restores the real chip at the end.
class AudioState {
 public:
  AudioState();
  ~AudioState();
  AudioState(const AudioState&) = delete;
  AudioState& operator=(const AudioState&) = delete;
};

// Event log of the recorder: a chunk of n frames is n (> 0), a service call
// is AUDIO_SERVICE.
inline constexpr int64_t AUDIO_SERVICE = -1;
// Replaces the chip with a recorder that writes silence and logs every chunk,
// and installs a service that logs its calls.
void audio_record();
const std::vector<int64_t>& audio_log();
void audio_log_clear();
uint64_t audio_frames_rendered();  // frames the recorder produced so far
uint64_t audio_service_calls();    // calls of the recording service so far

// Calls the stream's callback for nbytes bytes of a buffer pre-filled with
// 0xAA and returns the buffer.
std::vector<uint8_t> audio_render(int nbytes);

// Register writes (first bank) that play a sustained tone on melodic
// channel ch (0-8), built from the OPL register layout: operator registers
// at 20h/40h/60h/80h/E0h + slot offset, channel registers at A0h/B0h/C0h +
// ch; the last write is the key-on.
std::vector<std::pair<int, int>> opl_tone_writes(int ch);
// The key-off of channel ch (B0h + ch with the key bit clear).
std::pair<int, int> opl_key_off(int ch);

// A second OPL3 chip of the same library, reset at 49716 Hz: what the host's
// chip must produce for the same writes.
class RefOpl {
 public:
  RefOpl();
  ~RefOpl();
  void write(int reg, int value);
  // Interleaved stereo frames as little-endian bytes, as the stream wants them.
  std::vector<uint8_t> render(uint32_t frames);
  RefOpl(const RefOpl&) = delete;
  RefOpl& operator=(const RefOpl&) = delete;

 private:
  struct Chip;
  std::unique_ptr<Chip> chip_;
};

// Largest absolute sample value of interleaved S16LE bytes [from, to).
int audio_peak(const std::vector<uint8_t>& bytes, size_t from_frame, size_t to_frame);

// First frame at which two S16LE stereo byte streams differ, or -1 when they
// are equal (a length difference counts at the shorter one's end).
long audio_first_diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace kit
