// Loading, indexing, selecting and freeing TTM scripts.
#include "gfx/ttm_load.h"

#include "core/layout.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/packed.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/volume.h"
#include "gfx/mtx.h"
#include "gfx/ttm_update.h"

namespace {

// Loads TTM scripts into DOS memory, indexes their frames and frees them again. ttm_load unpacks
// the script chunk into a block and appends a record for it to a linked list. ttm_index then walks
// that block one instruction at a time through ttm_instr_size, fills the frame table and has
// ttm_new_ctx append a near-heap context for context instructions. RW, RF, RFset and free_current
// work on the current record, so a record has to be selected first, by ttm_load or ttm_find.
// Contexts sit on a list of their own: ttm_free leaves them alone, ttm_free_all releases them.
uint16_t var(int index) { return layout_var(index); }

// The sum is cut to 16 bits and the segment stays as it is: offset FFFEh plus 4 gives 0002h in the
// same segment.
far_ptr far_at(far_ptr p, uint32_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }

far_ptr rec_list() { return ds_rd32(var(G_ttm_rec_list)); }
void set_rec(far_ptr r) { ds_wr32(var(G_ttm_rec), r); }

// The three loader strings of the running program.
struct load_strings {
  uint16_t count_tag, script_tag, mode;
};
load_strings strings_of_program() {
  switch (prog_current_id()) {
    case PROG_INTRO: return {INTRO_TTM_COUNT_TAG, INTRO_TTM_SCRIPT_TAG, INTRO_TTM_MODE};
    case PROG_LM: return {LM_TTM_COUNT_TAG, LM_TTM_SCRIPT_TAG, LM_TTM_MODE};
    default: return {KV_TTM_COUNT_TAG, KV_TTM_SCRIPT_TAG, KV_TTM_MODE};
  }
}

bool intro_or_shell() {
  const int id = prog_current_id();
  return id == PROG_INTRO || id == PROG_LM;
}

// The frame-count chunk's first word, or the default without the chunk.
uint16_t frame_count(uint16_t h, uint16_t tag) {
  if (chunk_find(h, tag, 0) < 0) return TTM_DEFAULT_FRAMES;
  // The word is read into a temporary on the program's own stack, so its value is taken out before
  // dg_sp is put back.
  const uint16_t saved = dg_sp;
  const uint16_t word = stk_alloc(2);
  // A chunk too short for its word counts as missing.
  const uint16_t count = my_fread(word, 2, 1, h) == 1 ? ds_rd16(word) : TTM_DEFAULT_FRAMES;
  dg_sp = saved;
  return count;
}

// Frees the current record's resources and the record itself.
void free_current() {
  // The caller must have selected a record. Slots are zeroed as their contents go, and the record
  // leaves the list before its own block is freed.
  const far_ptr rec = ttm_rec_ptr();
  for (int i = 0; i < TTM_FONT_SLOTS; ++i) {
    const far_ptr slot = far_at(rec, TTM_REC_FONT + 2u * i);
    font_free(static_cast<int16_t>(far_rd16(slot)));
    far_wr16(slot, 0);
  }
  for (int i = 0; i < TTM_BMP_SLOTS; ++i) {
    const far_ptr slot = far_at(rec, TTM_REC_BMP + 2u * i);
    bmp_free(far_rd16(slot));
    far_wr16(slot, 0);
  }
  const uint16_t pending = var(G_ttm_pending_pal);
  for (int i = 0; i < TTM_PAL_SLOTS; ++i) {
    const far_ptr slot = far_at(rec, TTM_REC_PAL + 4u * i);
    const far_ptr pal = far_rd32(slot);
    // The pending palette may be one of this record's. Its pointer is dropped before the palette
    // is freed, or it would point at released memory.
    if (pal == ds_rd32(pending)) ds_wr32(pending, 0);
    pal_free(pal);
    far_wr32(slot, 0);
  }
  for (int i = 0; i < TTM_REGION_SLOTS; ++i) {
    const far_ptr slot = far_at(rec, TTM_REC_REGION + 4u * i);
    if (const far_ptr block = far_rd32(slot)) dos_free(block);
    far_wr32(slot, 0);
  }
  if (const far_ptr table = far_rd32(far_at(rec, TTM_REC_TABLE))) dos_free(table);
  far_wr32(far_at(rec, TTM_REC_TABLE), 0);
  if (const far_ptr script = far_rd32(far_at(rec, TTM_REC_START))) dos_free(script);
  far_wr32(far_at(rec, TTM_REC_START), 0);

  const far_ptr next = far_rd32(far_at(rec, TTM_REC_NEXT));
  if (rec_list() == rec) {
    ds_wr32(var(G_ttm_rec_list), next);
  } else {
    // The list is singly linked, so the predecessor has to be searched for before the record can
    // be taken out of the middle or the end.
    for (far_ptr p = rec_list(); p != 0; p = far_rd32(far_at(p, TTM_REC_NEXT))) {
      if (far_rd32(far_at(p, TTM_REC_NEXT)) == rec) {
        far_wr32(far_at(p, TTM_REC_NEXT), next);
        break;
      }
    }
  }
  far_wr32(far_at(rec, TTM_REC_NEXT), 0);
  dos_free(rec);
}

void close_matrix_if_open() {
  if (ds_rd8(var(G_ttm_mtx_open)) == 0) return;
  mtx_close();
  ds_wr8(var(G_ttm_mtx_open), 0);
}

}  // namespace

far_ptr ttm_rec_ptr() { return ds_rd32(var(G_ttm_rec)); }
uint16_t RW(uint16_t off) { return far_rd16(far_at(ttm_rec_ptr(), off)); }
far_ptr RF(uint16_t off) { return far_rd32(far_at(ttm_rec_ptr(), off)); }
void RFset(uint16_t off, far_ptr v) { far_wr32(far_at(ttm_rec_ptr(), off), v); }
uint16_t ttm_peek(far_ptr p) { return far_rd16(p); }

void ttm_init() {
  // Level 2 keeps ttm_save_bg on its queued copy from back to front, since it copies to a
  // background page only above 2.
  if (ds_rd8(var(G_drv_adapter)) == TTM_ADAPTER_TWO_PAGES) ds_wr16(var(G_ttm_level), 2);
  if (intro_or_shell()) upd_alloc_nodes(TTM_INIT_NODES);
}

int16_t ttm_load(uint16_t file_or_handle) {
  const load_strings s = strings_of_program();
  // A value that is not an open handle is taken as a name. Only a handle opened here is closed
  // again; the caller's stays open on success and failure.
  const bool opened = chunk_is_open(file_or_handle) == 0;
  const uint16_t h = opened ? chunk_open(file_or_handle) : file_or_handle;
  if (h == 0) return -1;
  auto fail = [&](int16_t result) {
    if (opened) chunk_close(h);
    return result;
  };

  const uint16_t count = frame_count(h, s.count_tag);
  if (chunk_find(h, s.script_tag, 0) < 0) return fail(-1);
  const int16_t stream = pk_open(-1, h, s.mode, chunk_size(h));
  if (stream < 0) return fail(opened ? int16_t{-1} : stream);
  const int32_t size = pk_size(stream);
  const far_ptr block = dos_alloc(static_cast<uint32_t>(size), 0, 0);
  if (block == 0) {
    const int16_t closed = pk_close(stream);
    return fail(opened ? int16_t{-1} : closed);
  }
  // One read of a 16-bit count: a script of 64 KiB or more comes back short.
  const int16_t got = pk_read(stream, block, static_cast<uint16_t>(size));
  // Stream and file are finished with at this point, so the later failure returns don't go through
  // fail().
  pk_close(stream);
  if (opened) chunk_close(h);
  // The count comes back as a 16-bit word.
  if (size > 0xFFFF || static_cast<uint16_t>(got) != size) {
    // A count such as 40000 comes back as -25536, and the cast to 16 unsigned bits restores it. A
    // size of 70000 was requested as 4464, so it can't match and is refused.
    dos_free(block);
    return -1;
  }

  const far_ptr rec = dos_alloc(TTM_REC_BYTES, 0, DOS_ALLOC_ZERO);
  if (rec == 0) return -1;
  // New records go to the end, so among records with equal ids ttm_find stops at the one loaded
  // first.
  if (rec_list() == 0) {
    ds_wr32(var(G_ttm_rec_list), rec);
  } else {
    far_ptr last = rec_list();
    while (const far_ptr next = far_rd32(far_at(last, TTM_REC_NEXT))) last = next;
    far_wr32(far_at(last, TTM_REC_NEXT), rec);
  }
  set_rec(rec);
  far_wr16(far_at(rec, TTM_REC_FRAMES), count);
  // One far pointer for each frame and a closing entry that stays 0: 330 frames take 1324 bytes.
  const far_ptr table = dos_alloc(uint32_t{count} * 4 + 4, 0, DOS_ALLOC_ZERO);
  if (table == 0) return -1;
  far_wr32(far_at(rec, TTM_REC_TABLE), table);
  far_wr32(far_at(rec, TTM_REC_START), block);
  // The end is inclusive. With size 0 it lands one byte before the start, which ttm_index
  // recognises as an empty script.
  far_wr32(far_at(rec, TTM_REC_END), far_at(block, static_cast<uint32_t>(size) - 1));
  far_wr16(far_at(rec, TTM_REC_ID), 0);
  return 1;
}

int16_t ttm_find(uint16_t id) {
  for (far_ptr p = rec_list(); p != 0; p = far_rd32(far_at(p, TTM_REC_NEXT))) {
    // The selection moves along with the search, so a failed lookup also loses the record that was
    // current before.
    set_rec(p);
    if (far_rd16(far_at(p, TTM_REC_ID)) == id) return 1;
  }
  set_rec(0);
  return 0;
}

int32_t ttm_instr_size(far_ptr p, uint16_t end) {
  // Positions are summed in 32 bits, so an instruction reaching past the segment's end compares as
  // beyond `end` instead of wrapping.
  const uint32_t at = far_off(p);
  const uint16_t op = far_rd16(p);
  const uint16_t nibble = op & 0x0F;
  uint32_t size = 0;
  // Both polygon opcodes also end in Fh, so they must be tested before the string case. A count of
  // 3 gives 4 + 12 = 16 bytes.
  if (op == TTM_OP_POLY_A || op == TTM_OP_POLY_B) {
    if (at + 3 > end) return -1;
    size = 4 + 4u * far_rd16(far_at(p, 2));
  } else if (nibble == TTM_NIBBLE_STRING) {
    // The string's NUL must lie inside the script.
    uint32_t n = 0;
    for (;; ++n) {
      if (at + 2 + n > end) return -1;
      if (far_rd8(far_at(p, 2 + n)) == 0) break;
    }
    // Opcode, characters, NUL and padding: strings of 2 and of 3 characters both give 6 bytes.
    size = 2 + ((n + 2) & ~1u);
  } else if (nibble <= TTM_NIBBLE_MAX_WORDS) {
    size = 2 + 2u * nibble;
  } else {
    return 0;
  }
  if (at + size - 1 > end) return -1;
  return static_cast<int32_t>(size);
}

int16_t ttm_index(uint16_t id) {
  if (!ttm_find(id)) return 0;
  const far_ptr start = RF(TTM_REC_START);
  if (start == 0) return 0;
  const uint16_t count = RW(TTM_REC_FRAMES);
  const far_ptr table = RF(TTM_REC_TABLE);
  for (uint32_t i = 0; i <= count; ++i) far_wr32(far_at(table, 4 * i), 0);
  const uint16_t end = far_off(RF(TTM_REC_END));

  uint16_t frame = 0;
  // A script of no frames counts as indexed without being scanned.
  if (frame == count) return 1;
  bool frame_start = true;
  uint32_t pos = far_off(start);
  // The scan covers the script's bytes only: an empty script (its last
  // byte just before its first) is not scanned.
  const bool empty = static_cast<uint16_t>(end + 1) == far_off(start);
  for (;;) {
    // An opcode word needs two bytes, so no instruction can begin on the last one.
    if (empty || pos >= end) return 0;
    const far_ptr p = make_far(far_seg(start), static_cast<uint16_t>(pos));
    if (frame_start) {
      // The entry is written at the frame's first instruction, which is the end marker itself when
      // the frame is empty.
      far_wr32(far_at(table, 4u * frame), p);
      frame_start = false;
    }
    const uint16_t op = far_rd16(p);
    if (op == TTM_OP_END_FRAME) {
      pos += 2;
      // Scanning stops at the last counted frame; anything behind it is neither checked nor
      // searched for contexts.
      if (++frame == count) return 1;
      frame_start = true;
      continue;
    }
    if (op == TTM_OP_CONTEXT && pos + 3 <= end) ttm_new_ctx(static_cast<int16_t>(frame), id, far_rd16(far_at(p, 2)));
    const int32_t size = ttm_instr_size(p, end);
    if (size == 0) return -1;
    if (size < 0) return 0;
    pos += static_cast<uint32_t>(size);
  }
}

void ttm_new_ctx(int16_t frame, uint16_t id, uint16_t number) {
  const uint16_t ctx = rtl_malloc(TTM_CTX_BYTES);
  // A failed allocation is stored too: `ttm_ctx` becomes 0 and the list stays unchanged.
  ds_wr16(var(G_ttm_ctx), ctx);
  if (ctx == 0) return;
  const uint16_t list = var(G_ttm_ctx_list);
  if (ds_rd16(list) == 0) {
    ds_wr16(list, ctx);
  } else {
    uint16_t last = ds_rd16(list);
    while (const uint16_t next = ds_rd16(static_cast<uint16_t>(last + TTM_CTX_NEXT))) last = next;
    ds_wr16(static_cast<uint16_t>(last + TTM_CTX_NEXT), ctx);
  }
  // The block is linked in before it is cleared; clearing also zeroes its next field, which ends
  // the list.
  for (uint16_t i = 0; i < TTM_CTX_BYTES; ++i) ds_wr8(static_cast<uint16_t>(ctx + i), 0);
  ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_ID), id);
  ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_NUMBER), number);
  ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_FRAME), static_cast<uint16_t>(frame));
  ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_FRAME2), static_cast<uint16_t>(frame));
  ds_wr16(static_cast<uint16_t>(ctx + TTM_CTX_MINUS1), 0xFFFF);
}

far_ptr ttm_skip_str(far_ptr p) {
  uint32_t n = 0;
  // At most one segment: a string without its NUL ends there.
  while (n < 0xFFFF && far_rd8(far_at(p, n)) != 0) ++n;
  // Here p is the string itself, without an opcode: an empty string advances by 2, one of two
  // characters by 4.
  return far_at(p, (n + 2) & ~1u);
}

int16_t ttm_free(uint16_t id) {
  if (!ttm_find(id)) return 0;
  close_matrix_if_open();
  free_current();
  return 1;
}

void ttm_free_all() {
  // free_current unlinks the head, so each pass sees a new one until the list is empty.
  while (const far_ptr head = rec_list()) {
    set_rec(head);
    close_matrix_if_open();
    free_current();
  }
  uint16_t ctx = ds_rd16(var(G_ttm_ctx_list));
  while (ctx != 0) {
    // The link lies inside the block, so it is read before the block is freed.
    const uint16_t next = ds_rd16(static_cast<uint16_t>(ctx + TTM_CTX_NEXT));
    rtl_free(ctx);
    ctx = next;
  }
  ds_wr16(var(G_ttm_ctx_list), 0);
  ds_wr16(var(G_ttm_ctx), 0);
}

void ttm_shutdown() {
  if (intro_or_shell()) upd_free_all();
  ttm_free_all();
}
