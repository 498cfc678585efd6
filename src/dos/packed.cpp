// Packed streams: stored, run-length and LZW bodies decoded on demand from
// the file layer into far memory.
//
// The selected stream's variables (`pk_*`) and the LZW decoder's state
// (`lzw_*`) are the running program's own; a call loads them into a host
// record, works on it and stores it back, so that between calls the data
// segment holds the whole state. Widths: pk_cur, pk_file, pk_ring, pk_want,
// pk_count u16; pk_flags, pk_method, pk_io u8; pk_scratch, pk_dest,
// pk_shared_scratch far pointers; every lzw_* scalar u16 (lzw_size signed,
// lzw_stackp the stack's fill in bytes), lzw_buf 12 bytes.
#include "dos/packed.h"

#include <algorithm>
#include <cstring>

#include "core/host/host.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/volume.h"

namespace {

// ---- The selected stream ----------------------------------------------------

struct Sel {
  // Near offset of the stream's record in the data segment; the PKR_ offsets are added to it.
  uint16_t rec = 0;
  uint16_t ring = 0;
  far_ptr scratch = 0;
  uint16_t file = 0;
  uint8_t flags = 0, method = 0, io = 0;
  // Where the next decoded byte goes, and in want how many the caller still waits for. Both change
  // as the decoders run.
  far_ptr dest = 0;
  uint16_t want = 0;
};

Sel sel_load() {
  Sel s;
  s.rec = ds_rd16(layout_var(G_pk_cur));
  s.ring = ds_rd16(layout_var(G_pk_ring));
  s.scratch = ds_rd32(layout_var(G_pk_scratch));
  s.file = ds_rd16(layout_var(G_pk_file));
  s.flags = ds_rd8(layout_var(G_pk_flags));
  s.method = ds_rd8(layout_var(G_pk_method));
  s.io = ds_rd8(layout_var(G_pk_io));
  s.dest = ds_rd32(layout_var(G_pk_dest));
  s.want = ds_rd16(layout_var(G_pk_want));
  return s;
}

// Whoever changes a Sel has to call this, or the program's variables keep the old values. Fields
// of the record itself are not cached in Sel: they are read and written straight in the data
// segment.
void sel_store(const Sel& s) {
  ds_wr16(layout_var(G_pk_cur), s.rec);
  ds_wr16(layout_var(G_pk_ring), s.ring);
  ds_wr32(layout_var(G_pk_scratch), s.scratch);
  ds_wr16(layout_var(G_pk_file), s.file);
  ds_wr8(layout_var(G_pk_flags), s.flags);
  ds_wr8(layout_var(G_pk_method), s.method);
  ds_wr8(layout_var(G_pk_io), s.io);
  ds_wr32(layout_var(G_pk_dest), s.dest);
  ds_wr16(layout_var(G_pk_want), s.want);
}

uint16_t rf(const Sel& s, uint16_t off) { return static_cast<uint16_t>(s.rec + off); }
bool storing(const Sel& s) { return (s.io & PK_IO_STORE) != 0; }

// Each table entry is the 16-bit near offset of a stream's record, 0 for a free slot.
uint16_t stream_entry(int16_t stream) { return static_cast<uint16_t>(layout_var(G_pk_streams) + 2 * stream); }

// A method's descriptor in the program's table (methods 0..2 only).
uint16_t method_desc(uint8_t method) { return static_cast<uint16_t>(layout_var(G_pk_methods) + PK_METHOD_BYTES * method); }
// The range test comes first, since a larger method would index past the descriptor table.
bool method_inits_lzw(uint8_t method) { return method <= PK_LZW && ds_rd16(method_desc(method) + PKM_LZW_INIT) != 0; }

// The bytes a scratch block really has: a DOS block's own size from its
// arena control block; a block lent from the data segment (the plane
// loader's shared scratch, whose paragraph before is near heap, not a
// control block) the tables' minimum, all that such a lender gives; else
// what the method table asks for.
uint32_t scratch_bytes(far_ptr p, uint16_t asked) {
  const uint16_t seg = far_seg(p);
  uint32_t n = asked;
  const uint32_t dgroup = seg_lin(cur_dgroup, 0);
  // Any address inside the program's 64 KiB data segment counts as lent, whatever segment value
  // the pointer itself uses.
  if (far_lin(p) >= dgroup && far_lin(p) < dgroup + 0x10000) {
    n = std::min<uint32_t>(n, LZW_SCRATCH_MIN);
  } else if (far_off(p) == 0 && seg != 0) {
    // DOS keeps the control block in the paragraph before the memory it describes, with 'M' for a
    // block in the chain and 'Z' for the last. The size is in paragraphs: 0500h stands for 20480
    // bytes. It replaces the size asked for, even when larger.
    const uint32_t mcb = seg_lin(static_cast<uint16_t>(seg - 1), 0);
    const uint8_t type = lin_rd8(mcb + MCB_TYPE);
    if (type == 'M' || type == 'Z') n = uint32_t{lin_rd16(mcb + MCB_SIZE)} * 16;
  }
  const uint32_t lin = far_lin(p);
  // The result is cut at the end of the emulated memory, and is 0 for a pointer beyond it.
  return lin >= MEM_SIZE ? 0 : std::min(n, MEM_SIZE - lin);
}

// ---- Destination and ring -----------------------------------------------------

// Hands count bytes on: stored at the destination while storing; the
// destination advances (kept normalised) and the wanted count drops.
void advance_dest(Sel& s, uint16_t count) {
  // The destination advances even when nothing is stored. Callers pass no more than want,
  // otherwise the count would wrap below 0.
  s.dest = huge_norm(huge_add(s.dest, count));
  s.want = static_cast<uint16_t>(s.want - count);
}

uint8_t* dest_range(const Sel& s, uint16_t count) {
  const uint32_t lin = far_lin(s.dest);
  // The range is checked before a host pointer into it is made, so each write through the result
  // stays within count bytes.
  huge_check_range(lin, count);
  return mem_range(lin, count);
}

void from_ring(Sel& s) {
  // The ring is a plain buffer with two byte indexes; it does not wrap but starts again at 0 once
  // emptied. With write index 10 and read index 3, 7 bytes are held: a want of 5 moves the read
  // index to 8, a want of 20 takes all 7 and sets both to 0.
  const uint8_t wr = ds_rd8(rf(s, PKR_RING_WR));
  const uint8_t rd = ds_rd8(rf(s, PKR_RING_RD));
  const uint16_t held = wr > rd ? static_cast<uint16_t>(wr - rd) : 0;
  uint16_t take;
  if (s.want < held) {
    take = s.want;
    ds_wr8(rf(s, PKR_RING_RD), static_cast<uint8_t>(rd + take));
  } else {
    take = held;
    ds_wr8(rf(s, PKR_RING_RD), 0);
    ds_wr8(rf(s, PKR_RING_WR), 0);
  }
  if (take == 0) return;
  if (storing(s)) huge_memcpy_fp(s.dest, make_far(cur_dgroup, static_cast<uint16_t>(s.ring + rd)), take);
  advance_dest(s, take);
}

void ring_put(const Sel& s, uint8_t b) {
  const uint8_t wr = ds_rd8(rf(s, PKR_RING_WR));
  ds_wr8(static_cast<uint16_t>(s.ring + wr), b);
  ds_wr8(rf(s, PKR_RING_WR), static_cast<uint8_t>(wr + 1));
}

int16_t put1(Sel& s, uint8_t b) {
  // The result tells where the byte went: 1 for the caller's destination, 0 for the ring, where it
  // waits for the next read.
  if (s.want) {
    if (storing(s)) *dest_range(s, 1) = b;
    advance_dest(s, 1);
    return 1;
  }
  ring_put(s, b);
  return 0;
}

// ---- The file source ------------------------------------------------------------

int32_t rec32(const Sel& s, uint16_t off) { return static_cast<int32_t>(ds_rd32(rf(s, off))); }
void set_rec32(const Sel& s, uint16_t off, int32_t v) { ds_wr32(rf(s, off), static_cast<uint32_t>(v)); }

// Bytes of the body not read yet (none once the reading passed its end).
int32_t body_left(const Sel& s) { return std::max(0, rec32(s, PKR_PACKED_LEN) - rec32(s, PKR_CONSUMED)); }

// The count taken from the body lives in the record, so the caller's Sel does not change. Reading
// stops at the packed length even if the file goes on, which keeps a stream from running into data
// that follows it.
int16_t getbyte(const Sel& s) {
  if (body_left(s) == 0) return -1;
  set_rec32(s, PKR_CONSUMED, rec32(s, PKR_CONSUMED) + 1);
  return my_fgetc(s.file);
}

// my_fread fills a near buffer, so far destinations are reached piece by piece through pk_litbuf.
// A short read ends the copy without a report. PKR_CONSUMED is not touched here; the caller counts
// the bytes.
void copy_file(const Sel& s, far_ptr dst, uint16_t n) {
  const uint16_t buf = layout_var(G_pk_litbuf);
  while (n) {
    const auto piece = std::min<uint16_t>(n, PK_LITBUF_BYTES);
    const uint16_t got = my_fread(buf, 1, piece, s.file);
    if (got) huge_memcpy_fp(dst, make_far(cur_dgroup, buf), std::min(got, piece));
    if (got != piece) return;
    dst = huge_norm(huge_add(dst, piece));
    n = static_cast<uint16_t>(n - piece);
  }
}

// ---- Stored and run-length ---------------------------------------------------

void fill_stored(Sel& s) {
  while (s.want) {
    const int16_t b = getbyte(s);
    if (b < 0 || !put1(s, static_cast<uint8_t>(b))) return;
  }
}

// Each piece starts with a byte whose low 7 bits are a length up to 127. With the top bit set, the
// next byte is repeated: 85h 41h gives five bytes of 41h. With it clear, that many literal bytes
// follow.
void fill_rle(Sel& s) {
  if (!(s.flags & PK_MODE_FILE)) host_fatal("%s", PK_MSG_RLE_MEM);
  while (s.want) {
    const int16_t b = getbyte(s);
    if (b < 0) return;
    auto c = static_cast<uint16_t>(b & 0x7F);
    if (b & 0x80) {
      const int16_t f = getbyte(s);
      if (f < 0) return;  // the body ends inside the piece
      // A piece larger than the want goes whole into the ring, and fill then serves the caller
      // from there. With 3 wanted and a run of 5, the ring gets 5, from_ring hands out 3, and 2
      // wait for the next read.
      if (c > s.want) {
        const uint8_t wr = ds_rd8(rf(s, PKR_RING_WR));
        for (uint16_t i = 0; i < c; ++i) ds_wr8(static_cast<uint16_t>(s.ring + wr + i), static_cast<uint8_t>(f));
        ds_wr8(rf(s, PKR_RING_WR), static_cast<uint8_t>(wr + c));
        return;
      }
      if (storing(s) && c) std::memset(dest_range(s, c), f, c);
      advance_dest(s, c);
    } else {
      // A literal run never reads past the body's end.
      c = static_cast<uint16_t>(std::min<int32_t>(c, body_left(s)));
      // The run is counted as consumed before it is read, whichever branch below takes it.
      set_rec32(s, PKR_CONSUMED, rec32(s, PKR_CONSUMED) + c);
      if (c > s.want) {
        const uint8_t wr = ds_rd8(rf(s, PKR_RING_WR));
        ds_wr8(rf(s, PKR_RING_WR), static_cast<uint8_t>(wr + c));
        // Writing at the ring's start agrees with its write index, because fill has drained the
        // ring, and so set both indexes to 0, before any decoder runs.
        copy_file(s, make_far(cur_dgroup, s.ring), c);
        return;
      }
      if (storing(s))
        copy_file(s, s.dest, c);
      else if (c)
        my_fseek(s.file, c, 1);
      advance_dest(s, c);
    }
  }
}

// ---- LZW ---------------------------------------------------------------------

struct Lzw {
  // nbits is the current code width and maxcode the free value above which it grows; free is the
  // next table entry to fill. clear, first and pending are flags. oldcode, incode and finchar link
  // one code to the next, and offset is the bit position in buf.
  uint16_t nbits, maxcode, free, clear, first, pending, resume, oldcode, incode, finchar, offset;
  // In bits: a code can still start at any offset below this value. It is signed because a very
  // short group makes it negative.
  int16_t size;
  uint16_t stackp;
  // One group of codes as read from the file: nbits bytes, so 12 at the widest.
  uint8_t buf[12];
};

Lzw lzw_load() {
  Lzw z{};
  z.nbits = ds_rd16(layout_var(G_lzw_nbits));
  z.maxcode = ds_rd16(layout_var(G_lzw_maxcode));
  z.free = ds_rd16(layout_var(G_lzw_free));
  z.clear = ds_rd16(layout_var(G_lzw_clear));
  z.first = ds_rd16(layout_var(G_lzw_first));
  z.pending = ds_rd16(layout_var(G_lzw_pending));
  z.resume = ds_rd16(layout_var(G_lzw_resume));
  z.oldcode = ds_rd16(layout_var(G_lzw_oldcode));
  z.incode = ds_rd16(layout_var(G_lzw_incode));
  z.finchar = ds_rd16(layout_var(G_lzw_finchar));
  z.offset = ds_rd16(layout_var(G_lzw_offset));
  z.size = static_cast<int16_t>(ds_rd16(layout_var(G_lzw_size)));
  z.stackp = ds_rd16(layout_var(G_lzw_stackp));
  const uint16_t b = layout_var(G_lzw_buf);
  for (uint16_t i = 0; i < sizeof z.buf; ++i) z.buf[i] = ds_rd8(static_cast<uint16_t>(b + i));
  return z;
}

// buf is not written back, since getcode reads each group into the program's lzw_buf first and
// z.buf is only a copy of it.
void lzw_store(const Lzw& z) {
  ds_wr16(layout_var(G_lzw_nbits), z.nbits);
  ds_wr16(layout_var(G_lzw_maxcode), z.maxcode);
  ds_wr16(layout_var(G_lzw_free), z.free);
  ds_wr16(layout_var(G_lzw_clear), z.clear);
  ds_wr16(layout_var(G_lzw_first), z.first);
  ds_wr16(layout_var(G_lzw_pending), z.pending);
  ds_wr16(layout_var(G_lzw_resume), z.resume);
  ds_wr16(layout_var(G_lzw_oldcode), z.oldcode);
  ds_wr16(layout_var(G_lzw_incode), z.incode);
  ds_wr16(layout_var(G_lzw_finchar), z.finchar);
  ds_wr16(layout_var(G_lzw_offset), z.offset);
  ds_wr16(layout_var(G_lzw_size), static_cast<uint16_t>(z.size));
  ds_wr16(layout_var(G_lzw_stackp), z.stackp);
}

// The scratch block of the selected stream as one checked range.
struct Scratch {
  uint8_t* p = nullptr;
  uint32_t bytes = 0;
  uint32_t room = 0;  // the decode stack's room: what the block has above it
  // Prefixes are kept as 16-bit little-endian words, put together by byte so that the host's own
  // byte order does not matter.
  uint16_t prefix(uint32_t c) const { return static_cast<uint16_t>(p[LZW_PREFIX + 2 * c] | p[LZW_PREFIX + 2 * c + 1] << 8); }
  void set_prefix(uint32_t c, uint16_t v) {
    p[LZW_PREFIX + 2 * c] = static_cast<uint8_t>(v);
    p[LZW_PREFIX + 2 * c + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint8_t& suffix(uint32_t c) const { return p[LZW_SUFFIX + c]; }
  uint8_t& stack(uint32_t i) const { return p[LZW_STACK + i]; }
};

// False when the block is too small for the tables.
bool scratch_of(const Sel& s, Scratch* out) {
  const uint16_t asked = s.method <= PK_LZW ? ds_rd16(method_desc(s.method) + PKM_SCRATCH_READ) : 0;
  const uint32_t bytes = scratch_bytes(s.scratch, asked);
  // Callers leave the decoder's state alone on this result, so a stream with too small a block
  // delivers nothing rather than writing outside it.
  if (bytes < LZW_SCRATCH_MIN) return false;
  huge_check_range(far_lin(s.scratch), bytes);
  out->p = mem_range(far_lin(s.scratch), bytes);
  out->bytes = bytes;
  out->room = bytes - LZW_STACK;
  return true;
}

void lzw_init(const Scratch& t, Lzw& z) {
  std::memset(t.p, 0, LZW_SCRATCH_MIN);
  z.nbits = 9;
  z.maxcode = 511;
  // The first 256 codes stand for their own byte; fill_lzw relies on this when a chain ends at a
  // code of 255 or less.
  for (uint32_t c = 0; c < 256; ++c) t.suffix(c) = static_cast<uint8_t>(c);
  z.free = 257;
  z.clear = 0;
  z.first = 1;
  z.pending = 0;
  z.offset = 0;
  // With offset and size both 0 the first getcode finds no code left and reads a group.
  z.size = 0;
  z.stackp = 0;
}

// The next code, or -1 at the end of the data.
int16_t getcode(const Sel& s, Lzw& z) {
  bool regroup = false;
  // When free reaches 512 it passes 511, and codes grow to 10 bits with a new limit of 1023. At 12
  // bits the limit is 4096, which free never passes because fill_lzw stops adding entries there,
  // so the width stays at 12.
  if (z.free > z.maxcode) {
    ++z.nbits;
    z.maxcode = z.nbits == 12 ? uint16_t{4096} : static_cast<uint16_t>((1u << z.nbits) - 1);
    regroup = true;
  }
  if (z.clear) {
    z.nbits = 9;
    z.maxcode = 511;
    z.clear = 0;
    regroup = true;
  }
  if (z.nbits < 9 || z.nbits > 12) return -1;  // no stream was started
  // A change of width drops the rest of the current group, because the codes come in groups of one
  // width.
  if (regroup || z.offset >= z.size) {
    // A group of nbits bytes holds exactly 8 codes; near the end of the body it is cut to what is
    // left.
    const auto t = static_cast<uint16_t>(std::min<int32_t>(z.nbits, body_left(s)));
    uint16_t got = 0;
    if (t) {
      const uint16_t buf = layout_var(G_lzw_buf);
      got = std::min(my_fread(buf, 1, t, s.file), t);
      set_rec32(s, PKR_CONSUMED, rec32(s, PKR_CONSUMED) + got);
      for (uint16_t i = 0; i < got; ++i) z.buf[i] = ds_rd8(static_cast<uint16_t>(buf + i));
    }
    if (got == 0) {
      z.size = 0;
      return -1;
    }
    z.offset = 0;
    // The last nbits - 1 bits cannot start a whole code. With 9 bytes at 9 bits the size is 72 - 8
    // = 64, so offsets 0, 9 up to 63 give 8 codes; with only 5 bytes it is 32 and gives 4.
    z.size = static_cast<int16_t>(8 * got - (z.nbits - 1));
    if (z.size <= 0) return -1;  // a group too short for one code
  }
  // nbits bits at bit offset `offset`, least significant bit first.
  const uint16_t at = z.offset >> 3;
  // A 12-bit code that starts up to 7 bits into a byte can touch three bytes. At offset 9 with 9
  // bits, at is 1 and the value is shifted right by 1. The tests below keep the read inside buf
  // for the last codes of a group.
  uint32_t v = z.buf[at];
  if (at + 1u < sizeof z.buf) v |= uint32_t{z.buf[at + 1]} << 8;
  if (at + 2u < sizeof z.buf) v |= uint32_t{z.buf[at + 2]} << 16;
  const auto code = static_cast<int16_t>((v >> (z.offset & 7)) & ((1u << z.nbits) - 1));
  z.offset = static_cast<uint16_t>(z.offset + z.nbits);
  return code;
}

// Emits stack[top] down to stack[0], as many as wanted; 1 when all went,
// 0 when the output filled first (the next byte then waits in the ring and
// the rest on the stack).
int16_t emit(Sel& s, Lzw& z, const Scratch& t, uint16_t top) {
  // The string lies on the stack back to front. With top = 4 and 3 wanted, stack[4] to stack[2] go
  // out, stack[1] goes to the ring and resume becomes 2; the next fill takes the ring byte first
  // and then fill_lzw goes on at stack[0].
  const uint32_t n = uint32_t{top} + 1;
  const uint16_t k = n <= s.want ? static_cast<uint16_t>(n) : s.want;
  if (k && storing(s)) {
    uint8_t* d = dest_range(s, k);
    for (uint16_t i = 0; i < k; ++i) d[i] = t.stack(top - i);
  }
  advance_dest(s, k);
  if (k == n) return 1;
  const uint16_t next = static_cast<uint16_t>(top - k);
  ring_put(s, t.stack(next));
  z.resume = static_cast<uint16_t>(next + 1);
  s.want = 0;
  z.pending = 1;
  return 0;
}

// Ends the data for good: the chain did not fit the decode stack.
void lzw_end_data(const Sel& s, Lzw& z) {
  // With the whole body marked as consumed and no codes left in the group, each later getcode
  // returns -1. Only a restart from the beginning, as in a backward pk_seek, makes the stream
  // readable again.
  set_rec32(s, PKR_CONSUMED, rec32(s, PKR_PACKED_LEN));
  z.offset = 0;
  z.size = 0;
  z.pending = 0;
}

void fill_lzw(Sel& s) {
  Scratch t;
  // The return before lzw_load has no state to save. Every exit after it must go through done(),
  // or the decoder loses its place.
  if (!scratch_of(s, &t)) return;
  Lzw z = lzw_load();
  const auto done = [&] { lzw_store(z); };
  int32_t code;
  bool add_entry = false;  // step 5 is due before the next code
  if (z.pending) {
    z.pending = 0;
    // resume is one above the byte already given to the ring, so the rest starts two below resume.
    // The value -1 means that byte was the last. The upper bound is tested because resume comes
    // from the program's memory.
    const int32_t top = int32_t{z.resume} - 2;
    if (top >= 0 && static_cast<uint32_t>(top) < t.room && !emit(s, z, t, static_cast<uint16_t>(top))) return done();
    // The string was cut off before its table entry was made, so the entry is still due.
    add_entry = true;
  } else if (z.first) {
    // The first code has no predecessor: it is put out as a byte and makes no table entry.
    z.first = 0;
    code = getcode(s, z);
    if (code < 0) return done();
    z.oldcode = z.finchar = static_cast<uint16_t>(code);
    put1(s, static_cast<uint8_t>(code));
  }
  for (;;) {
    if (add_entry) {
      // An entry is the previous string plus the first byte of the current one. After codes 65 and
      // 66, entry 257 gets prefix 65 and suffix 66. Once 4096 entries exist the table stays as it
      // is until a clear code.
      if (z.free <= 4095) {
        t.set_prefix(z.free, z.oldcode);
        t.suffix(z.free) = static_cast<uint8_t>(z.finchar);
        ++z.free;
      }
      z.oldcode = z.incode;
    }
    add_entry = true;
    // This test follows the table update on purpose: the next call then starts with no entry due.
    // It also keeps a code from being read that nobody wants yet.
    if (!s.want) return done();
    code = getcode(s, z);
    if (code < 0) return done();
    if (code == LZW_CLEAR_CODE) {
      for (uint32_t c = 0; c < 256; ++c) t.set_prefix(c, 0);
      // The flag has to be set before the next getcode, which answers it by going back to 9 bits
      // and a new group.
      z.clear = 1;
      // An entry is added right after the next code, which moves free on to 257, where useful
      // entries begin.
      z.free = 256;
      code = getcode(s, z);
      if (code < 0) return done();
    }
    z.incode = static_cast<uint16_t>(code);
    uint32_t sp = 0;
    // A code may name the entry about to be made. Its string is the previous one followed by that
    // string's own first byte. For codes 65 and 257 with free at 257, finchar 65 is pushed and
    // then the string of code 65, so two bytes of 65 come out.
    if (code >= z.free) {
      t.stack(sp++) = static_cast<uint8_t>(z.finchar);
      code = z.oldcode;
    }
    // Each step pushes a string's last byte and goes on to the string without it. The room test
    // also ends a chain that loops back on itself.
    while (code > 255) {
      if (sp >= t.room) {
        lzw_end_data(s, z);
        return done();
      }
      t.stack(sp++) = t.suffix(static_cast<uint32_t>(code));
      code = t.prefix(static_cast<uint32_t>(code));
    }
    if (sp >= t.room) {
      lzw_end_data(s, z);
      return done();
    }
    // The byte at the end of the chain is the first of the string, needed for the next table
    // entry.
    z.finchar = t.suffix(static_cast<uint32_t>(code));
    t.stack(sp++) = static_cast<uint8_t>(z.finchar);
    z.stackp = static_cast<uint16_t>(sp);
    if (!emit(s, z, t, static_cast<uint16_t>(sp - 1))) return done();
  }
}

// The decoder's state for the selected stream's scratch, from the start.
void lzw_restart(const Sel& s) {
  Scratch t;
  if (!scratch_of(s, &t)) return;
  // Loading first keeps the fields that lzw_init does not set, as lzw_store writes them all.
  Lzw z = lzw_load();
  lzw_init(t, z);
  lzw_store(z);
}

uint16_t fill(Sel& s, uint16_t n) {
  s.want = n;
  // Bytes left from the last read go out first. If more is wanted after this, the ring is empty
  // and its indexes are 0, which the decoders count on.
  from_ring(s);
  if (s.want) {
    switch (s.method) {
      case PK_STORED: fill_stored(s); break;
      case PK_RLE: fill_rle(s); break;
      case PK_LZW: fill_lzw(s); break;
      default: host_fatal(PK_MSG_METHOD, s.method);
    }
  }
  // A run-length piece too large for the want was put in the ring whole, and its first part is
  // handed over here.
  if (s.want) from_ring(s);
  const auto delivered = static_cast<uint16_t>(n - s.want);
  // The position counts delivered bytes only; bytes waiting in the ring are not included.
  set_rec32(s, PKR_POSITION, rec32(s, PKR_POSITION) + delivered);
  return delivered;
}

}  // namespace

int16_t pk_select(int16_t stream) {
  if (stream < 0 || stream >= PK_STREAMS) return 0;
  const uint16_t rec = ds_rd16(stream_entry(stream));
  if (!rec) return 0;
  Sel s = sel_load();
  s.rec = rec;
  s.scratch = ds_rd32(static_cast<uint16_t>(rec + PKR_SCRATCH));
  s.ring = ds_rd16(static_cast<uint16_t>(rec + PKR_RING));
  s.flags = ds_rd8(static_cast<uint16_t>(rec + PKR_MODE));
  s.method = static_cast<uint8_t>(s.flags & PK_MODE_METHOD);
  s.file = ds_rd16(static_cast<uint16_t>(rec + PKR_FILE));
  // Storing is off after each selection, so decoded bytes are dropped unless the caller turns it
  // on as pk_read does. pk_seek skips data this way.
  s.io = PK_IO_FILE;
  sel_store(s);
  return 1;
}

uint16_t pk_fill(uint16_t n) {
  Sel s = sel_load();
  const uint16_t got = fill(s, n);
  sel_store(s);
  return got;
}

void pk_from_ring() {
  Sel s = sel_load();
  from_ring(s);
  sel_store(s);
}

int16_t pk_put1(uint8_t b) {
  Sel s = sel_load();
  const int16_t r = put1(s, b);
  sel_store(s);
  return r;
}

// The Sel need not be stored back, because getbyte changes only the record and the file.
int16_t pk_getbyte() { return getbyte(sel_load()); }

void pk_copy_file(far_ptr far_dest, uint16_t n) { copy_file(sel_load(), far_dest, n); }

void lzw_read_init() { lzw_restart(sel_load()); }

int16_t lzw_getcode() {
  const Sel s = sel_load();
  Lzw z = lzw_load();
  const int16_t code = getcode(s, z);
  lzw_store(z);
  return code;
}

int16_t lzw_emit(uint16_t top) {
  Sel s = sel_load();
  Scratch t;
  // A top outside the decode stack is answered with 1, as if all had been put out, and nothing
  // changes.
  if (!scratch_of(s, &t) || top >= t.room) return 1;
  Lzw z = lzw_load();
  const int16_t r = emit(s, z, t, top);
  lzw_store(z);
  sel_store(s);
  return r;
}

void pk_free(int16_t stream) {
  if (stream < 0 || stream >= PK_STREAMS) return;
  const uint16_t rec = ds_rd16(stream_entry(stream));
  if (!rec) return;
  // This also works for a half-made stream from pk_open: a ring of 0 is ignored by rtl_free and a
  // scratch of 0 is skipped.
  rtl_free(ds_rd16(static_cast<uint16_t>(rec + PKR_RING)));
  const far_ptr scratch = ds_rd32(static_cast<uint16_t>(rec + PKR_SCRATCH));
  // A shared scratch block belongs to its lender. The test looks at the variable as it is now, so
  // a lender has to leave it set until the streams that use the block are freed.
  if (scratch && !ds_rd32(layout_var(G_pk_shared_scratch))) dos_free(scratch);
  rtl_free(rec);
  ds_wr16(stream_entry(stream), 0);
}

int16_t pk_open(int16_t, uint16_t file, uint16_t mode, int32_t packed_length) {
  int16_t stream = -1;
  for (int16_t i = 0; i < PK_STREAMS && stream < 0; ++i)
    if (!ds_rd16(stream_entry(i))) stream = i;
  if (stream < 0) return -1;
  const uint16_t rec = rtl_calloc(1, PK_REC_BYTES);
  if (!rec) return -1;
  // The slot is filled before any later step can fail, since fail() releases the record through
  // pk_free, which finds it by this slot.
  ds_wr16(stream_entry(stream), rec);
  ds_wr16(layout_var(G_pk_cur), rec);
  const auto at = [rec](uint16_t off) { return static_cast<uint16_t>(rec + off); };
  ds_wr16(at(PKR_FILE), file);
  const int32_t start = my_ftell(file);
  ds_wr32(at(PKR_START), static_cast<uint32_t>(start));
  // The count starts past the header, so packed_length is measured from the method byte and
  // includes the header.
  ds_wr32(at(PKR_CONSUMED), PK_HDR_BYTES);

  for (uint16_t p = mode;; ++p) {
    // Any 'r' in the mode string selects reading; reaching its end without one stops the game.
    const uint8_t ch = ds_rd8(p);
    if (ch == 0) host_fatal("%s", PK_MSG_OPEN_WRITER);
    if (ch == 'r') break;
  }
  const int16_t mb = my_fgetc(file);
  const auto method = static_cast<uint8_t>(mb);
  ds_wr8(at(PKR_MODE), method);
  // The file goes back to the method byte when the stream cannot be made.
  const auto fail = [&] {
    my_fseek(file, start, 0);
    pk_free(stream);
    return int16_t{-1};
  };
  // mb is tested as well as the method because -1 means that no byte could be read.
  if (mb < 0 || method > PK_LZW) return fail();

  const uint16_t desc = method_desc(method);
  const uint16_t ring_size = ds_rd16(desc + PKM_RING);
  // The ring takes a whole run-length piece, else one byte.
  if (ring_size < (method == PK_RLE ? 127 : 1)) return fail();
  const uint16_t ring = rtl_calloc(ring_size, 1);
  if (!ring) return fail();
  ds_wr16(at(PKR_RING), ring);
  ds_wr16(layout_var(G_pk_ring), ring);
  const uint16_t scratch_size = ds_rd16(desc + PKM_SCRATCH_READ);
  if (scratch_size) {
    const far_ptr shared = ds_rd32(layout_var(G_pk_shared_scratch));
    // A block lent by the program is used before DOS is asked for one.
    const far_ptr scratch = shared ? shared : dos_alloc(scratch_size, 0, 0);
    if (!scratch) return fail();
    // The record gets the block before the size check below, so that a failure there still frees
    // it.
    ds_wr32(at(PKR_SCRATCH), scratch);
    ds_wr32(layout_var(G_pk_scratch), scratch);
  }
  // The tables need their whole room in the block the stream really has.
  if (method_inits_lzw(method) && scratch_bytes(ds_rd32(at(PKR_SCRATCH)), scratch_size) < LZW_SCRATCH_MIN)
    return fail();
  ds_wr32(at(PKR_PACKED_LEN), static_cast<uint32_t>(packed_length));
  my_fread(at(PKR_UNPACKED), 4, 1, file);
  ds_wr8(layout_var(G_pk_method), method);
  if (method_inits_lzw(method)) {
    // The new stream is not selected yet, so a local Sel takes its record, scratch and method;
    // only the decoder's state is written to the program's memory.
    Sel s = sel_load();
    s.rec = rec;
    s.scratch = ds_rd32(at(PKR_SCRATCH));
    s.method = method;
    lzw_restart(s);
  }
  ds_wr8(at(PKR_MODE), static_cast<uint8_t>(method | PK_MODE_FILE | PK_MODE_READ));
  return stream;
}

int16_t pk_read(int16_t stream, far_ptr far_dest, uint16_t n) {
  if (!pk_select(stream)) return -1;
  Sel s = sel_load();
  // The destination is set after pk_select, which loads the stream but leaves the old destination
  // in place.
  s.dest = huge_norm(far_dest);
  s.io |= PK_IO_STORE;
  const uint16_t got = fill(s, n);
  sel_store(s);
  return static_cast<int16_t>(got);
}

int32_t pk_size(int16_t stream) {
  if (!pk_select(stream)) return -1;
  return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(ds_rd16(layout_var(G_pk_cur)) + PKR_UNPACKED)));
}

int16_t pk_seek(int16_t stream, int32_t offset, int16_t whence) {
  if (!pk_select(stream)) return -1;
  Sel s = sel_load();
  const int64_t position = rec32(s, PKR_POSITION);
  const int64_t unpacked = ds_rd32(rf(s, PKR_UNPACKED));
  int64_t target = offset;
  // Any whence other than 1 (from the position) or 2 (from the unpacked end) counts from the
  // start.
  if (whence == 1) target = position + offset;
  if (whence == 2) target = unpacked + offset;
  if (target == position) return 0;
  int64_t distance;
  // The data decodes only forwards, so going back means starting over. From position 5000 to 3000
  // the stream is rewound and 3000 bytes are decoded again and dropped.
  if (target < position) {
    if (method_inits_lzw(s.method)) lzw_restart(s);
    set_rec32(s, PKR_CONSUMED, PK_HDR_BYTES);
    my_fseek(s.file, rec32(s, PKR_START) + PK_HDR_BYTES, 0);
    set_rec32(s, PKR_POSITION, 0);
    // Bytes still in the ring belong to the old position and have to go.
    ds_wr8(rf(s, PKR_RING_WR), 0);
    ds_wr8(rf(s, PKR_RING_RD), 0);
    if (target <= 0) return 0;
    distance = target;
  } else {
    // A target past the end stops at the unpacked size; if that gives 0 or less, the loop does
    // nothing.
    distance = std::min(target, unpacked) - position;
  }
  while (distance > 0) {
    const auto piece = static_cast<uint16_t>(std::min<int64_t>(distance, PK_SKIP_PIECE));
    const uint16_t got = fill(s, piece);
    sel_store(s);
    // When the body runs out early this ends the loop, which would otherwise never finish; the
    // result is 0 all the same.
    if (!got) break;
    distance -= got;
  }
  return 0;
}

int16_t pk_close(int16_t stream) {
  if (!pk_select(stream)) return -1;
  // A reader has nothing to write out at the end, so the count set here is the 0 returned below.
  ds_wr16(layout_var(G_pk_count), 0);
  if (!(ds_rd8(layout_var(G_pk_flags)) & PK_MODE_READ)) host_fatal("%s", PK_MSG_CLOSE_WRITER);
  pk_free(stream);
  return static_cast<int16_t>(ds_rd16(layout_var(G_pk_count)));
}

void pk_write(int16_t, far_ptr, uint16_t) { host_fatal("%s", PK_MSG_WRITE); }
int16_t pk_open_mem(int16_t, far_ptr, uint16_t, int32_t) { host_fatal("%s", PK_MSG_OPEN_MEM); }
void pk_nop1() {}
void pk_nop2() {}
