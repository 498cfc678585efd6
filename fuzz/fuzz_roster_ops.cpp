// Fuzz target: the roster's record operations on any roster the reader
// accepts. Input: byte 0 (bit 0: the offsets and slots put in order before
// the operations), u16 length L, L bytes of roster file, then operations,
// one selector byte each with its argument bytes: delete a slot (with the
// managed current slot), back up the career under a label, add a seen
// event, select a slot as the current pilot, store the current pilot.
//
// After every step from an ordered roster the invariant holds (slot i
// holds +32 = i, lists back to back from 0, at most 512 bytes) unless the
// module's assertion stopped at line 98 or 154; at the end (or the stop) nothing outside the roster, its event
// block, the current pilot and the roster's cells has been written, and
// roster_write saves an ordered roster.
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
#include "shell/roster.h"

namespace {

struct refusal {};
struct assertion {
  far_ptr module;
  uint16_t line;
};
bool wrote = false;
constexpr uint16_t NAME_AT = 0x0400, LABEL_AT = 0x0300;
// What the operations may write: the data segment from the current pilot
// to the roster's cells is watched (apart from those cells), and the far
// data around the roster.
constexpr uint16_t WATCH_FIRST = 0x4000, WATCH_END = 0x5000;
constexpr uint32_t FAR_WATCH_FIRST = 0x4D000, FAR_WATCH_END = 0x4E200;

bool own_cell(uint16_t off) {
  return (off >= LM_PILOT && off < LM_EVENT_BLOCK + EVENT_BLOCK_BYTES) ||
         (off >= LM_ROSTER_COUNT && off < LM_ROSTER_COUNT + 2) || off == LM_RO_CURRENT;
}
bool own_far(uint32_t lin) {
  return lin >= far_lin(LM_ROSTER) && lin < far_lin(LM_ROSTER) + 13u * PILOT_REC_BYTES;
}

constexpr uint32_t WATCH_BYTES = WATCH_END - WATCH_FIRST, FAR_WATCH_BYTES = FAR_WATCH_END - FAR_WATCH_FIRST;
const uint8_t* watch_near() { return mem_range(seg_lin(cur_dgroup, WATCH_FIRST), WATCH_BYTES); }
const uint8_t* watch_far() { return mem_range(FAR_WATCH_FIRST, FAR_WATCH_BYTES); }

// The watched bytes as they stand: the data segment's window, then the far one.
std::vector<uint8_t> watched() {
  std::vector<uint8_t> b(watch_near(), watch_near() + WATCH_BYTES);
  b.insert(b.end(), watch_far(), watch_far() + FAR_WATCH_BYTES);
  return b;
}

// Every watched byte that differs from `was` is one of the roster's own.
bool watch_kept(const std::vector<uint8_t>& was) {
  bool kept = true;
  fuzz_each_change(watch_near(), was.data(), WATCH_BYTES,
                   [&](uint32_t i) { kept = kept && own_cell(static_cast<uint16_t>(WATCH_FIRST + i)); });
  fuzz_each_change(watch_far(), was.data() + WATCH_BYTES, FAR_WATCH_BYTES,
                   [&](uint32_t i) { kept = kept && own_far(FAR_WATCH_FIRST + i); });
  return kept;
}

int count() { return static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)); }

bool ordered() {
  int at = 0;
  for (int i = 0; i < count(); ++i) {
    if (static_cast<int8_t>(far_rd8(far_add(ro_slot(i), PR_SLOT))) != i) return false;
    if (far_rd16(far_add(ro_slot(i), PR_EVENT_OFF)) != at) return false;
    at += far_rd8(far_add(ro_slot(i), PR_EVENT_COUNT));
  }
  return count() >= 0 && count() <= ROSTER_MAX && at <= EVENT_BLOCK_BYTES;
}

void put_in_order() {
  int at = 0;
  for (int i = 0; i < count(); ++i) {
    far_wr8(far_add(ro_slot(i), PR_SLOT), static_cast<uint8_t>(i));
    far_wr16(far_add(ro_slot(i), PR_EVENT_OFF), static_cast<uint16_t>(at));
    at += far_rd8(far_add(ro_slot(i), PR_EVENT_COUNT));
  }
}

void select_slot(int s) {
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(LM_PILOT + i), far_rd8(far_add(ro_slot(s), i)));
}

}  // namespace

// What the routines use of their neighbours.
void data_file_refuse(const char*) { throw refusal{}; }
void assert_fail(far_ptr module, uint16_t line, uint16_t) { throw assertion{module, line}; }
void assert_fail0(far_ptr module, uint16_t line) { throw assertion{module, line}; }
void host_tracef(const char*, ...) {}
std::string dos_path_copy(uint16_t) { return "F"; }
uint16_t make_name(uint16_t, int16_t, uint16_t) { return NAME_AT; }
uint16_t lit(const char*) { return NAME_AT; }
file_replace_result file_replace_write(uint16_t, uint16_t, std::initializer_list<file_part>) {
  wrote = true;
  return file_replace_result::done;
}

void fuzz_write_seeds(const std::string& dir) {
  std::vector<uint8_t> roster;
  kit::push16(roster, 3);
  const uint8_t lengths[3] = {2, 5, 1};
  uint16_t at = 0;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> p(PILOT_REC_BYTES, static_cast<uint8_t>(0x30 + i));
    p[PR_SLOT] = static_cast<uint8_t>(i);
    p[PR_EVENT_OFF] = static_cast<uint8_t>(at);
    p[PR_EVENT_OFF + 1] = 0;
    p[PR_EVENT_COUNT] = lengths[i];
    at = static_cast<uint16_t>(at + lengths[i]);
    roster.insert(roster.end(), p.begin(), p.end());
  }
  kit::push16(roster, at);
  for (uint8_t i = 0; i < at; ++i) roster.push_back(static_cast<uint8_t>(10 + i));
  std::vector<uint8_t> input = {1};
  kit::push16(input, static_cast<uint32_t>(roster.size()));
  input.insert(input.end(), roster.begin(), roster.end());
  // Delete 1 (current 2), add 7, back up, select 0, store, delete 0.
  input.insert(input.end(), {0, 1, 2, 2, 7, 1, 3, 0, 4, 0, 0, 0xFF});
  fuzz_write_seed(dir, "ops", "", fuzz_view(input));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  const bool in_order = (in.byte() & 1) != 0;
  const uint16_t length = in.word();
  if (in.n < length) return 0;
  const std::vector<uint8_t> file(in.p, in.p + length);
  in.p += length;
  in.n -= length;
  fuzz_enter_program([](layout_table&) {});
  for (uint32_t a = FAR_WATCH_FIRST; a < FAR_WATCH_END; ++a) lin_wr8(a, static_cast<uint8_t>(a * 7));
  memfile::load(file.data(), file.size(), false);
  try {
    roster_read();
  } catch (const refusal&) {
    return 0;
  } catch (const assertion&) {
    return 0;
  }
  if (in_order) put_in_order();
  const bool keep_order = in_order || ordered();
  // The current pilot is a copy of slot cur (-1: none), as the roster
  // screen leaves it: never deleted, reloaded from its moved slot.
  int cur = -1;
  if (count() > 0) select_slot(cur = 0);
  const std::vector<uint8_t> outside = watched();

  for (int step = 0; step < 64 && in.n > 0; ++step) {
    const uint8_t op = in.byte() % 5;
    try {
      switch (op) {
        case 0: {
          const uint8_t s = in.byte();
          if (count() <= 0) break;
          const auto slot = static_cast<int16_t>(s % count());
          if (slot == cur) break;
          ds_wr8(LM_RO_CURRENT, static_cast<uint8_t>(cur));
          const int n = count();
          roster_delete(slot);
          fuzz_check(count() == n - 1, "a deletion takes one pilot");
          const int after = static_cast<int8_t>(ds_rd8(LM_RO_CURRENT));
          fuzz_check(after == (cur >= 0 && slot < cur ? cur - 1 : cur), "the managed slot follows a deletion below it");
          cur = after;
          if (cur >= 0) select_slot(cur);
          break;
        }
        case 1: {
          const uint8_t n = in.byte() % 24;
          for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(LABEL_AT + i), in.byte());
          ds_wr8(static_cast<uint16_t>(LABEL_AT + n), 0);
          if (cur < 0) break;
          const int before = count();
          pilot_backup(LABEL_AT);
          if (count() > before)
            fuzz_check(far_rd8(far_add(ro_slot(count() - 1), PR_LABEL + 15)) == 0, "a label keeps its NUL in the field");
          break;
        }
        case 2: {
          const uint8_t id = in.byte();
          if (cur >= 0) pilot_event_add(id);
          break;
        }
        case 3: {
          const uint8_t s = in.byte();
          if (count() > 0) select_slot(cur = s % count());
          break;
        }
        default:
          if (cur >= 0) pilot_store();
          break;
      }
    } catch (const assertion& a) {
      fuzz_check(a.module == LM_MOD_ROSTER, "the roster module's assertion");
      fuzz_check(a.line == RO_LINE_BACKUP_FULL || a.line == RO_LINE_EVENT_FULL || (!keep_order && a.line == RO_LINE_SLOTS),
                 "a full block (or slots already out of order) stops");
      fuzz_check(watch_kept(outside), "nothing outside the roster's cells is written");
      return 0;
    } catch (const refusal&) {
      fuzz_check(!keep_order, "an ordered roster is saved");
      return 0;
    }
    fuzz_check(count() >= 0 && count() <= ROSTER_MAX, "0 to 13 pilots");
    if (keep_order) fuzz_check(ordered(), "slots in order, lists back to back, at most 512 bytes");
  }
  fuzz_check(watch_kept(outside), "nothing outside the roster's cells is written");
  if (keep_order) {
    wrote = false;
    try {
      roster_write();
    } catch (...) {
      fuzz_check(false, "roster_write accepts the result");
    }
    fuzz_check(wrote, "the roster is written");
  }
  return 0;
}
