// Safe writes of the flight program's small settings files: the bytes go
// to a temporary file beside the file, every write and the close are
// checked, and only a complete temporary, flushed to the disk, takes the
// file's place, in one host rename. A failed write keeps the old file and
// is reported (trace and standard error) instead of leaving a cut file
// behind.
#pragma once

#include <cstdint>
#include <initializer_list>

// One block of the data segment to write.
struct file_part {
  uint16_t data;   // near offset
  uint16_t bytes;
};

enum class file_replace_result {
  done,        // the file holds the parts
  not_opened,  // the temporary did not open: nothing written, the file as it was
  failed,      // a write, the close, the flush or the rename failed: the file as it was, reported
};

// The temporary's name: the file's name (a near string) with its last
// character replaced by '$' ('#' when it is '$'), at out (room for the
// name and its terminator).
void file_replace_temp_name(uint16_t name, uint16_t out);

// Writes the parts in order through the file layer (open mode: a near
// string) to the temporary beside the near-named file, then replaces the
// file with it.
file_replace_result file_replace_write(uint16_t name, uint16_t mode, std::initializer_list<file_part> parts);
