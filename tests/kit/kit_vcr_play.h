// Kit for the recorder's playback: the tape codec's reader scripted on a
// seam recorder (each vcr_get answers the next planted record, vcr_take
// copies its payload out), builders of controls and view records, and a
// rig with the synthetic flight program, the recorder in the seam's place
// and the records put on the write tape captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_flight_loop.h"  // TapeRec, TapeCapture
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"

namespace kit {

// A controls record (20 bytes): frame length, stick x and the command; the
// absolute throttle "none".
std::vector<uint8_t> play_controls(uint16_t frame_len, int16_t stick_x = 0, int16_t command = 0);
// A view record (8 bytes).
std::vector<uint8_t> play_view(int16_t command, int16_t look_mode = 0, int16_t x = 0, int16_t y = 0);
TapeRec play_rec(int type, std::vector<uint8_t> bytes = {}, int subtype = -1);

// The reader's answers: vcr_get gives the next record's type (data: its
// subtype and its byte count in the two words), the end type once the list
// is used up, as the codec does at the end of the data; vcr_take copies the
// payload when the length asked equals it and fits the 20-byte decode
// buffer (answer 1), else copies nothing (answer 0).
class TapeFeed {
 public:
  TapeFeed(SeamRecorder& rec, std::vector<TapeRec> recs = {});
  void add(const TapeRec& r) { recs_.push_back(r); }
  // Records given out by vcr_get so far.
  size_t read() const { return next_; }

 private:
  std::vector<TapeRec> recs_;
  size_t next_ = 0;
  std::vector<uint8_t> payload_;
};

// The player's world: the synthetic flight program, the recorder in the
// seam's place (every routine answering 1 unless told), the write tape
// captured, the read tape fed; redraw pages 2, the player's session mode
// (2) and the tape name PLAY_TAPE_NAME planted.
inline constexpr const char* PLAY_TAPE_NAME = "REPLAYTAPE";
class PlayRig {
 public:
  explicit PlayRig(std::vector<TapeRec> recs = {});
  SynthFlight flight;
  SeamRecorder rec;
  TapeCapture put{rec};
  TapeFeed feed;
  // The seam log with only the named routines.
  std::vector<std::string> calls(const std::vector<std::string>& names) const;
};

// The bytes at a near offset.
std::vector<uint8_t> play_ds_bytes(uint16_t at, uint16_t n);
void play_ds_put(uint16_t at, const std::vector<uint8_t>& bytes);

}  // namespace kit
