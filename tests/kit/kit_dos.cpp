/*
 * Runs the DOS file services against a temporary host folder and a synthetic program, and puts
 * their clock, write access and number of reads under a test's control. DosGame either sets up
 * host, program and library variables itself and takes them down again, or attaches to a running
 * game and leaves its host and handles alone. The other classes switch process-wide settings and
 * undo them in their destructors, so two objects of one kind should not overlap. The folder
 * functions read the host's files directly, to show what the services left behind.
 */
#include "kit/kit_dos.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"

namespace kit {

// The sum is cut to a byte and then read as signed: code 2 gives 42h = 66, code 64 gives 80h =
// -128 and code 88 gives 98h = -104.
int16_t dos_sv(uint16_t code) { return static_cast<int8_t>(static_cast<uint8_t>(0x40 + code)); }

// The initialisers depend on the member order in the class: own_dir_ is made before dir_ takes its
// address. When attaching, own_dir_ stays empty and dir_ is the caller's folder, which must
// outlive this object.
DosGame::DosGame(const DosGameSpec& setup)
    : own_dir_(setup.prog.attach ? nullptr : std::make_unique<TempDir>()),
      dir_(setup.prog.attach ? setup.running_dir : own_dir_.get()),
      attached_(setup.prog.attach) {
  if (attached_) {
    if (!dir_) throw std::invalid_argument("dos game: attaching needs the running game's folder");
    prog_ = std::make_unique<SynthProgram>(setup.prog);
    return;
  }
  catch_fatal_and_exit();
  host_test_reset();
  if (!host_init_files(dir_->str().c_str())) throw Fatal("host_init_files failed");
  prog_ = std::make_unique<SynthProgram>(setup.prog);
  // The table is one byte per DOS code, 89 in all; each byte is the low half of dos_sv, so reading
  // it with sign extension gives dos_sv back.
  for (uint16_t code = 0; code <= 88; ++code)
    ds_wr8(static_cast<uint16_t>(prog_->var(G_UdosErrorToSV) + code), static_cast<uint8_t>(dos_sv(code)));
  ds_wr16(prog_->var(G_Unfile), setup.nfile);
  for (uint16_t h = 0; h < setup.nfile; ++h) ds_wr16(static_cast<uint16_t>(prog_->var(G_Uopenfd) + 2 * h), 0);
  ds_wr16(prog_->var(G_Ufmode), setup.fmode);
  ds_wr16(prog_->var(G_UnotUmask), setup.not_umask);
  clear_errors();
  dos_prog_start();
}

// Handles are closed while the program and the host still exist, and the host goes last. The
// temporary folder is a member, so it is destroyed only after this body has finished.
DosGame::~DosGame() {
  if (attached_) return;
  dos_close_all();
  prog_.reset();
  host_shutdown();
}

uint16_t DosGame::buf(size_t n, uint8_t fill) {
  const std::string b(n, static_cast<char>(fill));
  return prog_->plant(b.data(), n);
}

// The offset is cut to 16 bits at each step, so a read past FFFFh goes on at offset 0 of the
// segment.
std::string DosGame::bytes_at(uint16_t off, size_t n) const {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
  return s;
}

int16_t DosGame::err() const { return static_cast<int16_t>(ds_rd16(DS_ERRNO)); }
int16_t DosGame::doserrno() const { return static_cast<int16_t>(ds_rd16(prog_->var(G_Udoserrno))); }
void DosGame::clear_errors() const {
  ds_wr16(DS_ERRNO, 0);
  ds_wr16(prog_->var(G_Udoserrno), 0);
}
uint16_t DosGame::openfd(uint16_t handle) const {
  return ds_rd16(static_cast<uint16_t>(prog_->var(G_Uopenfd) + 2 * handle));
}

std::string folder_listing(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> lines;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string line = fs::relative(e.path(), dir).generic_string();
    // Links are tested first because is_regular_file follows them and would list the target's
    // contents instead.
    if (e.is_symlink()) {
      line += "->" + fs::read_symlink(e.path()).generic_string();
    } else if (e.is_regular_file()) {
      std::ifstream f(e.path(), std::ios::binary);
      std::ostringstream c;
      c << f.rdbuf();
      line += "=" + c.str();
    }
    lines.push_back(line);
  }
  // Directory iteration has no fixed order, so without sorting two listings of the same folder
  // could differ.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::map<std::string, std::string> folder_tree_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Folders are skipped, so an empty one shows in folder_listing but not here.
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::ostringstream c;
    c << f.rdbuf();
    out[fs::relative(e.path(), dir).generic_string()] = c.str();
  }
  return out;
}

TempCwd::TempCwd() : was_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }

TempCwd::~TempCwd() {
  std::error_code ec;
  // The error code form keeps a failure from throwing out of the destructor. Moving back happens
  // before the member dir_ is destroyed, so the process is not left inside a folder that is going
  // away.
  std::filesystem::current_path(was_, ec);
}

// ---- Local time ------------------------------------------------------------

namespace {

// The time hooks are plain functions without an object, so the fake clock's settings have to be
// globals.
int64_t g_now = 0;
int g_offset = 0;
bool g_fail = false;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, int m, int d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year. 1970-01-01 becomes day 306 of 1969, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are numbered from March here: day 306 gives mp = 10, which the lines below turn into
  // January of the following year.
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

bool fake_local(int64_t t, dos_local_tm* out) {
  if (g_fail) return false;
  const int64_t local = t + g_offset;
  // Rounds down for moments before 1970, where plain division would round towards zero. For local
  // = -1 the day is -1 and the seconds 86399, that is 23:59:59 on 1969-12-31.
  const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const int64_t secs = local - days * 86400;
  civil_from_days(days, &out->year, &out->month, &out->day);
  out->hour = static_cast<int>(secs / 3600);
  out->minute = static_cast<int>(secs / 60 % 60);
  out->second = static_cast<int>(secs % 60);
  return true;
}

}  // namespace

FakeLocalTime::FakeLocalTime(int64_t now, int offset_seconds) {
  g_now = now;
  g_offset = offset_seconds;
  // A failure switched on under an earlier object does not carry over into this one.
  g_fail = false;
  dos_time_test_set([] { return g_now; }, fake_local);
}
FakeLocalTime::~FakeLocalTime() { dos_time_test_set(nullptr, nullptr); }
void FakeLocalTime::fail(bool on) { g_fail = on; }

// The inverse of fake_local: 01:00:00 on 1970-01-01 with an offset of 3600 gives 0.
int64_t utc_of_local(const dos_local_tm& tm, int offset_seconds) {
  return days_from_civil(tm.year, tm.month, tm.day) * 86400 + tm.hour * 3600 + tm.minute * 60 + tm.second -
         offset_seconds;
}

void set_mtime(const std::filesystem::path& p, int64_t utc_seconds) {
  using namespace std::chrono;
  // The file clock's epoch depends on the library, so the seconds are converted from system time
  // instead of being used as they are.
  std::filesystem::last_write_time(p, file_clock::from_sys(sys_seconds{seconds{utc_seconds}}));
}

RefuseWrites::~RefuseWrites() { off(); }
void RefuseWrites::on(const std::filesystem::path& folder) { dos_test_refuse_writes_in(folder.string().c_str()); }
void RefuseWrites::entries(const std::filesystem::path& folder) { dos_test_fix_entries_in(folder.string().c_str()); }
void RefuseWrites::off() {
  dos_test_refuse_writes_in(nullptr);
  dos_test_fix_entries_in(nullptr);
}

ServeReads::ServeReads(int64_t n) { dos_test_serve_reads(n); }
ServeReads::~ServeReads() { dos_test_serve_reads(-1); }
// True as soon as the count reaches 0, so also when exactly n reads were made and none has failed
// yet.
bool ServeReads::spent() const { return dos_test_reads_left() == 0; }

}  // namespace kit
