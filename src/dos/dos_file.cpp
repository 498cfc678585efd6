// DOS file services: the handle table, devices and the DOS calls.
#include "dos/dos_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/host/host.h"
#include "core/name_match.h"

namespace fs = std::filesystem;

namespace {

dos_handle g_handles[DOS_HANDLES];
int64_t g_write_budget = -1;   // bytes host files may still take; negative: no limit
int64_t g_read_budget = -1;    // reads and seeks host files may still answer; negative: no limit
std::string g_refuse_in;       // host folder whose files refuse every change; empty: none
std::string g_fixed_in;        // host folder whose entries cannot change; empty: none
bool g_fail_flushes = false;   // every flush to the disk fails
bool g_fail_replaces = false;  // every replacing rename fails after its flush
uint64_t g_read_faults = 0;    // reads and seeks of host files that failed

int fail(uint16_t* result, uint16_t code) {
  *result = code;
  return 0;
}

int done(uint16_t* result, uint16_t value) {
  *result = value;
  return 1;
}

// Takes one read or seek from the budget; false when it is spent.
bool read_served() {
  if (g_read_budget < 0) return true;
  if (g_read_budget == 0) return false;
  --g_read_budget;
  return true;
}

// A read or seek of a host file that failed, counted.
int read_fault(uint16_t* result) {
  ++g_read_faults;
  return fail(result, DOSERR_READ_FAULT);
}

dos_handle* entry(uint16_t handle) {
  if (handle >= DOS_HANDLES || !g_handles[handle].in_use) return nullptr;
  return &g_handles[handle];
}

int first_free() {
  for (int i = 0; i < DOS_HANDLES; ++i)
    if (!g_handles[i].in_use) return i;
  return -1;
}

void release(dos_handle& h) {
  if (h.file) std::fclose(h.file);
  h = dos_handle{};
}

void set_device(int slot, int kind) {
  release(g_handles[slot]);
  g_handles[slot].in_use = 1;
  g_handles[slot].kind = kind;
}

// CON, AUX, NUL or PRN as the whole path, any case: the device kind, else -1.
int device_kind(const std::string& path) {
  if (path.size() != 3) return -1;
  if (name_match_same(path, "CON")) return DOS_KIND_CON;
  if (name_match_same(path, "AUX")) return DOS_KIND_AUX;
  if (name_match_same(path, "NUL") || name_match_same(path, "PRN")) return DOS_KIND_NUL;
  return -1;
}

bool is_regular(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The host file at path lies in the folder (a canonical path ending in
// '/'), or below it; never in an empty one.
bool lies_in(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(fs::path(path).parent_path(), ec);
  if (ec) return true;
  const std::string p = parent.string() + "/";
  return p.compare(0, folder.size(), folder) == 0;
}

// A change to the host file at path is refused: it lies in the folder
// that refuses writes, or below it (as a write-protected share answers).
bool refused(const std::string& path) { return lies_in(path, g_refuse_in); }

// A change to the folder's entries at path (a file created, removed or
// renamed) is refused: writes are, or the entries are fixed there.
bool entry_refused(const std::string& path) { return refused(path) || lies_in(path, g_fixed_in); }

// The canonical form of a host folder for lies_in; empty for null.
std::string folder_key(const char* host_folder) {
  if (!host_folder) return {};
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(host_folder, ec);
  return (ec ? fs::path(host_folder) : p).string() + "/";
}

// Puts what the host holds of a file, or of a folder's entries, on the
// disk. A file system with delayed allocation may keep a new file's data
// in memory well after a rename: a power cut then leaves the new name on
// an empty file.
bool sync_to_disk(const std::string& path, bool folder) {
  if (g_fail_flushes) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  int r = 0;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  ::close(fd);
  return r == 0;
}

// Host files are unbuffered, as DOS handles were: every handle on a file,
// and every other program, sees each write at once, and nothing waits in
// a buffer when the game ends.
std::FILE* open_host(const std::string& path, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// The host stream is switched between reading and writing only after a
// positioning call.
void switch_to(dos_handle& h, int op) {
  if (h.last_op != DOS_OP_NONE && h.last_op != op) std::fseek(h.file, 0, SEEK_CUR);
  h.last_op = op;
}

}  // namespace

uint32_t dos_transfer_check(far_ptr buf, uint32_t count) {
  // Checked before any byte moves, so that every build stops with the same
  // message (a debug build's accessors would otherwise stop first).
  const uint32_t a = far_lin(buf);
  const uint64_t end = uint64_t{a} + count;
  const bool in_window = a >= VGA_WINDOW_LO && a <= VGA_WINDOW_HI;
  const bool reaches_window = a < VGA_WINDOW_LO && end > VGA_WINDOW_LO;
  if (in_window || reaches_window) host_fatal(DOS_MSG_VIDEO, far_seg(buf), far_off(buf));
  if (end > MEM_SIZE) host_fatal(DOS_MSG_BEYOND, far_seg(buf), far_off(buf));
  return a;
}

void dos_prog_start() {
  for (dos_handle& h : g_handles) release(h);
  set_device(0, DOS_KIND_CON);
  set_device(1, DOS_KIND_CON);
  set_device(2, DOS_KIND_CON);
  set_device(3, DOS_KIND_AUX);
  set_device(4, DOS_KIND_NUL);
}

void dos_close_all() {
  for (dos_handle& h : g_handles) release(h);
}

const dos_handle* dos_handle_at(uint16_t handle) { return entry(handle); }

int dos_open(uint16_t path, uint16_t access, uint16_t* result) {
  const std::string p = dos_path_copy(path);
  if (const int kind = device_kind(p); kind >= 0) {
    const int slot = first_free();
    if (slot < 0) return fail(result, DOSERR_TOO_MANY_OPEN);
    set_device(slot, kind);
    return done(result, static_cast<uint16_t>(slot));
  }
  const auto host = dos_host_path(p.c_str(), false);
  if (!host || !is_regular(*host)) return fail(result, DOSERR_FILE_NOT_FOUND);
  const bool read_only = access == 0;
  if (!read_only && refused(*host)) return fail(result, DOSERR_ACCESS_DENIED);
  std::FILE* f = open_host(*host, read_only ? "rb" : "r+b");
  if (!f) return fail(result, read_only ? DOSERR_FILE_NOT_FOUND : DOSERR_ACCESS_DENIED);
  const int slot = first_free();
  if (slot < 0) {
    std::fclose(f);
    return fail(result, DOSERR_TOO_MANY_OPEN);
  }
  g_handles[slot] = dos_handle{1, DOS_KIND_FILE, f, DOS_OP_NONE, read_only, *host};
  return done(result, static_cast<uint16_t>(slot));
}

int dos_creat(uint16_t path, uint16_t /*attribute*/, uint16_t* result) {
  uint16_t refusal = DOSERR_PATH_NOT_FOUND;
  const auto host = dos_host_path(dos_path_copy(path).c_str(), true, &refusal);
  if (!host) return fail(result, refusal);
  // A new file changes the folder's entries; an existing one is only emptied.
  if (refused(*host) || (lies_in(*host, g_fixed_in) && !is_regular(*host))) return fail(result, DOSERR_ACCESS_DENIED);
  // A free entry first: a file is never emptied for an open that fails.
  const int slot = first_free();
  if (slot < 0) return fail(result, DOSERR_TOO_MANY_OPEN);
  std::FILE* f = open_host(*host, "w+b");
  if (!f) return fail(result, DOSERR_ACCESS_DENIED);
  g_handles[slot] = dos_handle{1, DOS_KIND_FILE, f, DOS_OP_NONE, false, *host};
  return done(result, static_cast<uint16_t>(slot));
}

int dos_close(uint16_t handle, uint16_t* result) {
  dos_handle* h = entry(handle);
  if (!h) return fail(result, DOSERR_INVALID_HANDLE);
  release(*h);
  return done(result, 0);
}

int dos_read(uint16_t handle, far_ptr buf, uint16_t count, uint16_t* result) {
  dos_handle* h = entry(handle);
  if (!h) return fail(result, DOSERR_INVALID_HANDLE);
  if (h->kind != DOS_KIND_FILE) return done(result, 0);
  if (!read_served()) return read_fault(result);
  switch_to(*h, DOS_OP_READ);
  const uint32_t a = dos_transfer_check(buf, count);
  if (count == 0) return done(result, 0);
  std::clearerr(h->file);  // the end may have moved since the last read
  const size_t n = std::fread(mem_range(a, count), 1, count, h->file);
  // The host's read error is no end of the file: the read fails, as a DOS
  // read that meets a bad sector.
  if (n < count && std::ferror(h->file)) return read_fault(result);
  return done(result, static_cast<uint16_t>(n));
}

int dos_write(uint16_t handle, far_ptr buf, uint16_t count, uint16_t* result) {
  dos_handle* h = entry(handle);
  if (!h) return fail(result, DOSERR_INVALID_HANDLE);
  switch (h->kind) {
    case DOS_KIND_FILE: {
      if (h->read_only) return fail(result, DOSERR_ACCESS_DENIED);
      switch_to(*h, DOS_OP_WRITE);
      if (count == 0) {
        // Through the open file itself: the name may by now belong to
        // another file, or to none.
        const long pos = std::ftell(h->file);
        if (std::fflush(h->file) != 0 || pos < 0) return fail(result, DOSERR_ACCESS_DENIED);
        if (::ftruncate(::fileno(h->file), static_cast<off_t>(pos)) != 0) return fail(result, DOSERR_ACCESS_DENIED);
        return done(result, 0);
      }
      const uint32_t a = dos_transfer_check(buf, count);
      uint16_t take = count;
      if (g_write_budget >= 0) take = static_cast<uint16_t>(std::min<int64_t>(count, g_write_budget));
      const size_t n = take > 0 ? std::fwrite(mem_range(a, take), 1, take, h->file) : 0;
      if (g_write_budget >= 0) g_write_budget -= static_cast<int64_t>(n);
      return done(result, static_cast<uint16_t>(n));
    }
    case DOS_KIND_CON: {
      const uint32_t a = dos_transfer_check(buf, count);
      if (count > 0) std::fwrite(mem_range(a, count), 1, count, stderr);
      std::fflush(stderr);
      return done(result, count);
    }
    default:
      return done(result, count);
  }
}

int dos_lseek(uint16_t handle, int32_t offset, uint16_t whence, uint32_t* pos, uint16_t* result) {
  dos_handle* h = entry(handle);
  if (!h) return fail(result, DOSERR_INVALID_HANDLE);
  if (whence > 2) return fail(result, DOSERR_INVALID_FUNCTION);
  if (h->kind != DOS_KIND_FILE) {
    *pos = 0;
    return done(result, 0);
  }
  if (!read_served()) return read_fault(result);
  static constexpr int ORIGIN[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  h->last_op = DOS_OP_NONE;
  // A position before the start of the file is refused.
  if (std::fseek(h->file, offset, ORIGIN[whence]) != 0) return fail(result, DOSERR_INVALID_FUNCTION);
  const long at = std::ftell(h->file);
  if (at < 0) return fail(result, DOSERR_INVALID_FUNCTION);
  *pos = static_cast<uint32_t>(at);
  return done(result, static_cast<uint16_t>(at));
}

int dos_getattr(uint16_t path, uint16_t* result) {
  const auto host = dos_host_path(dos_path_copy(path).c_str(), false);
  if (!host) return fail(result, DOSERR_FILE_NOT_FOUND);
  std::error_code ec;
  return done(result, fs::is_directory(*host, ec) ? DOS_ATTR_DIRECTORY : DOS_ATTR_ARCHIVE);
}

int dos_unlink(uint16_t path, uint16_t* result) {
  const auto host = dos_host_path(dos_path_copy(path).c_str(), false);
  if (!host || !is_regular(*host)) return fail(result, DOSERR_FILE_NOT_FOUND);
  if (entry_refused(*host)) return fail(result, DOSERR_ACCESS_DENIED);
  std::error_code ec;
  const bool removed = fs::remove(*host, ec) && !ec;
  name_match_forget();
  if (!removed) return fail(result, DOSERR_ACCESS_DENIED);
  return done(result, 0);
}

int dos_rename(uint16_t from, uint16_t to, uint16_t* result) {
  const auto src = dos_host_path(dos_path_copy(from).c_str(), false);
  if (!src || !is_regular(*src)) return fail(result, DOSERR_FILE_NOT_FOUND);
  uint16_t refusal = DOSERR_ACCESS_DENIED;
  const auto dst = dos_host_path(dos_path_copy(to).c_str(), true, &refusal);
  if (!dst) return fail(result, refusal);
  if (entry_refused(*src) || entry_refused(*dst)) return fail(result, DOSERR_ACCESS_DENIED);
  if (is_regular(*dst)) return fail(result, DOSERR_ACCESS_DENIED);
  std::error_code ec;
  fs::rename(*src, *dst, ec);
  name_match_forget();
  if (ec) return fail(result, DOSERR_ACCESS_DENIED);
  return done(result, 0);
}

int dos_replace(uint16_t from, uint16_t to, uint16_t* result) {
  const auto src = dos_host_path(dos_path_copy(from).c_str(), false);
  if (!src || !is_regular(*src)) return fail(result, DOSERR_FILE_NOT_FOUND);
  uint16_t refusal = DOSERR_ACCESS_DENIED;
  const auto dst = dos_host_path(dos_path_copy(to).c_str(), true, &refusal);
  if (!dst) return fail(result, refusal);
  if (entry_refused(*src) || entry_refused(*dst)) return fail(result, DOSERR_ACCESS_DENIED);
  std::error_code ec;
  if (fs::exists(*dst, ec) && !is_regular(*dst)) return fail(result, DOSERR_ACCESS_DENIED);
  // The data reaches the disk before the name: a file that cannot be
  // flushed does not replace the old one.
  if (!sync_to_disk(*src, false)) return fail(result, DOSERR_WRITE_FAULT);
  if (g_fail_replaces) return fail(result, DOSERR_ACCESS_DENIED);
  fs::rename(*src, *dst, ec);
  name_match_forget();
  if (ec) return fail(result, DOSERR_ACCESS_DENIED);
  // Then the folder's new entry, where the file system flushes folders;
  // the file is in place by now, so a refusal here does not fail the
  // replace (its caller would report the old file kept).
  const fs::path folder = fs::path(*dst).parent_path();
  sync_to_disk(folder.empty() ? std::string(".") : folder.string(), true);
  return done(result, 0);
}

int dos_chdir(uint16_t path, uint16_t* result) {
  const auto host = dos_host_path(dos_path_copy(path).c_str(), false);
  std::error_code ec;
  if (!host || !fs::is_directory(*host, ec)) return fail(result, DOSERR_PATH_NOT_FOUND);
  return done(result, 0);
}

int dos_ioctl_info(uint16_t handle, uint16_t* result) {
  const dos_handle* h = entry(handle);
  if (!h) return fail(result, DOSERR_INVALID_HANDLE);
  if (h->kind == DOS_KIND_FILE) return done(result, DOS_DEVINFO_FILE);
  return done(result, h->kind == DOS_KIND_CON ? DOS_DEVINFO_CON : DOS_DEVINFO_DEVICE);
}

bool dos_same_file(uint16_t handle, uint16_t path) {
  const dos_handle* h = entry(handle);
  if (!h || h->kind != DOS_KIND_FILE) return false;
  const auto host = dos_host_path(dos_path_copy(path).c_str(), false);
  if (!host || !is_regular(*host)) return false;
  std::error_code ec;
  return fs::equivalent(h->host, *host, ec) && !ec;
}

void dos_test_fail_writes_after(int64_t n) { g_write_budget = n < 0 ? -1 : n; }

void dos_test_fail_flushes(bool fail) { g_fail_flushes = fail; }

void dos_test_fail_replaces(bool fail) { g_fail_replaces = fail; }

void dos_test_serve_reads(int64_t n) { g_read_budget = n < 0 ? -1 : n; }

int64_t dos_test_reads_left() { return g_read_budget; }

uint64_t dos_read_faults() { return g_read_faults; }

void dos_test_refuse_writes_in(const char* host_folder) { g_refuse_in = folder_key(host_folder); }

void dos_test_fix_entries_in(const char* host_folder) { g_fixed_in = folder_key(host_folder); }
