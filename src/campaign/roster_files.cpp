// The roster and best-list files of the mission shell: roster_read,
// roster_write, topace_read, topace_write, topmiss_read, topmiss_write.
#include "campaign/roster_files.h"

#include <algorithm>
#include <string>

#include "campaign/data_files.h"
#include "campaign/data_refuse.h"
#include "campaign/pilot_rec.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_replace.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

constexpr const char* ROSTER_WHAT = "The pilot roster";
constexpr const char* BEST_CAREERS_WHAT = "The best-careers list";
constexpr const char* BEST_MISSIONS_WHAT = "The best-missions list";

// The pattern with each "%s" replaced by the next argument.
std::string msg_fill(const char* pattern, const std::string& a, const std::string& b = "") {
  std::string out;
  const std::string* args[] = {&a, &b};
  int next = 0;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < 2) {
      out += *args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

[[noreturn]] void roster_damaged(uint16_t name, const std::string& fault) {
  data_file_refuse(msg_fill(ROSTER_MSG_DAMAGED, dos_path_copy(name), fault).c_str());
}

[[noreturn]] void roster_refused(uint16_t name, const std::string& fault) {
  data_file_refuse(msg_fill(ROSTER_MSG_REFUSED, dos_path_copy(name), fault).c_str());
}

[[noreturn]] void not_read(const char* what, uint16_t name) {
  data_file_refuse(msg_fill(SHELL_MSG_NOT_READ, what, dos_path_copy(name)).c_str());
}

uint16_t open_read(uint16_t name) {
  StackMark mark;
  return my_fopen(name, lit("rb"));
}

void copy_far_to_near(uint16_t dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(dst + i), far_rd8(src + i));
}
void copy_near_to_far(far_ptr dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) far_wr8(dst + i, ds_rd8(static_cast<uint16_t>(src + i)));
}

// Writes the near bytes through a temporary beside the file. An open that
// fails stops at the routine's line; a failed write, close or rename stops
// with the system's message, the old file kept.
void write_replacing(uint16_t name, uint16_t data, uint16_t bytes, uint16_t open_line, const char* what) {
  StackMark mark;
  const file_replace_result r = file_replace_write(name, lit("wb"), {{data, bytes}});
  if (r == file_replace_result::not_opened) assert_fail(LM_MOD_DATAFILE, open_line, name);
  if (r == file_replace_result::failed)
    data_file_refuse(msg_fill(SHELL_MSG_NOT_SAVED, what, dos_path_copy(name)).c_str());
}

// A best list: count word, then whole records; cut to ten and to what the
// file holds, each cut traced. A missing file gives an empty list; a read
// that failed stops, the list in memory and the file as they were.
void best_list_read(uint16_t name, const char* what, uint16_t count_at, far_ptr list, uint16_t rec_bytes) {
  const dos_read_watch watch;
  const uint16_t h = open_read(name);
  if (h == 0) {
    if (watch.failed()) not_read(what, name);
    ds_wr16(count_at, 0);
    return;
  }
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  const bool counted = my_fread(word, 2, 1, h) == 1;
  int16_t want = counted ? static_cast<int16_t>(ds_rd16(word)) : 0;
  const uint16_t buf = stk_alloc(uint32_t{rec_bytes} * BEST_LIST_MAX);
  const int16_t take = std::clamp<int16_t>(want, 0, BEST_LIST_MAX);
  const uint16_t got = take > 0 ? my_fread(buf, rec_bytes, static_cast<uint16_t>(take), h) : 0;
  my_fclose(h);
  if (watch.failed()) not_read(what, name);
  const std::string n = dos_path_copy(name);
  if (!counted) host_tracef("[shell data] %s: no count word, read as 0\n", n.c_str());
  if (want < 0) {
    host_tracef("[shell data] %s: negative count %d read as 0\n", n.c_str(), want);
    want = 0;
  }
  if (want > BEST_LIST_MAX) {
    host_tracef("[shell data] %s: count %d above %d, the first %d kept\n", n.c_str(), want, BEST_LIST_MAX,
                BEST_LIST_MAX);
    want = BEST_LIST_MAX;
  }
  if (got < want) host_tracef("[shell data] %s: holds %u of its %d records\n", n.c_str(), got, want);
  ds_wr16(count_at, got);
  copy_near_to_far(list, buf, static_cast<uint16_t>(got * rec_bytes));
}

// Count word and n records in one near block on the stack (released by the
// caller's mark).
uint16_t best_list_stage(int16_t n, far_ptr list, uint16_t rec_bytes) {
  const uint16_t buf = stk_alloc(2 + uint32_t{rec_bytes} * static_cast<uint16_t>(n));
  ds_wr16(buf, static_cast<uint16_t>(n));
  copy_far_to_near(static_cast<uint16_t>(buf + 2), list, static_cast<uint16_t>(n * rec_bytes));
  return buf;
}

}  // namespace

void roster_read() {
  const uint16_t name = make_name(LM_ROSTER_BASE, -1, LM_ROSTER_EXT);
  const dos_read_watch watch;
  const uint16_t h = open_read(name);
  if (h == 0) {
    if (watch.failed()) not_read(ROSTER_WHAT, name);
    ds_wr16(LM_ROSTER_COUNT, 0);
    return;
  }
  // The file is closed before any stop; a read that failed is said as
  // such, never as a damaged or cut roster.
  const auto closed = [&] {
    my_fclose(h);
    if (watch.failed()) not_read(ROSTER_WHAT, name);
  };
  const auto damaged = [&](const std::string& fault) {
    closed();
    roster_damaged(name, fault);
  };
  // The whole file is read and checked on the stack before any of it
  // reaches the roster: a damaged roster is never half loaded.
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  if (my_fread(word, 2, 1, h) != 1) damaged("no pilot count");
  const auto n = static_cast<int16_t>(ds_rd16(word));
  if (n == 0) {
    // The block-length word is not read.
    closed();
    ds_wr16(LM_ROSTER_COUNT, 0);
    return;
  }
  if (n < 0 || n > ROSTER_MAX) damaged("pilot count " + std::to_string(n) + ", not 0 to 13");
  const auto pilot_bytes = static_cast<uint16_t>(n * PILOT_REC_BYTES);
  const uint16_t pilots = stk_alloc(pilot_bytes);
  const uint16_t got = my_fread(pilots, PILOT_REC_BYTES, static_cast<uint16_t>(n), h);
  if (got != static_cast<uint16_t>(n))
    damaged("holds " + std::to_string(got) + " of its " + std::to_string(n) + " pilots");
  // Each list holds 0 to 255 ids (the DOS shell summed the lengths as
  // signed bytes).
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += ds_rd8(static_cast<uint16_t>(pilots + i * PILOT_REC_BYTES + PR_EVENT_COUNT));
  if (my_fread(word, 2, 1, h) != 1) damaged("no event block length");
  const uint16_t length = ds_rd16(word);
  if (length > EVENT_BLOCK_BYTES) {
    closed();
    assert_fail(LM_MOD_DATAFILE, ROSTER_LINE_BLOCK_LONG, name);
  }
  const uint16_t block = stk_alloc(EVENT_BLOCK_BYTES);
  if (length != 0 && my_fread(block, 1, length, h) != length) {
    closed();
    assert_fail(LM_MOD_DATAFILE, ROSTER_LINE_BLOCK_SHORT, name);
  }
  closed();
  // The writer sums the pilots' counts into the length: a file whose
  // length disagrees was not written by it.
  if (sum != length)
    roster_damaged(name, "event block length " + std::to_string(length) + ", the pilots' event counts sum to " +
                             std::to_string(sum));

  ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(n));
  copy_near_to_far(LM_ROSTER, pilots, pilot_bytes);
  for (uint16_t i = 0; i < length; ++i)
    ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + i), ds_rd8(static_cast<uint16_t>(block + i)));
}

void roster_write() {
  const uint16_t name = make_name(LM_ROSTER_WBASE, -1, LM_ROSTER_WEXT);
  const auto n = static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT));
  if (n < 0 || n > ROSTER_MAX) roster_refused(name, "pilot count " + std::to_string(n) + ", not 0 to 13");
  // The counts are checked before anything is written. Each list holds
  // 0 to 255 ids (the DOS shell summed the lengths as signed bytes).
  int length = 0;
  for (int i = 0; i < n; ++i) {
    const far_ptr p = LM_ROSTER + static_cast<uint32_t>(i * PILOT_REC_BYTES);
    const uint8_t count = far_rd8(p + PR_EVENT_COUNT);
    // Deleting a pilot leaves later offsets off their places (the lists
    // are written as they are).
    const uint16_t off = far_rd16(p + PR_EVENT_OFF);
    if (off != length)
      host_tracef("[shell data] %s: pilot %d's event list at %u, not back to back (%d)\n",
                  dos_path_copy(name).c_str(), i, off, length);
    length += count;
  }
  if (length > EVENT_BLOCK_BYTES)
    roster_refused(name, "event lists of " + std::to_string(length) + " bytes, above 512");

  StackMark mark;
  const auto pilot_bytes = static_cast<uint16_t>(n * PILOT_REC_BYTES);
  const auto bytes = static_cast<uint16_t>(2 + pilot_bytes + 2 + length);
  const uint16_t buf = stk_alloc(bytes);
  ds_wr16(buf, static_cast<uint16_t>(n));
  copy_far_to_near(static_cast<uint16_t>(buf + 2), LM_ROSTER, pilot_bytes);
  const auto tail = static_cast<uint16_t>(buf + 2 + pilot_bytes);
  ds_wr16(tail, static_cast<uint16_t>(length));
  for (int i = 0; i < length; ++i)
    ds_wr8(static_cast<uint16_t>(tail + 2 + i), ds_rd8(static_cast<uint16_t>(LM_EVENT_BLOCK + i)));
  write_replacing(name, buf, bytes, ROSTER_LINE_OPEN, ROSTER_WHAT);
}

void topace_read() {
  best_list_read(make_name(LM_TOPACE_BASE, -1, LM_TOPACE_EXT), BEST_CAREERS_WHAT, LM_BEST_CAREERS_COUNT,
                 LM_BEST_CAREERS, PILOT_REC_BYTES);
}

void topmiss_read() {
  best_list_read(make_name(LM_TOPMISS_BASE, -1, LM_TOPMISS_EXT), BEST_MISSIONS_WHAT, LM_BEST_MISSIONS_COUNT,
                 LM_BEST_MISSIONS, BEST_MISSION_REC_BYTES);
}

void topace_write() {
  auto n = static_cast<int16_t>(ds_rd16(LM_BEST_CAREERS_COUNT));
  if (n < 0) {
    n = 0;
    ds_wr16(LM_BEST_CAREERS_COUNT, 0);
  }
  const uint16_t name = make_name(LM_TOPACE_WBASE, -1, LM_TOPACE_WEXT);
  if (n > BEST_LIST_MAX) {
    host_tracef("[shell data] %s: count %d above %d, the first %d written\n", dos_path_copy(name).c_str(), n,
                BEST_LIST_MAX, BEST_LIST_MAX);
    n = BEST_LIST_MAX;
  }
  StackMark mark;
  const uint16_t buf = best_list_stage(n, LM_BEST_CAREERS, PILOT_REC_BYTES);
  write_replacing(name, buf, static_cast<uint16_t>(2 + n * PILOT_REC_BYTES), TOPACE_LINE_OPEN, BEST_CAREERS_WHAT);
}

void topmiss_write() {
  const auto n = static_cast<int16_t>(ds_rd16(LM_BEST_MISSIONS_COUNT));
  if (n > BEST_LIST_MAX) assert_fail0(LM_MOD_DATAFILE, TOPMISS_LINE_COUNT);
  const uint16_t name = make_name(LM_TOPMISS_WBASE, -1, LM_TOPMISS_WEXT);
  if (n < 0) host_tracef("[shell data] %s: negative count %d, nothing written\n", dos_path_copy(name).c_str(), n);
  // An empty list leaves the old file as it is.
  if (n <= 0) return;
  StackMark mark;
  const uint16_t buf = best_list_stage(n, LM_BEST_MISSIONS, BEST_MISSION_REC_BYTES);
  write_replacing(name, buf, static_cast<uint16_t>(2 + n * BEST_MISSION_REC_BYTES), TOPMISS_LINE_OPEN,
                  BEST_MISSIONS_WHAT);
}
