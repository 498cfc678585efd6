// The DOS library's low-level file calls.
#include "dos/rtl_file.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"

namespace {

// Gives the DOS programs' C library its file calls on top of the dos_* layer. The `_openfd` word
// of each handle is the state they share: opening sets it, reads and writes check its access and
// text bits, and a ^Z met in text mode stays marked there until a seek or a text write clears it.
// rtl__read and rtl__write make one DOS call each, while rtl_read and rtl_write add the text
// translation on top of them. Failures of DOS calls mostly go through rtl_IOerror, which sets
// errno and `_doserrno` and gives -1, seen as 0xFFFF by the unsigned callers.
constexpr uint16_t CODE_COUNTS_AS = 87;
constexpr int16_t ERRNO_CODE_MAX = 48;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint16_t TEXT_BUF = 128;
constexpr uint16_t INT_MULTIPLEX = 0x2F;
// What `_openfd` keeps of an open request: _open keeps the access, sharing,
// append, changed and device bits; open drops the create, truncate and
// exclusive bits.
constexpr uint16_t OPEN_KEEP_RAW = 0x38FF;
// rtl_open applies this mask only when it stores the word; it tests the dropped bits in its own
// flags until then.
constexpr uint16_t OPEN_KEEP = 0xF8FF;

uint16_t nfile() { return ds_rd16(layout_var(G_Unfile)); }
uint16_t openfd_at(uint16_t handle) { return static_cast<uint16_t>(layout_var(G_Uopenfd) + handle * 2u); }
uint16_t openfd(uint16_t handle) { return ds_rd16(openfd_at(handle)); }
// `_openfd` holds `_nfile` words: nothing is written past it.
void set_openfd(uint16_t handle, uint16_t v) {
  if (handle < nfile()) ds_wr16(openfd_at(handle), v);
}
void openfd_or(uint16_t handle, uint16_t bits) { set_openfd(handle, openfd(handle) | bits); }
void openfd_clear(uint16_t handle, uint16_t bits) { set_openfd(handle, static_cast<uint16_t>(openfd(handle) & ~bits)); }

far_ptr near_buf(uint16_t off) { return make_far(cur_dgroup, off); }

// A handle without an entry counts as not being a device.
bool is_device(uint16_t handle) {
  const dos_handle* h = dos_handle_at(handle);
  return h && h->kind != DOS_KIND_FILE;
}

// 0 after a DOS call that worked, else -1 with errno set from its code.
int16_t status(int ok, uint16_t r) { return ok ? 0 : rtl_IOerror(static_cast<int16_t>(r)); }

}  // namespace

// Takes two kinds of code. A negative one is an errno value negated: -2 sets errno to 2 and
// `_doserrno` to 0xFFFF. One from 0 up is a DOS error, stored in `_doserrno` and translated to
// errno by table. Codes outside either range, such as -50, are treated as DOS error 87.
int16_t rtl_IOerror(int16_t code) {
  if (code < 0) {
    if (-code <= ERRNO_CODE_MAX) {
      ds_wr16(DS_ERRNO, static_cast<uint16_t>(-code));
      ds_wr16(layout_var(G_Udoserrno), 0xFFFF);
      return -1;
    }
    code = CODE_COUNTS_AS;
  } else if (code > RTL_DOSERR_TABLE_LAST) {
    code = CODE_COUNTS_AS;
  }
  ds_wr16(layout_var(G_Udoserrno), static_cast<uint16_t>(code));
  // The table's bytes are signed, so they are sign-extended before they go to errno.
  const auto sv = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(layout_var(G_UdosErrorToSV) + code)));
  ds_wr16(DS_ERRNO, static_cast<uint16_t>(int16_t{sv}));
  return -1;
}

// For callers that return the DOS code itself: the code comes back as given, even when rtl_IOerror
// replaced it for the lookup.
int16_t rtl_DOSerror(int16_t code) {
  rtl_IOerror(code);
  return code;
}

// Access bits that are neither write-only nor read-write open the file for reading. When rtl_open
// is the caller, it replaces the word stored here with its own.
int16_t rtl__open(uint16_t path, uint16_t flags) {
  uint16_t access = 0;
  if ((flags & 7) == RTL_O_WRONLY) access = 1;
  if ((flags & 7) == RTL_O_RDWR) access = 2;
  uint16_t r = 0;
  if (!dos_open(path, access, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  set_openfd(r, static_cast<uint16_t>((flags & OPEN_KEEP_RAW) | RTL_O_BINARY));
  return static_cast<int16_t>(r);
}

int16_t rtl_open(uint16_t path, uint16_t flags, uint16_t permission) {
  constexpr uint16_t MODE_BITS = RTL_O_TEXT | RTL_O_BINARY;
  // A caller that names neither text nor binary gets the program's default from `_fmode`.
  if ((flags & MODE_BITS) == 0) flags = static_cast<uint16_t>(flags | (ds_rd16(layout_var(G_Ufmode)) & MODE_BITS));

  // The attribute first: its failure sets errno even when the open then
  // succeeds (as for the device names), which the DOS library did too.
  uint16_t attr = 0;
  const bool attr_ok = dos_getattr(path, &attr) != 0;
  if (!attr_ok) rtl_IOerror(static_cast<int16_t>(attr));

  bool created_read_only = false;
  if (flags & RTL_O_CREAT) {
    permission &= ds_rd16(layout_var(G_UnotUmask));
    // This sets errno but does not end the call; a file created below then becomes read-only.
    if ((permission & (RTL_S_IREAD | RTL_S_IWRITE)) == 0) rtl_IOerror(DOSERR_INVALID_FUNCTION);
    if (!attr_ok) {
      // After the failed query attr holds the DOS error code, not attributes. Creating makes sense
      // only for a missing file; another error ends the call with -1.
      if (attr != DOSERR_FILE_NOT_FOUND) return -1;
      const bool read_only = (permission & RTL_S_IWRITE) == 0;
      uint16_t h = 0;
      if (!dos_creat(path, read_only ? 1 : 0, &h)) return rtl_IOerror(static_cast<int16_t>(h));
      // Without sharing bits the handle from the creation is the result. With them the new file is
      // closed and opened again on the common path below.
      if ((flags & RTL_O_SHARE_MASK) == 0) {
        set_openfd(h, static_cast<uint16_t>((flags & OPEN_KEEP) | RTL_O_CHANGED | (read_only ? 0 : RTL_O_WRITABLE)));
        return static_cast<int16_t>(h);
      }
      uint16_t ignored = 0;
      dos_close(h, &ignored);
      // Remembered because attr_ok is still false for the new file, so the flag choice at the end
      // could not otherwise tell it from a path whose query failed.
      created_read_only = read_only;
    } else if (flags & RTL_O_EXCL) {
      return rtl_IOerror(DOSERR_FILE_EXISTS);
    }
  }

  const int16_t fd = rtl__open(path, flags);
  if (fd < 0) return fd;
  const auto h = static_cast<uint16_t>(fd);
  if (is_device(h)) {
    flags |= RTL_O_DEVICE;
  } else if (flags & RTL_O_TRUNC) {
    uint16_t ignored = 0;
    // A DOS write of 0 bytes cuts the file at its current position, which is 0 right after the
    // open.
    dos_write(h, 0, 0, &ignored);
  }
  auto fd_flags = static_cast<uint16_t>(flags & OPEN_KEEP);
  // The writable mark goes to files that were there before the call, and opening those with create
  // or truncate also marks them changed. A path whose query failed, such as a device name, gains
  // only the changed mark, and that only with truncate.
  if (created_read_only)
    fd_flags |= RTL_O_CHANGED;
  else if (!attr_ok)
    fd_flags |= (flags & RTL_O_TRUNC) ? RTL_O_CHANGED : 0;
  else
    fd_flags |= RTL_O_WRITABLE | ((flags & (RTL_O_CREAT | RTL_O_TRUNC)) ? RTL_O_CHANGED : 0);
  set_openfd(h, fd_flags);
  return fd;
}

int16_t rtl_close(uint16_t handle) {
  if (handle >= nfile()) return rtl_IOerror(DOSERR_INVALID_HANDLE);
  return rtl__close(handle);
}

int16_t rtl__close(uint16_t handle) {
  // Cleared before the DOS call, so the handle's flags are gone even if the close fails.
  set_openfd(handle, 0);
  uint16_t r = 0;
  const int ok = dos_close(handle, &r);
  return status(ok, r);
}

uint16_t rtl__read(uint16_t handle, uint16_t buf, uint16_t count) {
  if (handle < nfile() && (openfd(handle) & RTL_O_WRONLY))
    return static_cast<uint16_t>(rtl_IOerror(DOSERR_ACCESS_DENIED));
  uint16_t r = 0;
  if (!dos_read(handle, near_buf(buf), count, &r)) return static_cast<uint16_t>(rtl_IOerror(static_cast<int16_t>(r)));
  return r;
}

uint16_t rtl_read(uint16_t handle, uint16_t buf, uint16_t count) {
  if (handle >= nfile()) return static_cast<uint16_t>(rtl_IOerror(DOSERR_INVALID_HANDLE));
  // 0xFFFF is refused as a count because it is also the error result. Once ^Z has been met, reads
  // give 0 until the mark is cleared.
  if (count == 0 || count == 0xFFFF || (openfd(handle) & RTL_O_EOF)) return 0;
  for (;;) {
    const uint16_t n = rtl__read(handle, buf, count);
    if (n == 0 || n == 0xFFFF || !(openfd(handle) & RTL_O_TEXT)) return n;
    // Text mode: CRs are dropped in place; ^Z ends the data.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < n; ++i) {
      uint8_t c = ds_rd8(static_cast<uint16_t>(buf + i));
      if (c == CTRL_Z) {
        uint32_t pos = 0;
        uint16_t r = 0;
        // Moves the file position back onto the ^Z: if it is byte 4 of 10 read, the step is -6.
        dos_lseek(handle, -int32_t{static_cast<uint16_t>(n - i)}, 1, &pos, &r);
        openfd_or(handle, RTL_O_EOF);
        return kept;
      }
      if (c == CR) {
        // A CR inside the block is dropped whatever follows it, so "a", CR, LF, "b" becomes three
        // bytes.
        if (i + 1u < n) continue;
        // The last byte read is a CR: the next byte of the file takes its
        // place. At the end of the file the CR itself stays.
        const uint16_t saved = dg_sp;
        // The extra byte is read to the stack because the place after the block may lie beyond the
        // caller's count.
        const uint16_t tmp = stk_alloc(1);
        ds_wr8(tmp, CR);
        rtl__read(handle, tmp, 1);
        c = ds_rd8(tmp);
        dg_sp = saved;
      }
      // kept is at most i, so storing in place does not overwrite bytes still to be examined.
      ds_wr8(static_cast<uint16_t>(buf + kept++), c);
    }
    if (kept > 0) return kept;
  }
}

uint16_t rtl__write(uint16_t handle, uint16_t buf, uint16_t count) {
  if (handle < nfile() && (openfd(handle) & RTL_O_RDONLY))
    return static_cast<uint16_t>(rtl_IOerror(DOSERR_ACCESS_DENIED));
  uint16_t r = 0;
  if (!dos_write(handle, near_buf(buf), count, &r)) return static_cast<uint16_t>(rtl_IOerror(static_cast<int16_t>(r)));
  // Set after a short write too, since DOS reported no error.
  openfd_or(handle, RTL_O_CHANGED);
  return r;
}

uint16_t rtl_write(uint16_t handle, uint16_t buf, uint16_t count) {
  if (handle >= nfile()) return static_cast<uint16_t>(rtl_IOerror(DOSERR_INVALID_HANDLE));
  if (count == 0 || count == 0xFFFF) return 0;
  // Append mode seeks to the end before each write, so an earlier seek by the caller does not
  // decide where the data goes.
  if (openfd(handle) & RTL_O_APPEND) {
    uint32_t pos = 0;
    uint16_t r = 0;
    dos_lseek(handle, 0, 2, &pos, &r);
  }
  if (!(openfd(handle) & RTL_O_TEXT)) return rtl__write(handle, buf, count);

  // Text mode: every LF goes out as CR LF through a buffer on the data
  // segment's stack.
  openfd_clear(handle, RTL_O_EOF);
  const uint16_t saved = dg_sp;
  const uint16_t tmp = stk_alloc(TEXT_BUF);
  bool added[TEXT_BUF] = {};  // which bytes of the buffer are inserted CRs
  uint16_t fill = 0;
  // The result counts the caller's bytes, not the inserted CRs. callers_in_buf counts those
  // waiting in the buffer, callers_out those in buffers already written whole.
  uint16_t callers_in_buf = 0;
  uint16_t callers_out = 0;
  // 1 when the buffer went out whole; else the call's result.
  auto flush = [&](uint16_t* out) {
    const uint16_t w = rtl__write(handle, tmp, fill);
    if (w == 0xFFFF) {
      *out = 0xFFFF;
      return false;
    }
    if (w != fill) {
      uint16_t callers = 0;
      // After a short write, count the caller's bytes among the first w. If "a", CR, LF was
      // waiting and 2 bytes went out, only the "a" counts.
      for (uint16_t i = 0; i < w; ++i) callers = static_cast<uint16_t>(callers + (added[i] ? 0 : 1));
      *out = static_cast<uint16_t>(callers_out + callers);
      return false;
    }
    callers_out = static_cast<uint16_t>(callers_out + callers_in_buf);
    fill = callers_in_buf = 0;
    return true;
  };
  // Needs a free place in the buffer, so each call is preceded by the check for a full one.
  auto put = [&](uint8_t c, bool inserted) {
    ds_wr8(static_cast<uint16_t>(tmp + fill), c);
    added[fill++] = inserted;
    if (!inserted) ++callers_in_buf;
  };
  // Stands when everything goes out; flush replaces it only when a write fails or comes up short.
  uint16_t result = count;
  bool going = true;
  for (uint16_t i = 0; going && i < count; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(buf + i));
    if (c == LF) {
      // CR and LF are checked separately, so a pair may be split: with 127 bytes waiting the CR
      // fills the buffer, it is flushed, and the LF starts the next one.
      if (fill == TEXT_BUF && !(going = flush(&result))) break;
      put(CR, true);
    }
    if (fill == TEXT_BUF && !(going = flush(&result))) break;
    put(c, false);
  }
  if (going && fill > 0) flush(&result);
  dg_sp = saved;
  return result;
}

int32_t rtl_lseek(uint16_t handle, int32_t offset, uint16_t whence) {
  // Moving the position makes text reads possible again after a ^Z.
  openfd_clear(handle, RTL_O_EOF);
  uint32_t pos = 0;
  uint16_t r = 0;
  if (!dos_lseek(handle, offset, whence, &pos, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  return static_cast<int32_t>(pos);
}

// Because it goes through rtl_lseek, asking for the position also clears the ^Z mark.
int32_t rtl_tell(uint16_t handle) { return rtl_lseek(handle, 0, 1); }

// A ^Z already met counts as the end, and a device has none. For a file the end is found by
// seeking there and back, so the position is unchanged on success.
int16_t rtl_eof(uint16_t handle) {
  if (handle >= nfile()) return rtl_IOerror(DOSERR_INVALID_HANDLE);
  if (openfd(handle) & RTL_O_EOF) return 1;
  uint16_t info = 0;
  if (!dos_ioctl_info(handle, &info)) return rtl_IOerror(static_cast<int16_t>(info));
  if (info & DOS_DEVINFO_IS_DEVICE) return 0;
  uint32_t here = 0, end = 0, back = 0;
  uint16_t r = 0;
  if (!dos_lseek(handle, 0, 1, &here, &r) || !dos_lseek(handle, 0, 2, &end, &r) ||
      !dos_lseek(handle, static_cast<int32_t>(here), 0, &back, &r))
    return rtl_IOerror(static_cast<int16_t>(r));
  return here >= end ? 1 : 0;
}

int16_t rtl_chdir(uint16_t path) {
  uint16_t r = 0;
  const int ok = dos_chdir(path, &r);
  return status(ok, r);
}

int16_t rtl_unlink(uint16_t path) {
  uint16_t r = 0;
  const int ok = dos_unlink(path, &r);
  return status(ok, r);
}

int16_t rtl_rename(uint16_t from, uint16_t to) {
  uint16_t r = 0;
  const int ok = dos_rename(from, to, &r);
  return status(ok, r);
}

// Function 0 gives the attributes read. Other functions give back the attribute passed in, once
// the path's query has worked; the file is not changed.
int16_t rtl__chmod(uint16_t path, uint16_t function, uint16_t attribute) {
  uint16_t r = 0;
  if (!dos_getattr(path, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  return static_cast<int16_t>(function == 0 ? r : attribute);
}

int16_t rtl_ioctl(uint16_t handle, uint16_t function) {
  // Functions 0 and 1 both return the device information word; higher ones stop the program.
  if (function > 1) host_fatal(RTL_MSG_IOCTL, int{function});
  uint16_t r = 0;
  if (!dos_ioctl_info(handle, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  return static_cast<int16_t>(r);
}

int16_t rtl_isatty(uint16_t handle) { return is_device(handle) ? 0x80 : 0; }

// Drives count from 0 for A, so this is drive C.
int16_t rtl_getdisk() { return 2; }

// Reports the same figures for each drive: 32767 free clusters of 64 sectors of 512 bytes, just
// under 1 GB.
void rtl_getdfree(uint16_t /*drive*/, uint16_t rec) {
  ds_wr16(static_cast<uint16_t>(rec + DFREE_AVAIL), 0x7FFF);
  ds_wr16(static_cast<uint16_t>(rec + DFREE_TOTAL), 0xFFFE);
  ds_wr16(static_cast<uint16_t>(rec + DFREE_BSEC), 512);
  ds_wr16(static_cast<uint16_t>(rec + DFREE_SCLUS), 64);
}

uint16_t rtl___int86(uint16_t intno, uint16_t in, uint16_t out) {
  if (intno != INT_MULTIPLEX) host_fatal(RTL_MSG_INT86, unsigned{intno});
  // The registers come back as they went in, with carry clear, which is how the multiplex
  // interrupt looks when no resident program answers it.
  for (uint16_t i = 0; i < REGS_SIZE; i += 2)
    ds_wr16(static_cast<uint16_t>(out + i), ds_rd16(static_cast<uint16_t>(in + i)));
  ds_wr16(static_cast<uint16_t>(out + REGS_CFLAG), 0);
  return ds_rd16(static_cast<uint16_t>(in + REGS_AX));
}
