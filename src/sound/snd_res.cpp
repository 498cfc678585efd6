// Sound memory, resources with their per-device track tables, the record
// list and the loading of sounds from chunk files.
#include <cstdio>
#include <cstring>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/packed.h"
#include "dos/volume.h"
#include "sound/snd_api.h"
#include "sound/snd_internal.h"

// ---- Memory -----------------------------------------------------------------------

static bool near_kind(uint16_t kind) { return kind == 6 || kind == 8; }

// Kinds 6 and 8 come from the running program's near heap and are returned as far pointers into
// its data segment; the length is cut to 16 bits there. The other kinds are DOS memory. Failure
// returns 0 and sets error 1.
far_ptr snd_alloc(uint32_t length, uint16_t kind) {
  far_ptr p = 0;
  if (near_kind(kind)) {
    uint16_t off = 0;
    switch (prog_current_id()) {
      case PROG_INTRO: off = intro_lib_malloc(static_cast<uint16_t>(length)); break;
      case PROG_LM: off = lib_realloc(static_cast<uint16_t>(length)); break;
      default: off = safe_malloc(static_cast<uint16_t>(length)); break;
    }
    p = off ? make_far(cur_dgroup, off) : 0;
  } else {
    // Callers rely on the zero fill for fields they never set, such as those of a new node or
    // record.
    const bool zero = kind == 2 || kind == 3 || kind == 4 || kind == 7;
    p = dos_alloc(length, 0, zero ? DOS_ALLOC_ZERO : 0);
  }
  if (p == 0)
    snd_set_error(1);
  return p;
}

// The kind must be the one given to snd_alloc, since it alone decides which heap gets the block
// back.
void snd_free(far_ptr p, uint16_t kind) {
  if (!near_kind(kind)) {
    dos_free(p);
    return;
  }
  switch (prog_current_id()) {
    case PROG_INTRO: intro_lib_free(far_off(p)); break;
    case PROG_LM: lib_free(far_off(p)); break;
    default: kv_lib_free(far_off(p)); break;
  }
}

// ---- Reading ----------------------------------------------------------------------

int snd_device_code() {
  // Turns the driver number into the device byte that res_find_track looks for. The answer -1
  // makes snd_res_read give up on a filtered load.
  const auto no = static_cast<int16_t>(ds_rd16(snd_var(G_snd_drv_no)));
  switch (no) {
    case 0: return 18;
    case 1: case 5: case 6: return 19;
    case 2: case 4: case 7: return 0;
    case 3: return 12;
    case 126: return ds_rd8(snd_var0(G_snd_play7e));
    default: return -1;
  }
}

namespace {

// One byte of a stream through a scratch byte of the data segment.
struct stream_bytes {
  int16_t stream;
  uint16_t scratch;
  bool ok = true;
  // A failed read returns FFh, which is also the end mark of the lists, and ok stays false from
  // then on, so callers can tell the two apart.
  uint8_t u8() {
    if (pk_read(stream, make_far(cur_dgroup, scratch), 1) != 1) {
      ok = false;
      return 0xFF;
    }
    return ds_rd8(scratch);
  }
  uint16_t u16() {
    // The low byte is read in its own statement, because the order of two reads within one
    // expression is not certain. Bytes 34h 12h give 1234h.
    const uint8_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
  }
  void skip(unsigned n) {
    for (unsigned i = 0; i < n; ++i)
      u8();
  }
};

// The scratch byte comes from the data segment's stack, so the caller saves dg_sp before this call
// and restores it when done.
stream_bytes bytes_of(int16_t stream) {
  return {stream, stk_alloc(2)};
}

// Reads n bytes to p in pieces (the stream's count is 16-bit); the count
// delivered.
uint32_t read_into(int16_t stream, far_ptr p, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    // Pieces of at most 4000h keep the signed 16-bit count positive: 40000 bytes are read as
    // 16384, 16384 and 7232.
    const uint32_t want = n - got > 0x4000 ? 0x4000 : n - got;
    const int16_t r = pk_read(stream, huge_add(p, got), static_cast<uint16_t>(want));
    if (r <= 0)
      break;
    got += static_cast<uint32_t>(r);
  }
  return got;
}

}  // namespace

// The block is sized by pk_size, not by length. size_var may be 0 when the size is not wanted, and
// is written only on success.
far_ptr snd_read_all(uint16_t file, int32_t length, uint16_t size_var, uint16_t kind) {
  const int16_t s = pk_open(0, file, snd_var0(G_snd_rd_mode), length);
  if (s < 0)
    return 0;
  const auto size = static_cast<uint32_t>(pk_size(s));
  const far_ptr p = snd_alloc(size, kind);
  if (p == 0) {
    pk_close(s);
    return 0;
  }
  // A widening: the DOS program compared the count read with the size in 16
  // bits, so only streams below 64 KiB loaded whole. Here the whole stream
  // is read and its count compared in 32 bits, so that a stream of 64 KiB
  // or more loads, and one read short is not taken as loaded.
  if (read_into(s, p, size) != size) {
    snd_free(p, kind);
    pk_close(s);
    return 0;
  }
  pk_close(s);
  if (size_var)
    ds_wr32(size_var, size);
  return p;
}

// Walks the device lists behind the 84h mark. On a match the stream is left just after the device
// byte, where chlist_read must start; reading anything in between would break that.
int16_t res_find_track(int16_t stream, uint8_t device) {
  const uint16_t saved = dg_sp;
  stream_bytes in = bytes_of(stream);
  int16_t found = 0;
  if (in.u8() == 0x84) {
    in.skip(1);
    for (;;) {
      const uint8_t d = in.u8();
      if (!in.ok || d == 0xFF)
        break;
      if (d == device) {
        found = 1;
        break;
      }
      // Passes over another device's tracks: b is the first byte of a six-byte entry and five more
      // follow, until FFh ends the list.
      for (uint8_t b = in.u8(); in.ok && b != 0xFF; b = in.u8())
        in.skip(5);
    }
  }
  dg_sp = saved;
  return found;
}

// Track list node: {u16 offset, u16 size, far_ptr next}.
inline constexpr uint16_t TN_OFFSET = 0, TN_SIZE = 2, TN_NEXT = 4, TN_BYTES = 8;

// Keeps the list in rising order of offset and returns its head, which may be the new node. Adding
// 20 to 10, 30 gives 10, 20, 30; a node with an equal offset goes in front.
far_ptr chlist_insert(far_ptr list, far_ptr node) {
  const uint16_t off = far_rd16(node + TN_OFFSET);
  if (list == 0 || off <= far_rd16(list + TN_OFFSET)) {
    far_wr32(node + TN_NEXT, list);
    return node;
  }
  far_ptr at = list;
  while (far_rd32(at + TN_NEXT) != 0 && far_rd16(far_rd32(at + TN_NEXT) + TN_OFFSET) < off)
    at = far_rd32(at + TN_NEXT);
  far_wr32(node + TN_NEXT, far_rd32(at + TN_NEXT));
  far_wr32(at + TN_NEXT, node);
  return list;
}

void chlist_free(far_ptr list) {
  while (list != 0) {
    const far_ptr next = far_rd32(list + TN_NEXT);
    dos_free(list);
    list = next;
  }
}

// Reads one device's track entries up to FFh. An empty list is 0, while FFFFFFFFh means that
// memory ran out, with the nodes read so far already freed; callers must test for it before
// walking the list.
far_ptr chlist_read(int16_t stream) {
  const uint16_t saved = dg_sp;
  stream_bytes in = bytes_of(stream);
  far_ptr list = 0;
  for (uint8_t b = in.u8(); in.ok && b != 0xFF; b = in.u8()) {
    in.skip(1);
    const uint16_t off = in.u16();
    const uint16_t size = in.u16();
    const far_ptr node = snd_alloc(TN_BYTES, 2);
    if (node == 0) {
      chlist_free(list);
      list = 0xFFFFFFFF;
      break;
    }
    far_wr16(node + TN_OFFSET, off);
    far_wr16(node + TN_SIZE, size);
    list = chlist_insert(list, node);
  }
  dg_sp = saved;
  return list;
}

// Builds an image that holds one device only: 84h, a zero byte, the device, six bytes for each
// track, two FFh, then the track data from header_length on. It returns 0 when a seek or read
// fails, and the caller frees the image.
int16_t res_build(int16_t stream, far_ptr list, far_ptr image, uint16_t header_length, uint8_t device) {
  unsigned tracks = 0;
  for (far_ptr n = list; n != 0; n = far_rd32(n + TN_NEXT))
    ++tracks;
  far_wr8(image, 0x84);
  far_wr8(image + 1, 0);
  far_wr8(image + 2, device);
  uint32_t data = header_length;
  uint32_t e = 3;
  for (far_ptr n = list; n != 0; n = far_rd32(n + TN_NEXT), e += 6) {
    far_ptr at = huge_add(image, e);
    far_wr16(at, 0);
    // Offsets count from T, which is two bytes into the image. With a header of 38 and a first
    // track of 100 bytes, the first two entries hold 36 and 136.
    far_wr16(huge_add(at, 2), static_cast<uint16_t>(data - 2));
    far_wr16(huge_add(at, 4), far_rd16(n + TN_SIZE));
    data += far_rd16(n + TN_SIZE);
  }
  // The first FFh ends the track list and the second ends the list of devices, as res_find_track
  // reads them.
  far_wr8(huge_add(image, e), 0xFF);
  far_wr8(huge_add(image, e + 1), 0xFF);
  uint32_t pos = header_length;
  for (far_ptr n = list; n != 0; n = far_rd32(n + TN_NEXT)) {
    const uint16_t size = far_rd16(n + TN_SIZE);
    // The stream's own offsets also leave out its first two bytes, so they are added back for the
    // seek.
    if (pk_seek(stream, far_rd16(n + TN_OFFSET) + 2, 0) != 0)
      return 0;
    if (read_into(stream, huge_add(image, pos), size) != size)
      return 0;
    pos += size;
  }
  (void)tracks;
  return 1;
}

// Byte 1 counts extra header bytes before T: 0 gives image + 2, and 4 gives image + 6. Only the
// offset moves; the segment stays.
far_ptr res_skip_header(far_ptr image) {
  return make_far(far_seg(image), static_cast<uint16_t>(far_off(image) + 2 + far_rd8(image + 1)));
}

// Kinds 4 and 7 load only the tracks of the current device, unless snd_whole_set() holds.
// Everything else is read whole.
far_ptr snd_res_read(uint16_t file, int32_t length, uint16_t size_var, uint16_t kind) {
  if (snd_whole_set() || (kind != 4 && kind != 7))
    return snd_read_all(file, length, size_var, kind);
  const int device = snd_device_code();
  if (device < 0)
    return 0;
  const int16_t s = pk_open(0, file, snd_var0(G_snd_pk_mode), length);
  if (s < 0)
    return 0;
  if (!res_find_track(s, static_cast<uint8_t>(device))) {
    snd_set_error(2);
    pk_close(s);
    return 0;
  }
  const far_ptr list = chlist_read(s);
  if (list == 0xFFFFFFFF) {
    snd_set_error(1);
    pk_close(s);
    return 0;
  }
  uint32_t tracks = 0, sum = 0;
  for (far_ptr n = list; n != 0; n = far_rd32(n + TN_NEXT)) {
    ++tracks;
    sum += far_rd16(n + TN_SIZE);
  }
  const uint32_t h = 5 + 6 * tracks;
  // h is odd for every track count, so h + 1 is even. Three tracks give h 23 and the least header,
  // 38; six give h 41 and a header of 42.
  const uint32_t header = h > 36 ? h + 1 : 38;
  // Summed in 32 bits: an image past FFF0h cannot be held.
  const uint32_t size = sum + header;
  far_ptr image = 0;
  if (size > 0xFFF0) {
    snd_set_error(1);
  } else {
    // One byte more than the image, left zero by the zero-filled kind.
    image = snd_alloc(size + 1, 4);
    if (image != 0 && !res_build(s, list, image, static_cast<uint16_t>(header), static_cast<uint8_t>(device))) {
      snd_free(image, 4);
      image = 0;
    }
  }
  // Reached whether or not the image was built, as the list serves only to build it.
  chlist_free(list);
  pk_close(s);
  if (image != 0 && size_var)
    ds_wr32(size_var, size);
  return image;
}

// ---- Records --------------------------------------------------------------------------

static bool rec_matches(far_ptr r, int16_t sel) {
  const bool music = (far_rd16(r + REC_FLAGS) & REC_MUSIC) != 0;
  if (sel > 0)
    return static_cast<int16_t>(far_rd16(r + REC_ID)) == sel;
  // 0 selects every record, -1 music, -2 the rest; other negative values match nothing.
  return sel == 0 || (sel == -1 && music) || (sel == -2 && !music);
}

// Starts a search, or with -3 continues the last one. The position and selector are kept in
// program variables, so only one search can run at a time, and the current record must still exist
// when -3 is asked for.
far_ptr snd_rec_iter(int16_t selector) {
  const uint16_t cur_v = snd_var0(G_snd_iter_rec);
  const uint16_t sel_v = snd_var0(G_snd_iter_sel);
  far_ptr r;
  int16_t sel;
  if (selector == -3) {
    sel = static_cast<int16_t>(ds_rd16(sel_v));
    r = ds_rd32(cur_v);
    // An id search ends after its first match, and a finished search stays finished.
    r = (r == 0 || sel > 0) ? 0 : far_rd32(r + REC_NEXT);
  } else {
    sel = selector;
    ds_wr16(sel_v, static_cast<uint16_t>(sel));
    r = ds_rd32(snd_var(G_snd_rec_head));
  }
  while (r != 0 && !rec_matches(r, sel))
    r = far_rd32(r + REC_NEXT);
  ds_wr32(cur_v, r);
  return r;
}

// The chunk starts with a 16-bit id, a priority byte and a flags byte; the image follows. An id
// already in the list answers 1 and nothing is loaded again.
int16_t snd_rec_load(uint16_t file) {
  const uint16_t saved = dg_sp;
  const uint16_t buf = stk_alloc(4);
  // Includes the four header bytes, hence chunk - 4 below: a chunk of 104 bytes holds an image of
  // 100.
  const int32_t chunk = chunk_size(file);
  int16_t result = 0;
  if (my_fread(buf, 1, 4, file) == 4) {
    const auto id = static_cast<int16_t>(ds_rd16(buf));
    far_ptr r = ds_rd32(snd_var(G_snd_rec_head));
    while (r != 0 && static_cast<int16_t>(far_rd16(r + REC_ID)) != id)
      r = far_rd32(r + REC_NEXT);
    if (r != 0) {
      result = 1;
    } else if (const far_ptr rec = snd_alloc(REC_BYTES, 3); rec != 0) {
      far_wr16(rec + REC_ID, static_cast<uint16_t>(id));
      far_wr16(rec + REC_PRIORITY, ds_rd8(static_cast<uint16_t>(buf + 2)));
      const uint8_t flags = ds_rd8(static_cast<uint16_t>(buf + 3));
      far_wr16(rec + REC_FLAGS, flags);
      const uint16_t size_var = stk_alloc(4);
      const far_ptr image = snd_res_read(file, chunk - 4, size_var, (flags & REC_MUSIC) ? 4 : 7);
      if (image == 0) {
        // The record is not linked yet, so freeing it is enough.
        dos_free(rec);
      } else {
        far_wr32(rec + REC_IMAGE, image);
        far_wr16(rec + REC_SIZE, ds_rd16(size_var));
        const uint16_t head = snd_var(G_snd_rec_head);
        // Linked only once its image is in place, so a search never meets a record without one.
        far_wr32(rec + REC_NEXT, ds_rd32(head));
        ds_wr32(head, rec);
        result = 1;
      }
    }
  }
  dg_sp = saved;
  return result;
}

// With id 0 it loads every sound chunk; with a positive id it looks up that sound's position and
// loads just that chunk. A negative id loads nothing and returns 0.
int16_t snd_load_resource(uint16_t file, int16_t id) {
  char path[10];
  const uint16_t inf = snd_var0(G_snd_inf_path);
  for (int i = 0; i < 9; ++i)
    path[i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(inf + i)));
  path[9] = 0;
  const snd_file f = snd_file_open(file);
  int16_t result = 0;
  // Replaces characters 4 to 8 of the path; the first four and the closing zero stay.
  auto tail = [&](int var) {
    const uint16_t t = snd_var0(var);
    for (int i = 0; i < 5; ++i)
      path[4 + i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(t + i)));
  };
  if (id == 0) {
    tail(G_snd_dat_tail);
    // The chunks by occurrence, one after another: a chunk read without
    // moving through it (an empty last chunk) would be found again for
    // ever by the next-chunk search the DOS program used.
    for (int16_t n = 1; snd_find(f.handle, path, n) >= 0; ++n)
      snd_rec_load(f.handle);
    // A file that does not open has loaded nothing and answers 0, not the
    // 1 of a load that ran.
    result = f.handle ? 1 : 0;
  } else if (id > 0) {
    far_ptr r = ds_rd32(snd_var(G_snd_rec_head));
    while (r != 0 && static_cast<int16_t>(far_rd16(r + REC_ID)) != id)
      r = far_rd32(r + REC_NEXT);
    if (r != 0) {
      result = 1;
    } else if (snd_find(f.handle, path, 1) >= 0) {
      const uint16_t saved = dg_sp;
      const uint16_t buf = stk_alloc(4);
      // The place of the id in the list, counted from 1, is also the occurrence of its data chunk.
      // If the list holds 12, 7, 30, id 7 is the second chunk; 0 means not found.
      int found = 0;
      if (my_fread(buf, 1, 4, f.handle) == 4) {
        // Copied out first, because the loop reads the ids into the same buffer.
        const uint16_t count = ds_rd16(static_cast<uint16_t>(buf + 2));
        for (uint16_t i = 1; i <= count; ++i) {
          if (my_fread(buf, 1, 2, f.handle) != 2)
            break;
          if (static_cast<int16_t>(ds_rd16(buf)) == id) {
            found = i;
            break;
          }
        }
      }
      dg_sp = saved;
      if (found) {
        tail(G_snd_dat_path);
        if (snd_find(f.handle, path, static_cast<int16_t>(found)) >= 0)
          result = snd_rec_load(f.handle);
      }
    }
  }
  snd_file_close(f);
  return result;
}

// Kind 1 is never filtered by device, so the chunk comes in whole, and its memory is not cleared.
// A file that does not open or a missing chunk gives 0.
far_ptr ovl_load_chunk(uint16_t file, uint16_t tag_path, int16_t occurrence) {
  const snd_file f = snd_file_open(file);
  far_ptr p = 0;
  if (f.handle && chunk_find(f.handle, tag_path, occurrence) >= 0)
    p = snd_res_read(f.handle, chunk_size(f.handle), 0, 1);
  snd_file_close(f);
  return p;
}
