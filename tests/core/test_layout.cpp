/*
 * Checks the tables that give each program's offsets of the shared variables and addresses of the
 * shared routines. Synthetic tables from kit::make_layout exercise the access rule and its stop
 * messages, while the tables of intro, lm and kv are compared with fixed rows, names and counts.
 * layout_var and layout_has_var read whichever table is current, so a test builds or picks a
 * table, puts it in place with kit::UseLayout and only then looks variables up. Tests of the
 * tables' contents read the entries directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"

namespace test_core_layout {

namespace {

// Set up before each test so that a fatal stop becomes something the test can catch and compare,
// instead of ending the test program.
class Layout : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
};

// Gives the message with which the access stops. If it doesn't stop, the text is "(no fatal)", so
// a missing stop shows up as a plain mismatch.
std::string stop_of(int index) {
  return kit::fatal_message([&] { layout_var(index); });
}

// The order intro, lm, kv is the order of the columns in every three-element array below; index p
// ties them together.
const layout_table* const real_tables[] = {&layout_intro, &layout_lm, &layout_kv};

}  // namespace

TEST_F(Layout, EveryPlantedVariableReadsBackAtItsOffset) {
  kit::LayoutSpec plan;
  // One variable is moved away from its synthetic place to show that the plan's own offsets win
  // over the generated ones.
  plan.var_at = {{G_Ustreams, 0xE000}};
  auto t = kit::make_layout(plan);
  // Declared after `t` and so destroyed before it: the table must outlive its use as the current
  // one.
  kit::UseLayout use(t.get());
  std::set<uint16_t> seen;
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
    const uint16_t want = i == G_Ustreams ? 0xE000 : kit::synthetic_var_off(plan, i);
    ASSERT_EQ(layout_var(i), want) << layout_g_names[i];
    ASSERT_TRUE(layout_has_var(i));
    seen.insert(want);
  }
  // The count is reached only if no two variables share an offset. With a shared offset, a lookup
  // of the wrong variable could still read back the expected value.
  EXPECT_EQ(seen.size(), static_cast<size_t>(LAYOUT_VAR_COUNT));
}

TEST_F(Layout, AccessStopsNameTheVariableAndTheProgram) {
  kit::LayoutSpec plan;
  plan.name = "synth";
  // Absent and unknown are different states: the program lacks the first variable, but has the
  // second at an offset not yet found. Each has its own message.
  plan.absent_vars = {G_divz_installed};
  plan.unknown_vars = {G_Udoserrno};
  auto t = kit::make_layout(plan);
  {
    kit::UseLayout use(t.get());
    EXPECT_EQ(stop_of(G_divz_installed), "shared global divz_installed is not part of synth (symbols_layout)");
    EXPECT_EQ(stop_of(G_Udoserrno), "shared global _doserrno of synth is not ported (its offset is unknown)");
    // An index outside the table has no name to print, hence the "?". One past the end and -1 test
    // both bounds.
    EXPECT_EQ(stop_of(LAYOUT_VAR_COUNT), "shared global ? is not part of synth (symbols_layout)");
    EXPECT_EQ(stop_of(-1), "shared global ? is not part of synth (symbols_layout)");
    EXPECT_FALSE(layout_has_var(G_divz_installed));
    EXPECT_TRUE(layout_has_var(G_Udoserrno));  // the program has it; only its offset is missing
    EXPECT_FALSE(layout_has_var(LAYOUT_VAR_COUNT));
    EXPECT_FALSE(layout_has_var(-1));
  }
  // The test is made at every access: the same index is fine in another table.
  auto full = kit::make_layout();
  kit::UseLayout use(full.get());
  // The empty spec is the default plan, the same one make_layout() used without an argument.
  EXPECT_EQ(layout_var(G_divz_installed), kit::synthetic_var_off({}, G_divz_installed));
}

TEST_F(Layout, AccessWithNoProgramRunningStops) {
  // A null table stands for no program running. Lookups must stop with a message here rather than
  // read through the null pointer.
  kit::UseLayout none(nullptr);
  // The layout message, with "?" for the program.
  EXPECT_EQ(stop_of(G_UUfirst), "shared global __first is not part of ? (symbols_layout)");
  // Neither the variable nor the program has a name, so both become "?".
  EXPECT_EQ(stop_of(LAYOUT_VAR_COUNT), "shared global ? is not part of ? (symbols_layout)");
  EXPECT_EQ(kit::fatal_message([] { layout_absent(G_environ); }),
            "shared global environ is not part of ? (symbols_layout)");
  // Asking whether a variable exists never stops: without a table the answer is simply no.
  EXPECT_FALSE(layout_has_var(G_UUfirst));
}

TEST_F(Layout, BadEntriesOfASourceStop) {
  layout_table t{};
  // FFFF fits in 16 bits but is refused all the same.
  EXPECT_EQ(kit::fatal_message([&] { layout_set_var(t, 0, 0xFFFF); }),
            "layout entry 0: FFFF is neither a value nor ABSENT nor UNKNOWN");
  // The check has to see the full value: cut to 16 bits, 10000h would become offset 0 and pass.
  EXPECT_EQ(kit::fatal_message([&] { layout_set_var(t, 5, 0x10000); }),
            "layout entry 5: 10000 is neither a value nor ABSENT nor UNKNOWN");
  EXPECT_EQ(kit::fatal_message([&] { layout_set_fn(t, 7, 0xFFFFFFFF); }),
            "layout entry 7: FFFFFFFF is neither a value nor ABSENT nor UNKNOWN");
  // The value 100h would be fine; it is the index one past the end that is refused, with the same
  // message.
  EXPECT_EQ(kit::fatal_message([&] { layout_set_var(t, LAYOUT_VAR_COUNT, 0x100); }),
            "layout entry " + std::to_string(LAYOUT_VAR_COUNT) + ": 100 is neither a value nor ABSENT nor UNKNOWN");
  // One below the refused value is accepted in both widths and stored unchanged.
  layout_set_var(t, 3, 0xFFFE);
  layout_set_fn(t, 3, 0xFFFFFFFE);
  EXPECT_EQ(t.var_off[3], 0xFFFE);
  EXPECT_EQ(t.fn_far[3], 0xFFFFFFFEu);
}

// The rows of the three programs' tables that the programs' maps give.
TEST_F(Layout, RealTablesHoldTheTellingRows) {
  // Lies just above the 16-bit range, so it can't clash with a real offset. That is why the rows
  // hold 32-bit numbers.
  constexpr uint32_t NONE = 0x10000;  // absent
  struct var_row {
    int index;
    uint32_t off[3];
  };
  const var_row vars[] = {
      {G_UUfirst, {0x23B4, 0x4052, 0x3AB4}},         {G_Udoserrno, {0x222C, 0x3F4E, 0x39AC}},
      {G_Ustklen, {0x2316, 0x3FB4, 0x05B2}},         {G_Ustreams, {0x20BC, 0x3DDE, 0x383C}},
      {G_cfg_music_on, {0x24BA, 0x43B9, NONE}},      {G_control_prf, {0x24B1, 0x43B0, 0x43B1}},
      {G_divz_installed, {0x1870, 0x30D4, 0x347A}},  {G_drv_jump_table, {0x1938, 0x3174, 0x351A}},
      {G_environ, {0x23C8, 0x4066, NONE}},           {G_flights, {NONE, 0x62C5, 0x4753}},
      {G_mouse_on, {NONE, 0x43B7, 0x0B1E}},          {G_sim_out, {NONE, 0x4227, 0x5CA3}},
      {G_timer_countdown, {0x15BF, 0x2E3F, 0x31E5}}, {G_vol_active, {0x00C5, 0x0DFF, 0x06F8}},
  };
  for (const var_row& r : vars)
    for (int p = 0; p < 3; ++p) {
      const layout_table& t = *real_tables[p];
      // For cfg_music_on the lm column gives 43B9h as it stands, while NONE in the kv column turns
      // into LAYOUT_VAR_ABSENT.
      const uint16_t want = r.off[p] == NONE ? LAYOUT_VAR_ABSENT : static_cast<uint16_t>(r.off[p]);
      // An absent variable counts as known too; only one whose offset hasn't been found is not.
      EXPECT_TRUE(t.var_known[r.index]) << layout_g_names[r.index] << " " << t.name;
      EXPECT_EQ(t.var_off[r.index], want) << layout_g_names[r.index] << " " << t.name;
    }
  struct fn_row {
    int index;
    uint32_t addr[3];
  };
  // The upper 16 bits are the segment and the lower 16 the offset: 0x05DA'486E is 05DA:486E. An
  // absent routine is written with the table's own marker, so no translation is needed as for the
  // variables.
  const fn_row fns[] = {
      {F_divzero_isr, {0x05DA'486E, 0x16E3'4B92, 0x1D32'69CC}},
      {F_gfx_put_pixel, {0x05DA'48FD, 0x16E3'4C21, 0x1D32'6A5B}},
      {F_gfx_rect, {0x05DA'645B, 0x16E3'61B5, 0x1D32'6AB0}},
      {F_gfx_sprite_rotated, {0x05DA'3D01, 0x16E3'4025, 0x1D32'5E5F}},
      {F_gfx_sprite_scn, {0x05DA'1E3C, 0x16E3'2450, 0x1D32'428A}},
      {F_mouse_event_handler, {0x05DA'3AF2, 0x16E3'3E16, 0x1D32'5C50}},
      {F_player_service, {0x1373'17DE, 0x430A'17DF, 0x3060'17E2}},
      {F_snd_wait_tick, {0x16D5'008D, 0x466C'008E, LAYOUT_FN_ABSENT}},
      {F_vol_int24, {0x049D'11AB, 0x0000'162E, 0x0000'165E}},
      {F_vqt_bits, {0x0E2C'0007, 0x38A1'0007, 0x2651'0006}},
      {F_vqt_fill_h, {0x0DC5'035E, 0x383A'035E, 0x6F1C'0354}},
      {F_vqt_fill_hv, {0x0DC5'03F6, 0x383A'03F6, 0x6F1C'03EC}},
      {F_vqt_fill_v, {0x0DC5'03AA, 0x383A'03AA, 0x6F1C'03A0}},
      {F_vqt_tab_read, {0x0DC5'0130, 0x383A'0130, 0x6F1C'0126}},
  };
  for (const fn_row& r : fns)
    for (int p = 0; p < 3; ++p) {
      EXPECT_TRUE(real_tables[p]->fn_known[r.index]) << layout_f_names[r.index];
      EXPECT_EQ(real_tables[p]->fn_far[r.index], r.addr[p]) << layout_f_names[r.index] << " " << real_tables[p]->name;
    }
  // And through the access rule of the running program.
  kit::UseLayout use(&layout_kv);
  // The same numbers as in the kv column above, now read through the current table.
  EXPECT_EQ(layout_var(G_mouse_on), 0x0B1E);
  EXPECT_EQ(layout_var(G_Ustklen), 0x05B2);
}

TEST_F(Layout, AbsentVariablesAreExactlyTheProgramsMissingOnes) {
  // Compared as whole sets, so a variable wrongly marked absent fails just like one that is
  // missing from the list. The order of the names doesn't matter.
  const std::set<std::string> absent[3] = {
      {"_qs_cmp", "_qs_width", "bm_azim", "bm_elev", "bm_mult", "flights", "mission_header", "mouse_on", "paltrick_kind",
       "paltrick_name", "places", "shadow_colour", "shadow_lod", "shadow_mode", "ship_list", "sim_in", "sim_out"},
      {"_rand_seed", "ems_error", "ems_handles", "ems_present", "ems_signature", "paltrick_kind", "paltrick_name"},
      {"_Days",          "_YDays",        "_tz_EDT",       "_tz_EST",       "_tz_TZ",       "cfg_music_on",
       "daylight",       "environ",       "gfx_ovl_tags",  "lfsr_taps16",   "lfsr_taps32",  "mem_override",
       "rnd_j",          "rnd_k",         "rnd_tab",       "scroller_maxw", "scroller_pos", "snd_dat_path",
       "snd_dat_tail",   "snd_inf_path",  "snd_vol_curve", "snd_whole",     "timezone",     "ttm_1041",
       "ttm_cyc_first",  "ttm_cyc_last",  "ttm_cyc_on",    "ttm_cyc_step",  "ttm_dblbuf",   "ttm_delay",
       "ttm_fade_speed_tab", "ttm_full_dirty", "ttm_no_restore", "ttm_snd_bank", "ttm_snd_name", "ttm_space_str",
       "tzname",         "upd_flush_pairs", "upd_free",    "upd_heads",     "upd_nnodes",   "upd_src_none",
       "vol_hdr_buf"},
  };
  // Together with the lists above these fix the number of shared variables: 313 + 17, 323 + 7 and
  // 287 + 43 all give 330. A new shared variable therefore changes each count, or the list beside
  // it.
  const int present_vars[3] = {313, 323, 287};
  const int present_fns_at_least[3] = {548, 671, 602};
  for (int p = 0; p < 3; ++p) {
    const layout_table& t = *real_tables[p];
    std::set<std::string> got;
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i)
      if (t.var_known[i] && t.var_off[i] == LAYOUT_VAR_ABSENT) got.insert(layout_g_names[i]);
    EXPECT_EQ(got, absent[p]) << t.name;
    EXPECT_EQ(LAYOUT_VAR_COUNT - static_cast<int>(got.size()), present_vars[p]) << t.name;
    // Absent routines are not all filled in yet; there must never be more
    // than the programs lack.
    int fns_absent = 0;
    for (int i = 0; i < LAYOUT_FN_COUNT; ++i) fns_absent += t.fn_known[i] && t.fn_far[i] == LAYOUT_FN_ABSENT;
    // A lower bound only, because a routine not yet marked absent still counts as present. Marking
    // one that the program does have can push the count below it.
    EXPECT_GE(LAYOUT_FN_COUNT - fns_absent, present_fns_at_least[p]) << t.name;
  }
  // Shared code touching a variable that the program lacks stops there.
  struct stop_case {
    const layout_table* t;
    int index;
    const char* msg;
  };
  // Each variable is in its program's absent list above, and the message takes the program from
  // the table's name.
  const stop_case stops[] = {
      {&layout_kv, G_environ, "shared global environ is not part of kv (symbols_layout)"},
      {&layout_kv, G_cfg_music_on, "shared global cfg_music_on is not part of kv (symbols_layout)"},
      {&layout_kv, G_timezone, "shared global timezone is not part of kv (symbols_layout)"},
      {&layout_intro, G_sim_out, "shared global sim_out is not part of intro (symbols_layout)"},
      {&layout_lm, G_ems_present, "shared global ems_present is not part of lm (symbols_layout)"},
  };
  for (const stop_case& c : stops) {
    kit::UseLayout use(c.t);
    EXPECT_EQ(stop_of(c.index), c.msg);
  }
}

TEST_F(Layout, NamesAndConstantsFollowTheRows) {
  // A set drops duplicates, so its size equals the count only if every name is unique.
  std::set<std::string> vars(layout_g_names, layout_g_names + LAYOUT_VAR_COUNT);
  std::set<std::string> fns(layout_f_names, layout_f_names + LAYOUT_FN_COUNT);
  EXPECT_EQ(vars.size(), static_cast<size_t>(LAYOUT_VAR_COUNT));
  EXPECT_EQ(fns.size(), static_cast<size_t>(LAYOUT_FN_COUNT));
  // In the constants a U stands for an underscore that the name has at that place: G_UDays is
  // "_Days" and G_UUfirst is "__first". C++ reserves identifiers that contain a double underscore.
  EXPECT_STREQ(layout_g_names[G_UDays], "_Days");
  EXPECT_STREQ(layout_g_names[G_UUfirst], "__first");
  EXPECT_STREQ(layout_g_names[G_vqt_vflip], "vqt_vflip");
  // Pins the last row: with the rows checked above, a name list shifted against the constants
  // would be noticed.
  EXPECT_EQ(G_paltrick_kind, LAYOUT_VAR_COUNT - 1);
  EXPECT_STREQ(layout_f_names[F_LDIV_], "LDIV_");
  // These three names differ only in their leading underscores, so a slip in the U rule would mix
  // them up.
  EXPECT_STREQ(layout_f_names[F_UUexit], "__exit");
  EXPECT_STREQ(layout_f_names[F_Uexit], "_exit");
  EXPECT_STREQ(layout_f_names[F_exit], "exit");
  EXPECT_STREQ(layout_f_names[F_rtl_Uxfclose], "rtl__xfclose");
  EXPECT_EQ(F_write, LAYOUT_FN_COUNT - 1);
  EXPECT_STREQ(layout_intro.name, "intro");
  EXPECT_STREQ(layout_lm.name, "lm");
  EXPECT_STREQ(layout_kv.name, "kv");
}

// The driver block is reached as base + field offset by the library, so in
// every table its known fields must keep the format's distances from
// drv_text_fg.
TEST_F(Layout, DriverBlockKeepsItsFieldOffsets) {
  struct field {
    int index;
    // Distance in bytes from drv_text_fg.
    uint16_t off;
  };
  const field fields[] = {
      {G_drv_text_bg, 1},        {G_drv_text_flags, 2},     {G_drv_clip_on, 3},       {G_drv_clip_x1, 4},
      {G_drv_clip_x2, 6},        {G_drv_clip_y1, 8},        {G_drv_clip_y2, 10},      {G_drv_fill_on, 12},
      {G_drv_fill_col, 13},      {G_drv_draw_col, 14},      {G_drv_fill_col2, 15},    {G_drv_page_bg, 16},
      {G_drv_page_back, 18},     {G_drv_page_front, 20},    {G_drv_page_read, 22},    {G_drv_page_write, 24},
      {G_is_tandy, 28},          {G_drv_adapter, 29},       {G_drv_dac_flag, 31},     {G_drv_ega_mode, 33},
      {G_font_w, 52},            {G_font_h, 72},            {G_font_first, 92},       {G_font_count, 112},
      {G_poly_x, 172},           {G_poly_y, 212},           {G_poly_x2, 252},         {G_poly_y2, 292},
      {G_poly_ox, 332},          {G_poly_oy, 372},          {G_poly_n, 412},          {G_pal_slot, 414},
      {G_drv_xlat_tab, 1724},    {G_drv_use_entry28, 1762}, {G_drv_yshift, 1768},     {G_drv_scr_w, 1770},
      {G_drv_scr_h, 1772},       {G_drv_row_ofs, 1778},     {G_drv_span_seg, 2738},   {G_drv_hw_present, 2740},
  };
  int checked = 0;
  for (const layout_table* t : real_tables) {
    // Without a known base there is nothing to measure the distances from.
    if (!t->var_known[G_drv_text_fg]) continue;
    const uint16_t base = t->var_off[G_drv_text_fg];
    for (const field& f : fields)
      if (t->var_known[f.index]) {
        // With the base at B, drv_clip_x1 must lie at B + 4. The sum is an int and doesn't wrap at
        // 64 KiB, so a block running past the segment's end fails. So does a field marked absent,
        // since that counts as known.
        EXPECT_EQ(t->var_off[f.index], base + f.off) << layout_g_names[f.index] << " " << t->name;
        ++checked;
      }
  }
  // Unknown entries are skipped silently, so without this the test would pass even if it had
  // compared nothing.
  EXPECT_GT(checked, 0);
}

}  // namespace test_core_layout
