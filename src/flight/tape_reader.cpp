// The tape reader.
#include "flight/tape_reader.h"

#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "flight/bit_stream.h"
#include "flight/input_records.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "flight/tape_files.h"
#include "flight/time_base.h"

namespace {

// Turns a recorded tape back into records. play_open opens the stream and play_read_header
// consumes header, module block and script, which leaves the stream at the first record. vcr_get
// then decodes one record at a time into the shared decode buffer and notes its length in
// KV_DECODED_BYTES; vcr_take copies it out before the next vcr_get overwrites it. Records must be
// read in order from the header on, because each controls record depends on the one before.
// tape_read_script uses plain file calls instead of the stream, but fills the same KV_PLAY_HEADER.
uint16_t tr_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

constexpr int16_t TIME_SCALE_SLIDER = 0;
constexpr uint8_t ADDON1_BIT = 0x01;

void ds_zero(uint16_t off, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(tr_at(off, i), 0);
}

// Reads and drops n bytes of the read stream; stops at the end of the data.
void skip_bytes(uint32_t n) {
  StackMark mark;
  constexpr uint16_t CHUNK = 64;
  const uint16_t b = stk_alloc(CHUNK);
  // A block of 364 bytes goes in five chunks of 64 and one of 44; the end test keeps a damaged
  // length from looping on after the data has run out.
  while (n > 0 && !tape_data_ended()) {
    const uint16_t k = n < CHUNK ? static_cast<uint16_t>(n) : CHUNK;
    get_bits(b, k * 8);
    n -= k;
  }
}

void get_controls(uint16_t r) {
  ds_zero(r, CONTROLS_REC_BYTES);
  // Zero is a real absolute setting, so an absent one needs its own mark; the other absent fields
  // simply stay zero.
  ds_wr8(tr_at(r, CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
  const int16_t flags = huff_get(ds_rd16(KV_HUFF_CONTROLS_FLAGS));
  if (flags & 1) {
    ds_wr16(tr_at(r, CTL_STICK_X), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_STICK))));
    ds_wr16(tr_at(r, CTL_STICK_Y), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_STICK))));
  }
  if (flags & 2) ds_wr16(tr_at(r, CTL_COMMAND), get_raw(7));
  if (flags & 4) ds_wr16(tr_at(r, CTL_BUTTONS), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_BUTTONS))));
  // Coded as the XOR with the previous length: after 70, a code of 0 means 70 again and a code of
  // 1 means 71.
  const uint16_t length = static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_FRAME_XOR))) ^ ds_rd16(KV_READ_PREV_LENGTH);
  ds_wr16(tr_at(r, CTL_FRAME_LEN), length);
  ds_wr16(KV_READ_PREV_LENGTH, length);
  if (flags & 8) ds_wr16(tr_at(r, CTL_RUDDER), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_RUDDER))));
  if (flags & 16) {
    if (get_raw(1) != 0) {
      ds_wr8(tr_at(r, CTL_THROTTLE_ABS), static_cast<uint8_t>(get_raw(7)));
    } else {
      const auto b = static_cast<int16_t>(get_raw(4));
      // Codes 0..7 stand for steps 1..8 and codes 8..15 for -8..-1: 2 gives 3, 13 gives -3.
      ds_wr8(tr_at(r, CTL_THROTTLE_STEP), static_cast<uint8_t>(b & 8 ? sext(b, 4) : b + 1));
    }
  }
}

void get_view(uint16_t r) {
  ds_zero(r, VIEW_REC_BYTES);
  const int16_t flags = huff_get(ds_rd16(KV_HUFF_VIEW_FLAGS));
  if (flags & 1) {
    ds_wr16(tr_at(r, VIEW_LOOK_X), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_VIEW_AXES))));
    ds_wr16(tr_at(r, VIEW_LOOK_Y), static_cast<uint16_t>(huff_get(ds_rd16(KV_HUFF_VIEW_AXES))));
  }
  if (flags & 2) ds_wr16(tr_at(r, VIEW_CMD), get_raw(6));
  if (flags & 4) ds_wr16(tr_at(r, VIEW_LOOK_MODE), get_raw(2));
}

[[noreturn]] void tape_refused(uint16_t path, const char* why) {
  const std::string text = dos_path_copy(path) + ": " + why;
  assert_fail(codeptr_far(TAPE_MODULE), TAPE_LINE_SCRIPT_OPEN, lit(text.c_str()));
}

}  // namespace

int16_t play_open(uint16_t name) {
  if (tape_ropen(name) == 0) return 0;
  play_read_header();
  return 1;
}

int16_t play_read_header() {
  // After a rewind the end mark of the last pass may still be set; skip_bytes would then skip
  // nothing and vcr_get would report REC_END at once.
  tape_data_ended_clear();
  // Must equal the start value of rec_begin, or the first frame length and, through the XOR, the
  // later ones decode wrong.
  ds_wr16(KV_READ_PREV_LENGTH, FRAME_LENGTH_START);
  StackMark mark;
  const uint16_t head = stk_alloc(TAPE_HEADER_SIZE);
  ds_zero(head, TAPE_HEADER_SIZE);
  get_bits(head, TAPE_HEADER_SIZE * 8);
  ds_wr16(KV_ADDON1_USED, ds_rd8(tr_at(head, TH_MODULES)) & ADDON1_BIT);
  skip_bytes(MODULE_BLOCK_SIZE);
  for (uint16_t i = 0; i < REALISM_BLOCK_BYTES; ++i) ds_wr8(tr_at(KV_REALISM_BLOCK, i), ds_rd8(tr_at(head, TH_REALISM + i)));
  slider_set(TIME_SCALE_SLIDER, static_cast<int16_t>(ds_rd16(tr_at(head, TH_TIME_SCALE))));
  time_scale_apply();
  if ((ds_rd16(tr_at(head, TH_FLAGS)) & TH_FINISHED) == 0) assert_fail0(codeptr_far(TAPE_MODULE), TAPE_LINE_UNFINISHED);
  skip_bytes(get_raw(16));
  for (uint16_t i = 0; i < TAPE_HEADER_SIZE; ++i) ds_wr8(tr_at(KV_PLAY_HEADER, i), ds_rd8(tr_at(head, i)));
  return 1;
}

// Reading the header again also resets the previous frame length and restores the tape's realism
// block and time scale.
int16_t play_rewind() {
  bs_rewind(ds_rd16(KV_READ_TAPE));
  return play_read_header();
}

void play_close() { tape_rclose(); }

int16_t vcr_get(uint16_t subtype_at, uint16_t count_at) {
  const uint16_t buf = ds_rd16(KV_DECODE_BUF);
  const uint16_t room = ds_rd16(KV_DECODE_BUF_BYTES);
  if (buf == 0 || room < DECODE_BUFFER_MIN) host_fatal("vcr_get: no decode buffer");
  if (tape_data_ended()) {
    ds_wr16(KV_DECODED_BYTES, 0);
    return REC_END;
  }
  const int16_t type = get_type();
  uint16_t length = 0;
  if (type == REC_CONTROLS) {
    get_controls(buf);
    length = CONTROLS_REC_BYTES;
  } else if (type == REC_VIEW) {
    get_view(buf);
    length = VIEW_REC_BYTES;
  } else if (type == REC_DATA) {
    // These two words are written before the end test below, so they count only when REC_DATA is
    // returned.
    ds_wr16(subtype_at, get_raw(16));
    length = get_raw(16);
    ds_wr16(count_at, length);
    // A damaged count: what does not fit the buffer is read and dropped.
    for (uint32_t i = 0; i < length && !tape_data_ended(); ++i) {
      const auto b = static_cast<uint8_t>(get_raw(8));
      if (i < room) ds_wr8(tr_at(buf, i), b);
    }
  }
  // A record cut off by the end of the data ends the tape.
  if (tape_data_ended()) {
    ds_wr16(KV_DECODED_BYTES, 0);
    return REC_END;
  }
  ds_wr16(KV_DECODED_BYTES, length);
  return type;
}

int16_t vcr_take(uint16_t dest, int16_t length) {
  const uint16_t decoded = ds_rd16(KV_DECODED_BYTES);
  // The sign is tested first, since -1 cast to unsigned would match a decoded length of 65535.
  if (length < 0 || static_cast<uint16_t>(length) != decoded || decoded > ds_rd16(KV_DECODE_BUF_BYTES)) return 0;
  const uint16_t buf = ds_rd16(KV_DECODE_BUF);
  for (uint16_t i = 0; i < decoded; ++i) ds_wr8(tr_at(dest, i), ds_rd8(tr_at(buf, i)));
  return 1;
}

int16_t tape_read_script(uint16_t name, uint16_t script_at, uint16_t length_at) {
  StackMark mark;
  const uint16_t path = stk_alloc(TAPE_PATH_BYTES);
  if (tape_path_to(name, path) == 0) host_fatal("tape_read_script: the tape's name is too long");
  const uint16_t h = my_fopen(path, lit("rb"));
  if (h == 0) assert_fail0(codeptr_far(TAPE_MODULE), TAPE_LINE_SCRIPT_OPEN);
  const bool head = my_fread(KV_PLAY_HEADER, 1, TAPE_HEADER_SIZE, h) == TAPE_HEADER_SIZE;
  // A short read leaves the flags unreliable, so that case falls through to the chain below and
  // gets its own text.
  if ((ds_rd16(tr_at(KV_PLAY_HEADER, TH_FLAGS)) & TH_FINISHED) == 0 && head) {
    my_fclose(h);
    assert_fail0(codeptr_far(TAPE_MODULE), TAPE_LINE_SCRIPT_UNFINISHED);
  }
  const char* why = nullptr;
  far_ptr image = 0;
  uint16_t length = 0;
  // Each step runs only when the ones before it passed, so why names the first failure and image
  // is nonzero only once memory was obtained.
  if (!head) {
    why = "the tape is shorter than its header";
  } else if (my_fseek(h, TAPE_SCRIPT_LEN_AT, 0) != 0 || my_fread(KV_SCRIPT_LENGTH, 2, 1, h) != 1) {
    why = "the tape is cut short before its mission";
  } else if ((length = ds_rd16(KV_SCRIPT_LENGTH)) == 0) {
    why = "the tape holds no mission";
  } else if ((image = mem_far_new(length, 0)) == 0) {
    why = "no DOS memory for the tape's mission";
  } else if (my_hread(image, length, 1, h) != 1) {
    why = "the tape's mission is cut short";
  }
  my_fclose(h);
  if (why) {
    mem_far_delete(image);
    tape_refused(path, why);
  }
  // Written only on success; the far memory now belongs to the caller.
  ds_wr32(script_at, image);
  ds_wr16(length_at, length);
  return 1;
}
