// The flight program's sound-effects manager on a synthetic flight program
// with the sound API: the effect table and its set-up, the request queues,
// the distance volume, the ranking, the budgets and the spacing, the node
// starts and stops, the Doppler pitch, and the shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "dos/timer.h"
#include "kit/kit.h"
#include "kit/kit_prog.h"
#include "kit/kit_sx.h"
#include "kit/kit_synth.h"
#include "sound/snd_player.h"
#include "sound/sx_manager.h"

namespace test_sound_sx {

namespace {

using kit::Bytes;
using kit::SxGame;
using kit::SxRow;
using kit::SxTable;

int16_t i16_at(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
uint16_t selected(int j) { return ds_rd16(static_cast<uint16_t>(KV_SX_SELECTED + 2 * j)); }
uint16_t shot(int i) { return static_cast<uint16_t>(KV_SX_SHOTS + SXR_SIZE * i); }
uint16_t cont(int i) { return static_cast<uint16_t>(KV_SX_CONT + SXR_SIZE * i); }
bool node_busy(int i) { return nd_rd8(SxGame::node(i), N_STATE) != NODE_IDLE; }
int busy_nodes() {
  int n = 0;
  for (int i = 0; i < SX_MAX_NODES; ++i) n += node_busy(i) ? 1 : 0;
  return n;
}

// Types of the synthetic table: 0..9 one-shot, 10..19 continuous; type 5
// has range 100 (800 world units); type 6 substitutes 7.
SxTable table() {
  SxTable t = kit::sx_table_38();
  for (int i = 10; i < 20; ++i) t.rows[i].continuous = 1;
  t.ranges[5] = 100;
  t.rows[6].substitute = 7;
  return t;
}

struct Sx : ::testing::Test {
  SxGame g{table()};
  uint16_t here = 0;  // the listener at the origin
  void SetUp() override {
    ASSERT_EQ(g.start(), 1);
    ASSERT_EQ(sx_enable(1), 1);
    here = g.lvec(0, 0, 0);
    frame();  // the listener positions settle on the origin
  }
  void frame(int16_t substitute = 0) { sx_update(here, substitute); }
  // The node a request plays on, -1 when none.
  static int node_of(uint16_t r) {
    const uint8_t n = ds_rd8(static_cast<uint16_t>(r + SXR_NODE));
    return n == SX_NO_NODE ? -1 : n;
  }
};

// ---- The table and its set-up ---------------------------------------------------------

TEST(SxLayout, TheReleaseRowsAgreeWithTheManagersAddresses) {
  const layout_table& kv = *progs_release[PROG_KV - 1].layout;
  EXPECT_EQ(kv.var_off[G_snd_pool], KV_SX_POOL);
  // The player's timer slot, passed to the timer as 3260:17E2.
  EXPECT_EQ(make_far(static_cast<uint16_t>(far_seg(kv.fn_far[F_player_service]) + SEG_LOAD),
                     far_off(kv.fn_far[F_player_service])),
            0x3260'17E2u);
}

TEST_F(Sx, InitReadsTheTableSetsUpTheAdlibAndAddsTheTickCallback) {
  EXPECT_EQ(ds_rd8(KV_SX_STARTED), 1);
  EXPECT_EQ(ds_rd8(KV_SX_MT32), 0);
  EXPECT_EQ(ds_rd16(KV_SX_GAP_STOP), 8);
  EXPECT_EQ(ds_rd16(KV_SX_GAP_END), 8);
  EXPECT_EQ(sx_table_rows(), SX_TYPES);
  const uint16_t rows = ds_rd16(KV_SX_ROWS);
  for (int t = 0; t < SX_TYPES; ++t) {
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * t + SXROW_COST1)), 1);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * t + SXROW_COST2)), 2);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * t + SXROW_HOLD)), 4);
  }
  EXPECT_EQ(i16_at(static_cast<uint16_t>(ds_rd16(KV_SX_RANGES) + 2 * 5)), 100);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * 12)), 1) << "continuous byte read";
  for (int i = 0; i < SX_MAX_NODES; ++i) ASSERT_NE(SxGame::node(i), 0u);
  EXPECT_NE(ds_rd16(KV_SX_BANK), 0);
  // The timer runs the tick callback at every tick.
  const uint32_t t0 = ds_rd32(KV_SIM_TICKS);
  timer_isr();
  timer_isr();
  EXPECT_EQ(ds_rd32(KV_SIM_TICKS), t0 + 2);
  EXPECT_EQ(sx_init(0, 0, 0, 2, 1), 0) << "the skip switch";
}

TEST(SxTableRead, AShortTableIsSetUpOnlyWhereItHasRows) {
  SxTable t;
  t.rows.resize(5, SxRow{.cost1 = 9, .cost2 = 9, .hold = 9});
  t.ranges = {1, 2, 3, 4, 5};
  t.tail = {0xAA, 0xBB, 0xCC};  // less than a whole entry: ignored
  SxGame g(t, 10);
  ASSERT_EQ(g.start(), 1);
  EXPECT_EQ(sx_table_rows(), 5);
  const uint16_t rows = ds_rd16(KV_SX_ROWS);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(i16_at(static_cast<uint16_t>(ds_rd16(KV_SX_RANGES) + 2 * i)), i + 1);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * i + SXROW_COST1)), 1);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rows + 8 * i + SXROW_HOLD)), 4);
  }
  // The set-up again: nothing past the five rows changes.
  const kit::DsCanary before;
  sx_setup_adl();
  sx_setup_tan();
  EXPECT_EQ(ds_rd16(KV_SX_BEND_MODE), 0);
  sx_setup_m32();
  EXPECT_EQ(ds_rd16(KV_SX_GAP_STOP), 10);
  EXPECT_EQ(ds_rd16(KV_SX_BEND_MODE), 1);
  EXPECT_EQ(before.changed({{KV_SX_GAP_STOP, 6}}), std::vector<uint16_t>{});
  // A type without a row is refused as one above 37.
  sx_enable(1);
  EXPECT_EQ(sx_play(4, 0, 0, 1), 1);
  for (const int16_t type : {int16_t{5}, int16_t{37}, int16_t{38}, int16_t{-1}}) EXPECT_EQ(sx_play(type, 0, 0, 1), 0) << type;
  EXPECT_EQ(sx_type_valid(4), 1);
  EXPECT_EQ(sx_type_valid(5), 0);
}

TEST(SxTableRead, FailuresAreTheProgramsAssertions) {
  struct Case {
    const char* what;
    size_t bytes;  // the table's length; 0: no file
    uint16_t line;
  };
  // The near heap starts at B000h: 30000 entries ask 60000 bytes for the
  // ranges; 4000 entries get their 8000 bytes of ranges but not 32000 of
  // rows.
  const Case cases[] = {{"no file", 0, SX_LINE_OPEN}, {"ranges", 300000, SX_LINE_RANGES}, {"rows", 40000, SX_LINE_ROWS}};
  for (const Case& c : cases) {
    kit::SynthFlight f;
    rtl_setupio();
    f.prog().put_str(KV_SX_TABLE_MODE, "rb");
    if (c.bytes) f.dir().write("big.tab", std::string(c.bytes, '\0'));
    const uint16_t name = f.str(c.bytes ? "big.tab" : "none.tab");
    const kit::Stop s = f.run([&] { sx_table_read(name); });
    EXPECT_TRUE(s.exit_code.has_value()) << c.what << s.fatal;
    EXPECT_TRUE(error_exit_taken()) << c.what;
    EXPECT_NE(s.console.find(":" + std::to_string(c.line) + " "), std::string::npos) << c.what << ": " << s.console;
    EXPECT_EQ(sx_table_rows(), 0);
  }
}

// ---- Requests ---------------------------------------------------------------------------

TEST_F(Sx, QueuesHoldFiftyContinuousAndThirtyOneShotRequests) {
  const uint16_t pos = g.lvec(1, 2, 3), vel = g.svec(1, 1, 1);
  for (int i = 0; i < SX_MAX_CONT; ++i) ASSERT_EQ(sx_play(12, pos, vel, 1), 1) << i;
  EXPECT_EQ(sx_play(12, pos, vel, 1), 0);
  for (int i = 0; i < SX_MAX_SHOTS; ++i) ASSERT_EQ(sx_play(3, pos, vel, 0), 1) << i;
  EXPECT_EQ(sx_play_rsv(3, pos, vel, 0), 0);
  EXPECT_EQ(i16_at(KV_SX_CONT_COUNT), 50);
  EXPECT_EQ(i16_at(KV_SX_SHOT_COUNT), 30);

  const kit::SxRequest c = kit::sx_request_at(cont(49));
  EXPECT_EQ(c.pos, pos);
  EXPECT_EQ(c.vel, vel);
  EXPECT_EQ(c.pitch, 8192);
  EXPECT_EQ(c.volume, 0);
  EXPECT_EQ(c.type, 12);
  EXPECT_EQ(c.priority, 10) << "own: byte 1";
  EXPECT_EQ(c.node, 0xFF);
  EXPECT_EQ(c.flags, SXF_CONTINUOUS);
  EXPECT_EQ(kit::sx_request_at(shot(29)).priority, 5) << "other: byte 2";
  EXPECT_EQ(kit::sx_request_at(shot(29)).flags, 0);

  // The forms on fresh queues.
  sx_stop_all();
  EXPECT_EQ(i16_at(KV_SX_CONT_COUNT), 0);
  ds_wr16(KV_SX_SHOT_COUNT, 0);
  ds_wr8(static_cast<uint16_t>(shot(0) + SXR_WAITED), 0x55);
  ASSERT_EQ(sx_play_rsv(1, pos, vel, 1), 1);
  ASSERT_EQ(sx_play_ex(2, pos, 3000, vel, 1, 0), 1);
  ASSERT_EQ(sx_play_ex(2, pos, 3000, vel, 2, 0), 1);
  ASSERT_EQ(sx_play_vol(3, 77, 500, 0), 1);
  const std::vector<kit::SxRequest> q = kit::sx_one_shots();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].flags, SXF_RESERVED);
  EXPECT_EQ(q[0].waited, 0) << "a one-shot record is cleared whole";
  EXPECT_EQ(q[1].flags, SXF_SILENT);
  EXPECT_EQ(q[1].pitch, 3000);
  EXPECT_EQ(q[2].flags, 0) << "only option bit 0 silences";
  EXPECT_EQ(q[3].pos, 0);
  EXPECT_EQ(q[3].volume, 77);
  EXPECT_EQ(q[3].pitch, 500);

  // Off: refused; the switch of sx_enable.
  sx_off();
  EXPECT_EQ(sx_is_on(), 0);
  EXPECT_EQ(sx_play(1, 0, 0, 0), 0);
  EXPECT_EQ(sx_enable(7), 1);
  EXPECT_EQ(sx_is_on(), 0) << "other values leave the switch";
  EXPECT_EQ(i16_at(KV_SX_ENABLED_MARK), -1);
  sx_on();
  EXPECT_EQ(sx_play(1, 0, 0, 0), 1);
}

TEST(SxQueue, NothingQueuesBeforeStart) {
  SxGame g;
  EXPECT_EQ(sx_play(1, 0, 0, 0), 0);
  EXPECT_EQ(sx_enable(1), 0);
  sx_update(g.lvec(0, 0, 0), 0);
  sx_shutdown();
  EXPECT_EQ(ds_rd8(KV_SX_ON), 0);
}

// ---- Audibility and volume ----------------------------------------------------------

TEST_F(Sx, TheRangeSetsTheVolumeAndTheFarLimitDropsRequests) {
  struct Case {
    int16_t type;
    int32_t x;
    bool audible;
    int16_t volume;
  };
  const Case cases[] = {
      {5, 400, true, 63},  // 127 - 50 x 128 / 100
      {5, 0, true, 127},   {5, 799, true, 127 - 99 * 128 / 100}, {5, 800, false, 0},
      {1, 199999, true, 127}, {1, 200000, false, 0},
  };
  for (const Case& c : cases) {
    ds_wr16(KV_SX_SHOT_COUNT, 0);
    ASSERT_EQ(sx_play(c.type, g.lvec(c.x, 0, 0), 0, 0), 1);
    const uint16_t list = g.svec(0, 0, 0);
    EXPECT_EQ(sx_collect(list, KV_SX_SHOTS, 1), c.audible ? 1 : 0) << c.x;
    if (c.audible) {
      EXPECT_EQ(ds_rd16(list), shot(0));
      EXPECT_EQ(i16_at(static_cast<uint16_t>(shot(0) + SXR_VOLUME)), c.volume) << c.x;
    }
  }
  // An explicit volume and a request at the listener.
  ds_wr16(KV_SX_SHOT_COUNT, 0);
  ASSERT_EQ(sx_play_vol(5, 40, 8192, 0), 1);
  const uint16_t list = g.svec(0, 0, 0);
  EXPECT_EQ(sx_collect(list, KV_SX_SHOTS, 1), 1);
  EXPECT_EQ(i16_at(static_cast<uint16_t>(shot(0) + SXR_VOLUME)), 40);
}

// ---- Ranking ----------------------------------------------------------------------------

TEST_F(Sx, RankingThroughTheOverlayStub) {
  // Equal priority and volume: continuous before one-shot, queue order
  // within each; then higher priority, then louder.
  ds_wr16(KV_SX_NODES, 0);  // nothing starts: only the order is looked at
  ASSERT_EQ(sx_play_vol(1, 100, 8192, 0), 1);   // shot 0
  ASSERT_EQ(sx_play_vol(11, 100, 8192, 0), 1);  // cont 0
  ASSERT_EQ(sx_play_vol(2, 100, 8192, 1), 1);   // shot 1: own, priority 10
  ASSERT_EQ(sx_play_vol(3, 120, 8192, 0), 1);   // shot 2: louder
  ASSERT_EQ(sx_play_vol(12, 100, 8192, 0), 1);  // cont 1
  frame();
  ASSERT_EQ(i16_at(KV_SX_SELECTED_COUNT), 5);
  const std::vector<uint16_t> want = {shot(1), shot(2), cont(0), cont(1), shot(0)};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(selected(j), want[j]) << j;

  const uint16_t a = g.svec(static_cast<int16_t>(cont(0)), 0, 0), b = g.svec(static_cast<int16_t>(shot(0)), 0, 0);
  EXPECT_LT(sx_cmp(a, b), 0);
  EXPECT_GT(sx_cmp(b, a), 0);
  EXPECT_EQ(sx_cmp(a, a), 0);
}

// ---- Starting, keeping and stopping -------------------------------------------------

TEST_F(Sx, AContinuousEffectKeepsItsNodeWhileRequestedAndStopsAfter) {
  const uint16_t src = g.lvec(100, 0, 0);
  sx_play(12, src, 0, 0);
  frame();
  ASSERT_EQ(node_of(cont(0)), 0);
  const far_ptr n = SxGame::node(0);
  EXPECT_TRUE(node_busy(0));
  EXPECT_EQ(nd_rd8(n, N_LOOP), 1);
  EXPECT_EQ(nd_rd16(n, N_SX_SOURCE), src);
  EXPECT_EQ(nd_rd8(n, N_SX_TYPE), 12);
  EXPECT_EQ(nd_rd8(n, N_PRIORITY), 1);
  EXPECT_EQ(nd_rd8(n, N_VOLUME), 127);
  EXPECT_EQ(nd_rd32(n, N_TRACK_PTR), n + N_TRACKS);
  // Asked again by the same source: the same node, not restarted.
  for (int f = 0; f < 3; ++f) {
    sx_clear_continuous();
    sx_play(12, src, 0, 0);
    frame();
    EXPECT_EQ(node_of(cont(0)), 0) << f;
    EXPECT_EQ(busy_nodes(), 1) << f;
  }
  // Another source of the type gets a node of its own.
  sx_clear_continuous();
  sx_play(12, src, 0, 0);
  sx_play(12, g.lvec(50, 0, 0), 0, 0);
  frame();
  EXPECT_EQ(busy_nodes(), 2);
  // No longer asked: both stop, the spacing timer runs with 087Ah and the
  // costs stay held on tokens.
  sx_clear_continuous();
  SxGame::tick();
  frame();
  EXPECT_EQ(busy_nodes(), 0);
  EXPECT_EQ(ds_rd32(KV_SX_SPACING), ds_rd32(KV_SIM_TICKS));
  EXPECT_EQ(ds_rd16(KV_SX_SPACING + 4), 8);
  EXPECT_EQ(tok_busy(ds_rd16(KV_SX_TOKENS1)), 2);
  EXPECT_EQ(tok_busy(ds_rd16(KV_SX_TOKENS2)), 4);
  // Held for the row's 4 ticks, gone after the fifth.
  SxGame::tick(5);
  EXPECT_EQ(tok_busy(ds_rd16(KV_SX_TOKENS2)), 0);
}

TEST_F(Sx, AfterAForcedStopNothingStartsForEightTicksUnlessEnabled) {
  sx_play(12, 0, 0, 0);
  frame();
  ASSERT_EQ(busy_nodes(), 1);
  sx_clear_continuous();
  frame();  // stopped: spacing 8 from now
  ASSERT_EQ(busy_nodes(), 0);
  for (int t = 0; t <= 8; ++t) {
    ds_wr16(KV_SX_SHOT_COUNT, 0);
    sx_play(1, 0, 0, 0);
    frame();
    EXPECT_EQ(busy_nodes(), 0) << t;
    EXPECT_EQ(ds_rd8(KV_SX_BUDGET_OPEN), 0) << "closed at the first start refused";
    SxGame::tick();
  }
  // Nine ticks on: more than the duration has passed.
  frame();
  EXPECT_EQ(busy_nodes(), 1);

  // Again, cleared by sx_enable.
  sx_stop_all();
  ds_wr16(KV_SX_SHOT_COUNT, 0);
  sx_play(2, 0, 0, 0);
  frame();
  EXPECT_EQ(busy_nodes(), 0);
  sx_enable(-1);
  frame();
  EXPECT_EQ(busy_nodes(), 1);
}

TEST_F(Sx, TheReserveOfTheBudgets) {
  struct Case {
    int16_t used1, used2;
    bool reserved, fits;
  };
  // Limits 10 and 30, costs 1 and 2; the reserve is 1 and 6.
  const Case cases[] = {{8, 0, false, true},  {9, 0, false, false}, {9, 0, true, true},   {10, 0, true, false},
                        {0, 22, false, true}, {0, 23, false, false}, {0, 28, true, true}, {0, 29, true, false}};
  for (const Case& c : cases) {
    ds_wr16(KV_SX_SHOT_COUNT, 0);
    c.reserved ? sx_play_rsv(1, 0, 0, 0) : sx_play(1, 0, 0, 0);
    ds_wr16(KV_SX_USED1, static_cast<uint16_t>(c.used1));
    ds_wr16(KV_SX_USED2, static_cast<uint16_t>(c.used2));
    EXPECT_EQ(sx_fits(shot(0)), c.fits ? 1 : 0) << c.used1 << " " << c.used2 << " " << c.reserved;
  }
  // In a frame: the first budget's eight tokens held, its limit 9.
  ds_wr16(KV_SX_SHOT_COUNT, 0);
  ds_wr16(KV_SX_LIMIT1, 9);
  tok_hold(ds_rd16(KV_SX_TOKENS1), 100, 9);
  sx_play(1, 0, 0, 0);
  frame();
  EXPECT_EQ(busy_nodes(), 0);
  EXPECT_EQ(i16_at(KV_SX_USED1), 8);
  // Ranked first (own), a reserved request still fits; ranked after a
  // refused one it would wait, the budget closed for the frame.
  sx_play_rsv(2, 0, 0, 1);
  frame();
  EXPECT_EQ(busy_nodes(), 1);
  EXPECT_EQ(node_of(shot(1)), 0) << "the reserved request";
}

TEST_F(Sx, AOneShotWaitsForANodeAtMostTheLongestWait) {
  ds_wr16(KV_SX_NODES, 0);
  sx_play(1, 0, 0, 0);
  for (int f = 1; f <= 5; ++f) {
    frame();
    ASSERT_EQ(i16_at(KV_SX_SHOT_COUNT), 1) << f;
    EXPECT_EQ(i16_at(static_cast<uint16_t>(shot(0) + SXR_WAITED)), f);
  }
  frame();
  EXPECT_EQ(i16_at(KV_SX_SHOT_COUNT), 0);
}

TEST_F(Sx, AOneShotThatEndsLeavesTheQueueAndHoldsItsCosts) {
  sx_play(1, 0, 0, 0);
  sx_play(2, 0, 0, 0);
  frame();
  ASSERT_EQ(node_of(shot(0)), 0);
  ASSERT_EQ(node_of(shot(1)), 1);
  EXPECT_EQ(nd_rd8(SxGame::node(0), N_LOOP), 0);
  nd_wr8(SxGame::node(0), N_STATE, NODE_IDLE);  // the player let it go
  SxGame::tick(3);
  frame();
  ASSERT_EQ(i16_at(KV_SX_SHOT_COUNT), 1);
  EXPECT_EQ(kit::sx_request_at(shot(0)).type, 2) << "compacted in order";
  EXPECT_EQ(ds_rd32(KV_SX_SPACING), ds_rd32(KV_SIM_TICKS));
  EXPECT_EQ(tok_busy(ds_rd16(KV_SX_TOKENS1)), 1);
  EXPECT_EQ(i16_at(KV_SX_USED1), 2) << "held token and the playing request";
}

TEST_F(Sx, TheSubstituteSwitchAndTheNodeCount) {
  ds_wr16(KV_SX_NODES, 2);
  for (const int16_t t : {int16_t{6}, int16_t{1}, int16_t{2}, int16_t{3}}) sx_play(t, 0, 0, 0);
  frame(1);
  EXPECT_EQ(kit::sx_request_at(shot(0)).type, 7);
  EXPECT_EQ(busy_nodes(), 2) << "only the first two pool nodes";
  EXPECT_FALSE(node_busy(2));
}

TEST(SxBank, ATypeWithoutASoundStartsNoNode) {
  // Ten sounds, sound 3 without a track for the driver.
  SxGame g(table(), 10, {3});
  ASSERT_EQ(g.start(), 1);
  sx_enable(1);
  const uint16_t here = g.lvec(0, 0, 0);
  for (const int16_t t : {int16_t{3}, int16_t{20}, int16_t{4}}) ASSERT_EQ(sx_play(t, 0, 0, 0), 1);
  sx_update(here, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_SX_SHOTS + SXR_NODE)), SX_NO_NODE) << "null entry";
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_SX_SHOTS + SXR_SIZE + SXR_NODE)), SX_NO_NODE) << "past the bank";
  // The bank ends at its first null entry, as it is freed.
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_SX_SHOTS + 2 * SXR_SIZE + SXR_NODE)), SX_NO_NODE);
  EXPECT_EQ(sx_play(2, 0, 0, 0), 1);
  sx_update(here, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_SX_SHOTS + 3 * SXR_SIZE + SXR_NODE)), 0);
}

// ---- Doppler ----------------------------------------------------------------------------

TEST_F(Sx, DopplerShiftAndPitchLimits) {
  struct Case {
    int32_t x;
    int16_t vx, pitch;
    int want;
  };
  const Case cases[] = {
      {10000, -300, 8192, 8192 + 300},  {10000, 300, 8192, 8192 - 300},  {100000, -30000, 8192, 9192},
      {100000, 30000, 8192, 7192},      {10000, 0, 8192, 8192},          {10000, -2000, 15500, 16000},
      {10000, 2000, 600, 100},          {10000, -100, 20000, 16000},
  };
  for (const Case& c : cases) {
    sx_stop_all();
    ds_wr16(KV_SX_SHOT_COUNT, 0);
    sx_enable(-1);
    ASSERT_EQ(sx_play_ex(1, g.lvec(c.x, 0, 0), c.pitch, c.vx ? g.svec(c.vx, 0, 0) : 0, 0, 0), 1);
    frame();
    ASSERT_EQ(node_of(shot(0)), 0);
    EXPECT_EQ(nd_rd16(SxGame::node(0), N_BEND) & 0x7FFF, c.want) << c.x << " " << c.vx << " " << c.pitch;
  }
}

// ---- Shutdown ----------------------------------------------------------------------------

TEST(SxShutdown, WaitsForTheCountdownOnlyWithTheTimerRoutine) {
  const kit::DieAfter deadline(20);
  kit::FakeClock clock;
  {
    SxGame g;
    ASSERT_EQ(g.start(), 1);
    sx_enable(1);
    sx_play(12, 0, 0, 0);
    sx_update(g.lvec(0, 0, 0), 0);
    ASSERT_EQ(busy_nodes(), 1);
    // Without the routine: no wait (the countdown never moves).
    timer_restore();
    sx_shutdown();
    EXPECT_EQ(ds_rd8(KV_SX_STARTED), 0);
    EXPECT_EQ(ds_rd16(layout_var(G_timer_countdown)), 10);
    EXPECT_EQ(busy_nodes(), 0);
    EXPECT_EQ(ds_rd16(KV_SX_BANK), 0);
    EXPECT_EQ(sx_play(1, 0, 0, 0), 0);
    sx_shutdown();  // again: nothing
  }
  {
    SxGame g;
    ASSERT_EQ(g.start(), 1);
    host_set_tick_handler(timer_host_tick);
    ASSERT_TRUE(timer_hooked());
    sx_shutdown();
    EXPECT_EQ(ds_rd16(layout_var(G_timer_countdown)), 0);
    EXPECT_FALSE(timer_hooked());
  }
}

}  // namespace

}  // namespace test_sound_sx
