#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "core/codeptr.h"
#include "core/exe_loader.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"
#include "kit/kit_mz.h"

namespace test_core_codeptr {

namespace {

using kit::fake_entry;

// Registered before main, as every source file of the game registers its
// routines; the layout read here must already be the constant table.
constexpr uint32_t STATIC_ADDR = 0x7EDC'0010;
const uint32_t kv_mouse_at_static_init = layout_kv.fn_far[F_mouse_event_handler];
// How many pairs the registration before main added to the table.
const int static_added = [] {
  const int before = codeptr_count();
  codeptr_register(PROG_INTRO, STATIC_ADDR, fake_entry<77>);
  return codeptr_count() - before;
}();

class Codeptr : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  void TearDown() override { prog_leave(); }
  // The running program and its layout.
  static void run(int id, const layout_table* t) {
    prog_test_set_current(id);
    prog_layout = t;
  }
};

std::string lookup_stop(far_ptr p) {
  return kit::fatal_message([&] { codeptr_lookup(p); });
}

// The miss message up to the caller's distance, which depends on the build.
void expect_miss(far_ptr p, const std::string& upto_caller) {
  const std::string msg = lookup_stop(p);
  EXPECT_EQ(msg.substr(0, upto_caller.size()), upto_caller);
  EXPECT_TRUE(std::regex_match(msg.substr(std::min(msg.size(), upto_caller.size())), std::regex(R"([+-]\d+)"))) << msg;
}

}  // namespace

TEST_F(Codeptr, StaticRegistrationsRanBeforeMain) {
  ASSERT_EQ(static_added, 1);
  EXPECT_EQ(kv_mouse_at_static_init, 0x1D32'5C50u);
  run(PROG_INTRO, &layout_intro);
  EXPECT_EQ(codeptr_lookup(codeptr_far(STATIC_ADDR)), fake_entry<77>);
}

TEST_F(Codeptr, FileAddressesBecomeRunTimePointers) {
  EXPECT_EQ(codeptr_far(0x1D32'5C50), 0x1F32'5C50u);
  EXPECT_EQ(codeptr_far(0xFF00'1234), 0x0100'1234u);  // the segment wraps at 16 bits
  EXPECT_EQ(codeptr_far(0xFE00'0000), 0u);
}

TEST_F(Codeptr, PointerResolvesOnlyForItsProgram) {
  codeptr_register(PROG_LM, 0x1234'5678, fake_entry<1>);
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(0x1434'5678), fake_entry<1>);
  EXPECT_TRUE(codeptr_known(0x1434'5678));
  EXPECT_EQ(codeptr_lookup_near(0x1234, 0x5678), fake_entry<1>);

  run(PROG_KV, &layout_kv);
  EXPECT_FALSE(codeptr_known(0x1434'5678));
  EXPECT_EQ(codeptr_lookup_near(0x1234, 0x5678), nullptr);
  expect_miss(0x1434'5678,
              "kv: call through unregistered code pointer 1434:5678 (file 1234:5678), caller codeptr_lookup");

  run(0, nullptr);
  expect_miss(0x0100'0002,
              "?: call through unregistered code pointer 0100:0002 (file FF00:0002), caller codeptr_lookup");
}

TEST_F(Codeptr, NullPointerIsNoFunctionAndNoStop) {
  run(PROG_KV, &layout_kv);
  EXPECT_EQ(codeptr_lookup(0), nullptr);
  EXPECT_TRUE(codeptr_known(0));
  EXPECT_EQ(codeptr_lookup_near(0xFE00, 0), nullptr);  // FE00h + 0200h wraps to the null pointer
  EXPECT_EQ(codeptr_call(0, uint16_t{1}), 0u);
}

TEST_F(Codeptr, LaterRegistrationReplacesThePair) {
  const int before = codeptr_count();
  codeptr_register(PROG_INTRO, 0x0042'0010, fake_entry<1>);
  codeptr_register(PROG_INTRO, 0x0042'0010, fake_entry<2>);
  codeptr_register(PROG_LM, 0x0042'0010, fake_entry<3>);  // another program: another pair
  EXPECT_EQ(codeptr_count(), before + 2);
  run(PROG_INTRO, &layout_intro);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x0042'0010)), fake_entry<2>);
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x0042'0010)), fake_entry<3>);
}

TEST_F(Codeptr, AbsoluteEntryShadowsTheMainTable) {
  codeptr_register(PROG_LM, 0x0100'0020, fake_entry<1>);
  codeptr_register_abs(0x0300'0020, fake_entry<2>);
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(0x0300'0020), fake_entry<2>);
  codeptr_register_abs(0x0300'0020, fake_entry<3>);
  EXPECT_EQ(codeptr_lookup(0x0300'0020), fake_entry<3>);
  run(0, nullptr);  // absolute values hold whatever program runs
  EXPECT_EQ(codeptr_lookup(0x0300'0020), fake_entry<3>);
  codeptr_clear_abs();
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(0x0300'0020), fake_entry<1>);
}

TEST_F(Codeptr, FlightProgramStubsLeadToTheJumpTarget) {
  struct stub_case {
    uint16_t seg, off;
    bool followed;
  };
  const stub_case cases[] = {
      {0x3E58, 0x0010, false}, {0x3E59, 0x0010, true},  {0x3F00, 0x0123, true},
      {0x40A0, 0x0010, true},  {0x40A1, 0x0010, false}, {0x3F00, 0xFFFE, true},  // jump bytes wrap in the segment
  };
  uint32_t n = 0;
  for (const stub_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.seg << ":" << c.off);
    const uint32_t target_file = make_far(static_cast<uint16_t>(0x1000 + n), static_cast<uint16_t>(0x0200 + n));
    const uint32_t stub_file = make_far(static_cast<uint16_t>(c.seg - SEG_LOAD), c.off);
    kit::plant_far_jump(c.seg, c.off, codeptr_far(target_file));
    codeptr_register(PROG_KV, target_file, fake_entry<100>);
    codeptr_register(PROG_KV, stub_file, fake_entry<200>);
    codeptr_register(PROG_LM, stub_file, fake_entry<300>);
    run(PROG_KV, &layout_kv);
    EXPECT_EQ(codeptr_lookup(make_far(c.seg, c.off)), c.followed ? fake_entry<100> : fake_entry<200>);
    run(PROG_LM, &layout_lm);  // only the flight program has stubs
    EXPECT_EQ(codeptr_lookup(make_far(c.seg, c.off)), fake_entry<300>);
    ++n;
  }
  // A stub address without the far jump is an ordinary address.
  codeptr_register(PROG_KV, make_far(0x3F00 - SEG_LOAD, 0x0400), fake_entry<400>);
  fp_wr8(0x3F00, 0x0400, 0x90);
  run(PROG_KV, &layout_kv);
  EXPECT_EQ(codeptr_lookup(0x3F00'0400), fake_entry<400>);
}

// The same through a program that the loader really read, flattened and
// placed: its stub entries hold the far jumps that flattening wrote.
TEST_F(Codeptr, StubsOfALoadedFlightProgramLeadToTheOverlayCode) {
  constexpr uint16_t FIRST = 0x3E59 - SEG_LOAD, LAST = 0x40A0 - SEG_LOAD;  // image paragraphs
  constexpr uint16_t OUTSIDE = FIRST - 8;
  kit::MzProgram s;
  s.image.assign(uint32_t{LAST} * 16 + kit::mz_stub_size(2), 0x90);
  for (uint16_t stub : {FIRST, LAST, OUTSIDE}) {
    kit::MzOverlay ov;
    ov.stub = stub;
    ov.code.assign(0x30, 0xC3);
    ov.entries = {0x0004, 0x0021};
    kit::mz_add_overlay(s, ov);
  }
  kit::TempDir dir;
  const auto path = dir.write("KV.EXE", kit::as_string(kit::mz_build(s).bytes));
  exe_image img;
  char msg[128] = "";
  ASSERT_TRUE(mem_read_exe(path.string().c_str(), true, &img, msg, sizeof msg)) << msg;
  mem_init_machine();
  mem_place_image(img);
  mem_free_exe(&img);

  // Each overlay is appended to the image at its own paragraph.
  const kit::MzExpected x = kit::mz_expect(s, true);
  ASSERT_EQ(x.para.size(), 3u);
  const codeptr_fn in_overlay[3][2] = {{fake_entry<501>, fake_entry<502>},
                                       {fake_entry<503>, fake_entry<504>},
                                       {fake_entry<505>, fake_entry<506>}};
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 2; ++i) {
      const uint16_t entry = kit::mz_stub_entry(static_cast<uint32_t>(i));
      codeptr_register(PROG_KV, make_far(static_cast<uint16_t>(x.para[k]), s.overlays[k].entries[i]),
                       in_overlay[k][i]);
      codeptr_register(PROG_KV, make_far(s.overlays[k].stub, entry), fake_entry<600>);  // the stub itself
    }
  run(PROG_KV, &layout_kv);
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(testing::Message() << "overlay " << k << " entry " << i);
      const far_ptr stub = make_far(static_cast<uint16_t>(s.overlays[k].stub + SEG_LOAD),
                                    kit::mz_stub_entry(static_cast<uint32_t>(i)));
      ASSERT_EQ(fp_rd8(far_seg(stub), far_off(stub)), 0xEA) << "flattening wrote no jump";
      // Only stubs inside the flight program's stub range are followed.
      EXPECT_EQ(codeptr_lookup(stub), k < 2 ? in_overlay[k][i] : fake_entry<600>);
    }
}

TEST_F(Codeptr, SharedRegistrationFollowsTheLayouts) {
  // Absent from the flight program: registered for the other two only.
  const int before = codeptr_count();
  codeptr_register_shared(F_snd_wait_tick, fake_entry<9>);
  EXPECT_LE(codeptr_count() - before, 2);
  run(PROG_INTRO, &layout_intro);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x16D5'008D)), fake_entry<9>);
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x466C'008E)), fake_entry<9>);

  // An address that no program's table knows yet registers nothing and
  // does not stop (registrations run before main for all three programs).
  int unknown = -1;
  for (int i = 0; i < LAYOUT_FN_COUNT && unknown < 0; ++i)
    if (!layout_intro.fn_known[i] && !layout_lm.fn_known[i] && !layout_kv.fn_known[i]) unknown = i;
  ASSERT_GE(unknown, 0);
  const int mid = codeptr_count();
  codeptr_register_shared(unknown, fake_entry<10>);
  EXPECT_EQ(codeptr_count(), mid);
}

// A registration made while a program runs (as the sound start's) adds
// the same pairs as one made with none running: the release tables'
// addresses, never the running layout's own address of the routine.
TEST_F(Codeptr, SharedRegistrationWhileAProgramRunsKeepsToTheReleaseTables) {
  codeptr_register_shared(F_snd_wait_tick, fake_entry<11>);
  const int count = codeptr_count();
  kit::LayoutSpec plan;
  plan.fn_seg = 0x0300;
  auto t = kit::make_layout(plan);
  run(PROG_LM, t.get());
  codeptr_register_shared(F_snd_wait_tick, fake_entry<12>);
  EXPECT_EQ(codeptr_count(), count);
  EXPECT_FALSE(codeptr_known(codeptr_far_shared(F_snd_wait_tick)));
  run(PROG_LM, &layout_lm);
  EXPECT_EQ(codeptr_lookup(codeptr_far(0x466C'008E)), fake_entry<12>);
}

TEST_F(Codeptr, SharedFarPointerOfTheRunningProgram) {
  run(PROG_KV, &layout_kv);
  EXPECT_EQ(codeptr_far_shared(F_mouse_event_handler), 0x1F32'5C50u);
  EXPECT_EQ(kit::fatal_message([] { codeptr_far_shared(F_snd_wait_tick); }),
            "function snd_wait_tick is not part of kv");

  kit::LayoutSpec plan;
  plan.unknown_fns = {F_strlen};
  plan.absent_fns = {F_strcpy};
  auto t = kit::make_layout(plan);
  run(PROG_LM, t.get());
  EXPECT_EQ(codeptr_far_shared(F_strcat), codeptr_far(kit::synthetic_fn_addr(plan, F_strcat)));
  EXPECT_EQ(kit::fatal_message([] { codeptr_far_shared(F_strlen); }),
            "function strlen of synth is not ported (its address is unknown)");
  EXPECT_EQ(kit::fatal_message([] { codeptr_far_shared(F_strcpy); }), "function strcpy is not part of synth");
  EXPECT_EQ(kit::fatal_message([] { codeptr_far_shared(LAYOUT_FN_COUNT); }), "function ? is not part of synth");

  run(0, nullptr);
  EXPECT_EQ(kit::fatal_message([] { codeptr_far_shared(F_divzero_isr); }),
            "function divzero_isr requested with no program running");
}

// ---- Typed adapters --------------------------------------------------------------

namespace {

struct seen_args {
  int calls = 0;
  int16_t a = 0;
  uint32_t b = 0;
  int8_t c = 0;
} seen;

int32_t mixed(int16_t a, uint32_t b, int8_t c) {
  ++seen.calls;
  seen.a = a;
  seen.b = b;
  seen.c = c;
  return -2;
}
int16_t neg16(int16_t v) { return static_cast<int16_t>(-v); }
uint8_t high_byte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
void nothing(uint16_t) { ++seen.calls; }
bool is_zero(uint32_t v) { return v == 0; }
far_ptr far_id(far_ptr p) { return p; }

}  // namespace

TEST_F(Codeptr, TypedAdaptersPackWordsAndResults) {
  // Words as the DOS call pushed them: 16-bit values one word, 32-bit ones
  // low word first.
  const uint16_t words[] = {0xFFFE, 0x5678, 0x1234, 0x00F9};
  seen = {};
  EXPECT_EQ(codeptr_thunk<mixed>(words, 4), 0xFFFFFFFEu);  // DX:AX of a negative long
  EXPECT_EQ(seen.a, -2);
  EXPECT_EQ(seen.b, 0x1234'5678u);
  EXPECT_EQ(seen.c, -7);
  EXPECT_EQ(codeptr_thunk<mixed>(words, 3), 0u);  // too few words: not called
  EXPECT_EQ(seen.calls, 1);

  const uint16_t five[] = {5};
  EXPECT_EQ(codeptr_thunk<neg16>(five, 1), 0xFFFBu);  // a 16-bit result leaves DX 0
  const uint16_t word[] = {0xAB12};
  EXPECT_EQ(codeptr_thunk<high_byte>(word, 1), 0xABu);
  EXPECT_EQ(codeptr_thunk<nothing>(word, 1), 0u);
  EXPECT_EQ(seen.calls, 2);

  // Through the registry with typed arguments.
  codeptr_register(PROG_KV, 0x0500'0000, codeptr_thunk<mixed>);
  codeptr_register(PROG_KV, 0x0500'0010, codeptr_thunk<is_zero>);
  codeptr_register(PROG_KV, 0x0500'0020, codeptr_thunk<far_id>);
  run(PROG_KV, &layout_kv);
  seen = {};
  EXPECT_EQ(codeptr_call(0x0700'0000, int16_t{-300}, uint32_t{0xCAFE'F00D}, int8_t{100}), 0xFFFFFFFEu);
  EXPECT_EQ(seen.a, -300);
  EXPECT_EQ(seen.b, 0xCAFE'F00Du);
  EXPECT_EQ(seen.c, 100);
  EXPECT_EQ(codeptr_call(0x0700'0010, uint32_t{0x0001'0000}), 0u);  // the high word counts
  EXPECT_EQ(codeptr_call(0x0700'0010, uint32_t{0}), 1u);
  EXPECT_EQ(codeptr_call(0x0700'0020, far_ptr{0x1F32'5C50}), 0x1F32'5C50u);
}

TEST_F(Codeptr, FullTablesStop) {
  run(PROG_INTRO, &layout_intro);
  uint32_t a = 0x6000'0000;
  while (codeptr_count() < 2048) codeptr_register(PROG_INTRO, a += 2, fake_entry<5>);
  EXPECT_EQ(kit::fatal_message([&] { codeptr_register(PROG_INTRO, a + 2, fake_entry<5>); }), "codeptr table full");
  codeptr_register(PROG_INTRO, a, fake_entry<6>);  // replacing still works
  EXPECT_EQ(codeptr_lookup(codeptr_far(a)), fake_entry<6>);
  EXPECT_EQ(codeptr_count(), 2048);

  codeptr_clear_abs();
  for (uint32_t v = 1; v <= 128; ++v) codeptr_register_abs(0x9000'0000 + v, fake_entry<7>);
  EXPECT_EQ(kit::fatal_message([] { codeptr_register_abs(0x9000'0000 + 129, fake_entry<7>); }),
            "codeptr abs table full");
  codeptr_register_abs(0x9000'0000 + 128, fake_entry<8>);
  EXPECT_EQ(codeptr_lookup(0x9000'0000 + 128), fake_entry<8>);
  codeptr_clear_abs();
  codeptr_register_abs(0x9000'0000 + 129, fake_entry<7>);  // room again after a program change
}

}  // namespace test_core_codeptr
