/*
 * Plants the run-time library's tables in a synthetic program, reads its state back, and models
 * its sort. The layout from stdlib_spec is shared by RtlGame's default setup, the runner rows and
 * the files of the probe release, so a row and its file agree on every address. For sorting,
 * plant_sort_array sets the base and width with which the registered comparison turns pointers
 * into indexes, and qs_model gives the call list to hold against the recorded one. Base, width and
 * recorded calls are globals for one array at a time, so plant the array right before sorting it.
 */
#include "kit/kit_stdlib.h"

#include <memory>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "dos/rtl_start.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"

namespace kit {

namespace {

constexpr uint8_t MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint16_t g_sort_base = 0;
uint16_t g_sort_width = 4;
std::vector<std::pair<int, int>> g_stdlib_calls;

// With base 8000h and width 3, pointer 8006h is element 2. The division drops a remainder, so a
// pointer into the middle of an element gives that element's index.
int index_of(uint16_t p) { return (p - g_sort_base) / g_sort_width; }

// The argument words are the two near pointers. The result is cut to 16 bits, so "less" comes back
// as 0000FFFFh with the upper half clear, not as a 32-bit -1.
uint32_t qs_cmp_entry(const uint16_t* a, unsigned n) {
  if (n < 2) throw std::logic_error("qsort comparison called with fewer than two words");
  g_stdlib_calls.emplace_back(index_of(a[0]), index_of(a[1]));
  const auto x = static_cast<int16_t>(ds_rd16(a[0]));
  const auto y = static_cast<int16_t>(ds_rd16(a[1]));
  return static_cast<uint16_t>(x > y ? 1 : x < y ? -1 : 0);
}

std::string ds_string(uint16_t off) {
  std::string s;
  // The bound ends the loop after one full turn of the segment when there is no NUL in it.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// The sort, step by step on indices of a host vector.
struct QsModel {
  std::vector<SortElem> v;
  std::vector<std::pair<int, int>> calls;

  // Records the pair before comparing, with the positions as they are at that moment; later swaps
  // do not change recorded pairs. Ids play no part, so elements with the same key give 0.
  int cmp(int a, int b) {
    calls.emplace_back(a, b);
    return (v[size_t(a)].key > v[size_t(b)].key) - (v[size_t(a)].key < v[size_t(b)].key);
  }
  void swap(int a, int b) { std::swap(v[size_t(a)], v[size_t(b)]); }

  // Sorts n elements from index b on. It recurses into the smaller part only and loops on the
  // larger, which keeps the depth near log2 of n. The order of the comparisons is part of the
  // result, so even a comparison whose outcome is already known must stay.
  void sort(int n, int b) {
    for (;;) {
      // Two elements: one comparison. Fewer than three: done.
      if (n == 2 && cmp(b, b + 1) > 0) swap(b, b + 1);
      if (n < 3) return;
      // Median of the first, middle and last element goes first.
      const int last = b + n - 1, mid = b + n / 2;
      // After these steps mid <= b <= last by key, so the pivot at b is the median of the three
      // and the element at last already belongs to the upper side.
      if (cmp(mid, last) > 0) swap(mid, last);
      if (cmp(mid, b) > 0)
        swap(mid, b);
      else if (cmp(b, last) > 0)
        swap(b, last);
      // One swap finishes three elements. Keys 3, 1, 2: the comparisons are (1,2), (1,0) and
      // (0,2), the last one swaps to 2, 1, 3, and this swap gives 1, 2, 3.
      if (n == 3) {
        swap(b, mid);
        return;
      }
      // Partition; elements equal to the pivot collect behind it.
      int l = b + 1, eq_end = b + 1, r = last;
      bool done = false;
      // While this runs, [b, eq_end) equals the pivot, [eq_end, l) is smaller, and everything
      // behind r is not smaller. The scan from the left stops at a greater element or where it
      // meets r.
      while (!done) {
        int c;
        while ((c = cmp(l, b)) <= 0) {
          if (c == 0) swap(l, eq_end++);
          if (l >= r) {
            done = true;
            break;
          }
          ++l;
        }
        if (done) break;
        while (l < r) {
          c = cmp(b, r);
          if (c < 0) {
            --r;
          } else {
            swap(l, r);
            // A smaller element from the right is settled, so both ends move on. An equal one
            // stays at l, where the next left scan compares it again and moves it into the equal
            // block.
            if (c != 0) ++l, --r;
            break;
          }
        }
        done = l >= r;
      }
      // After a swap l and r can meet on an element not yet compared; this decides its side. From
      // here on l is the first index of the upper part.
      if (cmp(l, b) <= 0) ++l;
      // The equal block moves down next to the upper part.
      for (int lo = b, hi = l - 1; lo < eq_end && hi >= eq_end; ++lo, --hi) swap(lo, hi);
      // The equal block is already in its final place and drops out of both parts. With b 0, n 8,
      // eq_end 2 and l 5, the smaller elements now lie at 0-2, the equal ones at 3-4 and the upper
      // part at 5-7, so both counts are 3.
      const int below = l - eq_end, above = b + n - l;
      if (above < below) {
        sort(above, l);
        n = below;
      } else {
        sort(below, b);
        n = above;
        b = l;
      }
    }
  }
};

}  // namespace

SynthSpec stdlib_spec(int id) {
  SynthSpec s = printf_spec(rtl_spec());
  s.id = id;
  s.layout.var_at.push_back({G_UDays, RTL_DAYS_AT});
  s.layout.var_at.push_back({G_UYDays, RTL_YDAYS_AT});
  s.layout.var_at.push_back({G_Uopenfd, STDIO_OPENFD_AT});
  s.layout.var_at.push_back({G_UdosErrorToSV, STDIO_DOSERR_AT});
  s.layout.var_at.push_back({G_Ustreams, STDIO_STREAMS_AT});
  return s;
}

namespace {
DosGameSpec rtl_game_spec(const SynthSpec& setup, const TempDir* running = nullptr) {
  DosGameSpec d;
  d.fmode = 0x4000;  // text
  d.prog = setup;
  d.running_dir = running;
  return d;
}
far_ptr exit_routine(const SynthProgram& p, int fn) {
  return make_far(0x0200, static_cast<uint16_t>(p.layout().fn_far[fn]));
}
}  // namespace

RtlGame::RtlGame(int id) : RtlGame(stdlib_spec(id)) {}

RtlGame::RtlGame(const SynthSpec& setup) : RtlGame(setup, nullptr) {}

// The other constructors end here. dos_ is built before the body runs, so there is a program to
// take the tables.
RtlGame::RtlGame(const SynthSpec& setup, const TempDir* running) : dos_(rtl_game_spec(setup, running)) {
  SynthProgram& p = prog();
  plant_std_streams();
  ds_wr8(p.var(G_Ufputc_cr), 0x0D);
  ds_wr32(p.var(G_Uexitbuf), exit_routine(p, F_rtl_Uxfflush));
  ds_wr32(p.var(G_Uexitfopen), exit_routine(p, F_rtl_Uxfclose));
  ds_wr16(p.var(G_Ustklen), 0);
  heap_reset(STDIO_HEAP_AT);
  plant_ctype_std(p);
  plant_vpr_class(p);
  p.put_str(p.var(G_Uvpr_null), VPR_NULL_TEXT);
  plant_calendar(p);
  plant_tz(p);
}

far_ptr put_far_str(far_ptr at, const std::string& s) {
  // Runs one step past the last character to write the NUL. "ab" at offset FFFFh puts 'a' there,
  // 'b' at 0000h and the NUL at 0001h of the same segment.
  for (size_t i = 0; i <= s.size(); ++i) {
    const uint8_t c = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
    far_wr8(make_far(far_seg(at), static_cast<uint16_t>(far_off(at) + i)), c);
  }
  return at;
}

program_desc rtl_runner_row(int id, const layout_table* layout, prog_main_fn main) {
  // Fields not set below keep the release row's values. Ids count from 1, and the row only points
  // to the layout, which must outlive it.
  program_desc r = progs_release[id - 1];
  r.flatten_overlays = 0;
  r.image_size = 0x2000;
  r.dgroup_para = 0x0100;
  r.bss_start = 0x0E00;
  r.bss_end = 0x0F00;
  r.stklen_off = 0x0F00;
  r.heaplen_off = 0x0F02;
  r.signature_off = 0x0F10;
  r.signature = "synthetic program";
  r.layout = layout;
  r.main = main;
  return r;
}

void rtl_runner_file(const TempDir& dir, const program_desc& row) {
  MzProgram s = prog_file_spec(row);
  prog_file_put16(s, row, row.stklen_off, 0x800);
  prog_file_put16(s, row, row.heaplen_off, 0);
  prog_file_put16(s, row, HEAP_BRK_OFF, STDIO_HEAP_AT);
  prog_file_write(dir, s, row);
}

const program_desc* probe_release_rows(prog_main_fn intro, prog_main_fn lm, prog_main_fn kv) {
  // A later call refills the same rows and frees the earlier layouts, so a row copied from an
  // earlier call must not be used after it.
  static std::unique_ptr<layout_table> layouts[PROG_COUNT];
  static program_desc rows[PROG_COUNT];
  const prog_main_fn mains[PROG_COUNT] = {intro, lm, kv};
  for (int id = 1; id <= PROG_COUNT; ++id) {
    layouts[id - 1] = make_layout(stdlib_spec(id).layout);
    rows[id - 1] = rtl_runner_row(id, layouts[id - 1].get(), mains[id - 1]);
  }
  return rows;
}

void write_probe_release(const TempDir& dir) {
  for (int id = 1; id <= PROG_COUNT; ++id) {
    const std::unique_ptr<layout_table> layout = make_layout(stdlib_spec(id).layout);
    rtl_runner_file(dir, rtl_runner_row(id, layout.get(), nullptr));
  }
}

far_ptr RtlGame::far_str(const std::string& s) { return make_far(prog().dgroup(), str(s)); }

void plant_calendar(const SynthProgram& p) {
  Bytes days(MONTH_DAYS, MONTH_DAYS + 12);
  p.put_bytes(p.var(G_UDays), days);
  Bytes ydays;
  unsigned sum = 0;
  for (int m = 0; m <= 12; ++m) {
    ydays.push_back(static_cast<uint8_t>(sum));
    ydays.push_back(static_cast<uint8_t>(sum >> 8));
    // There are 13 words but 12 months: the last word holds the whole year, 365 or 016Dh, stored
    // as 6D 01, and nothing is added after it.
    if (m < 12) sum += MONTH_DAYS[m];
  }
  p.put_bytes(p.var(G_UYDays), ydays);
}

void plant_tz(SynthProgram& p) {
  p.put_str(p.var(G_Utz_TZ), "TZ");
  p.put_str(p.var(G_Utz_EST), "EST");
  p.put_str(p.var(G_Utz_EDT), "EDT");
  // tzname gets strings of its own, so a name written through it leaves the "EST" and "EDT"
  // constants as they are.
  const uint16_t a = p.plant_str("std"), b = p.plant_str("dst");
  ds_wr16(p.var(G_tzname), a);
  ds_wr16(static_cast<uint16_t>(p.var(G_tzname) + 2), b);
}

uint16_t plant_environ(SynthProgram& p, const std::vector<std::string>& strings) {
  std::vector<uint16_t> offs;
  for (const std::string& s : strings) offs.push_back(p.plant_str(s));
  // The end mark is planted even for an empty list, so environ then points to a single 0 word.
  offs.push_back(0);
  Bytes words;
  for (uint16_t o : offs) {
    words.push_back(static_cast<uint8_t>(o));
    words.push_back(static_cast<uint8_t>(o >> 8));
  }
  const uint16_t vec = p.plant(words.data(), words.size());
  ds_wr16(p.var(G_environ), vec);
  return vec;
}

void plant_runner_env(const std::vector<std::string>& strings, uint16_t seg, uint16_t vec_size) {
  uint16_t at = 0;
  for (const std::string& s : strings) {
    for (char c : s) fp_wr8(seg, at++, static_cast<uint8_t>(c));
    fp_wr8(seg, at++, 0);
  }
  // The size counts this last NUL: "A=1" and "B" take 4 + 2 + 1 = 7 bytes, and an empty list takes
  // 1.
  fp_wr8(seg, at++, 0);
  ds_wr16(DS_ENV_LEN, at);
  ds_wr16(DS_ENV_SEG, seg);
  ds_wr16(DS_ENV_VEC, vec_size);
}

std::vector<std::string> environ_strings(const SynthProgram& p) {
  std::vector<std::string> out;
  const uint16_t vec = ds_rd16(p.var(G_environ));
  // Stops at the 0 pointer or after 256 entries, so an array without an end mark cannot run on. An
  // environ of 0 gives an empty list.
  for (uint16_t i = 0; vec != 0 && i < 0x100; ++i) {
    const uint16_t s = ds_rd16(static_cast<uint16_t>(vec + 2 * i));
    if (s == 0) break;
    out.push_back(ds_string(s));
  }
  return out;
}

TzState tz_state(const SynthProgram& p) {
  const uint16_t names = p.var(G_tzname);
  return {static_cast<int32_t>(ds_rd32(p.var(G_timezone))), static_cast<int16_t>(ds_rd16(p.var(G_daylight))),
          ds_string(ds_rd16(names)), ds_string(ds_rd16(static_cast<uint16_t>(names + 2)))};
}

// ---- Sorting --------------------------------------------------------------

void register_qs_cmp() { codeptr_register_abs(QS_CMP_FAR, qs_cmp_entry); }
// This is the live list, which the next plant_sort_array empties; copy it to keep the calls of one
// sort.
std::vector<std::pair<int, int>>& qs_cmp_calls() { return g_stdlib_calls; }

uint16_t plant_sort_array(SynthProgram& p, const std::vector<SortElem>& v, uint16_t width) {
  // Checked before anything is planted, so a refused width leaves the current array and its
  // recorded calls untouched.
  if (width != 3 && width != 4) throw std::invalid_argument("sort elements are 3 or 4 bytes wide");
  Bytes b;
  for (const SortElem& e : v) {
    b.push_back(static_cast<uint8_t>(e.key));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(e.key) >> 8));
    b.push_back(e.id);
    if (width == 4) b.push_back(0);
  }
  g_sort_base = p.plant(b.data(), b.size());
  g_sort_width = width;
  g_stdlib_calls.clear();
  return g_sort_base;
}

// Width sets only the step; three bytes are read of each element, so the fourth byte of the wide
// form is not looked at.
std::vector<SortElem> read_sort_array(uint16_t base, size_t n, uint16_t width) {
  std::vector<SortElem> out;
  for (size_t i = 0; i < n; ++i) {
    const auto at = static_cast<uint16_t>(base + i * width);
    out.push_back({static_cast<int16_t>(ds_rd16(at)), ds_rd8(static_cast<uint16_t>(at + 2))});
  }
  return out;
}

QsModelResult qs_model(std::vector<SortElem> v) {
  QsModel m{std::move(v), {}};
  m.sort(static_cast<int>(m.v.size()), 0);
  return {std::move(m.v), std::move(m.calls)};
}

}  // namespace kit
