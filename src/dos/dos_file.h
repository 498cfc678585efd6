// DOS file services: the 20-entry DOS handle table with its character
// devices, and the DOS calls on handles and paths. Data moves directly
// between host files and `mem`; paths are near offsets in the running
// program's data segment and go through the DOS path mapping (dos_path.h).
//
// Each DOS call returns 1 for success and 0 for failure, and stores a
// 16-bit result: the value, or the DOS error code on failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/lib_cells.h"
#include "core/mem.h"
#include "dos/dos_path.h"

inline constexpr int DOS_HANDLES = 20;

// Kinds of handle-table entries.
inline constexpr int DOS_KIND_FILE = 0;
inline constexpr int DOS_KIND_CON = 1;
inline constexpr int DOS_KIND_AUX = 2;
inline constexpr int DOS_KIND_NUL = 3;  // NUL and PRN: discard everything

// Last operation on a host file: a switch between reading and writing
// re-positions the host stream first.
inline constexpr int DOS_OP_NONE = 0;
inline constexpr int DOS_OP_READ = 1;
inline constexpr int DOS_OP_WRITE = 2;

struct dos_handle {
  uint8_t in_use;
  int kind;
  std::FILE* file;  // host files only
  int last_op;
  bool read_only;   // host files opened with access 0: writes refused
  std::string host; // the host path the file was opened by
};

// Device information words of dos_ioctl_info.
inline constexpr uint16_t DOS_DEVINFO_CON = 0x80D3;
inline constexpr uint16_t DOS_DEVINFO_DEVICE = 0x80C0;
inline constexpr uint16_t DOS_DEVINFO_FILE = 0x0002;
inline constexpr uint16_t DOS_DEVINFO_IS_DEVICE = 0x0080;

inline constexpr uint8_t DOS_ATTR_DIRECTORY = 0x10;
inline constexpr uint8_t DOS_ATTR_ARCHIVE = 0x20;

// Stops for block transfers that reach into the VGA window or past `mem`
// (segment and offset of the buffer).
inline constexpr char DOS_MSG_VIDEO[] = "DOS transfer into video memory %04X:%04X";
inline constexpr char DOS_MSG_BEYOND[] = "DOS transfer beyond memory %04X:%04X";

// The linear address of a block transfer of count bytes at buf; stops the
// game when the block reaches into the VGA window or past the end of `mem`.
uint32_t dos_transfer_check(far_ptr buf, uint32_t count);

// At every program start: closes all host files, clears the table and makes
// entries 0-2 the console, 3 AUX and 4 PRN.
void dos_prog_start();
// Closes every handle (the stream layer's shutdown).
void dos_close_all();
// The table entry of an open handle, or null (handle 20 or more, or free).
const dos_handle* dos_handle_at(uint16_t handle);

// access: 0 read, 1 write, 2 read/write. The names CON, NUL, PRN and AUX
// (exactly three characters, any case) open devices.
int dos_open(uint16_t path, uint16_t access, uint16_t* result);
// Creates or empties a file (the attribute is ignored).
int dos_creat(uint16_t path, uint16_t attribute, uint16_t* result);
int dos_close(uint16_t handle, uint16_t* result);
int dos_read(uint16_t handle, far_ptr buf, uint16_t count, uint16_t* result);
// A count of 0 truncates a file at its current position. A file opened
// read-only refuses every write, that one too (error 5).
int dos_write(uint16_t handle, far_ptr buf, uint16_t count, uint16_t* result);
// whence 0 start, 1 current position, 2 end; the new position in *pos (the
// result word holds its low half).
int dos_lseek(uint16_t handle, int32_t offset, uint16_t whence, uint32_t* pos, uint16_t* result);
// 10h for a directory, 20h for anything else.
int dos_getattr(uint16_t path, uint16_t* result);
int dos_unlink(uint16_t path, uint16_t* result);
int dos_rename(uint16_t from, uint16_t to, uint16_t* result);
// Puts the file `from` in the place of `to` in one host rename, replacing
// a file already there (dos_rename refuses that, as DOS did). For the
// system's own safe writes, never for a DOS program's rename. The file's
// data is flushed to the disk first (a failed flush refuses the replace
// with DOSERR_WRITE_FAULT, both files left as they were), the folder after
// the rename where the file system has that.
int dos_replace(uint16_t from, uint16_t to, uint16_t* result);
// Only checks that the path names a folder below the game folder: there is
// no current directory, relative paths always start at the game folder.
int dos_chdir(uint16_t path, uint16_t* result);
int dos_ioctl_info(uint16_t handle, uint16_t* result);
// Whether the DOS path names the very host file open under the handle,
// however either is spelled (a link included): false for a device, a
// handle not open or a path that names no file.
bool dos_same_file(uint16_t handle, uint16_t path);

// The reads and seeks of host files that have failed so far in the process
// (a read the host reports as failed, or one past dos_test_serve_reads).
// Every read reports the end of a file and a failed read alike as fewer
// bytes: a reader of a file that is written back notes this count before
// its first read and compares it after its last, so that a read that failed
// is never taken for a short or missing file.
uint64_t dos_read_faults();

// Whether a read or seek of a host file has failed since it was made.
class dos_read_watch {
 public:
  bool failed() const { return dos_read_faults() != at_; }

 private:
  uint64_t at_ = dos_read_faults();
};

// ---- Test seam (nothing in the game program calls this) ----------------------
// From now on, writes to host files carry at most n more bytes in all; a
// write that meets the limit carries what is left and reports the shorter
// count, as a full disk does. A negative n lifts the limit.
void dos_test_fail_writes_after(int64_t n);
// From now on, flushing a file to the disk fails, as on a failing disk
// (dos_replace refuses); false lifts it.
void dos_test_fail_flushes(bool fail);
// From now on, every replacing rename (dos_replace) fails once its file is
// flushed (DOS error 5, access denied), as a rename the file system refuses,
// both files left as they were; false lifts it.
void dos_test_fail_replaces(bool fail);
// From now on, host files answer at most n more reads and seeks in all;
// past that each one fails (DOS error 1Eh, read fault), as a disk that has
// stopped answering, so that a caller that keeps asking runs out. A
// negative n lifts the limit.
void dos_test_serve_reads(int64_t n);
// The reads and seeks still to be answered; negative without a limit.
int64_t dos_test_reads_left();
// From now on, files in the host folder and below it refuse to be created,
// opened for writing, removed or renamed (DOS error 5, access denied), as
// on a write-protected share; reading stays. Null lifts the refusal.
void dos_test_refuse_writes_in(const char* host_folder);
// From now on, the entries of the host folder and below it are fixed: no
// file is created, removed or renamed there (DOS error 5), while its files
// can still be opened for writing, emptied and written, as in a folder
// where only the files' contents may change. Null lifts it.
void dos_test_fix_entries_in(const char* host_folder);
