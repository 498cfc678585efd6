#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "startup.h"
#include "kit/kit.h"
#include "kit/kit_audio.h"
#include "kit/kit_layout.h"
#include "kit/kit_mz.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdlib.h"
#include "dos/near_heap.h"
#include "dos/platform.h"

namespace test_core_prog {

namespace {

using kit::Bytes;

const std::string INSTALL_WORD = "-nC:\\KESTROM\\VRNH\\";

// ---- What a main routine sees at its start ---------------------------------

struct Start {
  int id = 0;
  const program_desc* row = nullptr;
  const layout_table* layout = nullptr;
  uint16_t dgroup = 0, sp = 0, argv = 0, largest = 0;
  int argc = 0;
  Bytes low;  // linear 0-1FFFh: arena blocks, environment, PSP
  Bytes ds;   // the data segment's 64 KiB

  uint16_t w(uint16_t off) const { return static_cast<uint16_t>(ds[off] | ds[off + 1u] << 8); }
  uint32_t d(uint16_t off) const { return w(off) | uint32_t{w(static_cast<uint16_t>(off + 2))} << 16; }
  uint16_t lw(uint32_t lin) const { return static_cast<uint16_t>(low[lin] | low[lin + 1] << 8); }
  std::string str(uint16_t off) const { return reinterpret_cast<const char*>(&ds[off]); }
  std::string lstr(uint32_t lin) const { return reinterpret_cast<const char*>(&low[lin]); }
};
std::vector<Start> g_starts;

void record_start(int argc, uint16_t argv) {
  Start s;
  s.id = prog_current_id();
  s.row = prog_current();
  s.layout = prog_layout;
  s.dgroup = cur_dgroup;
  s.sp = dg_sp;
  s.argc = argc;
  s.argv = argv;
  s.low.assign(mem, mem + 0x2000);
  s.ds.assign(mem + cur_dgroup * 16u, mem + cur_dgroup * 16u + 0x10000);
  s.ds.push_back(0);  // a string that runs to the segment's end still ends
  s.largest = dos_mem_largest();
  g_starts.push_back(std::move(s));
}

[[noreturn]] void leave_from_depth(int depth, int code) {
  if (depth == 0) prog_exit(code);
  leave_from_depth(depth - 1, code);
}

int g_lm_runs = 0;
int main_intro(int argc, uint16_t argv) {
  record_start(argc, argv);
  lin_wr32(MM_BIOS_TICKS, lin_rd32(MM_BIOS_TICKS) + 0x100);  // time passes
  return 2;
}
int main_lm(int argc, uint16_t argv) {
  record_start(argc, argv);
  lin_wr32(MM_BIOS_TICKS, lin_rd32(MM_BIOS_TICKS) + 0x100);
  leave_from_depth(5, ++g_lm_runs == 1 ? 3 : 0x100);  // the exit code's low byte counts
}
int main_kv(int argc, uint16_t argv) {
  record_start(argc, argv);
  lin_wr32(MM_BIOS_TICKS, lin_rd32(MM_BIOS_TICKS) + 0x100);
  return 0x102;
}
int main_never(int, uint16_t) {
  ADD_FAILURE() << "main routine reached";
  return 0;
}

// Three small programs. Data-segment sizes by the rules:
//   intro: stack 256 raised to 512, heap 2000h, BSS end 1900h: 3B00h bytes,
//          3B1h paragraphs from 0300h, top 06B1h;
//   shell: stack 1000h, heap 4000h, BSS end 2800h: 7800h bytes, 781h
//          paragraphs from 0400h, top 0B81h;
//   flight: heap word 0 and data segment at 40A4h: 1000h paragraphs (64 KiB),
//          top 50A4h; read with overlay flattening.
// The library variables of the chain's programs are all known (a synthetic
// layout): the run-time start works on them before each main routine.
program_desc* chain_rows_init() {
  static std::unique_ptr<layout_table> layouts[PROG_COUNT];
  for (int id = 1; id <= PROG_COUNT; ++id) layouts[id - 1] = kit::make_layout(kit::stdlib_spec(id).layout);
  static program_desc rows[PROG_COUNT] = {
      {1, "INTRO.EXE", "INTRO", 0, 0x3000, 0x0100, 0x1800, 0x1900, 0x1000, 0x1002, 0x00AA, "synthetic intro",
       layouts[0].get(), main_intro},
      {2, "LM.EXE", "LM", 0, 0x5000, 0x0200, 0x2000, 0x2800, 0x1FF0, 0x1FF2, 0x0100, "synthetic shell",
       layouts[1].get(), main_lm},
      {3, "KV.EXE", "KV", 1, 0x3F400, 0x3EA4, 0x0600, 0x0700, 0x05B2, 0x0500, 0x0541, "synthetic flight",
       layouts[2].get(), main_kv},
  };
  return rows;
}
program_desc* const chain_rows = chain_rows_init();

// The near heap's break as the image holds it: above the layout's variables.
void put_break(kit::MzProgram& s, const program_desc& row) {
  kit::prog_file_put16(s, row, HEAP_BRK_OFF, std::max<uint16_t>(row.bss_end, 0x2500));
}

void write_chain_files(const kit::TempDir& dir) {
  const program_desc& in = chain_rows[0];
  kit::MzProgram intro = kit::prog_file_spec(in);
  kit::prog_file_put16(intro, in, in.stklen_off, 256);
  kit::prog_file_put16(intro, in, in.heaplen_off, 0x2000);
  // Initialised data around the BSS: only bss_start..bss_end is cleared.
  kit::prog_file_put(intro, in, in.bss_start - 1, Bytes(in.bss_end - in.bss_start + 2, 0xEE));
  put_break(intro, in);
  kit::prog_file_write(dir, intro, in);

  const program_desc& lm = chain_rows[1];
  kit::MzProgram shell = kit::prog_file_spec(lm);
  kit::prog_file_put16(shell, lm, lm.stklen_off, 0x1000);
  kit::prog_file_put16(shell, lm, lm.heaplen_off, 0x4000);
  put_break(shell, lm);
  kit::prog_file_write(dir, shell, lm, "lm.exe");  // found whatever its case

  const program_desc& kv = chain_rows[2];
  kit::MzProgram flight = kit::prog_file_spec(kv);
  kit::prog_file_put16(flight, kv, kv.stklen_off, 0x800);
  put_break(flight, kv);
  kit::prog_file_write(dir, flight, kv);
}

std::vector<int> g_between_ids, g_codes, g_ran;
int run_watched(int id, const char* tail) {
  g_between_ids.push_back(prog_current_id());
  g_ran.push_back(id);
  const int code = prog_run(id, tail);
  g_between_ids.push_back(prog_current_id());
  EXPECT_EQ(prog_layout, nullptr);
  EXPECT_EQ(prog_current(), nullptr);
  g_codes.push_back(code);
  return code;
}

// The argument vector on the data segment's stack: the strings copied from
// the last to the first just below the stack's top, each taking its length
// + 1 rounded up to even, then the vector of argc + 1 offsets ending in 0,
// and dg_sp left at the vector.
void expect_argv(const Start& s, uint32_t stack_top, const std::vector<std::string>& want) {
  ASSERT_EQ(s.argc, static_cast<int>(want.size()));
  EXPECT_EQ(s.w(0x84), want.size());
  EXPECT_EQ(s.w(0x86), s.argv);
  EXPECT_EQ(s.sp, s.argv);
  auto room = [](const std::string& a) { return static_cast<uint32_t>(a.size() + 2) & ~1u; };
  uint32_t top = stack_top;
  for (size_t k = want.size(); k-- > 0;) top -= room(want[k]);
  EXPECT_EQ(s.argv + ((want.size() * 2 + 2) & 0x1FE), top);
  for (size_t k = 0; k < want.size(); ++k) {
    const uint16_t off = s.w(static_cast<uint16_t>(s.argv + 2 * k));
    EXPECT_EQ(off, top) << "entry " << k;
    EXPECT_EQ(s.str(off), want[k]) << "entry " << k;
    top += room(want[k]);
  }
  EXPECT_EQ(top, stack_top);
  EXPECT_EQ(s.w(static_cast<uint16_t>(s.argv + 2 * want.size())), 0);
}

// Everything DOS and the start-up code leave for the program.
void expect_start(const Start& s, int id, const std::string& tail, uint16_t top, uint32_t ticks) {
  SCOPED_TRACE("program " + std::to_string(id));
  const program_desc& row = chain_rows[id - 1];
  EXPECT_EQ(s.id, id);
  EXPECT_EQ(s.row, &row);
  EXPECT_EQ(s.layout, row.layout);
  EXPECT_EQ(s.dgroup, row.dgroup_para + 0x200);

  // Arena: environment block, program block ending at the data segment's
  // top, the rest one free block.
  EXPECT_EQ(s.low[0x1CF0], 'M');
  EXPECT_EQ(s.lw(0x1CF1), 0x01F0);
  EXPECT_EQ(s.lw(0x1CF3), 0x1F);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.low[0x1CF8]), 8), std::string("ENV\0\0\0\0\0", 8));
  EXPECT_EQ(s.low[0x1EF0], 'M');
  EXPECT_EQ(s.lw(0x1EF1), 0x01F0);
  EXPECT_EQ(s.lw(0x1EF3), top - 0x01F0);
  std::string name(row.short_name);
  name.resize(8, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.low[0x1EF8]), 8), name);
  EXPECT_EQ(s.largest, 0x9FFF - top);

  // Environment at 01D0h.
  const std::string path = std::string("C:\\KESTROM\\VRNH\\") + row.exe_name;
  EXPECT_EQ(s.lstr(0x1D00), "COMSPEC=C:\\COMMAND.COM");
  EXPECT_EQ(s.lstr(0x1D17), "PATH=C:\\DOS");
  EXPECT_EQ(s.low[0x1D23], 0);
  EXPECT_EQ(s.lw(0x1D24), 1);
  EXPECT_EQ(s.lstr(0x1D26), path);

  // Program segment prefix at 01F0h.
  EXPECT_EQ(s.low[0x1F00], 0xCD);
  EXPECT_EQ(s.low[0x1F01], 0x20);
  EXPECT_EQ(s.lw(0x1F02), 0xA000);
  EXPECT_EQ(s.lw(0x1F2C), 0x01D0);
  const size_t n = std::min<size_t>(tail.size(), 126);
  EXPECT_EQ(s.low[0x1F80], n);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.low[0x1F81]), n), tail.substr(0, n));
  EXPECT_EQ(s.low[0x1F81 + n], 0x0D);

  // Start-up variables of the library. The runner leaves the environment
  // vector 0; the run-time start of the intro and the mission shell points
  // it at its copy of the environment (`environ`), the flight program's
  // leaves it alone.
  EXPECT_EQ(s.w(0x88), s.id == PROG_KV ? 0 : s.w(s.layout->var_off[G_environ]));
  EXPECT_EQ(s.w(0x8A), 36);
  EXPECT_EQ(s.w(0x8C), 0x01D0);
  EXPECT_EQ(s.w(0x8E), 8);
  EXPECT_EQ(s.w(0x90), 0x01F0);
  EXPECT_EQ(s.w(0x92), 5);
  EXPECT_EQ(s.d(0x96), ticks);
  EXPECT_EQ(s.w(0xA0), top);
  EXPECT_EQ(s.w(0xA4), top);
  EXPECT_EQ(s.w(0xA8), 0xA000);

  // Initialised data kept.
  EXPECT_EQ(s.str(row.signature_off), row.signature);
}

}  // namespace

TEST(ProgRun, ChainOfThreeProgramsSeesWhatDosWouldLeave) {
  g_between_ids.clear();
  g_codes.clear();
  g_ran.clear();
  g_starts.clear();
  g_lm_runs = 0;
  kit::RunnerFolder folder(chain_rows);
  write_chain_files(folder.dir());
  lin_wr32(MM_BIOS_TICKS, 0x00012345);

  std::string tail130;
  for (int i = 0; i < 130; ++i) tail130 += static_cast<char>('a' + i % 26);
  std::string words20;
  for (int i = 1; i <= 20; ++i) words20 += (i > 1 ? " w" : "w") + std::to_string(i);
  game_options o;
  o.start = 1;
  o.tails[0] = "a  b\tc";
  o.tails[1] = tail130;
  o.tails[2] = words20;

  EXPECT_EQ(chain_run(o, run_watched), 0);
  EXPECT_EQ(g_ran, (std::vector<int>{1, 2, 3, 2}));
  EXPECT_EQ(g_codes, (std::vector<int>{2, 3, 2, 0}));
  EXPECT_EQ(g_between_ids, std::vector<int>(8, 0));
  ASSERT_EQ(g_starts.size(), 4u);

  // Intro: double blanks and a tab make no empty words; the stack size is
  // raised to 512 and written back; only the BSS is cleared.
  const Start& in = g_starts[0];
  expect_start(in, 1, " a  b\tc " + INSTALL_WORD, 0x06B1, 0x12345);
  expect_argv(in, 0x3B10, {"C:\\KESTROM\\VRNH\\INTRO.EXE", "a", "b", "c", INSTALL_WORD});
  EXPECT_EQ(in.w(0x1000), 512);
  EXPECT_EQ(in.ds[0x17FF], 0xEE);
  EXPECT_EQ(std::count(in.ds.begin() + 0x1800, in.ds.begin() + 0x1900, 0), 0x100);
  EXPECT_EQ(in.ds[0x1900], 0xEE);

  // Shell: 130 characters of tail text; the tail is cut to 127 characters,
  // the PSP holds 126 and the carriage return, and the install word is lost.
  const std::string t130 = " " + tail130.substr(0, 126);
  for (int k : {1, 3}) {
    expect_start(g_starts[k], 2, t130, 0x0B81, k == 1 ? 0x12445 : 0x12645);
    expect_argv(g_starts[k], 0x7810, {"C:\\KESTROM\\VRNH\\LM.EXE", tail130.substr(0, 126)});
    EXPECT_EQ(g_starts[k].w(0x1FF0), 0x1000);
  }

  // Flight program: 20 words give 16 entries; a full 64 KiB data segment
  // puts the stack's top at 10000h.
  std::vector<std::string> kv_args = {"C:\\KESTROM\\VRNH\\KV.EXE"};
  for (int i = 1; i <= 15; ++i) kv_args.push_back("w" + std::to_string(i));
  const Start& kv = g_starts[2];
  expect_start(kv, 3, " " + words20 + " " + INSTALL_WORD, 0x50A4, 0x12545);
  expect_argv(kv, 0x10000, kv_args);
  EXPECT_EQ(kv.w(0x05B2), 0x800);
}

namespace {

std::vector<int> g_handler_order;
std::vector<int> g_handler_ids;
template <int N>
void exit_handler() {
  g_handler_order.push_back(N);
  g_handler_ids.push_back(prog_current_id());
}
template <int... N>
constexpr auto make_handlers(std::integer_sequence<int, N...>) {
  return std::array<prog_atexit_fn, sizeof...(N)>{exit_handler<N>...};
}
constexpr auto HANDLERS = make_handlers(std::make_integer_sequence<int, 33>{});

std::vector<int> g_atexit_results;
int main_with_handlers(int, uint16_t) {
  for (prog_atexit_fn h : HANDLERS) g_atexit_results.push_back(prog_atexit(h));
  kit::audio_record();  // a sound service of the program, detached at its end
  return 4;             // a main routine that returns leaves through prog_exit
}

program_desc one_row(prog_main_fn main) {
  program_desc r = chain_rows[0];
  r.main = main;
  return r;
}

void write_intro(const kit::TempDir& dir, const program_desc& row, uint16_t stack = 512, uint16_t heap = 0x2000) {
  kit::MzProgram s = kit::prog_file_spec(row);
  kit::prog_file_put16(s, row, row.stklen_off, stack);
  kit::prog_file_put16(s, row, row.heaplen_off, heap);
  put_break(s, row);
  kit::prog_file_write(dir, s, row);
}

}  // namespace

TEST(ProgRun, ThirtyTwoExitHandlersRunLastInFirstOut) {
  kit::AudioState audio;
  program_desc rows[PROG_COUNT] = {one_row(main_with_handlers), chain_rows[1], chain_rows[2]};
  kit::RunnerFolder folder(rows);
  write_intro(folder.dir(), rows[0]);
  g_atexit_results.clear();
  g_handler_order.clear();
  g_handler_ids.clear();

  EXPECT_EQ(prog_run(1, ""), 4);
  std::vector<int> registered(32, 0);
  registered.push_back(1);  // the 33rd is refused
  EXPECT_EQ(g_atexit_results, registered);
  std::vector<int> order;
  for (int i = 31; i >= 0; --i) order.push_back(i);
  EXPECT_EQ(g_handler_order, order);
  EXPECT_EQ(g_handler_ids, std::vector<int>(32, 1));  // still the running program's

  const uint64_t calls = kit::audio_service_calls();
  kit::audio_render(4096 * 4);
  EXPECT_EQ(kit::audio_service_calls(), calls);  // the service went with the program
}

namespace {

struct FatalCase {
  const char* what;
  program_desc row;
  void (*file)(const kit::TempDir&, const program_desc&);  // null: no file
  int id;
  std::string want;  // "$" stands for the game folder
};

void file_plain(const kit::TempDir& dir, const program_desc& row) { write_intro(dir, row); }
void file_not_mz(const kit::TempDir& dir, const program_desc& row) { dir.write(row.exe_name, "not a program"); }
void file_short(const kit::TempDir& dir, const program_desc& row) {
  kit::MzProgram s = kit::prog_file_spec(row);
  s.image.resize(row.image_size - 0x10);
  kit::prog_file_write(dir, s, row);
}
void file_other_build(const kit::TempDir& dir, const program_desc& row) {
  kit::MzProgram s = kit::prog_file_spec(row);
  kit::prog_file_put(s, row, row.signature_off, Bytes{'S'});
  kit::prog_file_write(dir, s, row);
}
void file_huge_heap(const kit::TempDir& dir, const program_desc& row) { write_intro(dir, row, 512, 0xF000); }
void file_heap_8000(const kit::TempDir& dir, const program_desc& row) { write_intro(dir, row, 512, 0x8000); }
// Zero but for the signature: stack and heap words 0.
void file_signature_only(const kit::TempDir& dir, const program_desc& row) {
  kit::prog_file_write(dir, kit::prog_file_spec(row), row);
}
// The file of the plain intro row, whose signature lies inside the image.
void file_for_intro_row(const kit::TempDir& dir, const program_desc&) { write_intro(dir, chain_rows[0]); }

program_desc row_with(void (*edit)(program_desc&)) {
  program_desc r = one_row(main_never);
  edit(r);
  return r;
}

}  // namespace

TEST(ProgRun, EveryFailureStopsWithItsMessage) {
  const program_desc plain = one_row(main_never);
  // The signature would run past the image's end.
  const program_desc sig_past_end = row_with([](program_desc& r) { r.signature_off = 0x1FF8; });
  // Data segment at 9800h: 800h paragraphs left, but 8000h + 100h + 200h
  // bytes need 831h.
  const program_desc high = row_with([](program_desc& r) {
    r.image_size = 0x96100;
    r.dgroup_para = 0x9600;
    r.bss_start = r.bss_end = 0x100;
    r.stklen_off = 0x20;
    r.heaplen_off = 0x22;
    r.signature_off = 0x10;
  });
  // The stack-size variable lies on the owner word of the arena's last
  // control block (9FFFh): raising the stack size to 512 claims that block,
  // and with a heap word of 0 the data segment at 9000h wants all memory up
  // to A000h, which the program block can then no longer reach.
  const program_desc on_arena = row_with([](program_desc& r) {
    r.image_size = 0x8E100;
    r.dgroup_para = 0x8E00;
    r.bss_start = r.bss_end = 0x100;
    r.stklen_off = 0xFFF1;
    r.heaplen_off = 0x22;
    r.signature_off = 0x10;
  });

  const FatalCase cases[] = {
      {"id 0", plain, file_plain, 0, "no program 0"},
      {"id 4", plain, file_plain, 4, "no program 4"},
      {"no file", plain, nullptr, 1, "INTRO.EXE not found in the game folder $"},
      {"not MZ", plain, file_not_mz, 1, "$/INTRO.EXE is not a DOS executable"},
      {"short image", plain, file_short, 1, "INTRO.EXE: load image is 02FF0 bytes, expected 03000 (CD version 1.2)"},
      {"other build", plain, file_other_build, 1,
       "INTRO.EXE is not the expected build (\"synthetic intro\" not at DS:00AA)"},
      {"signature past the end", sig_past_end, file_for_intro_row, 1,
       "INTRO.EXE is not the expected build (\"synthetic intro\" not at DS:1FF8)"},
      {"heap F000h", plain, file_huge_heap, 1, "INTRO.EXE: DGROUP too large"},
      {"high data segment", high, file_heap_8000, 1, "INTRO.EXE: not enough memory"},
      {"arena block claimed", on_arena, file_signature_only, 1, "INTRO.EXE: cannot shrink the program block"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    program_desc rows[PROG_COUNT] = {c.row, chain_rows[1], chain_rows[2]};
    kit::RunnerFolder folder(rows);
    if (c.file) c.file(folder.dir(), c.row);
    std::string want = c.want;
    if (size_t at = want.find('$'); at != std::string::npos) want.replace(at, 1, folder.dir().str());
    EXPECT_EQ(kit::fatal_message([&] { prog_run(c.id, ""); }), want);
    EXPECT_EQ(prog_current_id(), 0);
  }
}

namespace {

constexpr uint64_t MS = 1'000'000;

int g_exit_ticks = 0;
void tick_that_exits() {
  ++g_exit_ticks;
  prog_exit(7);
}
int g_plain_ticks = 0;
void tick_that_counts() { ++g_plain_ticks; }

// Waits in the pump as a DOS program would; the timer tick ends it.
int main_waiting_in_pump(int, uint16_t) {
  host_set_tick_handler(tick_that_exits);
  for (int i = 0; i < 1000; ++i) {
    kit::FakeClock::advance(5 * MS);
    host_pump();
  }
  return 99;
}

// Leaves while the main thread holds the audio lock.
int main_holding_audio_lock(int, uint16_t) {
  host_audio_guard lock;
  leave_from_depth(3, 9);
}

// True when another thread can take the audio lock within a second.
bool audio_lock_free() {
  auto got = std::make_shared<std::atomic<bool>>(false);
  std::thread t([got] {
    host_audio_lock();
    *got = true;
    host_audio_unlock();
  });
  for (int i = 0; i < 100 && !*got; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!*got) {
    t.detach();  // blocked for good: the test fails
    return false;
  }
  t.join();
  return true;
}

}  // namespace

TEST(ProgRun, LeavingFromATickHandlerInsideThePump) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  program_desc rows[PROG_COUNT] = {one_row(main_waiting_in_pump), chain_rows[1], chain_rows[2]};
  kit::ProgTable table(rows);
  write_intro(host.game_dir(), rows[0]);

  g_exit_ticks = g_plain_ticks = 0;
  EXPECT_EQ(prog_run(1, ""), 7);
  EXPECT_EQ(g_exit_ticks, 1);
  EXPECT_EQ(prog_current_id(), 0);

  // The pump goes on: ticks are delivered again, from where it was left.
  const kit::OnLeave no_ticks([] { host_set_tick_handler(nullptr); });
  host_set_tick_handler(tick_that_counts);
  const uint64_t ticks = host_test_ticks_run();
  kit::FakeClock::advance(5 * MS);
  host_pump();
  EXPECT_GT(g_plain_ticks, 0);
  EXPECT_EQ(host_test_ticks_run(), ticks + static_cast<uint64_t>(g_plain_ticks));
}

TEST(ProgRun, LeavingWhileHoldingTheAudioLockReleasesIt) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  program_desc rows[PROG_COUNT] = {one_row(main_holding_audio_lock), chain_rows[1], chain_rows[2]};
  kit::ProgTable table(rows);
  write_intro(host.game_dir(), rows[0]);

  EXPECT_EQ(prog_run(1, ""), 9);
  EXPECT_TRUE(audio_lock_free());
  g_plain_ticks = 0;
  const kit::OnLeave no_ticks([] { host_set_tick_handler(nullptr); });
  host_set_tick_handler(tick_that_counts);
  kit::FakeClock::advance(5 * MS);
  host_pump();
  EXPECT_GT(g_plain_ticks, 0);
}

namespace {
int main_returns_261(int, uint16_t) { return 0x105; }
}  // namespace

TEST(ProgRun, TraceLinesOnlyWhenTracing) {
  program_desc rows[PROG_COUNT] = {one_row(main_returns_261), chain_rows[1], chain_rows[2]};
  for (const char* trace : {"1", static_cast<const char*>(nullptr)}) {
    kit::setenv_for_test("VRNH_TRACE", trace);
    kit::RunnerFolder folder(rows);  // reads the switch anew
    write_intro(folder.dir(), rows[0], 256, 0x2000);
    const std::string err = kit::stderr_of([] { EXPECT_EQ(prog_run(1, ""), 5); });  // the low byte of the exit code
    // Top 06B1h (as in the chain), so (9FFFh - 06B1h) x 16 = 994E0h bytes free.
    EXPECT_EQ(err, trace ? "[prog] INTRO.EXE: image at 0200, DGROUP 0300, top 06B1, largest free 627936 bytes, "
                           "tail \" -nC:\\KESTROM\\VRNH\\\"\n"
                           "[prog] INTRO.EXE exit(261)\n"
                         : "");
  }
}

TEST(ProgTable, RowsIdsAndEnteringWithoutLoading) {
  kit::catch_fatal_and_exit();
  const uint16_t dgroups[] = {0x19E0, 0x4F08, 0x40A4};
  const layout_table* layouts[] = {&layout_intro, &layout_lm, &layout_kv};
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(prog_desc(id), &progs_release[id - 1]);
    prog_test_set_current(id);
    EXPECT_EQ(prog_current_id(), id);
    EXPECT_EQ(prog_current(), &progs_release[id - 1]);
    EXPECT_EQ(prog_layout, layouts[id - 1]);
    EXPECT_EQ(cur_dgroup, dgroups[id - 1]);
  }
  prog_test_set_current(0);
  EXPECT_EQ(prog_current_id(), 0);
  EXPECT_EQ(prog_layout, nullptr);
  EXPECT_EQ(cur_dgroup, 0x40A4);  // kept
  EXPECT_EQ(kit::fatal_message([] { prog_desc(-1); }), "no program -1");
  EXPECT_EQ(kit::fatal_message([] { prog_exit(3); }), "prog_exit(3) with no program running");
}

namespace {
int g_synth_handler_runs = 0;
void synth_handler() { ++g_synth_handler_runs; }
}  // namespace

TEST(ProgPlatform, DivideTrapAndSmallRoutinesInASyntheticProgram) {
  kit::catch_fatal_and_exit();
  kit::SynthProgram p;
  EXPECT_EQ(prog_current_id(), PROG_KV);
  EXPECT_EQ(prog_current(), &p.row());
  EXPECT_EQ(prog_layout, &p.layout());
  EXPECT_EQ(cur_dgroup, p.dgroup());
  const uint16_t text = p.plant_str("planted");
  const uint16_t table = p.plant_words({0x1234, 0xABCD});
  EXPECT_EQ(p.str_at(text), "planted");
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(table + 2)), 0xABCD);
  EXPECT_GE(text, p.var(LAYOUT_VAR_COUNT - 1) + 0x80);  // above every variable

  lin_wr32(0, 0x56781234);  // vector 0 before installation
  divzero_install();
  EXPECT_EQ(ds_rd8(p.var(G_divz_installed)), 1);
  EXPECT_EQ(ds_rd16(p.var(G_divz_old_off)), 0x1234);
  EXPECT_EQ(ds_rd16(p.var(G_divz_old_seg)), 0x5678);
  EXPECT_EQ(lin_rd32(0), codeptr_far(kit::synthetic_fn_addr(kit::LayoutSpec{}, F_divzero_isr)));
  divzero_restore();
  EXPECT_EQ(ds_rd8(p.var(G_divz_installed)), 0);
  EXPECT_EQ(lin_rd32(0), codeptr_far(kit::synthetic_fn_addr(kit::LayoutSpec{}, F_divzero_isr)));  // left

  ds_wr8(0x5E3C, 0xA5);
  EXPECT_EQ(kv_flag_5e3c_get(), 0xA5);
  lin_wr16(MM_EQUIPMENT, 0x0021);
  bios_set_text_mode(0x30);
  EXPECT_EQ(lin_rd16(MM_EQUIPMENT), 0x0031);
  bios_set_text_mode(0xEF);  // only bits 4-5 are taken
  EXPECT_EQ(lin_rd16(MM_EQUIPMENT), 0x0021);
  EXPECT_EQ(win_detect(), 0);

  // Exit from a program entered without the runner.
  g_synth_handler_runs = 0;
  EXPECT_EQ(prog_atexit(synth_handler), 0);
  EXPECT_EQ(kit::exit_code_of([] { sys_exit(); }), 0);
  EXPECT_EQ(g_synth_handler_runs, 1);
  EXPECT_EQ(kit::exit_code_of([] {}), std::nullopt);
}

TEST(ProgPlatform, StartUpRegistersThePlatformsCodePointers) {
  kit::catch_fatal_and_exit();
  mem_init_machine();
  platform_init();
  auto call = [](int id, uint32_t file_addr) {
    prog_test_set_current(id);
    codeptr_fn fn = codeptr_lookup(codeptr_far(file_addr));
    EXPECT_NE(fn, nullptr);
    const uint16_t args[4] = {};
    return fn ? fn(args, 4) : 0xDEAD;
  };
  EXPECT_EQ(call(1, 0x05BB0006), 0u);  // the intro's keyboard-break hook: nothing
  EXPECT_EQ(call(2, 0x227C0034), 0u);  // the shell's Ctrl+Esc hook with flag 0: its quit flag
  for (auto [id, addr] : {std::pair{1, 0x05DA486Eu}, {2, 0x16E34B92u}, {3, 0x1D3269CCu}})
    EXPECT_EQ(call(id, addr), 0u);  // divzero_isr yields 0
  // The mouse handler runs on the flight program's own variables, unknown in its layout table.
  EXPECT_EQ(kit::fatal_message([&] { call(3, 0x1D325C50); }),
            "shared global mouse_present of kv is not ported (its offset is unknown)");
  prog_test_set_current(0);
}

}  // namespace test_core_prog
