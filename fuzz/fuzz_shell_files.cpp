// Fuzz target: arbitrary files as the shell's roster and best lists. Input:
// byte 0 selects the file (0 mod 3 the roster, 1 the best careers, 2 the
// best missions); the rest is the file.
//
// Roster: refused (memory as it was) or read exactly: n pilots of the
// file's bytes and its block of L bytes, n in 1-13, L at most 512 and the
// sum of the pilots' event counts (none negative); n = 0 an empty roster.
// Best lists: the count is the file's, cut to 0-10 and to whole records,
// the records the file's. An accepted file saved gives the bytes read
// (the roster's n = 0 form with its zero length word, a best list with the
// cut count), and read again gives the same memory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/data_refuse.h"
#include "campaign/pilot_rec.h"
#include "campaign/roster_files.h"
#include "common.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_replace.h"
#include "dos/shell_files.h"
#include "kit/kit_bytes.h"
#include "memfile.h"
#include "program.h"
#include "read_fault_stubs.h"

namespace {

// Thrown by the stubs of the refusing exits, so that control leaves the reader at the point of
// refusal instead of going on with bad data; run catches it and reports false.
struct refusal {};
// The bytes of the latest save, joined in the order of its parts. They outlive an input, so the
// wrote flag is cleared before each save to tell a new save from an old one.
std::vector<uint8_t> written;
bool wrote = false;
constexpr uint16_t NAME_AT = 0x0400;

// The linear address is formed once and counted up from there, so a long table does not wrap at
// the end of its segment. near_bytes, in contrast, keeps its offset within 16 bits.
std::vector<uint8_t> far_bytes(far_ptr p, uint32_t n) {
  std::vector<uint8_t> b(n);
  for (uint32_t i = 0; i < n; ++i) b[i] = lin_rd8(far_lin(p) + i);
  return b;
}
std::vector<uint8_t> near_bytes(uint16_t at, uint32_t n) {
  std::vector<uint8_t> b(n);
  for (uint32_t i = 0; i < n; ++i) b[i] = ds_rd8(static_cast<uint16_t>(at + i));
  return b;
}

// The shell's state the readers fill.
struct state {
  // Equality covers the counts and the full room of the tables, so a stray write into a record
  // past the count also shows up as a difference.
  uint16_t roster_count, careers_count, missions_count;
  std::vector<uint8_t> roster, events, careers, missions;
  bool operator==(const state&) const = default;
};
state snapshot() {
  return {ds_rd16(LM_ROSTER_COUNT),       ds_rd16(LM_BEST_CAREERS_COUNT),
          ds_rd16(LM_BEST_MISSIONS_COUNT), far_bytes(LM_ROSTER, 13u * PILOT_REC_BYTES),
          near_bytes(LM_EVENT_BLOCK, EVENT_BLOCK_BYTES), far_bytes(LM_BEST_CAREERS, 10u * PILOT_REC_BYTES),
          far_bytes(LM_BEST_MISSIONS, 10u * BEST_MISSION_REC_BYTES)};
}

// Catches refusal and nothing else: any other exception passes through and is not mistaken for a
// refused file.
bool run(void (*f)()) {
  try {
    f();
    return true;
  } catch (const refusal&) {
    return false;
  }
}

void reload(const std::vector<uint8_t>& file) {
  memfile::load(file.data(), file.size(), false);
}

}  // namespace

// What the routines use of their neighbours.
void data_file_refuse(const char*) { throw refusal{}; }
void assert_fail(far_ptr, uint16_t, uint16_t) { throw refusal{}; }
void assert_fail0(far_ptr, uint16_t) { throw refusal{}; }
void host_tracef(const char*, ...) {}
std::string dos_path_copy(uint16_t) { return "F"; }
uint16_t make_name(uint16_t, int16_t, uint16_t) { return NAME_AT; }
uint16_t lit(const char*) { return NAME_AT; }
// Takes the place of the disk write: each part is a near offset and a length, copied out at once.
// It reports success every time, so the writers run their path for a completed save.
file_replace_result file_replace_write(uint16_t, uint16_t, std::initializer_list<file_part> parts) {
  written.clear();
  for (const file_part& p : parts) {
    const std::vector<uint8_t> b = near_bytes(p.data, p.bytes);
    written.insert(written.end(), b.begin(), b.end());
  }
  wrote = true;
  return file_replace_result::done;
}

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> roster;
  kit::push16(roster, 2);
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> p(PILOT_REC_BYTES, static_cast<uint8_t>(0x30 + i));
    // The event counts are 1 and 2, which makes the length word below 3, followed by three event
    // bytes. Changing one of these alone makes the seed inconsistent.
    p[PR_EVENT_COUNT] = static_cast<uint8_t>(i + 1);
    roster.insert(roster.end(), p.begin(), p.end());
  }
  kit::push16(roster, 3);
  roster.insert(roster.end(), {7, 8, 9});
  fuzz_write_seed(dir, "roster", std::string(1, '\0'), fuzz_view(roster));
  std::vector<uint8_t> careers;
  kit::push16(careers, 1);
  // resize keeps the two count bytes already there and fills just the record behind them.
  careers.resize(2 + PILOT_REC_BYTES, 0x41);
  fuzz_write_seed(dir, "careers", "\x01", fuzz_view(careers));
  std::vector<uint8_t> missions;
  kit::push16(missions, 3);
  missions.resize(2 + 3 * BEST_MISSION_REC_BYTES, 0x42);
  fuzz_write_seed(dir, "missions", "\x02", fuzz_view(missions));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  const std::vector<uint8_t> file(data + 1, data + size);
  fuzz_enter_program([](layout_table&) {});
  // A different fill for each table makes any write visible in a comparison with the state before.
  // The count 0x5555 lies outside what either kind of file may leave, so a reader that never
  // stores its count is noticed.
  for (uint32_t i = 0; i < 13u * PILOT_REC_BYTES; ++i) lin_wr8(far_lin(LM_ROSTER) + i, 0xA5);
  for (uint32_t i = 0; i < 10u * PILOT_REC_BYTES; ++i) lin_wr8(far_lin(LM_BEST_CAREERS) + i, 0xA6);
  for (uint32_t i = 0; i < 10u * BEST_MISSION_REC_BYTES; ++i) lin_wr8(far_lin(LM_BEST_MISSIONS) + i, 0xA7);
  ds_wr16(LM_ROSTER_COUNT, 0x5555);
  ds_wr16(LM_BEST_CAREERS_COUNT, 0x5555);
  ds_wr16(LM_BEST_MISSIONS_COUNT, 0x5555);
  // Has to follow the fills and precede the read, as it is what a refused roster is compared with.
  const state before = snapshot();
  reload(file);
  // Gives -1 when the two bytes are not both in the file, so a file of one byte has no count.
  auto word = [&](size_t at) { return at + 2 <= file.size() ? kit::get16(file, at) : -1; };

  if (kind == 0) {
    const bool accepted = run(roster_read);
    fuzz_check(!memfile::is_open, "the roster is closed");
    const state after = snapshot();
    if (!accepted) {
      fuzz_check(after == before, "a refused roster changes nothing");
      return 0;
    }
    // The count is taken as signed: a word of 0xFFFE becomes -2 and must have been refused.
    const int n = word(0) < 0 ? -1 : static_cast<int16_t>(word(0));
    fuzz_check(n >= 0 && n <= 13, "an accepted roster counts 0 to 13 pilots");
    fuzz_check(after.roster_count == n, "the count is the file's");
    // Counts the bytes that belong to the roster. Bytes after them do not prevent acceptance, but
    // they are not expected in the saved file.
    size_t used = 2;
    if (n > 0) {
      const size_t pilots = size_t{PILOT_REC_BYTES} * static_cast<size_t>(n);
      fuzz_check(file.size() >= 2 + pilots + 2, "the file holds every pilot and the length");
      int sum = 0;
      for (int i = 0; i < n; ++i) {
        // The count is a signed byte: 0x80 is -128, not 128.
        const auto c = static_cast<int8_t>(file[2 + PILOT_REC_BYTES * static_cast<size_t>(i) + PR_EVENT_COUNT]);
        fuzz_check(c >= 0, "no negative event count");
        sum += c;
      }
      const int length = word(2 + pilots);
      fuzz_check(length == sum && length <= 512 && file.size() >= 2 + pilots + 2 + static_cast<size_t>(length),
                 "the block is the counts' sum, at most 512 bytes, all in the file");
      for (size_t i = 0; i < pilots; ++i) fuzz_check(after.roster[i] == file[2 + i], "the pilots are the file's");
      for (int i = 0; i < length; ++i)
        fuzz_check(after.events[static_cast<size_t>(i)] == file[2 + pilots + 2 + static_cast<size_t>(i)],
                   "the block is the file's");
      used = 2 + pilots + 2 + static_cast<size_t>(length);
    } else {
      fuzz_check(after.roster == before.roster && after.events == before.events, "n = 0 reads nothing more");
    }
    wrote = false;
    fuzz_check(run(roster_write), "an accepted roster is saved");
    const std::vector<uint8_t> want =
        n == 0 ? std::vector<uint8_t>{0, 0, 0, 0} : std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(used));
    fuzz_check(wrote && written == want, "the saved roster is the bytes read");
    const std::vector<uint8_t> again = written;
    reload(again);
    fuzz_check(run(roster_read) && snapshot() == after, "the saved roster reads back the same");
    return 0;
  }

  const bool careers = kind == 1;
  const uint16_t rec = careers ? PILOT_REC_BYTES : BEST_MISSION_REC_BYTES;
  fuzz_check(run(careers ? topace_read : topmiss_read), "a best list is never refused");
  fuzz_check(!memfile::is_open, "the list is closed");
  const state after = snapshot();
  // The expected count, worked out apart from the reader. With a count word of 12 and three whole
  // records plus 5 spare bytes, 12 is cut to 10 and then to 3; a word of 0xFFFF is -1 and gives 0.
  int want = word(0) < 0 ? 0 : static_cast<int16_t>(word(0));
  if (want < 0) want = 0;
  if (want > 10) want = 10;
  // The size test comes first because the subtraction is unsigned and would wrap for a file
  // shorter than its count word. The division drops a partial last record.
  const int whole = file.size() < 2 ? 0 : static_cast<int>((file.size() - 2) / rec);
  if (want > whole) want = whole;
  fuzz_check((careers ? after.careers_count : after.missions_count) == want, "the count is cut to what the file holds");
  const std::vector<uint8_t>& list = careers ? after.careers : after.missions;
  for (size_t i = 0; i < size_t{rec} * static_cast<size_t>(want); ++i)
    fuzz_check(list[i] == file[2 + i], "the records are the file's");
  wrote = false;
  fuzz_check(run(careers ? topace_write : topmiss_write), "an accepted list is saved");
  // The two lists differ here: an empty careers list goes on and must be saved as a bare zero
  // count.
  if (!careers && want == 0) {
    fuzz_check(!wrote, "an empty best-missions list writes nothing");
    return 0;
  }
  std::vector<uint8_t> saved;
  // The cut count goes in, not the file's own word, so a list that was cut is saved in a
  // consistent form.
  kit::push16(saved, static_cast<uint32_t>(want));
  if (want > 0)
    saved.insert(saved.end(), file.begin() + 2,
                 file.begin() + 2 + static_cast<std::ptrdiff_t>(size_t{rec} * static_cast<size_t>(want)));
  fuzz_check(wrote && written == saved, "the saved list is the records read");
  const std::vector<uint8_t> again = written;
  reload(again);
  // The whole state is compared, so reading one list must also leave the roster and the other list
  // alone.
  fuzz_check(run(careers ? topace_read : topmiss_read) && snapshot() == after, "the saved list reads back the same");
  return 0;
}
