// The tape writer.
#include "flight/tape_writer.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/res_name.h"
#include "dos/rtl_file.h"
#include "dos/volume.h"
#include "flight/bit_stream.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "flight/tape_files.h"
#include "sim/recorder_services.h"
#include "flight/data_files.h"

namespace {

// Writes a tape as a bit stream and completes it later through plain file calls. rec_begin puts
// down a header without the finished bit, an empty module block and the script; vcr_put and
// vcr_put_data append the records. rec_finish then closes the stream and reopens the file to fill
// in what is known only at the end, while rec_abort deletes an unfinished tape. Order and width of
// the fields must agree with the reader, since nothing in the stream marks where a field begins.
uint16_t tw_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

constexpr uint16_t TW_TIME_SCALE_SLIDER = 0;
// The reader repeats these raw widths as the plain numbers 7, 7, 4, 6 and 2; a change on one side
// alone would shift everything read after the field.
constexpr int16_t COMMAND_BITS = 7;      // floor(log2 127) + 1
constexpr int16_t THROTTLE_ABS_BITS = 7; // floor(log2 64) + 1
constexpr int16_t THROTTLE_STEP_BITS = 4;
constexpr int16_t VIEW_CMD_BITS = 6;     // floor(log2 43) + 1
constexpr int16_t LOOK_MODE_BITS = 2;

void tw_ds_zero(uint16_t off, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(tw_at(off, i), 0);
}

int16_t put_controls(uint16_t r) {
  const int16_t x = static_cast<int16_t>(ds_rd16(tw_at(r, CTL_STICK_X)));
  const int16_t y = static_cast<int16_t>(ds_rd16(tw_at(r, CTL_STICK_Y)));
  const int16_t rudder = static_cast<int16_t>(ds_rd16(tw_at(r, CTL_RUDDER)));
  const int8_t absolute = s8(ds_rd8(tw_at(r, CTL_THROTTLE_ABS)));
  const int8_t step = s8(ds_rd8(tw_at(r, CTL_THROTTLE_STEP)));
  const int16_t buttons = static_cast<int16_t>(ds_rd16(tw_at(r, CTL_BUTTONS)));
  const uint16_t command = ds_rd16(tw_at(r, CTL_COMMAND));
  const uint16_t length = ds_rd16(tw_at(r, CTL_FRAME_LEN));
  int16_t flags = 0;
  if (x != 0 || y != 0) flags |= 1;
  if (command != 0) flags |= 2;
  if (buttons != 0) flags |= 4;
  if (rudder != 0) flags |= 8;
  // 0 is a real absolute setting, hence the test for not negative; with -1 and step 0 the bit
  // stays clear and the reader sees no throttle.
  if (absolute >= 0 || step != 0) flags |= 16;

  int16_t ok = huff_put(ds_rd16(KV_HUFF_CONTROLS_FLAGS), flags);
  if (flags & 1) {
    ok &= huff_put(ds_rd16(KV_HUFF_STICK), x);
    ok &= huff_put(ds_rd16(KV_HUFF_STICK), y);
  }
  if (flags & 2) put_raw(command, COMMAND_BITS);
  if (flags & 4) ok &= huff_put(ds_rd16(KV_HUFF_BUTTONS), buttons);
  ok &= huff_put(ds_rd16(KV_HUFF_FRAME_XOR), static_cast<int16_t>(length ^ ds_rd16(KV_WRITE_PREV_LENGTH)));
  ds_wr16(KV_WRITE_PREV_LENGTH, length);
  if (flags & 8) ok &= huff_put(ds_rd16(KV_HUFF_RUDDER), rudder);
  if (flags & 16) {
    // An absolute setting wins: a step in the same record is not written and reads back as 0.
    if (absolute >= 0) {
      put_raw(1, 1);
      put_raw(static_cast<uint16_t>(absolute), THROTTLE_ABS_BITS);
    } else {
      put_raw(0, 1);
      // Steps 1..8 are kept as 0..7, steps -1..-8 as themselves (bit 3 set).
      put_raw(static_cast<uint16_t>(step > 0 ? step - 1 : step), THROTTLE_STEP_BITS);
    }
  }
  return ok;
}

int16_t put_view(uint16_t r) {
  const int16_t cmd = static_cast<int16_t>(ds_rd16(tw_at(r, VIEW_CMD)));
  const int16_t mode = static_cast<int16_t>(ds_rd16(tw_at(r, VIEW_LOOK_MODE)));
  const int16_t ax = static_cast<int16_t>(ds_rd16(tw_at(r, VIEW_LOOK_X)));
  const int16_t ay = static_cast<int16_t>(ds_rd16(tw_at(r, VIEW_LOOK_Y)));
  int16_t flags = 0;
  if (ax != 0 || ay != 0) flags |= 1;
  if (cmd != 0) flags |= 2;
  if (mode != 0) flags |= 4;
  int16_t ok = huff_put(ds_rd16(KV_HUFF_VIEW_FLAGS), flags);
  if (flags & 1) {
    ok &= huff_put(ds_rd16(KV_HUFF_VIEW_AXES), ax);
    ok &= huff_put(ds_rd16(KV_HUFF_VIEW_AXES), ay);
  }
  if (flags & 2) put_raw(static_cast<uint16_t>(cmd), VIEW_CMD_BITS);
  if (flags & 4) put_raw(static_cast<uint16_t>(mode), LOOK_MODE_BITS);
  return ok;
}

}  // namespace

int16_t rec_begin(uint16_t name) {
  if (tape_wopen(name) == 0) return 0;
  ds_wr16(KV_WRITE_PREV_LENGTH, FRAME_LENGTH_START);
  const uint16_t h = KV_REC_HEADER;
  // Until rec_finish sets TH_FINISHED, both play_read_header and tape_read_script refuse the tape.
  ds_wr16(tw_at(h, TH_FLAGS), 0);
  ds_wr16(tw_at(h, TH_VERSION), TAPE_VERSION);
  ds_wr16(tw_at(h, TH_TIME_SCALE), static_cast<uint16_t>(slider_value(TW_TIME_SCALE_SLIDER)));
  for (uint16_t i = 0; i < REALISM_BLOCK_BYTES; ++i) ds_wr8(tw_at(h, TH_REALISM + i), ds_rd8(tw_at(KV_REALISM_BLOCK, i)));
  // Frames, clock and the bytes from +36 on keep what the header holds
  // (rec_finish patches them); +30..+35 are reserved.
  tw_ds_zero(tw_at(h, TH_RESERVED_30), TH_LAUNCH_REC - TH_RESERVED_30);
  const uint16_t stream = ds_rd16(KV_WRITE_TAPE);
  bs_write_bits(h, TAPE_HEADER_SIZE * 8, stream);
  {
    StackMark mark;
    // Holds the place of the block, so that rec_finish can write the real one later without moving
    // the script behind it.
    const uint16_t zeros = stk_alloc(MODULE_BLOCK_SIZE);
    tw_ds_zero(zeros, MODULE_BLOCK_SIZE);
    bs_write_bits(zeros, MODULE_BLOCK_SIZE * 8, stream);
  }
  bs_write_bits(KV_SCRIPT_LENGTH, 16, stream);
  return put_bytes(ds_rd32(KV_SCRIPT_IMAGE), ds_rd16(KV_SCRIPT_LENGTH), stream);
}

int16_t vcr_put(int16_t type, uint16_t record) {
  if (type == REC_CONTROLS && ds_rd8(KV_VCR_SESSION_MODE) != 2)
    kv_seam().vcr_debug_log("R", ds_rd32(KV_VCR_REC_FRAMES));
  if (put_type(type) == 0) return 0;
  if (type == REC_CONTROLS) return put_controls(record);
  if (type == REC_VIEW) return put_view(record);
  return 1;
}

int16_t vcr_put_data(int16_t subtype, int16_t count, uint16_t data) {
  // Tested before the type goes out, or the stream would hold a type without its fields.
  if (count < 0) return 0;
  if (put_type(REC_DATA) == 0) return 0;
  put_raw(static_cast<uint16_t>(subtype), 16);
  put_raw(static_cast<uint16_t>(count), 16);
  for (int16_t i = 0; i < count; ++i) put_raw(ds_rd8(tw_at(data, static_cast<uint32_t>(i))), 8);
  return 1;
}

int16_t rec_finish() {
  // The header is read back and written in place: a read or seek that
  // failed (from the last append on) would finish a recording with its
  // header cut or written elsewhere, which then takes a tape's place. It
  // stops, the recording unfinished.
  const dos_read_watch watch;
  tape_wclose(1);
  StackMark mark;
  const uint16_t path = tape_path(KV_WRITE_TAPE_NAME);
  const uint16_t f = path == 0 ? 0 : my_fopen(path, KV_TAPE_FINISH_MODE);
  if (f == 0) return 0;
  // Called before the header is patched and again after the seek, so that neither bytes that were
  // not read nor a wrong position reach the write.
  const auto read_failed = [&] {
    if (!watch.failed()) return;
    my_fclose(f);
    file_read_stop("rec_finish", path);
  };
  const uint16_t head = stk_alloc(TAPE_HEADER_SIZE);
  const uint16_t block = stk_alloc(MODULE_BLOCK_SIZE);
  bool whole = my_fread(head, 1, TAPE_HEADER_SIZE, f) == TAPE_HEADER_SIZE;
  // whole stands last in the condition so that the transfer runs even after a short one.
  whole = my_fread(block, 1, MODULE_BLOCK_SIZE, f) == MODULE_BLOCK_SIZE && whole;
  read_failed();
  ds_wr16(tw_at(head, TH_FLAGS), static_cast<uint16_t>(ds_rd16(tw_at(head, TH_FLAGS)) | TH_FINISHED));
  // Frames, clock and the bytes from TH_LAUNCH_REC on come from KV_REC_HEADER as it stands now;
  // the rest of the header stays as the file holds it, apart from the finished bit.
  ds_wr32(tw_at(head, TH_FRAMES), ds_rd32(tw_at(KV_REC_HEADER, TH_FRAMES)));
  ds_wr32(tw_at(head, TH_CLOCK), ds_rd32(tw_at(KV_REC_HEADER, TH_CLOCK)));
  for (uint16_t i = TH_LAUNCH_REC; i < TAPE_HEADER_SIZE; ++i) ds_wr8(tw_at(head, i), ds_rd8(tw_at(KV_REC_HEADER, i)));
  module_block(block, static_cast<uint16_t>(ds_rd8(tw_at(head, TH_MODULES)) | module_flags(0)));
  // The reads left the position behind the block, and a C stream needs a seek between reading and
  // writing.
  my_fseek(f, 0, 0);
  read_failed();
  whole = my_fwrite(head, 1, TAPE_HEADER_SIZE, f) == TAPE_HEADER_SIZE && whole;
  whole = my_fwrite(block, 1, MODULE_BLOCK_SIZE, f) == MODULE_BLOCK_SIZE && whole;
  // Buffered bytes may reach the file only at the close, so its result counts too.
  whole = my_fclose(f) == 0 && whole;
  return whole ? 1 : 0;
}

int16_t rec_abort() {
  // Only a recording still being written is abandoned and deleted. Once
  // finished (its stream closed) it is a tape of its own: one that a save
  // whose replace failed keeps under a free name stays.
  if (ds_rd16(KV_WRITE_TAPE) == 0) return 1;
  tape_wclose(0);
  const uint16_t path = tape_path(KV_WRITE_TAPE_NAME);
  if (path != 0) rtl_unlink(path);
  return 1;
}

void module_block(uint16_t block, uint16_t mask) {
  tw_ds_zero(block, MODULE_BLOCK_SIZE);
  for (uint16_t k = 0; k < MB_ENTRIES; ++k) {
    // Bit k selects entry k and digit '1' + k: mask 5 fills entries 0 and 2 from the files with
    // digits 1 and 3.
    if ((mask >> k & 1u) == 0) continue;
    ds_wr8(KV_MODULE_DIGIT, static_cast<uint8_t>('1' + k));
    const uint16_t f = my_fopen(res_name(KV_MODULE_PATTERN, KV_MODULE_DESC_KIND), KV_MODULE_DESC_MODE);
    // The entry stays zero, though its bit remains in the mask byte.
    if (f == 0) continue;
    my_fread(tw_at(block, k * MB_ENTRY_BYTES), 1, MB_ENTRY_BYTES, f);
    my_fclose(f);
  }
  ds_wr8(tw_at(block, MB_MASK), static_cast<uint8_t>(mask));
}

int16_t put_bytes(far_ptr data, uint16_t count, uint16_t stream) {
  StackMark mark;
  const uint16_t b = stk_alloc(2);
  for (uint16_t i = 0; i < count; ++i) {
    // bs_write_bits takes a near offset, so each far byte passes through a near cell.
    ds_wr8(b, lin_rd8(far_lin(data) + i));
    if (bs_write_bits(b, 8, stream) == 0) return 0;
  }
  return 1;
}
