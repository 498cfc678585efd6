// Safe writes of the game's small files: the bytes go to a temporary file
// beside the file, every write and the close are checked, and only a
// complete temporary, flushed to the disk, takes the file's place, in one
// host rename. A failed write keeps the old file instead of leaving a cut
// file behind.
#pragma once

#include <cstdint>
#include <initializer_list>

// The stops of a writer that cannot go on without its file: the routine,
// the file and the cause (the words file_replace_commit gives, or a read
// of the source that failed).
inline constexpr char FILE_MSG_NOT_SAVED[] = "%s: %s could not be saved (%s); the old file is kept";
inline constexpr char FILE_MSG_NOT_COPIED[] = "%s: %s could not be replaced by %s (%s); the old file is kept";
inline constexpr char FILE_CAUSE_READ[] = "a read of the source failed";
inline constexpr char FILE_CAUSE_OWN_TEMP[] = "the source is the copy's own temporary file";
// The stop of a reader of a file that is written back when one of its reads
// failed (never taken for a short or missing file, whose bytes would be
// saved over the file): the routine and the file, left as it is.
inline constexpr char FILE_MSG_NOT_READ[] = "%s: %s could not be read (a read failed); it is left as it is";

// One block of the data segment to write.
struct file_part {
  uint16_t data;   // near offset
  uint16_t bytes;
};

enum class file_replace_result {
  done,        // the file holds the parts
  not_opened,  // the temporary did not open: nothing written, the file as it was
  failed,      // a write, the close, the flush or the rename failed: the file as it was
};

// The name (a near string) with its last character replaced by mark (by
// alt when it is mark), at out (room for the name and its terminator); an
// empty name stays empty. Names beside a file that never equal it.
void file_side_name(uint16_t name, uint16_t out, char mark, char alt);
// The temporary's name: the file's name with its last character replaced
// by '$' ('#' when it is '$').
void file_replace_temp_name(uint16_t name, uint16_t out);

// Writes the parts in order through the file layer (open mode: a near
// string) to the temporary beside the near-named file, then replaces the
// file with it. A failure is reported (trace and standard error).
file_replace_result file_replace_write(uint16_t name, uint16_t mode, std::initializer_list<file_part> parts);

// The same write in pieces, for a writer that builds its file as it goes:
// file_replace_open, file_replace_put as often as needed, then
// file_replace_commit, or file_replace_drop to give the file up. These
// report nothing; the writer says what failed.
struct file_replace_out {
  uint16_t name = 0;    // the file's near name; it stays in place until the commit or the drop
  uint16_t h = 0;       // the file layer's handle of the temporary, 0 when none is open
  uint16_t stream = 0;  // the run-time stream under it
  bool written = true;  // every piece so far went whole
  bool at_path = false; // the name is the file's whole path: no data prefix is tried
  bool prefixed = false; // the temporary was opened under the data prefix
};
// Opens the temporary beside the near-named file, by the file layer's
// loose-file roads only (data prefix + name, then the bare name; never an
// entry of a volume nor the extension folder); false when it does not open
// there (nothing written, the file as it was).
bool file_replace_open(uint16_t name, uint16_t mode, file_replace_out* out);
// The same for a writer that opens its file by its whole path through the
// run-time library (not the file layer): the temporary beside that path,
// which stays in place until the commit or the drop.
bool file_replace_open_at(uint16_t path, uint16_t mode, file_replace_out* out);
// Whether the temporary that file_replace_open opens (emptied) for the
// near-named file may be the file open under the file layer's handle h,
// however either is named: a copy whose source that is would lose it.
bool file_replace_temp_is(uint16_t name, uint16_t h);
// Writes n near bytes to the temporary; false when they did not all go or
// no temporary is open.
bool file_replace_put(file_replace_out* out, uint16_t data, uint16_t bytes);
// Closes the temporary and puts it in the file's place: done. When a piece
// did not go whole, or the close, the flush to the disk or the rename
// fails, the temporary is removed, the file is as it was: failed, with the
// cause's words in *what. With no temporary open (never opened, or already
// committed or given up) it touches nothing and fails.
file_replace_result file_replace_commit(file_replace_out* out, const char** what);
// Closes and removes the temporary; the file stays as it was. Nothing when
// none is open.
void file_replace_drop(file_replace_out* out);
// Ends the game with FILE_MSG_NOT_SAVED for the routine, the near-named
// file and the cause.
[[noreturn]] void file_replace_stop(const char* routine, uint16_t name, const char* what);
// Ends the game with FILE_MSG_NOT_READ for the routine and the near-named
// file.
[[noreturn]] void file_read_stop(const char* routine, uint16_t name);
