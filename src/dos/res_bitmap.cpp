// Bitmap sets: freeing and counting them, and the BMP loaders.
#include "dos/res_bitmap.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_internal.h"
#include "dos/scn_encode.h"
#include "dos/volume.h"
#include "dos/vqt_unpack.h"

// Loads, counts and frees bitmap sets: near tables of frame headers over a block of pixels.
// bmp_load picks the form by the chunks it finds: whole_chunk keeps coded data and points the
// frames into it, unpack_vqt decodes to plain pixels, and a resource with neither BMP:SCN: nor
// BMP:OFF: goes to bmp_load_planes, which works through driver slots. Sizes from BMP:INF: are
// needed before frames can be laid out. Near temporaries are taken at dg_sp, which is put back
// afterwards, and a failed load frees its block and table. bmp_free relies on the first frame's
// segment being the block's own.
void bmp_free(uint16_t set) {
  if (set == 0) return;
  const uint16_t first = ds_rd16(set);
  if (first != 0) {
    const uint16_t seg = ds_rd16(first);  // the first frame's pixel segment
    if (seg != 0) dos_free(make_far(seg, 0));
  }
  bmp_free_table(set);
}

void bmp_free_table(uint16_t set) {
  if (set == 0) return;
  // The headers are one allocation that the first entry points at, so two frees release the table.
  // The entry has to be read before the array holding it is freed.
  rtl_free(ds_rd16(set));
  rtl_free(set);
}

int16_t bmp_count(uint16_t set) {
  if (set == 0) return 0;
  // The walk ends at the zero word that alloc_set puts after the last frame; the cap keeps n
  // within int16_t if no zero word turns up.
  int16_t n = 0;
  while (n < 0x7FFF && ds_rd16(static_cast<uint16_t>(set + 2 * n)) != 0) ++n;
  return n;
}

int16_t intro_bmp_count(uint16_t set) { return bmp_count(set); }
int16_t lm_bmp_count(uint16_t set) { return bmp_count(set); }
int16_t kv_bmp_count(uint16_t set) { return bmp_count(set); }

namespace {

using res::chunk_file;
using res::find;

constexpr uint16_t SLOT_SAVE = CHUNK_SLOT_BYTES;

uint16_t frame_at(uint16_t set, uint16_t i) { return ds_rd16(static_cast<uint16_t>(set + 2 * i)); }
uint16_t hdr16(uint16_t f, uint16_t field) { return ds_rd16(static_cast<uint16_t>(f + field)); }
void set_hdr16(uint16_t f, uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(f + field), v); }
constexpr uint16_t F_SEG = 0, F_OFF = 2, F_TYPE = 4, F_W = 6, F_H = 8;

void set_types(uint16_t set, uint16_t n, int16_t type) {
  for (uint16_t i = 0; i < n; ++i) set_hdr16(frame_at(set, i), F_TYPE, static_cast<uint16_t>(type));
}
void set_pixels(uint16_t f, far_ptr p) {
  // Normalising brings the offset below 16, so even the largest frame stays in its segment: 15 +
  // FFF0h is FFFFh.
  p = huge_norm(p);
  set_hdr16(f, F_SEG, far_seg(p));
  set_hdr16(f, F_OFF, far_off(p));
}
far_ptr pixels_of(uint16_t f) { return make_far(hdr16(f, F_SEG), hdr16(f, F_OFF)); }
uint32_t frame_bytes(uint16_t f) { return uint32_t{hdr16(f, F_W)} * hdr16(f, F_H); }

// A read into the data segment; false when fewer bytes came.
bool read_near(uint16_t buf, uint16_t n, uint16_t h) { return n == 0 || my_fread(buf, 1, n, h) == n; }
// The value is stored even after a short read, so callers must test the result before using it.
// The temporary is needed because my_fread fills a near buffer.
bool read_u16(uint16_t h, uint16_t* v) {
  const uint16_t saved = dg_sp;
  const uint16_t b = stk_alloc(2);
  const bool ok = read_near(b, 2, h);
  *v = ds_rd16(b);
  dg_sp = saved;
  return ok;
}
bool read_u32(uint16_t h, uint32_t* v) {
  const uint16_t saved = dg_sp;
  const uint16_t b = stk_alloc(4);
  const bool ok = read_near(b, 4, h);
  *v = ds_rd32(b);
  dg_sp = saved;
  return ok;
}

// The product is taken in 32 bits: 320 x 205 is 65600, which 16 bits would turn into 64 and let
// through.
bool frame_fits(uint16_t w, uint16_t h) { return w <= 0x7FFF && h <= 0x7FFF && uint32_t{w} * h <= BMP_FRAME_MAX; }

// The array of n + 1 words and the n zeroed headers, the array pointing at
// each; 0 when either allocation fails (nothing left allocated).
uint16_t alloc_set(uint16_t n) {
  const uint16_t list = res::near_calloc(static_cast<uint16_t>(n + 1), 2);
  if (!list) return 0;
  const uint16_t hdrs = res::near_calloc(n, BMP_HDR_BYTES);
  if (!hdrs) {
    rtl_free(list);
    return 0;
  }
  // Callers test count_fits first, which allows at most 6552 frames, so the 10-byte steps through
  // the header block do not wrap.
  for (uint16_t i = 0; i < n; ++i) ds_wr16(static_cast<uint16_t>(list + 2 * i), static_cast<uint16_t>(hdrs + BMP_HDR_BYTES * i));
  ds_wr16(static_cast<uint16_t>(list + 2 * n), 0);
  return list;
}

// Room for the headers and the array in 16 bits.
bool count_fits(uint16_t n) { return n >= 1 && uint32_t{n} * BMP_HDR_BYTES <= 0xFFF0; }

// Frees the pixel block (when one was allocated), the headers and the array.
void drop(uint16_t set, far_ptr block) {
  // The block is passed in rather than read from the first frame, because a load can fail before
  // any frame points at it.
  if (block) dos_free(block);
  bmp_free_table(set);
}

// Reads a packed stream into far memory up to `room` bytes in pieces of
// at most `piece` bytes; the bytes delivered.
uint32_t unpack_into(int16_t s, far_ptr dst, uint32_t room, uint16_t piece) {
  uint32_t got = 0;
  while (got < room) {
    const auto want = static_cast<uint16_t>(std::min<uint32_t>(piece, room - got));
    // The count comes back as int16_t with 0 or less ending the loop, so a piece must not exceed
    // 7FFFh. The destination is normalised again for each piece, which lets the whole run past 64
    // KB.
    const int16_t n = pk_read(s, huge_norm(huge_add(dst, got)), want);
    if (n <= 0) break;
    got += static_cast<uint16_t>(n);
    if (static_cast<uint16_t>(n) < want) break;
  }
  return got;
}

// The stream is bounded by the size of the current chunk, so h must still stand at the chunk that
// was just found.
int16_t open_stream(uint16_t h) {
  const uint16_t saved = dg_sp;
  const int16_t s = pk_open(0, h, ds_lit("r"), chunk_size(h));
  dg_sp = saved;
  return s;
}

// Step 6 of bmp_load: the frames of the VQT: chunk (positioned at its body)
// unpacked into one block of plain pixels.
bool unpack_vqt(uint16_t h, uint16_t set, uint16_t n, far_ptr* block_out) {
  const uint16_t saved = dg_sp;
  const uint16_t word = stk_alloc(2);
  const uint32_t total = drv_call_bm_size(set, word);
  dg_sp = saved;
  // Once the block exists it is handed out through block_out, so that bmp_load can release it
  // whatever happens later.
  const far_ptr block = dos_alloc(total ? total : 1, 0, 0);
  if (!block) return false;
  *block_out = block;
  set_types(set, n, BMP_TYPE_UNPACKED);
  uint32_t at = 0;
  uint32_t j = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t f = frame_at(set, i);
    set_pixels(f, huge_add(block, at));
    at += frame_bytes(f);
    // Frames lie end to end in the block. j keeps the largest value slot 6 gives for a frame, the
    // least buffer size accepted when the chunk cannot be held whole.
    j = std::max<uint32_t>(j, static_cast<uint16_t>(res::drv_slot(6, hdr16(f, F_W), hdr16(f, F_H))));
  }
  const uint16_t rec = stk_alloc(VQT_MEM_REC_BYTES);
  // The decoder's record lives on the near stack and is published through G_vqt_ctx, so dg_sp may
  // go back only after the last frame is decoded.
  ds_wr16(layout_var(G_vqt_ctx), rec);
  uint32_t m = static_cast<uint32_t>(chunk_size(h));
  const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  uint32_t len = std::min(largest, m);
  // With the whole chunk in memory nothing has to slide, so the minimum is dropped. Otherwise the
  // buffer is a window over the chunk and must hold at least j bytes.
  if (m <= largest) {
    j = 0;
  } else {
    // The sliding buffer moves its rest with 16-bit copies.
    len = std::min<uint32_t>(len, BMP_FRAME_MAX);
  }
  far_ptr buf = len >= j ? dos_alloc(len ? len : 1, 0, 0) : 0;
  bool shared = false;
  if (!buf) {
    // The shared scratch is the fallback when the window is too small or its allocation fails, and
    // it serves only if j fits its 15028 bytes.
    const far_ptr scratch = ds_rd32(layout_var(G_pk_shared_scratch));
    if (scratch == 0 || j > PK_SCRATCH_VQT) {
      dg_sp = saved;
      return true;  // the frames keep their unwritten pixels
    }
    buf = scratch;
    len = std::min<uint32_t>(PK_SCRATCH_VQT, m);
    shared = true;
  }
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
  ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), buf);
  read_far_block(buf, len, h);
  // From here m counts the chunk's bytes not yet read from the file; it is 0 when the buffer took
  // them all.
  m -= len;
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t f = frame_at(set, i);
    vqt_mem_frame(rec, pixels_of(f), hdr16(f, F_W), hdr16(f, F_H));
    // Each frame's code starts on a byte boundary, so the bits used are rounded up: 1001 bits make
    // k = 126 bytes. The cap at len keeps the moves below inside the buffer.
    const uint32_t k = std::min<uint32_t>((ds_rd32(static_cast<uint16_t>(rec + VQT_BITPOS)) + 7) / 8, len);
    ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
    if (m > 0) {
      // The unused rest moves to the front and the gap is refilled. With len 15028 and k 5000,
      // 10028 bytes move down and up to 5000 new ones are read in at offset 10028, so VQT_DATA can
      // stay at the buffer's start.
      far_copy(buf, huge_add(buf, k), static_cast<uint16_t>(len - k));
      const uint32_t more = std::min({k, len, m});
      read_far_block(huge_norm(huge_add(buf, len - k)), more, h);
      m -= more;
    } else {
      // With nothing left in the file the data pointer steps over the used bytes instead, which
      // saves the move. The buffer's own address stays in buf for the free below.
      const far_ptr data = ds_rd32(static_cast<uint16_t>(rec + VQT_DATA));
      ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), huge_norm(huge_add(data, k)));
    }
  }
  // The scratch belongs to whoever set the shared pointer, so only a buffer allocated here is
  // freed.
  if (!shared) dos_free(buf);
  dg_sp = saved;
  return true;
}

// Step 5 of bmp_load: the whole chunk (positioned at its body) in one
// block, each frame at its offset from "BMP:OFF:".
bool whole_chunk(uint16_t h, uint16_t set, uint16_t n, far_ptr* block_out) {
  const int32_t size = chunk_size(h);
  if (size <= 0) return false;
  const far_ptr block = dos_alloc(static_cast<uint32_t>(size), 0, 0);
  if (!block) return false;
  *block_out = block;
  if (!read_far_block(block, static_cast<uint32_t>(size), h)) return false;
  // The offsets are looked up after the body has been read, because the search moves the handle
  // away from it. A failure from here on leaves the block to the caller's drop.
  if (find(h, "BMP:OFF:") < 0) return false;
  for (uint16_t i = 0; i < n; ++i) {
    uint32_t off = 0;
    if (!read_u32(h, &off)) return false;
    // Every frame starts inside the chunk, the first at its start, so
    // that the first frame names the block that bmp_free releases.
    if (off >= static_cast<uint32_t>(size) || (i == 0 && off >= 16)) return false;
    set_pixels(frame_at(set, i), huge_add(block, off));
  }
  return true;
}

}  // namespace

int16_t bmp_info_list(uint16_t h, uint16_t count, uint16_t set_word) {
  if (find(h, "BMP:INF:") < 0) return 0;
  uint16_t n = 0;
  if (!read_u16(h, &n) || !count_fits(n)) return 0;
  const uint16_t set = alloc_set(n);
  if (!set) return 0;
  const far_ptr tmp = dos_alloc(4u * n, 0, 0);
  bool ok = tmp != 0 && read_far_block(tmp, 4u * n, h);
  for (uint16_t i = 0; ok && i < n; ++i) {
    // The chunk lists the widths first and then the heights. With n = 3, frame 1 has its width at
    // byte 2 and its height at byte 8.
    const uint16_t w = far_rd16(huge_add(tmp, 2u * i)), ht = far_rd16(huge_add(tmp, 2u * (n + i)));
    ok = frame_fits(w, ht);
    set_hdr16(frame_at(set, i), F_W, w);
    set_hdr16(frame_at(set, i), F_H, ht);
  }
  if (tmp) dos_free(tmp);
  if (!ok) {
    bmp_free_table(set);
    return 0;
  }
  // Both words are written only on success, so a failed call leaves the caller's values alone.
  ds_wr16(count, n);
  ds_wr16(set_word, set);
  return 1;
}

uint16_t bmp_load(uint16_t file_or_handle) {
  const chunk_file f(file_or_handle);
  if (!f.h) return 0;
  const uint16_t h = f.h;
  const uint16_t saved = dg_sp;
  const uint16_t first = stk_alloc(SLOT_SAVE), at_scn = stk_alloc(SLOT_SAVE);
  const uint16_t count_w = stk_alloc(2), set_w = stk_alloc(2);
  ds_wr16(set_w, 0);
  // The starting position is kept because looking for SCN: or OFF: moves the handle, and BMP:INF:
  // must then be searched from the start again.
  chunk_save(first, h);
  uint16_t set = 0, n = 0;
  far_ptr block = 0;
  bool ok = false;
  // set stays 0 when this fails, which tells the cleanup below that there is nothing to drop.
  auto info = [&] {
    if (!bmp_info_list(h, count_w, set_w)) return false;
    set = ds_rd16(set_w);
    n = ds_rd16(count_w);
    return true;
  };
  if (find(h, "BMP:SCN:") >= 0) {
    // whole_chunk reads from the current position, so the place of the SCN: body is saved here and
    // restored once the sizes are known.
    chunk_save(at_scn, h);
    chunk_restore(first);
    if (info()) {
      set_types(set, n, BMP_TYPE_SCN);
      chunk_restore(at_scn);
      ok = whole_chunk(h, set, n, &block);
    }
  } else if (find(h, "BMP:OFF:") < 0) {
    dg_sp = saved;
    return bmp_load_planes(h);
  } else {
    uint16_t w = 0;
    // The first word of BMP:OFF: selects the VQT handling. Zero means a table of 32-bit offsets
    // follows, its first entry starting with this very word, and the frames stay coded; any other
    // value has them unpacked now.
    if (read_u16(h, &w)) {
      chunk_restore(first);
      if (info()) {
        set_types(set, n, BMP_TYPE_VQT);
        if (find(h, "BMP:VQT:") >= 0) ok = w == 0 ? whole_chunk(h, set, n, &block) : unpack_vqt(h, set, n, &block);
      }
    }
  }
  if (!ok) {
    if (set) drop(set, block);
    dg_sp = saved;
    return 0;
  }
  for (uint16_t i = 0; i < n; ++i) set_pixels(frame_at(set, i), pixels_of(frame_at(set, i)));
  if (find(h, "BMP:RLE:") >= 0) bmp_to_scn(set, 16);
  // This comes after the conversion, so the opaque type is the one that stays when both chunks are
  // present.
  if (find(h, "BMP:SCL:") >= 0) set_types(set, n, BMP_TYPE_OPAQUE);
  dg_sp = saved;
  return set;
}

uint16_t bmp_load_planes(uint16_t file_or_handle) {
  const chunk_file f(file_or_handle);
  if (!f.h) return 0;
  const uint16_t h = f.h;
  if (find(h, "BMP:INF:") < 0) return 0;
  uint16_t n = 0;
  if (!read_u16(h, &n) || !count_fits(n)) return 0;
  const uint16_t set = alloc_set(n);
  if (!set) return 0;
  // Widths, then heights; the flight program also takes one width and one
  // height for every frame.
  const bool one_size = prog_current_id() == PROG_KV && chunk_size(h) - 2 < 4 * int32_t{n};
  bool ok = true;
  for (uint16_t pass = 0; ok && pass < 2; ++pass) {
    uint16_t v = 0;
    for (uint16_t i = 0; ok && i < n; ++i) {
      // With one size for all, v keeps the value read for frame 0 and the later frames copy it.
      if (!one_size || i == 0) ok = read_u16(h, &v);
      set_hdr16(frame_at(set, i), pass == 0 ? F_W : F_H, v);
    }
  }
  for (uint16_t i = 0; ok && i < n; ++i) ok = frame_fits(hdr16(frame_at(set, i), F_W), hdr16(frame_at(set, i), F_H));
  uint32_t total = 0;
  far_ptr block = 0, second = 0;
  if (ok) {
    const uint16_t saved = dg_sp;
    const uint16_t word = stk_alloc(2);
    total = drv_call_bm_size(set, word);
    const uint16_t extra = ds_rd16(word);
    dg_sp = saved;
    // The BIN: plane's bytes are counted in 16 bits by the driver's layout;
    // an odd total gets a spare byte, which the last byte's second pixel
    // takes.
    ok = total > 0 && (total + 1) / 2 <= 0xFFFF && (block = dos_alloc(total + (total & 1), 0, 0)) != 0;
    if (ok && extra != 0) ok = (second = dos_alloc(extra, 0, 0)) != 0;
  }
  const uint16_t scratch_var = layout_var(G_pk_shared_scratch);
  uint16_t own_scratch = 0;
  // A scratch already in place is used as it is. Otherwise one is made for this load, and failing
  // to get it does not fail the load.
  if (ok && ds_rd32(scratch_var) == 0) {
    // The probe takes 15556 bytes and gives them back, so the 15044-byte scratch is made only if
    // another 512 could be had as well.
    const uint16_t probe = res::near_alloc(PK_SCRATCH_CHECK);
    if (probe) {
      rtl_free(probe);
      own_scratch = res::near_alloc(PK_SCRATCH_BYTES);
    }
    // The pointer is moved up to the next paragraph so that its offset is 0: near offset 1234h
    // gives paragraph 124h, 12 bytes in. At most 16 bytes are lost, which leaves the 15028 of
    // PK_SCRATCH_VQT.
    if (own_scratch)
      ds_wr32(scratch_var, make_far(static_cast<uint16_t>(cur_dgroup + own_scratch / 16 + 1), 0));
  }
  int16_t s = -1;
  if (ok) ok = find(h, "BMP:BIN:") >= 0 && (s = open_stream(h)) >= 0;
  if (ok) {
    // BIN: holds two pixels a byte, so half the total, rounded up, is read to the front of the
    // block. Slot 14 then gets the number of bytes that really came.
    const uint32_t got = unpack_into(s, block, (total + 1) / 2, BMP_PIECE);
    res::drv_slot(14, set, block, static_cast<uint16_t>(got));
    pk_close(s);
  }
  // The second plane is optional: when its chunk, stream or buffer is not to be had, the set is
  // still returned with what slot 14 made.
  if (ok && ds_rd8(layout_var(G_drv_dac_flag)) != 0) {
    const bool vga = find(h, "BMP:VGA:") >= 0;
    const bool amg = !vga && find(h, "BMP:AMG:") >= 0;
    if ((vga || amg) && (s = open_stream(h)) >= 0) {
      uint16_t size = BMP_PIECE;
      far_ptr buf = 0;
      while (size > 0 && (buf = dos_alloc(size, 0, 0)) == 0) size /= 2;
      if (buf) {
        // Each piece covers twice the buffer's size in pixels.
        far_ptr pix = block;
        uint32_t done = 0;
        // An AMG: byte grows to four in the same buffer, so only a quarter of it may be filled by
        // a read.
        const uint16_t piece = vga ? size : static_cast<uint16_t>(size / 4);
        while (piece > 0 && done < total) {
          // The merge stops at the end of the pixels (spare byte included).
          const uint32_t left = (total - done + 1) / 2;
          const uint32_t room = vga ? left : (left + 3) / 4;
          const auto want = static_cast<uint16_t>(std::min<uint32_t>(piece, room));
          if (want == 0) break;
          const int16_t got = pk_read(s, buf, want);
          if (got <= 0) break;
          uint16_t count = static_cast<uint16_t>(got);
          // Expansion can overshoot the end. With 10 pixels left, left is 5 and room is 2; the 2
          // bytes become 8, and the count is cut back to 5.
          if (amg) {
            amiga_to_nibbles(buf, buf, count);
            count = static_cast<uint16_t>(std::min<uint32_t>(4u * count, left));
          }
          res::drv_slot(15, buf, pix, count);
          pix = huge_norm(huge_add(pix, 2u * size));
          done += 2u * size;
          // A short piece is the end of the stream, tested only after its bytes have been merged.
          if (got < want) break;
        }
        dos_free(buf);
      }
      pk_close(s);
    }
  }
  // The shared pointer is cleared along with the free, since a later load would otherwise take the
  // released memory for a scratch.
  if (own_scratch) {
    rtl_free(own_scratch);
    ds_wr32(scratch_var, 0);
  }
  if (second) dos_free(second);
  if (!ok) {
    drop(set, block);
    return 0;
  }
  return set;
}

namespace {

// The flight program's far read, any length.
uint32_t kv_far_read(far_ptr dst, uint32_t n, uint16_t h) {
  const uint16_t saved = dg_sp;
  const uint16_t tmp = stk_alloc(KV_FAR_READ_PIECE);
  uint32_t done = 0;
  // Fifty bytes go as 20, 20 and 10. The copy normalises the address for each byte, so dst may
  // cross a segment boundary, and a short read ends the loop with the bytes so far counted.
  while (done < n) {
    const auto want = static_cast<uint16_t>(std::min<uint32_t>(KV_FAR_READ_PIECE, n - done));
    const uint16_t got = my_fread(tmp, 1, want, h);
    for (uint16_t i = 0; i < got; ++i) far_wr8(huge_norm(huge_add(dst, done + i)), ds_rd8(static_cast<uint16_t>(tmp + i)));
    done += got;
    if (got < want) break;
  }
  dg_sp = saved;
  return done;
}

}  // namespace

int16_t read_far_block(far_ptr dst, uint32_t n, uint16_t h) {
  if (n == 0) return 1;
  if (prog_current_id() == PROG_KV) return kv_far_read(dst, n, h) == n ? 1 : 0;
  // The block is read as one item of n bytes, so a partial read counts as 0 items and reports
  // failure.
  return my_hread(dst, n, 1, h) == 1 ? 1 : 0;
}

uint32_t kv_fread_far_4bb7(far_ptr dst, uint16_t size, uint16_t count, uint16_t h) {
  return kv_far_read(dst, uint32_t{size} * count, h);
}

uint32_t drv_call_bm_size(uint16_t set, uint16_t word) { return res::drv_slot(13, set, word); }

void amiga_to_nibbles(far_ptr src, far_ptr dst, uint16_t n) {
  // Byte k expands to 4k through 4k + 3, never below k, so going down leaves the unread bytes
  // intact when both blocks are the same. B4h becomes 10h, 11h, 01h, 00h.
  for (uint32_t k = n; k-- > 0;) {
    const uint8_t b = far_rd8(huge_norm(huge_add(src, k)));
    for (uint32_t j = 0; j < 4; ++j) {
      const int hi = 7 - 2 * static_cast<int>(j), lo = hi - 1;
      const auto v = static_cast<uint8_t>(((b >> hi) & 1) << 4 | ((b >> lo) & 1));
      far_wr8(huge_norm(huge_add(dst, 4 * k + j)), v);
    }
  }
}

namespace {

// The constant exists for its initialiser, which registers these functions so that they can be
// called through code pointers.
[[maybe_unused]] const bool res_bitmap_codeptrs = [] {
  codeptr_register_shared(F_bmp_free, codeptr_thunk<bmp_free>);
  codeptr_register_shared(F_bmp_free_table, codeptr_thunk<bmp_free_table>);
  codeptr_register_shared(F_bmp_info_list, codeptr_thunk<bmp_info_list>);
  codeptr_register_shared(F_bmp_load, codeptr_thunk<bmp_load>);
  codeptr_register_shared(F_bmp_load_planes, codeptr_thunk<bmp_load_planes>);
  codeptr_register_shared(F_amiga_to_nibbles, codeptr_thunk<amiga_to_nibbles>);
  codeptr_register_shared(F_far_copy, codeptr_thunk<far_copy>);
  return true;
}();

}  // namespace
