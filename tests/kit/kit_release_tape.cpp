// The tape leg of the synthetic release (kit_release_tape.h).
#include "kit/kit_release_tape.h"

#include <cstdio>
#include <stdexcept>

#include "campaign/handoff_files.h"
#include "campaign/script_writer.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/shell_services.h"
#include "flight/bit_stream.h"
#include "flight/dialog_item.h"
#include "flight/flight_loop.h"
#include "flight/frame_time.h"
#include "flight/huffman.h"
#include "flight/sim_runtime.h"
#include "flight/tape_list.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "flight/vcr_trace.h"
#include "flight/vcr_ui.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_huff.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_script.h"
#include "kit/kit_shell.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_synth.h"
#include "kit/kit_tape.h"
#include "kit/kit_tape_list.h"
#include "kit/kit_types.h"
#include "kit/kit_vcr_harness.h"
#include "kit/kit_vcr_panel.h"
#include "kit/kit_vcr_session.h"
#include "kit/kit_vcr_world.h"
#include "shell/mainmenu.h"
#include "shell/simend.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

namespace kit {

namespace {

// Platform keys (USB usages) of the keys the leg presses.
constexpr int RTP_TAB = 43, RTP_ENTER = 40, RTP_ALT = 226, RTP_Q = 20, RTP_Y = 28;
constexpr uint16_t RTP_SIM_IN_BYTES = 13;
// The intro's skip key and its pump.
constexpr unsigned RTP_INTRO_SKIP_PUMP = 4;
constexpr uint8_t RTP_SC_ESC = 0x01;  // set-1 code of Esc
// The shell's keyboard-navigation switch (u8).
constexpr uint16_t RTP_NAV_ON_AT = 0x2035;

ReleaseMenuShell* g_rtp_shell = nullptr;

// The shell's hand-off record in memory.
std::vector<uint8_t> rtp_sim_in() {
  std::vector<uint8_t> out;
  const uint16_t rec = layout_var(G_sim_in);
  for (uint16_t i = 0; i < RTP_SIM_IN_BYTES; ++i) out.push_back(ds_rd8(static_cast<uint16_t>(rec + i)));
  return out;
}

}  // namespace

void plant_release_intro(ReleaseGame& g) {
  g.plant_intro(false);
  g.key_at(RTP_INTRO_SKIP_PUMP, RTP_SC_ESC, true);
}

struct ReleaseMenuShell::Impl {
  ReleaseGame& g;
  shell_services saved;
  std::unique_ptr<MainMenuKit> menu;
  std::unique_ptr<ShellRig> rig;
  std::function<void(unsigned)> outer_at_pump;
  struct Key {
    unsigned pump;
    int usage;
    bool down;
  };
  std::vector<Key> keys;
  explicit Impl(ReleaseGame& game) : g(game) {}
};

ReleaseMenuShell::ReleaseMenuShell(ReleaseGame& g) : impl_(std::make_unique<Impl>(g)) {
  if (g_rtp_shell) throw std::logic_error("release menu shell: one at a time");
  g_rtp_shell = this;
  impl_->saved = shell_services_set({});
  shell_services t = impl_->saved;
  t.main_menu = main_menu;
  t.sim_in_build_write = [] {
    lm_sim_in_build_write();
    if (g_rtp_shell) g_rtp_shell->handoff_ = rtp_sim_in();
  };
  t.sim_end = [] {
    sim_end();
    if (g_rtp_shell) g_rtp_shell->handoff_read_ = rtp_sim_in();
  };
  shell_services_set(t);

  g.on_shell_start = [this] {
    Impl& m = *impl_;
    gates_.push_back(lin_rd16(MM_GATE));
    // A new start of the shell's program: what the last start planted is
    // gone with its image.
    m.menu.reset();
    m.rig.reset();
    m.rig = std::make_unique<ShellRig>(m.g.dir());
    m.menu = std::make_unique<MainMenuKit>(*m.rig);
    m.rig->lm().put(LM_SIM_IN_WRITE_NAME, std::string(KVK_SIM_IN) + '\0');
    m.rig->lm().put(LM_SIM_IN_READ_NAME, std::string(KVK_SIM_IN) + '\0');
    // The image's keyboard navigation between hotspots: on.
    ds_wr8(RTP_NAV_ON_AT, 1);
    if (quit_after_return_ != 0 && gates_.back() == GATE_FLIGHT_RETURN) quit_at(m.g.pumps() + quit_after_return_);
    if (on_start) on_start();
  };
  impl_->outer_at_pump = g.at_pump;
  g.at_pump = [this](unsigned n) {
    if (impl_->outer_at_pump) impl_->outer_at_pump(n);
    for (const Impl::Key& k : impl_->keys)
      if (k.pump == n) host_test_push_key(k.usage, k.down, false, 0);
  };
}

ReleaseMenuShell::~ReleaseMenuShell() {
  impl_->g.at_pump = impl_->outer_at_pump;
  impl_->g.on_shell_start = nullptr;
  impl_->menu.reset();
  impl_->rig.reset();
  shell_services_set(impl_->saved);
  g_rtp_shell = nullptr;
}

std::vector<std::string> ReleaseMenuShell::sounds() const {
  return impl_->rig ? impl_->rig->sounds : std::vector<std::string>{};
}

unsigned ReleaseMenuShell::press_button_by_tabs(unsigned at, int tabs) {
  for (int i = 0; i < tabs; ++i, at += 4) {
    impl_->keys.push_back({at, RTP_TAB, true});
    impl_->keys.push_back({at + 2, RTP_TAB, false});
  }
  impl_->keys.push_back({at, RTP_ENTER, true});
  impl_->keys.push_back({at + 2, RTP_ENTER, false});
  return at + 3;
}

unsigned ReleaseMenuShell::quit_at(unsigned at) {
  for (const Impl::Key& k : {Impl::Key{at, RTP_ALT, true}, Impl::Key{at + 2, RTP_Q, true},
                             Impl::Key{at + 4, RTP_Q, false}, Impl::Key{at + 6, RTP_ALT, false},
                             Impl::Key{at + 30, RTP_Y, true}, Impl::Key{at + 32, RTP_Y, false}})
    impl_->keys.push_back(k);
  return at + 30;
}

// ---- The flight program's tape player ----------------------------------------------

namespace {

// Image places of the player panel's clock template and clock modes.
constexpr uint16_t RTP_CLOCK_TEMPLATE_AT = 0x0AC2, RTP_CLOCK_MODES_AT = 0x0ADC;
// The session's actions by launch mode: 0 and 1 fly, 2 picks a tape.
const std::vector<uint8_t> RTP_ACTIONS = {1, 1, 0};
// The far jump of the random generator's hook stub to its do-nothing routine.
constexpr uint16_t RTP_RNG_STUB_SEG = 0x3ED3, RTP_RNG_STUB_OFF = 0x0061;
constexpr uint32_t RTP_RNG_HOOK_NOP = 0x4E0D'03E4;
constexpr uint32_t RTP_LOOP_CLOCK = 777;
// The panel's dialog: its frame over rows 121-199 (the items' origin),
// the play and eject buttons (items 18 and 22) on it, clicked through the
// panel's click routine; every other item empty. The pilot's clicks: the
// pointer's place and how long the button is held, play and eject after
// the player opens.
constexpr int16_t RTP_PANEL_Y = 121, RTP_PANEL_H = 79, RTP_BUTTON_W = 20, RTP_BUTTON_H = 10;
constexpr int16_t RTP_PLAY_DX = 100, RTP_EJECT_DX = 200, RTP_BUTTON_DY = 20;
constexpr int RTP_PLAY_X = RTP_PLAY_DX + 5, RTP_EJECT_X = RTP_EJECT_DX + 5, RTP_BUTTON_Y = RTP_PANEL_Y + RTP_BUTTON_DY + 5;
constexpr double RTP_HOLD_S = 0.05, RTP_PLAY_AFTER_S = 0.1, RTP_EJECT_MARGIN_S = 0.2;
constexpr double RTP_TIMER_HZ = 1193182.0 / 5041.0;
constexpr uint32_t RTP_PANEL_CLICK = 0x5EA5'005C;
constexpr int RTP_PANEL_ITEMS = 37;

void rtp_item(int i, int16_t x, int16_t y, int16_t w, int16_t h, far_ptr callback, uint8_t mask, uint8_t flags) {
  const far_ptr at = far_add(codeptr_far(VP_ITEMS_FAR), static_cast<uint32_t>(i * ITEM_SIZE));
  for (uint16_t b = 0; b < ITEM_SIZE; ++b) far_wr8(far_add(at, b), 0);
  far_wr16(far_add(at, ITEM_X), static_cast<uint16_t>(x));
  far_wr16(far_add(at, ITEM_Y), static_cast<uint16_t>(y));
  far_wr16(far_add(at, ITEM_W), static_cast<uint16_t>(w));
  far_wr16(far_add(at, ITEM_H), static_cast<uint16_t>(h));
  far_wr32(far_add(at, ITEM_CALLBACK), callback);
  far_wr8(far_add(at, ITEM_MASK), mask);
  far_wr8(far_add(at, ITEM_FLAGS), flags);
}

void rtp_list(uint16_t at, const std::vector<uint8_t>& items) {
  for (size_t i = 0; i < items.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), items[i]);
  ds_wr8(static_cast<uint16_t>(at + items.size()), 0);
}

std::string rtp_text(uint16_t at) {
  std::string s;
  for (uint16_t i = 0; i < 256; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

}  // namespace

ReleaseFilm release_film(uint32_t world_seed, uint32_t input_seed, int frames) {
  VcrHarness h(world_seed);
  Script script;
  script.version = 4;
  script.sections = {{0, {header_record({})}, -1}};
  const ScriptBytes b = script_bytes(script);
  h.game().script(std::string(b.begin(), b.end()));
  ReleaseFilm f;
  f.recorded = h.record(RELEASE_FILM_FILE, vcr_input_script(input_seed, frames));
  f.bytes = h.tape_bytes(RELEASE_FILM_FILE);
  return f;
}

struct ReleaseTapePlayer::Impl {
  uint32_t seed;
  TempDir logs;
  std::string log;
  std::unique_ptr<SynthProgram> prog;
  std::unique_ptr<VcrWorld> world;
  int polls = 0;
  explicit Impl(uint32_t s) : seed(s), log((logs.path() / "replay.log").string()) {}
};

ReleaseTapePlayer::ReleaseTapePlayer(uint32_t world_seed) : impl_(std::make_unique<Impl>(world_seed)) {
  setenv_for_test("VRNH_VCR_FAST", "1");
  setenv_for_test("VRNH_VCR_LOG", impl_->log.c_str());
  setenv_for_test("VRNH_VCR_EVDBG", "1");  // the panel's events on standard error
  vcr_switches_reset();
  vcr_pass_recorder(rec_);
  for (const char* n : {"load_huff_tables", "alloc_decode_buffer", "alloc_bit_buffers", "tape_pick", "tape_check",
                        "tape_problem_text", "tape_read_script", "vcr_ui", "tape_save_changes", "vcr_panel_show",
                        "vcr_panel_hide", "tape_tmp_name"})
    rec_.pass(n);
  // The quiet answers of the loop rig's world, and room on the disk.
  for (const char* n : {"sim_step", "view_input_pending", "view_update", "end_danger", "map_target", "prefs_dialog",
                        "realism_dialog_in_flight", "sx_is_on", "mouse_flag_get", "joy_flight_get"})
    rec_.result(n, 0);
  rec_.result("disk_free", 100000);
  rec_.on("gfx_init", [] { gfx_init(ADAPTER_VGA); });
  // The pick dialog: OK on the list's own choice, then cancel.
  rec_.on("dlg_poll", [this] { rec_.result("dlg_poll", ++impl_->polls == 1 ? LIST_OK : LIST_CANCEL); });
  rec_.on("tape_pick", [this] { launch_mode_ = ds_rd8(KV_VCR_SESSION_MODE); });
  rec_.on("tape_check", [this] { picked_.push_back(rtp_text(static_cast<uint16_t>(rec_.last_args().at(0)))); });
  rec_.on("quit_check", [this] {
    const auto mode = static_cast<int16_t>(ds_rd16(VP_MODE_AT));
    if (modes_.empty() || modes_.back() != mode) modes_.push_back(mode);
    frames_played_ = ds_rd32(KV_VCR_PLAY_FRAMES);
  });
  // The pilot's clicks on the panel, from the moment the player opens: play
  // soon after, eject once the tape has surely ended (the unpaced play
  // takes about one timer tick a frame: twice that is allowed, from the
  // played tape's frame count); the flight program's scripted pointer
  // (VRNH_MOUSE) is read at the panel's first poll.
  rec_.on("vcr_ui", [] {
    const double t = static_cast<double>(host_ns()) / 1e9;
    const double play_s = 2.0 * ds_rd32(VP_HEADER_FRAMES_AT) / RTP_TIMER_HZ;
    const double eject = t + RTP_PLAY_AFTER_S + RTP_HOLD_S + play_s + RTP_EJECT_MARGIN_S;
    char script[128];
    std::snprintf(script, sizeof script, "%.3f:%d,%d,%.3f;%.3f:%d,%d,%.3f", t + RTP_PLAY_AFTER_S, RTP_PLAY_X, RTP_BUTTON_Y,
                  RTP_HOLD_S, eject, RTP_EJECT_X, RTP_BUTTON_Y, RTP_HOLD_S);
    setenv_for_test("VRNH_MOUSE", script);
  });
}

ReleaseTapePlayer::~ReleaseTapePlayer() {
  impl_->world.reset();
  gfx_driver_reset();
  vcr_switches_reset();
}

KvMainSpec ReleaseTapePlayer::flight() {
  KvMainSpec setup;
  setup.real_flight = true;
  setup.before = [this] {
    if (!game_) throw std::logic_error("release tape player: no release game attached");
    Impl& m = *impl_;
    SynthSpec s = synth_flight_spec(PROG_KV);
    s.attach = true;
    m.prog = std::make_unique<SynthProgram>(s);
    m.prog->limit_planting(SYNTH_HEAP_AT);
    SynthProgram& p = *m.prog;
    plant_type_texts(p);
    plant_sim_runtime_image();
    plant_far_jump(RTP_RNG_STUB_SEG, RTP_RNG_STUB_OFF, codeptr_far(RTP_RNG_HOOK_NOP));
    plant_vcr_image();
    plant_vcr_actions(RTP_ACTIONS);
    plant_tape_tables(p, game_->dir());
    // The graphics driver's variables, placed in the running layout.
    const uint16_t drv = p.plant(std::vector<uint8_t>(GFX_VAR_PLACES_BYTES, 0).data(), GFX_VAR_PLACES_BYTES);
    for (const auto& [index, off] : gfx_var_places(drv)) layout_set_var(game_->layout(PROG_KV), index, off);
    gfx_driver_reset();
    ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
    // The EMS library's handle table is longer than the synthetic stride.
    const std::vector<uint8_t> handles(64, 0);
    layout_set_var(game_->layout(PROG_KV), G_ems_handles, p.plant(handles.data(), handles.size()));
    plant_tape_codec_texts(p);
    plant_tape_list_texts(p);
    // The bit stream's sizes, masks and modes.
    ds_wr16(KV_POOL_MAPPED, 0xFFFF);
    ds_wr16(KV_BS_CACHE_BYTES, 256);
    ds_wr16(KV_BS_FILL_BYTES, 256);
    for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(KV_BS_MASKS + i), static_cast<uint8_t>(1u << i));
    p.put_str(KV_BS_READ_MODE, "rb");
    p.put_str(KV_BS_WRITE_MODE, "wb");
    p.put_str(KV_BS_APPEND_MODE, "ab");
    p.put_str(KV_HUFF_LOAD_MODE, "rb");
    // The frame step, time scale, redraw pages and clock of the loop rig.
    ds_wr16(KV_TIME_SCALE, 16);
    ds_wr16(KV_TIME_SCALE_NOMINAL, 16);
    ds_wr16(KV_DT, 256);
    ds_wr16(KV_DT_REAL, 256);
    ds_wr16(KV_REDRAW_PAGES, 2);
    ds_wr16(KV_REDRAW_COUNT, 0);
    ds_wr32(KV_MISSION_CLOCK, RTP_LOOP_CLOCK);
    ds_wr16(KV_TIMING_SWITCH, 0);
    for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(KV_DOWN_VIEW_REC + i), LOOP_DOWN_VIEW[i]);
    // The player panel: event queue (6-byte elements, 8 of them), item
    // lists, clock template and the modes whose clock is the mission's.
    ds_wr8(VP_QUEUE_AT, 6);
    ds_wr8(static_cast<uint16_t>(VP_QUEUE_AT + 1), 8);
    ds_wr16(static_cast<uint16_t>(VP_QUEUE_AT + 2), 0);
    std::vector<uint8_t> controls;
    for (uint8_t i = 16; i <= 36; ++i)
      if (i != 32) controls.push_back(i);
    rtp_list(VP_LIST_CONTROLS_AT, controls);
    rtp_list(VP_LIST_PLAY_AT, {18, 21, 16});
    rtp_list(VP_LIST_PAUSED_AT, {17});
    rtp_list(VP_LIST_PAUSED_START_AT, {16, 17});
    rtp_list(VP_LIST_END_AT, {17, 18, 19, 20});
    rtp_list(VP_LIST_FF_AT, {20, 21, 19});
    rtp_list(VP_LIST_FF_BLANK_AT, {20});
    rtp_list(VP_LIST_SEEK_AT, {16, 18, 19, 20, 21, 22, 23});
    for (const uint16_t at : {uint16_t{0x09C7}, uint16_t{0x09C9}, uint16_t{0x09D3}, uint16_t{0x09D6}}) rtp_list(at, {});
    p.put_str(RTP_CLOCK_TEMPLATE_AT, "0-:0-:0-");
    for (int i = 0; i < RTP_PANEL_ITEMS; ++i) rtp_item(i, 0, 0, 0, 0, 0, 0, 0);
    rtp_item(0, 0, RTP_PANEL_Y, 320, RTP_PANEL_H, 0, 0, ITEM_F_ORIGIN);
    const far_ptr click = codeptr_far(RTP_PANEL_CLICK);
    rtp_item(PI_PLAY, RTP_PLAY_DX, RTP_BUTTON_DY, RTP_BUTTON_W, RTP_BUTTON_H, click, ITEM_S_RELEASED, 0);
    rtp_item(PI_EJECT, RTP_EJECT_DX, RTP_BUTTON_DY, RTP_BUTTON_W, RTP_BUTTON_H, click, ITEM_S_RELEASED, 0);
    rtp_list(RTP_CLOCK_MODES_AT, {1, 2, 0});
    // The fake world of the film's seed, its sliders as the recording's.
    const uint16_t player = p.plant(std::vector<uint8_t>(OBJ_SIZE, 0).data(), OBJ_SIZE);
    const uint16_t target = p.plant(std::vector<uint8_t>(MAP_TARGET_BYTES, 0).data(), MAP_TARGET_BYTES);
    m.world = std::make_unique<VcrWorld>(rec_, player, target, m.seed);
    m.world->plant_sliders(VW_TIME_SCALE_START);
  };
  return setup;
}

std::vector<TraceLine> ReleaseTapePlayer::played() {
  vcr_switches_reset();  // the trace file closed
  return trace_of(trace_read(impl_->log), 'P');
}

}  // namespace kit
