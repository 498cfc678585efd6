// Fuzz target: decoding a packed body made of arbitrary bytes. The first
// input byte chooses the method (bits 0-1: stored, run-length, LZW, LZW),
// reading the file as a volume entry (bit 2) and the piece size of the
// second reading (bits 3-7, 1..32 bytes); the next four are the unpacked
// size of the header, the rest the packed data.
//
// The body is decoded in large readings and again, after a seek back to
// 0, in small pieces: both must give the same bytes. A DOS block right
// above the stream's scratch block and the arena control block between
// the two must stay untouched (the LZW decode stack lives at the scratch
// block's top), and closing frees the stream.
//
// The work per input is bounded, the reach kept: the large readings stop
// at 8 KiB of output (more than the longest string a full 4096-entry LZW
// table holds, 3841 bytes, and than the literal codes, one byte each,
// that fill the table), and the last reading asks only for what that
// leaves. The small pieces make at most 32 calls:
// each call loads and stores the stream's whole state, so calls, not bytes,
// cost the time; 32 calls of any piece size still resume a string left on
// the decode stack and take the bytes a run left in the ring. Seeks run
// whenever the whole body came within the limit, as before.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// bodies into DIR as a starting corpus and ends.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common.h"
#include "program.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "kit/kit_chunk.h"
#include "memfile.h"

namespace {

constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t MODE_AT = 0x0400;
constexpr uint32_t BULK_LIMIT = 1 << 13;
// Calls of the reading in small pieces: each call loads and stores the
// stream's whole state, so the calls, not the bytes, cost the time.
constexpr uint32_t SMALL_CALLS = 32;
constexpr uint16_t BUF_BYTES = 32000;
constexpr uint32_t GUARD_BYTES = 1024;

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
  });
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  kit::plant_pk_methods(layout_var(G_pk_methods));
  ds_wr8(MODE_AT, 'r');
}

// Reads the stream in pieces until it ends or limit bytes came (the last
// piece asks only for what the limit leaves).
kit::Bytes read_all(int16_t s, far_ptr buf, uint16_t piece, uint32_t limit) {
  kit::Bytes out;
  while (out.size() < limit) {
    const auto ask = static_cast<uint16_t>(std::min<size_t>(piece, limit - out.size()));
    const int16_t got = pk_read(s, buf, ask);
    fuzz_check(got >= 0 && got <= ask, "a reading delivers at most what was asked");
    if (got == 0) break;
    const uint8_t* p = mem_range(far_lin(buf), static_cast<uint32_t>(got));
    out.insert(out.end(), p, p + got);
  }
  return out;
}

void write_seed(const std::string& dir, const char* name, uint8_t mode, const kit::Bytes& body) {
  // The method byte comes from the mode.
  fuzz_write_seed(dir, name, std::string(1, static_cast<char>(mode)), fuzz_view(body).substr(1));
}

void write_seeds(const std::string& dir) {
  const kit::Bytes data = kit::sample_bytes(3000, 2);
  const auto n = static_cast<uint32_t>(data.size());
  write_seed(dir, "stored", 0x00 | 3 << 3, kit::packed_body(PK_STORED, n, data));
  write_seed(dir, "rle", 0x01 | 6 << 3, kit::packed_body(PK_RLE, n, kit::rle_encode(data)));
  write_seed(dir, "lzw", 0x02 | 0 << 3, kit::packed_body(PK_LZW, n, kit::lzw_encode(data)));
  write_seed(dir, "lzw-clears", 0x06 | 4 << 3, kit::packed_body(PK_LZW, n, kit::lzw_encode(data, {true, 300})));
  const kit::Bytes zeros(40000, 0);
  write_seed(dir, "lzw-long", 0x02 | 31 << 3, kit::packed_body(PK_LZW, 40000, kit::lzw_encode(zeros)));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  enter();
  const uint8_t ctl = data[0];
  const uint8_t method = (ctl & 3) == 3 ? PK_LZW : static_cast<uint8_t>(ctl & 3);
  kit::Bytes file(data, data + size);
  file[0] = method;
  memfile::load(file.data(), file.size(), (ctl & 4) != 0);
  const uint16_t h = my_fopen(0, 0);

  const far_ptr buf = dos_alloc(BUF_BYTES, 0, 0);
  fuzz_check(buf != 0, "buffer");
  const int16_t s = pk_open(0, h, MODE_AT, static_cast<int32_t>(size));
  fuzz_check(s == 0, "the stream opens");
  const far_ptr guard = dos_alloc(GUARD_BYTES, 0, 0);
  fuzz_check(guard != 0, "guard");
  std::memset(mem_range(far_lin(guard), GUARD_BYTES), 0xA5, GUARD_BYTES);
  // The guard block and its arena control block, which lies between it and
  // the scratch block right below: the first byte an overrun would hit.
  const uint16_t rec = ds_rd16(static_cast<uint16_t>(layout_var(G_pk_streams) + 2 * s));
  const far_ptr scratch = ds_rd32(static_cast<uint16_t>(rec + PKR_SCRATCH));
  const uint32_t guarded_at = far_lin(guard) - MCB_BYTES;
  if (scratch != 0) {
    const uint32_t scratch_end = far_lin(scratch) + uint32_t{lin_rd16(far_lin(scratch) - MCB_BYTES + MCB_SIZE)} * 16;
    fuzz_check(scratch_end == guarded_at, "the guard lies right above the scratch block");
  }
  const uint8_t* before = mem_range(guarded_at, MCB_BYTES + GUARD_BYTES);
  const kit::Bytes guarded(before, before + MCB_BYTES + GUARD_BYTES);

  const kit::Bytes bulk = read_all(s, buf, BUF_BYTES, BULK_LIMIT);
  fuzz_check(pk_seek(s, 0, 0) == 0, "seek back");
  const auto piece = static_cast<uint16_t>((ctl >> 3) + 1);
  const uint32_t small_limit = std::min<uint32_t>(piece * SMALL_CALLS, static_cast<uint32_t>(bulk.size()));
  const kit::Bytes small = read_all(s, buf, piece, small_limit);
  fuzz_check(small.size() <= bulk.size() && std::equal(small.begin(), small.end(), bulk.begin()),
        "small pieces give the bytes of one large reading");
  fuzz_check(small.size() >= small_limit, "small pieces give as many bytes");
  if (bulk.size() < BULK_LIMIT) {
    // A forward seek stops at the header's unpacked size.
    const uint32_t unpacked = static_cast<uint32_t>(pk_size(s));
    const size_t mid = std::min<size_t>(bulk.size() / 2, unpacked);
    pk_seek(s, 0, 2);
    pk_seek(s, 0, 0);
    pk_seek(s, static_cast<int32_t>(mid), 0);
    const kit::Bytes rest = read_all(s, buf, 4096, BULK_LIMIT);
    fuzz_check(rest.size() == bulk.size() - mid && std::equal(rest.begin(), rest.end(), bulk.begin() + static_cast<std::ptrdiff_t>(mid)),
          "a seek to the middle reads the rest");
  }
  const uint8_t* g = mem_range(guarded_at, MCB_BYTES + GUARD_BYTES);
  fuzz_check(std::equal(guarded.begin(), guarded.end(), g),
             "the block above the scratch and its control block are untouched");
  fuzz_check(pk_close(s) == 0, "close");
  fuzz_check(ds_rd16(layout_var(G_pk_streams)) == 0, "the entry is free");
  return 0;
}
