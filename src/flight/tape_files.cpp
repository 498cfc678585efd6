// Tape names and paths, the codec's buffers and tables, single fields, the
// streams by name and the tape check.
//
// alloc_bit_buffers: when the read buffer exists, whether the write buffer
// exists; when only the write buffer exists, 0; otherwise both get the
// size word at BD6h and are allocated, 1 when both were.
#include "flight/tape_files.h"

#include <array>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "flight/bit_stream.h"
#include "flight/huffman.h"
#include "sim/script_check.h"
#include "sim/script_reader.h"

namespace {

// The cast keeps the sum a 16-bit near offset, so it wraps at the segment's end: FFFFh + 1 gives
// 0.
uint16_t tf_at(uint16_t off, size_t i) { return static_cast<uint16_t>(off + i); }

// A read of the read stream that came short: the tape's data ended.
bool g_data_ended = false;

// A result equal to cap means no terminator was found in the first cap bytes; callers treat that
// as a name too long.
size_t ds_strlen(uint16_t s, size_t cap) {
  size_t n = 0;
  while (n < cap && ds_rd8(tf_at(s, n)) != 0) ++n;
  return n;
}

// Prefix + name at out when both and the terminator fit the path buffer.
uint16_t build_path(uint16_t name, uint16_t out) {
  const size_t prefix = ds_strlen(KV_TAPE_DIR, TAPE_PATH_BYTES);
  const size_t n = ds_strlen(name, TAPE_PATH_BYTES);
  // With a 7-byte prefix a name of 14 fits (7 + 14 + 1 = 22) and one of 15 does not. An
  // unterminated name counts as 22 and is refused here too.
  if (prefix + n + 1 > TAPE_PATH_BYTES) return 0;
  // Built on the host first: the name may lie inside the buffer written.
  std::array<uint8_t, TAPE_PATH_BYTES> b{};
  for (size_t i = 0; i < prefix; ++i) b[i] = ds_rd8(tf_at(KV_TAPE_DIR, i));
  for (size_t i = 0; i < n; ++i) b[prefix + i] = ds_rd8(tf_at(name, i));
  // Runs one past the text: b starts zeroed, so the byte at prefix + n is the terminator.
  for (size_t i = 0; i <= prefix + n; ++i) ds_wr8(tf_at(out, i), b[i]);
  return out;
}

// Near offsets of a table's name string and of the word that receives the table's pointer.
struct table_slot {
  uint16_t name, slot;
};
// The loading order.
constexpr table_slot TABLES[] = {
    {KV_HUFF_NAME_BUTTONS, KV_HUFF_BUTTONS},       {KV_HUFF_NAME_STICK, KV_HUFF_STICK},
    {KV_HUFF_NAME_VIEW_AXES, KV_HUFF_VIEW_AXES},   {KV_HUFF_NAME_RUDDER, KV_HUFF_RUDDER},
    {KV_HUFF_NAME_CONTROLS_FLAGS, KV_HUFF_CONTROLS_FLAGS}, {KV_HUFF_NAME_TYPE, KV_HUFF_TYPE},
    {KV_HUFF_NAME_FRAME_XOR, KV_HUFF_FRAME_XOR},   {KV_HUFF_NAME_VIEW_FLAGS, KV_HUFF_VIEW_FLAGS},
};

// Reads n bytes at file offset pos into out; whether all came.
bool read_at(uint16_t h, int32_t pos, uint16_t n, std::vector<uint8_t>& out) {
  out.assign(n, 0);
  // An empty read succeeds without touching the file, so a script of length 0 still goes on to
  // validation.
  if (n == 0) return true;
  if (my_fseek(h, pos, 0) != 0) return false;
  StackMark mark;
  // my_fread stores at a near offset, so the bytes pass through the near stack before they reach
  // the host vector.
  const uint16_t buf = stk_alloc(n);
  if (my_fread(buf, 1, n, h) != n) return false;
  for (uint16_t i = 0; i < n; ++i) out[i] = ds_rd8(tf_at(buf, i));
  return true;
}

// Each step relies on the one before: the length covers header, module block and script length (66
// + 364 + 2 = 432 bytes) before any of them is read. The caller keeps ownership of h.
int16_t check_open(uint16_t h) {
  const int32_t length = my_filelength(h);
  std::vector<uint8_t> head;
  if (length < static_cast<int32_t>(TAPE_SCRIPT_AT) || !read_at(h, 0, TAPE_HEADER_SIZE, head)) return TAPE_UNREADABLE;
  // The flags word is stored low byte first, so its bit 0 is in this single byte.
  if ((head[TH_FLAGS] & TH_FINISHED) == 0) return TAPE_UNFINISHED;
  std::vector<uint8_t> len;
  if (!read_at(h, TAPE_SCRIPT_LEN_AT, 2, len)) return TAPE_UNREADABLE;
  const uint16_t l = static_cast<uint16_t>(len[0] | len[1] << 8);
  // Summed in 64 bits to keep the comparison signed. In a file of 1000 bytes a script of 568 just
  // fits (432 + 568) and 569 is cut; bytes after the script are allowed, since the frame records
  // follow it.
  if (static_cast<int64_t>(TAPE_SCRIPT_AT) + l > length) return TAPE_SCRIPT_CUT;
  std::vector<uint8_t> script;
  if (!read_at(h, TAPE_SCRIPT_AT, l, script)) return TAPE_SCRIPT_CUT;
  std::array<uint16_t, 10> sizes{};
  for (uint16_t t = 0; t < sizes.size(); ++t) sizes[t] = ds_rd16(tf_at(KV_SECTION_SIZES, 2u * t));
  return script_fault(script, sizes).empty() ? TAPE_OK : TAPE_SCRIPT_BAD;
}

}  // namespace

uint16_t tape_tmp_name() { return KV_TAPE_TMP_NAME; }

uint16_t tape_path(uint16_t name) {
  // The counter runs freely and wraps at 65536, a multiple of 4, so the turn order holds across
  // the wrap. Turn 5 uses buffer 1, at offset 22. A returned path lasts until the fourth following
  // call, and a name that does not fit uses up a turn as well.
  const uint16_t turn = ds_rd16(KV_TAPE_PATH_TURN);
  ds_wr16(KV_TAPE_PATH_TURN, u16(turn + 1u));
  return build_path(name, tf_at(KV_TAPE_PATHS, (turn % 4u) * TAPE_PATH_BYTES));
}

// Leaves the turn counter alone, so paths handed out earlier by tape_path stay intact.
uint16_t tape_path_to(uint16_t name, uint16_t out) { return build_path(name, out); }

int16_t alloc_bit_buffers() {
  if (ds_rd32(KV_READ_BUF) != 0) return ds_rd32(KV_WRITE_BUF) != 0 ? 1 : 0;
  if (ds_rd32(KV_WRITE_BUF) != 0) return 0;
  const uint32_t size = ds_rd16(KV_BIT_BUF_BYTES);
  ds_wr32(KV_READ_BUF_BYTES, size);
  ds_wr32(KV_WRITE_BUF_BYTES, size);
  ds_wr32(KV_READ_BUF, mem_far_new(size, 0));
  ds_wr32(KV_WRITE_BUF, mem_far_new(size, 0));
  // If just one allocation succeeded, its pointer stays set and later calls return 0 until
  // free_bit_buffers clears both.
  return ds_rd32(KV_READ_BUF) != 0 && ds_rd32(KV_WRITE_BUF) != 0 ? 1 : 0;
}

// Clearing the pointers is what lets alloc_bit_buffers allocate again. The streams are opened on
// these buffers, so close them first.
void free_bit_buffers() {
  for (const uint16_t p : {KV_READ_BUF, KV_WRITE_BUF}) {
    mem_far_delete(ds_rd32(p));
    ds_wr32(p, 0);
  }
  ds_wr32(KV_READ_BUF_BYTES, 0);
  ds_wr32(KV_WRITE_BUF_BYTES, 0);
}

void alloc_decode_buffer(int16_t size) {
  // The comparison is signed, so a negative size also becomes the minimum: -1 and 16 both give 20,
  // while 40 stays 40.
  const uint16_t n = size < static_cast<int16_t>(DECODE_BUFFER_MIN) ? DECODE_BUFFER_MIN : static_cast<uint16_t>(size);
  ds_wr16(KV_DECODE_BUF, mem_new(n, 0, codeptr_far(TAPE_MODULE), TAPE_LINE_DECODE_BUFFER));
  ds_wr16(KV_DECODE_BUF_BYTES, n);
}

// Must run before any symbol is coded: huff_get and huff_put stop the program on an empty slot.
void load_huff_tables() {
  for (const table_slot& t : TABLES) ds_wr16(t.slot, huff_table(t.name));
}

uint16_t huff_table(uint16_t name) {
  const uint16_t table = huff_load(res_name(name, KV_HUFF_KIND));
  if (table == 0) assert_fail0(codeptr_far(TAPE_MODULE), TAPE_LINE_TABLES);
  return table;
}

int16_t huff_get(uint16_t table) {
  if (table == 0) host_fatal("huff_get: the tape's tables are not loaded");
  StackMark mark;
  const uint16_t bit = stk_alloc(2);
  // Gives the decoder a defined 0 bit if the very first read delivers nothing.
  ds_wr16(bit, 0);
  huff_dec_begin(table);
  // At the end of the data the last bit repeats until a leaf is reached.
  do {
    // A short read only raises the flag and decoding goes on, so the symbol returned may be made
    // up; callers must ask tape_data_ended before trusting it.
    if (bs_read_bits(bit, 1, ds_rd16(KV_READ_TAPE)) != 1) g_data_ended = true;
  } while (huff_dec_bit(static_cast<int16_t>(ds_rd16(bit) & 1)) == 0);
  return huff_dec_end();
}

int16_t huff_put(uint16_t table, int16_t symbol) {
  if (table == 0) host_fatal("huff_put: the tape's tables are not loaded");
  StackMark mark;
  const uint16_t length = stk_alloc(2);
  // huff_code returns the near offset of the code's bits and puts their count in the length word.
  const uint16_t code = huff_code(table, symbol, length);
  if (code == 0) return 0;
  bs_write_bits(code, static_cast<int16_t>(ds_rd16(length)), ds_rd16(KV_WRITE_TAPE));
  return 1;
}

int16_t put_type(int16_t type) { return huff_put(ds_rd16(KV_HUFF_TYPE), type); }
int16_t get_type() { return huff_get(ds_rd16(KV_HUFF_TYPE)); }

int16_t sext(int16_t value, int16_t width) {
  // Width 16 is already a full signed word, and widths outside 1 to 15 are returned unchanged,
  // which also keeps the shifts below in range.
  if (width <= 0 || width >= 16) return value;
  const uint32_t sign = 1u << (width - 1);
  const uint32_t low = static_cast<uint16_t>(value) & ((1u << width) - 1);
  // Flipping the sign bit and subtracting it extends the sign. For width 5, 1Fh gives 15 - 16 = -1
  // and 0Fh gives 31 - 16 = 15.
  return s16((low ^ sign) - sign);
}

int16_t put_raw(uint16_t value, int16_t n) {
  StackMark mark;
  // The bit stream takes its bits from near memory, and this is one word, hence the limit of 16
  // bits.
  const uint16_t w = stk_alloc(2);
  ds_wr16(w, value);
  return bs_write_bits(w, n, ds_rd16(KV_WRITE_TAPE));
}

uint16_t get_raw(int16_t n) {
  StackMark mark;
  const uint16_t w = stk_alloc(2);
  ds_wr16(w, 0);
  if (bs_read_bits(w, n, ds_rd16(KV_READ_TAPE)) != n) g_data_ended = true;
  return ds_rd16(w);
}

// Unlike get_raw it does not zero dest first; the caller must provide room for n bits.
bool get_bits(uint16_t dest, int32_t n) {
  if (bs_read_bits(dest, n, ds_rd16(KV_READ_TAPE)) == n) return true;
  g_data_ended = true;
  return false;
}

// The flag stays up until it is cleared, so a caller can decode several fields and ask once at the
// end.
bool tape_data_ended() { return g_data_ended; }
void tape_data_ended_clear() { g_data_ended = false; }

int16_t tape_wopen(uint16_t name) {
  if (ds_strlen(name, KV_WRITE_TAPE_NAME_BYTES) >= KV_WRITE_TAPE_NAME_BYTES) return 0;
  const uint16_t path = tape_path(name);
  if (path == 0) return 0;
  // Copied after the path: the name may be the one kept at 5018h.
  const size_t n = ds_strlen(name, KV_WRITE_TAPE_NAME_BYTES);
  std::array<uint8_t, KV_WRITE_TAPE_NAME_BYTES> b{};
  for (size_t i = 0; i < n; ++i) b[i] = ds_rd8(tf_at(name, i));
  // The name is kept before the open is tried and so remains after a failure; the zero handle then
  // tells that no tape is being written.
  for (size_t i = 0; i <= n; ++i) ds_wr8(tf_at(KV_WRITE_TAPE_NAME, i), b[i]);
  const uint16_t h = bs_open(path, BS_WRITING, ds_rd32(KV_WRITE_BUF), ds_rd32(KV_WRITE_BUF_BYTES));
  ds_wr16(KV_WRITE_TAPE, h);
  return h != 0 ? 1 : 0;
}

int16_t tape_wclose(int16_t finish) {
  const uint16_t h = ds_rd16(KV_WRITE_TAPE);
  if (h == 0) return 0;
  const int16_t r = finish != 0 ? bs_close(h) : bs_abort(h);
  // The handle is dropped whatever the close returned, so a second call finds no stream and
  // returns 0. The kept name is not cleared.
  ds_wr16(KV_WRITE_TAPE, 0);
  return r;
}

// *error is set ahead of each test, so every early return already carries its code; bs_rename gets
// the same pointer for its own failures.
int16_t tape_wmove(uint16_t to, uint16_t* error) {
  *error = DOSERR_FILE_NOT_FOUND;
  const uint16_t h = ds_rd16(KV_WRITE_TAPE);
  if (h == 0) return 0;
  *error = DOSERR_PATH_NOT_FOUND;
  const size_t n = ds_strlen(to, KV_WRITE_TAPE_NAME_BYTES);
  if (n >= KV_WRITE_TAPE_NAME_BYTES) return 0;
  StackMark mark;
  const uint16_t path = stk_alloc(TAPE_PATH_BYTES);
  if (tape_path_to(to, path) == 0 || bs_rename(h, path, error) == 0) return 0;
  // Done only after the rename succeeded, so a failed move leaves the old name in place. The loop
  // includes the terminator.
  for (size_t i = 0; i <= n; ++i) ds_wr8(tf_at(KV_WRITE_TAPE_NAME, i), ds_rd8(tf_at(to, i)));
  return 1;
}

bool tape_same(uint16_t a, uint16_t b) {
  // Equal names need no file access, so they match even when no such tape exists.
  if (rtl_stricmp(a, b) == 0) return true;
  StackMark mark;
  const uint16_t pa = stk_alloc(TAPE_PATH_BYTES), pb = stk_alloc(TAPE_PATH_BYTES);
  if (tape_path_to(a, pa) == 0 || tape_path_to(b, pb) == 0) return false;
  const uint16_t h = my_fopen(pa, lit("rb"));
  if (h == 0) return false;
  // Compared while a is still open, since the test works on its handle.
  const bool same = vol_real_file_is(pb, h);
  my_fclose(h);
  return same;
}

// The handle is tested first because the kept name outlives the stream.
bool tape_being_written(uint16_t name) { return ds_rd16(KV_WRITE_TAPE) != 0 && tape_same(name, KV_WRITE_TAPE_NAME); }

int16_t tape_ropen(uint16_t name) {
  const uint16_t path = tape_path(name);
  const uint16_t h = path == 0 ? 0 : bs_open(path, BS_READING, ds_rd32(KV_READ_BUF), ds_rd32(KV_READ_BUF_BYTES));
  // Stored even when 0, so a failed open leaves no old handle behind. The data-ended flag is not
  // reset here.
  ds_wr16(KV_READ_TAPE, h);
  return h != 0 ? 1 : 0;
}

int16_t tape_rclose() {
  const uint16_t h = ds_rd16(KV_READ_TAPE);
  if (h == 0) return 0;
  // Cleared before the close, so the slot is empty whatever bs_close returns.
  ds_wr16(KV_READ_TAPE, 0);
  return bs_close(h);
}

int16_t tape_check(uint16_t name) {
  uint16_t h = 0;
  {
    // The inner block gives the path's stack space back before check_open takes its own, which can
    // be as large as the script.
    StackMark mark;
    const uint16_t path = stk_alloc(TAPE_PATH_BYTES);
    if (tape_path_to(name, path) == 0) return TAPE_NAME_TOO_LONG;
    h = my_fopen(path, lit("rb"));
  }
  if (h == 0) return TAPE_UNREADABLE;
  const int16_t r = check_open(h);
  my_fclose(h);
  return r;
}

const char* tape_problem_text(int16_t problem) {
  switch (problem) {
    case TAPE_OK: return "";
    case TAPE_UNREADABLE: return "The tape cannot be read or is cut short.";
    case TAPE_UNFINISHED: return "The tape's recording was never finished.";
    case TAPE_SCRIPT_CUT: return "The tape's mission is cut short.";
    case TAPE_SCRIPT_BAD: return "The tape's mission is damaged.";
    case TAPE_NAME_TOO_LONG: return "The tape's name is too long.";
    // Unknown codes get a sentence too, so the result is never null.
    default: return "The tape cannot be played.";
  }
}
