// Kit for the data volumes: an independent writer of *.KSV files (header,
// hashed index of 8.3 names, entry headers and data) from a list of names
// and bytes, with its own name hash, so that the reader is tested against
// files it did not write (kit_volume.cpp: plain code, which the fuzz target
// links on its own); and a synthetic program that uses the file layer on a
// temporary game folder (kit_volume_game.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prog.h"
#include "kit/kit_dos.h"
#include "kit/kit_prog.h"

namespace kit {

struct VolFile {
  VolFile(std::string n, std::string b) : name(std::move(n)), bytes(std::move(b)) {}
  std::string name;   // the stored 8.3 name, as written (case kept)
  std::string bytes;  // the file's contents
  std::optional<int32_t> stored_size;  // a size field other than bytes.size()
};

struct VolumeSpec {
  std::string magic = "Kestrom Volume File";  // written NUL-padded to 22 bytes
  uint16_t flags = 0xF001;                    // every program, set 1
  uint16_t keys[4] = {3, 7, 13, 29};
  std::vector<VolFile> files;                 // in index and data order
  std::optional<uint16_t> count;              // a header count other than files.size() (the
                                              // index written still holds files.size() entries)
};

// The name hash: the part after the last backslash, NUL-padded into 13
// bytes (at most 13 characters) and upper-cased; V rotated left by
// key[l & 3] & 31 and XORed with the sign-extended character l mod len,
// for l = 0..12; V mod 65599 in 16 bits.
uint16_t vol_hash(const std::string& name, const uint16_t keys[4]);

// The file: header (magic, flags, keys, count, padding to 36), the index
// (hash, distance in 4-byte units from the previous entry header, from the
// file start for the first) and, 4-byte aligned, each entry header (13-byte
// name, i32 size) followed by its bytes.
std::string volume_build(const VolumeSpec& setup);
// Offset of file i's entry header in what volume_build writes.
uint32_t volume_entry_offset(const VolumeSpec& setup, size_t i);

// A name built as prefix + a number + ext whose hash under keys equals the
// hash of `like` but which differs from it (a hash collision).
std::string vol_colliding_name(const std::string& like, const uint16_t keys[4], const std::string& prefix = "C",
                               const std::string& ext = ".DAT");

// ---- A program using the file layer ------------------------------------------

// Where the volume layout puts the arrays that do not fit a variable's
// place, and where the near heap starts.
inline constexpr uint16_t VOL_STREAMS_AT = 0x0C00;  // 20 stream records
inline constexpr uint16_t VOL_FILES_AT = 0x0E00;    // the slots (10 x 18 bytes)
inline constexpr uint16_t VOL_HEAP_AT = 0xC000;

struct VolGameSpec {
  int id = PROG_KV;
  std::string data_prefix = "C:\\KESTROM\\VRNH\\";  // maps to the game folder
  uint16_t dgroup_para = 0x0800;  // the data segment (relative to the load image)
};

// What plant_reports puts in place: the volume module's name at its far
// address, and the program's report formats.
inline constexpr char VOL_REPORT_MODULE[] = "D:\\SRC\\VOLS.C";
inline constexpr char VOL_REPORT_HEAD[] = "HEAD\n";
inline constexpr char VOL_REPORT_HEAD2[] = "2\n";  // the flight program's second head
inline constexpr char VOL_REPORT_LINE[] = "%s:%u:%s\n";
inline constexpr char VOL_REPORT_DEFAULT[] = "-";
inline constexpr char VOL_REPORT_REOPEN[] = "no %s";  // fatal_error's format in INTRO and LM

// A temporary game folder as the host's and a synthetic program (the row
// of setup.id) whose layout holds the stdio and volume variables (variables
// every 60h from 1000h, the stream records and slots below), 20 free stream
// records but for the standard ones, an empty near heap, `data_prefix` set
// and the layer's code pointers registered. vol_init is left to the test.
class VolGame {
 public:
  explicit VolGame(const VolGameSpec& setup = {});
  ~VolGame();
  const TempDir& dir() const;
  SynthProgram& prog();
  uint16_t str(const std::string& s);
  uint16_t var(int index);

  // Plants what the program's error exits print when the volume layer
  // stops it (VOL_REPORT_*; the mission shell's state lines empty) and
  // readies the standard streams and printf's class table. The module's
  // name is data of the program only where dgroup_para keeps the data
  // segment and its stack away from it.
  void plant_reports();

  // Writes a volume (or any file) into the game folder.
  void volume(const std::string& file, const VolumeSpec& setup) const;
  void file(const std::string& rel, const std::string& bytes) const;

  // my_fopen of a planted name and mode.
  uint16_t open(const std::string& name, const std::string& mode = "rb");
  // my_fread of count items of size bytes into a 4 KiB buffer: the bytes of
  // the items read.
  std::string read(uint16_t h, uint16_t size, uint16_t count = 1);
  // A whole entry or file through my_fgetc.
  std::string read_chars(uint16_t h);

  int16_t vol_count();
  int16_t vol_cur();
  // The name field of volume record v.
  std::string volume_name(int v);
  // The stream field of volume record v (0: closed).
  uint16_t volume_stream(int v);
  // The near offset of slot i.
  uint16_t slot(int i);

  VolGame(const VolGame&) = delete;
  VolGame& operator=(const VolGame&) = delete;

 private:
  std::unique_ptr<DosGame> game_;
  uint16_t buf_ = 0;
};

}  // namespace kit
