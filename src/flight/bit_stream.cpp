// The tape's bit stream (module 3A38): two slots, each moving bits between
// a caller's far buffer, an EMS block caching the file, and the file.
#include "flight/bit_stream.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "dos/dos_file.h"
#include "dos/ems_lib.h"
#include "dos/error_exits.h"
#include "dos/file_replace.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"

namespace {

uint16_t f16(uint16_t h, uint16_t f) { return ds_rd16(static_cast<uint16_t>(h + f)); }
uint32_t f32(uint16_t h, uint16_t f) { return ds_rd32(static_cast<uint16_t>(h + f)); }
void w16(uint16_t h, uint16_t f, uint16_t v) { ds_wr16(static_cast<uint16_t>(h + f), v); }
void w32(uint16_t h, uint16_t f, uint32_t v) { ds_wr32(static_cast<uint16_t>(h + f), v); }

far_ptr buffer_of(uint16_t h) { return make_far(f16(h, BS_BUF_SEG), f16(h, BS_BUF_OFF)); }

// The stream behind a handle; anything but an open slot is a caller's
// fault that would write over the program's data.
uint16_t open_slot(uint16_t h, const char* fn) {
  if ((h != KV_BS_SLOT0 && h != KV_BS_SLOT1) || (f16(h, BS_FLAGS) & BS_IN_USE) == 0)
    host_fatal("%s: %04X is not an open bit stream", fn, h);
  return h;
}

uint16_t cache_bytes() { return ds_rd16(KV_BS_CACHE_BYTES); }

// Copies n bytes between far memory and the cache at offset at, the cache
// mapped into the page frame for the copy (the previous mapping put back).
void cache_copy(uint16_t h, uint16_t at, far_ptr other, uint32_t n, bool into_cache) {
  if (n == 0) return;
  const uint16_t ems = f16(h, BS_EMS);
  const far_ptr frame = lib_ems_map(ems, 0);
  if (frame == 0) host_fatal("bit stream: the EMS cache could not be mapped");
  for (uint32_t i = 0; i < n; ++i) {
    const far_ptr c = far_add(frame, at + i);
    const far_ptr o = far_add(other, i);
    if (into_cache)
      far_wr8(c, far_rd8(o));
    else
      far_wr8(o, far_rd8(c));
  }
  lib_ems_restore_map(ems);
}

// The install path followed by the slot's name, in a stack temporary.
uint16_t install_path(uint16_t h) {
  const uint16_t prefix = layout_var(G_data_prefix);
  const uint16_t name = static_cast<uint16_t>(h + BS_NAME);
  const uint16_t path = stk_alloc(uint32_t{rtl_strlen(prefix)} + rtl_strlen(name) + 1);
  rtl_strcpy(path, prefix);
  rtl_strcat(path, name);
  return path;
}

}  // namespace

// Appends the first n bytes of the cache to the file (opened and closed for
// this chunk); the cache is then empty. Any byte not written is a full disk.
void bs_file_append(uint16_t h, uint16_t n) {
  StackMark mark;
  const uint16_t fp = rtl_fopen(install_path(h), KV_BS_APPEND_MODE);
  if (fp == 0) assert_fail0(codeptr_far(BS_MODULE_APPEND), BS_LINE_APPEND);
  w16(h, BS_DOS_HANDLE, fp);
  bool ok = true;
  if (n != 0) {
    const uint16_t ems = f16(h, BS_EMS);
    const far_ptr frame = lib_ems_map(ems, 0);
    if (frame == 0) host_fatal("bit stream: the EMS cache could not be mapped");
    for (uint16_t i = 0; i < n && ok; ++i) ok = rtl_fputc(far_rd8(far_add(frame, i)), fp) != RTL_EOF;
    lib_ems_restore_map(ems);
  }
  // A byte still buffered may fail only when the stream is closed.
  if (rtl_fclose(fp) != 0) ok = false;
  w16(h, BS_DOS_HANDLE, 0);
  w16(h, BS_CACHE_POS, 0);
  if (!ok) fatal_disk_full();
}

// Moves count bytes of far memory into the cache; a full cache goes to the
// file. With final, whatever the cache then holds is appended too.
void bs_cache_put(uint16_t h, far_ptr src, uint16_t count, bool final) {
  const uint16_t size = cache_bytes();
  const uint16_t held = f16(h, BS_CACHE_POS);
  const uint16_t room = static_cast<uint16_t>(size - held);
  if (count > room) {
    cache_copy(h, held, src, room, true);
    bs_file_append(h, size);
    const auto rest = static_cast<uint16_t>(count - room);
    cache_copy(h, 0, far_add(src, room), rest, true);
    w16(h, BS_CACHE_POS, rest);
  } else {
    cache_copy(h, held, src, count, true);
    w16(h, BS_CACHE_POS, static_cast<uint16_t>(held + count));
  }
  if (final) bs_file_append(h, f16(h, BS_CACHE_POS));
}

// Fills the cache from the slot's file position: up to one fill's bytes.
// A read that failed is no end of the tape: a re-recording would copy a
// cut tape over the played one. It stops, the tape as it was.
void bs_file_fill(uint16_t h) {
  StackMark mark;
  const dos_read_watch watch;
  uint16_t fp = rtl_fopen(install_path(h), KV_BS_READ_MODE);
  if (fp == 0) fp = rtl_fopen(static_cast<uint16_t>(h + BS_NAME), KV_BS_READ_MODE);
  if (fp == 0) assert_fail0(codeptr_far(BS_MODULE), BS_LINE_FILL);
  w16(h, BS_DOS_HANDLE, fp);
  const uint32_t at = f32(h, BS_FILE_POS);
  uint16_t got = 0;
  const uint16_t fill = ds_rd16(KV_BS_FILL_BYTES);
  if (rtl_fseek(fp, static_cast<int32_t>(at), 0) == 0) {
    const uint16_t ems = f16(h, BS_EMS);
    const far_ptr frame = lib_ems_map(ems, 0);
    if (frame == 0) host_fatal("bit stream: the EMS cache could not be mapped");
    while (got < fill) {
      const int16_t c = rtl_fgetc(fp);
      if (c == RTL_EOF) break;
      far_wr8(far_add(frame, got), static_cast<uint8_t>(c));
      ++got;
    }
    lib_ems_restore_map(ems);
  }
  if (watch.failed()) {
    rtl_fclose(fp);
    file_read_stop("bs_file_fill", static_cast<uint16_t>(h + BS_NAME));
  }
  w32(h, BS_FILE_POS, at + got);
  w32(h, BS_CACHE_HELD, got);
  w16(h, BS_FILLS, static_cast<uint16_t>(f16(h, BS_FILLS) + 1));
  rtl_fclose(fp);
  w16(h, BS_DOS_HANDLE, 0);
}

// Delivers up to wanted bytes from the cache into far memory, refilling it
// from the file when a request runs past its end; the bytes delivered,
// fewer at the end of the file.
uint16_t bs_cache_get(uint16_t h, far_ptr dst, uint16_t wanted) {
  const uint32_t size = cache_bytes();
  uint16_t done = 0;
  while (wanted > 0) {
    const uint32_t r = f16(h, BS_CACHE_POS);
    const uint32_t held = f32(h, BS_CACHE_HELD);
    if (held >= r + wanted || held >= size) {
      if (r + wanted > size) {
        // The cache's end, then a fresh fill from the start of the cache
        // for the rest: the rest is taken by the same rule, so that a file
        // ending inside that fill gives only the bytes it has.
        const auto first = static_cast<uint16_t>(size - r);
        cache_copy(h, static_cast<uint16_t>(r), far_add(dst, done), first, false);
        done = static_cast<uint16_t>(done + first);
        wanted = static_cast<uint16_t>(wanted - first);
        bs_file_fill(h);
        w16(h, BS_CACHE_POS, 0);
        if (f32(h, BS_CACHE_HELD) == 0) break;
        continue;
      }
      cache_copy(h, static_cast<uint16_t>(r), far_add(dst, done), wanted, false);
      w16(h, BS_CACHE_POS, static_cast<uint16_t>(r + wanted));
      done = static_cast<uint16_t>(done + wanted);
      break;
    }
    // The last fill did not fill the cache: the file ends at held.
    const uint32_t left = held > r ? held - r : 0;
    cache_copy(h, static_cast<uint16_t>(r), far_add(dst, done), left, false);
    w16(h, BS_CACHE_POS, static_cast<uint16_t>(r + left));
    done = static_cast<uint16_t>(done + left);
    break;
  }
  return done;
}

uint16_t bs_open(uint16_t name, uint16_t flags, far_ptr buffer, uint32_t buffer_bytes) {
  if ((flags & (BS_READING | BS_WRITING)) == 0 || (flags & (BS_READING | BS_WRITING)) == (BS_READING | BS_WRITING))
    return 0;
  uint16_t h = 0;
  if ((ds_rd16(KV_BS_SLOT0) & BS_IN_USE) == 0)
    h = KV_BS_SLOT0;
  else if ((ds_rd16(KV_BS_SLOT1) & BS_IN_USE) == 0)
    h = KV_BS_SLOT1;
  else
    return 0;
  // The cache logic needs one fill to be the whole cache, and a buffer that
  // a single put or get can move through it.
  const uint16_t cache = cache_bytes(), fill = ds_rd16(KV_BS_FILL_BYTES);
  if (cache == 0 || cache != fill)
    host_fatal("bs_open: the tape cache (%u bytes) and one file fill (%u bytes) must be the same non-zero size",
               unsigned{cache}, unsigned{fill});
  if (buffer_bytes == 0 || buffer_bytes > cache)
    host_fatal("bs_open: a bit buffer of %lu bytes does not fit the tape cache of %u bytes",
               static_cast<unsigned long>(buffer_bytes), unsigned{cache});
  // A name longer than the slot's place is not a file this stream can name.
  if (rtl_strlen(name) >= BS_NAME_BYTES) return 0;

  for (uint16_t i = 0; i < BS_SLOT_SIZE; ++i) ds_wr8(static_cast<uint16_t>(h + i), 0);
  rtl_strcpy(static_cast<uint16_t>(h + BS_NAME), name);
  const bool reading = (flags & BS_READING) != 0;
  const uint16_t fp = my_fopen(name, reading ? KV_BS_READ_MODE : KV_BS_WRITE_MODE);
  if (fp == 0) {
    if (reading) return 0;
    fatal_disk_full();
  }
  my_fclose(fp);
  const uint16_t ems = lib_ems_alloc(fill);
  if (ems == 0) assert_fail0(codeptr_far(BS_MODULE), BS_LINE_NO_EMS);
  w16(h, BS_EMS, ems);
  w16(h, BS_BUF_OFF, far_off(buffer));
  w16(h, BS_BUF_SEG, far_seg(buffer));
  w32(h, BS_BUF_BYTES, buffer_bytes);
  if (reading)
    bs_fill_cache(h);
  else
    w32(h, BS_BIT_LIMIT, buffer_bytes * 8);
  w16(h, BS_FLAGS, static_cast<uint16_t>(flags | BS_IN_USE));
  return h;
}

namespace {

// Copies n bits from bit s of one far area to bit d of another, each bit
// i of an area being bit i mod 8 of its byte i / 8; up to a byte's worth
// of bits moves at a time, the destination's other bits kept.
void copy_bits(far_ptr src, uint32_t s, far_ptr dst, uint32_t d, uint32_t n) {
  while (n > 0) {
    const uint32_t sb = s % 8, db = d % 8;
    const uint32_t take = std::min({8 - sb, 8 - db, n});
    const uint32_t mask = (1u << take) - 1;
    const uint32_t bits = far_rd8(far_add(src, s / 8)) >> sb & mask;
    const far_ptr at = far_add(dst, d / 8);
    far_wr8(at, static_cast<uint8_t>((far_rd8(at) & ~(mask << db)) | bits << db));
    s += take;
    d += take;
    n -= take;
  }
}

// Writing: the buffer's whole bytes go to the cache, a partly filled last
// byte moves to the buffer's start.
void flush(uint16_t h) {
  const uint32_t pos = f32(h, BS_BIT_POS);
  const far_ptr buf = buffer_of(h);
  const auto whole = static_cast<uint16_t>(pos / 8);
  bs_cache_put(h, buf, whole, false);
  if (pos % 8 != 0) far_wr8(buf, far_rd8(far_add(buf, whole)));
  w32(h, BS_BIT_POS, pos % 8);
}

// Reading: the unread bytes move to the buffer's start, then bytes from the
// cache fill the buffer behind them.
void refill(uint16_t h) {
  const uint32_t pos = f32(h, BS_BIT_POS), limit = f32(h, BS_BIT_LIMIT);
  const far_ptr buf = buffer_of(h);
  const uint32_t from = pos / 8, to = limit / 8;
  for (uint32_t i = from; i < to; ++i) far_wr8(far_add(buf, i - from), far_rd8(far_add(buf, i)));
  const uint32_t kept = to - from;
  const uint32_t room = f32(h, BS_BUF_BYTES) - kept;
  const uint16_t got = bs_cache_get(h, far_add(buf, kept), static_cast<uint16_t>(room));
  w32(h, BS_BIT_POS, pos % 8);
  w32(h, BS_BIT_LIMIT, (kept + got) * 8);
}

}  // namespace

int16_t bs_write_bits(uint16_t source, int32_t n, uint16_t handle) {
  const uint16_t h = open_slot(handle, "bs_write_bits");
  const far_ptr src = make_far(cur_dgroup, source);
  uint32_t k = 0;
  const uint32_t total = n > 0 ? static_cast<uint32_t>(n) : 0;
  while (k < total) {
    if (f32(h, BS_BIT_POS) == f32(h, BS_BIT_LIMIT)) flush(h);
    const uint32_t pos = f32(h, BS_BIT_POS);
    const uint32_t fit = std::min(total - k, f32(h, BS_BIT_LIMIT) - pos);
    copy_bits(src, k, buffer_of(h), pos, fit);
    w32(h, BS_BIT_POS, pos + fit);
    k += fit;
  }
  return 1;
}

int32_t bs_read_bits(uint16_t dest, int32_t n, uint16_t handle) {
  const uint16_t h = open_slot(handle, "bs_read_bits");
  const far_ptr dst = make_far(cur_dgroup, dest);
  uint32_t k = 0;
  const uint32_t total = n > 0 ? static_cast<uint32_t>(n) : 0;
  while (k < total) {
    if (f32(h, BS_BIT_POS) == f32(h, BS_BIT_LIMIT)) {
      refill(h);
      if (f32(h, BS_BIT_POS) == f32(h, BS_BIT_LIMIT)) break;
    }
    const uint32_t pos = f32(h, BS_BIT_POS);
    const uint32_t take = std::min(total - k, f32(h, BS_BIT_LIMIT) - pos);
    copy_bits(buffer_of(h), pos, dst, k, take);
    w32(h, BS_BIT_POS, pos + take);
    k += take;
  }
  return static_cast<int32_t>(k);
}

namespace {

void release(uint16_t h) {
  lib_ems_free(f16(h, BS_EMS));
  w16(h, BS_EMS, 0);
  w16(h, BS_FLAGS, 0);
}

}  // namespace

int16_t bs_close(uint16_t handle) {
  const uint16_t h = open_slot(handle, "bs_close");
  if (f16(h, BS_FLAGS) & BS_WRITING) {
    const uint32_t bytes = (f32(h, BS_BIT_POS) + 7) / 8;
    bs_cache_put(h, buffer_of(h), static_cast<uint16_t>(bytes), true);
    w32(h, BS_BIT_POS, 0);
  }
  release(h);
  return 1;
}

int16_t bs_abort(uint16_t handle) {
  release(open_slot(handle, "bs_abort"));
  return 1;
}

int16_t bs_rename(uint16_t handle, uint16_t name, uint16_t* error) {
  const uint16_t h = open_slot(handle, "bs_rename");
  *error = DOSERR_PATH_NOT_FOUND;
  if (rtl_strlen(name) >= BS_NAME_BYTES) return 0;
  // Between calls no file of the stream is open: the next chunk is
  // appended to (or read from) the file under its new name.
  bool moved = false;
  {
    StackMark mark;
    const uint16_t from = install_path(h);
    const uint16_t prefix = layout_var(G_data_prefix);
    const uint16_t to = stk_alloc(uint32_t{rtl_strlen(prefix)} + rtl_strlen(name) + 1);
    rtl_strcpy(to, prefix);
    rtl_strcat(to, name);
    moved = dos_rename(from, to, error) != 0;
  }
  if (moved) rtl_strcpy(static_cast<uint16_t>(h + BS_NAME), name);
  return moved ? 1 : 0;
}

void bs_rewind(uint16_t handle) {
  const uint16_t h = open_slot(handle, "bs_rewind");
  w32(h, BS_BIT_POS, 0);
  w32(h, BS_BIT_LIMIT, 0);
  w16(h, BS_CACHE_POS, 0);
  // Without a fill since, the cache still holds the file's first chunk and
  // the file position is just past it.
  if (f16(h, BS_FILLS) != 0) {
    w32(h, BS_FILE_POS, 0);
    bs_fill_cache(h);
  }
}

void bs_fill_cache(uint16_t handle) {
  bs_file_fill(handle);
  w16(handle, BS_FILLS, 0);
}

void bs_debug_log() {}
