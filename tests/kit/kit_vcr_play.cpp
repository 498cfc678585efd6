/*
 * Plays the part of the tape codec's reader for playback tests, handing out planted records
 * through two hooks on a seam recorder. The builders lay out record bytes, play_rec wraps them,
 * and TapeFeed gives them out in order. Its two hooks share payload_: vcr_get loads it and
 * vcr_take copies it to the program's memory, so a take refers to the latest get.
 */
#include "kit/kit_vcr_play.h"


#include "core/mem.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

constexpr uint16_t PLAY_DECODE_BYTES = 20;
constexpr uint16_t PLAY_REDRAW_PAGES_AT = 0x4090, PLAY_SESSION_MODE_AT = 0x4E20, PLAY_TAPE_NAME_AT = 0x4E04;


}  // namespace

// Four words and the throttle byte make 9 bytes, zeros pad to 14, and three words complete the 20:
// buttons at +14, command at +16, frame length at +18.
std::vector<uint8_t> play_controls(uint16_t frame_len, int16_t stick_x, int16_t command) {
  Bytes b;
  push16(b, static_cast<uint16_t>(stick_x));
  push16(b, 0);     // stick y
  push16(b, 0);     // rudder
  push16(b, 0);
  b.push_back(255);  // no absolute throttle
  b.resize(14, 0);
  push16(b, 0);  // buttons
  push16(b, static_cast<uint16_t>(command));
  push16(b, frame_len);
  return b;
}

std::vector<uint8_t> play_view(int16_t command, int16_t look_mode, int16_t x, int16_t y) {
  Bytes b;
  for (int16_t v : {command, look_mode, x, y}) push16(b, static_cast<uint16_t>(v));
  return b;
}

TapeRec play_rec(int type, std::vector<uint8_t> bytes, int subtype) {
  TapeRec r;
  r.type = type;
  r.subtype = subtype;
  r.bytes = std::move(bytes);
  return r;
}

// The handlers hold the addresses of this feed and of rec, so both must stay in place while the
// routines can be called.
TapeFeed::TapeFeed(SeamRecorder& rec, std::vector<TapeRec> recs) : recs_(std::move(recs)) {
  rec.on("vcr_get", [this, &rec] {
    const std::vector<int64_t> a = rec.last_args();
    // next_ stays put at the end, so a record added afterwards is still given out by the next
    // vcr_get.
    if (next_ >= recs_.size()) {
      payload_.clear();
      rec.result("vcr_get", 4);
      return;
    }
    const TapeRec& r = recs_[next_++];
    payload_ = r.bytes;
    if (r.type == 2) {
      ds_wr16(static_cast<uint16_t>(a.at(0)), static_cast<uint16_t>(r.subtype));
      ds_wr16(static_cast<uint16_t>(a.at(1)), static_cast<uint16_t>(r.bytes.size()));
    }
    rec.result("vcr_get", r.type);
  });
  rec.on("vcr_take", [this, &rec] {
    const std::vector<int64_t> a = rec.last_args();
    const auto length = static_cast<size_t>(a.at(1));
    // A refused take leaves payload_ as it was, so a second take with the right length still
    // succeeds.
    if (length != payload_.size() || length > PLAY_DECODE_BYTES) {
      rec.result("vcr_take", 0);
      return;
    }
    play_ds_put(static_cast<uint16_t>(a.at(0)), payload_);
    rec.result("vcr_take", 1);
  });
}

// The flight member is declared first, so its memory exists when the body plants its values.
PlayRig::PlayRig(std::vector<TapeRec> recs) : feed(rec, std::move(recs)) {
  ds_wr16(PLAY_REDRAW_PAGES_AT, 2);
  ds_wr8(PLAY_SESSION_MODE_AT, 2);
  const std::string name = PLAY_TAPE_NAME;
  for (size_t i = 0; i <= name.size(); ++i)
    ds_wr8(static_cast<uint16_t>(PLAY_TAPE_NAME_AT + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

std::vector<std::string> PlayRig::calls(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& line : rec.log()) {
    const std::string first = line.substr(0, line.find(' '));
    for (const std::string& n : names)
      if (n == first) out.push_back(line);
  }
  return out;
}

std::vector<uint8_t> play_ds_bytes(uint16_t at, uint16_t n) {
  std::vector<uint8_t> out;
  for (uint16_t i = 0; i < n; ++i) out.push_back(ds_rd8(static_cast<uint16_t>(at + i)));
  return out;
}

void play_ds_put(uint16_t at, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), bytes[i]);
}

}  // namespace kit
