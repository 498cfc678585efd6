// Kit for the DOS file services: a synthetic program whose game folder is a
// temporary folder set as the host's, with the library's file variables
// planted (`_nfile`, `_openfd`, `_fmode`, `_notUmask` and a synthetic
// `_dosErrorToSV`), and a local-time source that tests control.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dos/dos_time.h"
#include "kit/kit.h"
#include "kit/kit_prog.h"

namespace kit {

// The errno value that the planted `_dosErrorToSV` holds for DOS code
// 0-88. Synthetic: 40h + code as a signed byte, so that codes of 40h and
// more give negative values and sign extension shows.
int16_t dos_sv(uint16_t code);

struct DosGameSpec {
  uint16_t nfile = 20;
  uint16_t fmode = 0x8000;       // binary
  uint16_t not_umask = 0xFFFF;   // nothing masked
  SynthSpec prog{};
  // With prog.attach: the folder of the game the runner is running (the
  // host's). The host, the library's variables and the handles are the
  // running program's own and stay as they are at the end.
  const TempDir* running_dir = nullptr;
};

// A temporary game folder as the host's (host_init_files, throwing fatal
// and exit sinks), a synthetic program with the library's variables
// planted, and a fresh DOS handle table (dos_prog_start). At the end every
// DOS handle is closed, the program left and the host shut down.
class DosGame {
 public:
  explicit DosGame(const DosGameSpec& setup = {});
  ~DosGame();
  const TempDir& dir() const { return *dir_; }
  SynthProgram& prog() { return *prog_; }

  // Plants a string (a DOS path, a pattern) in the data segment.
  uint16_t str(const std::string& s) { return prog_->plant_str(s); }
  // Plants an n-byte buffer filled with a byte.
  uint16_t buf(size_t n, uint8_t fill = 0);
  // n bytes of the data segment at off, as a string.
  std::string bytes_at(uint16_t off, size_t n) const;

  int16_t err() const;       // errno at DS:0094h
  int16_t doserrno() const;  // `_doserrno`
  void clear_errors() const;
  uint16_t openfd(uint16_t handle) const;

  DosGame(const DosGame&) = delete;
  DosGame& operator=(const DosGame&) = delete;

 private:
  std::unique_ptr<TempDir> own_dir_;
  const TempDir* dir_;
  bool attached_;
  std::unique_ptr<SynthProgram> prog_;
};

// Replaces the local-time source while it lives: "now" is a fixed moment
// and local time is UTC moved by a fixed number of seconds; the conversion
// can be made to fail.
class FakeLocalTime {
 public:
  explicit FakeLocalTime(int64_t now = 0, int offset_seconds = 0);
  ~FakeLocalTime();
  static void fail(bool on);
  FakeLocalTime(const FakeLocalTime&) = delete;
  FakeLocalTime& operator=(const FakeLocalTime&) = delete;
};

// Every entry below a folder, one line each ("name" for a folder,
// "name=contents" for a file, "name->target" for a link), sorted: for
// showing that an operation left a folder alone.
std::string folder_listing(const std::filesystem::path& dir);
// Every file below a folder and its subfolders, by its path relative to
// it, with its bytes: for comparing what two runs left.
std::map<std::string, std::string> folder_tree_files(const std::filesystem::path& dir);

// While it lives, the process's current folder is a fresh temporary folder
// (the one before is restored at the end): for showing that the file
// services make nothing in the process's own folder.
class TempCwd {
 public:
  TempCwd();
  ~TempCwd();
  const TempDir& dir() const { return dir_; }
  TempCwd(const TempCwd&) = delete;
  TempCwd& operator=(const TempCwd&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path was_;
};

// Seconds since 1970 UTC of a local moment under a fixed offset.
int64_t utc_of_local(const dos_local_tm& tm, int offset_seconds);
// Sets a file's modification time (seconds since 1970 UTC).
void set_mtime(const std::filesystem::path& p, int64_t utc_seconds);

// The DOS file services' refusal of every change to files in a host folder
// (a write-protected share: on), or only of changes to its entries (no
// file created, removed or renamed, as when every free name is taken or
// the folder's entries are locked, while files are still written:
// entries), switched on and off while the object lives, and always off
// when it goes.
class RefuseWrites {
 public:
  RefuseWrites() = default;
  ~RefuseWrites();
  RefuseWrites(const RefuseWrites&) = delete;
  RefuseWrites& operator=(const RefuseWrites&) = delete;
  void on(const std::filesystem::path& folder);
  void entries(const std::filesystem::path& folder);
  void off();  // both
};

// While it lives, host files answer n more reads and seeks in all, then fail
// each one: a bound on how long a loop that keeps reading a file can go on,
// so that a test of it ends by itself. spent() tells whether the bound was
// reached.
class ServeReads {
 public:
  explicit ServeReads(int64_t n);
  ~ServeReads();
  ServeReads(const ServeReads&) = delete;
  ServeReads& operator=(const ServeReads&) = delete;
  bool spent() const;
};

}  // namespace kit
