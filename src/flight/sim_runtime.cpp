// The flight program's run time and mission life cycle.
#include "flight/sim_runtime.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/file_replace.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_shell_services.h"
#include "dos/kv_strings.h"
#include "dos/res_name.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "flight/kv_seam.h"
#include "flight/sliders.h"
#include "sim/cockpit_calls.h"
#include "sim/game_rng.h"
#include "sim/fields.h"

namespace {

using namespace fields;  // at, rd, wr: fields of DOS records

void fill_near(uint16_t dst, uint16_t n, uint8_t v) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(dst, i), v);
}

[[noreturn]] void sim_assert(uint16_t line) { assert_fail0(codeptr_far(SIM_INIT_MODULE), line); }

uint16_t var(int index) { return layout_var(index); }

// The lower and upper end of slider i's range, whichever way it runs.
int16_t slider_clamp(int16_t i, int16_t v) {
  const int16_t lo = slider_lo(i), hi = slider_hi(i);
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

// Steps 18-20 of the start-up: the preferences, the marker file's reset of
// the sliders, and the sliders and ground word set from them.
void sliders_from_prefs() {
  simprefs_read();
  if (kv_file_exists(KV_SIMPREFS_MARKER) == 0) {
    wr(at(KV_SIM_PREFS, SIMPREFS_WORLD_DETAIL), slider_hi(SLIDER_WORLD_DETAIL));
    wr(at(KV_SIM_PREFS, SIMPREFS_AIRCRAFT_DETAIL), slider_hi(SLIDER_AIRCRAFT_DETAIL));
    const int16_t lo = slider_lo(SLIDER_TIME_SCALE), hi = slider_hi(SLIDER_TIME_SCALE);
    const auto span = static_cast<int16_t>(static_cast<uint16_t>(hi) - static_cast<uint16_t>(lo));
    wr(at(KV_SIM_PREFS, SIMPREFS_TIME_SCALE), static_cast<int16_t>(static_cast<uint16_t>(lo) + static_cast<uint16_t>(span >> 1)));
  }
  // Each value within its slider's range: a value from a damaged file
  // would otherwise reach the time base unchecked (time scale 0 makes
  // every frame step 450).
  const struct {
    int16_t slider;
    uint16_t field;
  } order[] = {{SLIDER_WORLD_DETAIL, SIMPREFS_WORLD_DETAIL},
               {SLIDER_AIRCRAFT_DETAIL, SIMPREFS_AIRCRAFT_DETAIL},
               {SLIDER_TIME_SCALE, SIMPREFS_TIME_SCALE}};
  for (const auto& s : order) slider_set(s.slider, slider_clamp(s.slider, rd(at(KV_SIM_PREFS, s.field))));
  lin_wr16(LIN_PREFS_GROUND, ds_rd16(at(KV_SIM_PREFS, SIMPREFS_GROUND)));
}

void timer_and_sound(uint16_t temp) {
  kv_seam_t& k = kv_seam();
  const uint16_t timing = ds_rd16(KV_TIMING_SWITCH);
  if (ds_rd16(KV_NO_SOUND) != 0) {
    if (timing != 0) {
      k.sim_tick_cb();
    } else {
      k.timer_install(KV_TIMER_RATE);
      k.timer_add(codeptr_far(KV_SIM_TICK_CB), 1);
    }
    return;
  }
  rtl_strcpy(temp, res_name(KV_SX_TABLE_NAME, KV_SX_TABLE_KIND));
  const uint16_t sound_drv = var(G_cfg_sound_drv);
  k.sx_init(res_name(KV_SX_DRIVER_NAME, KV_SX_DRIVER_KIND), temp, KV_SX_BANK_NAME, rd(sound_drv),
            static_cast<int16_t>(timing & 0xFF));
  if (rd(sound_drv) == SOUND_DRIVER_REFUSED && is_debug() == 0) sim_assert(SIM_LINE_SOUND_DRIVER);
  // An effects start that failed (a sound driver it could not load)
  // installs no timer, and the DOS program then froze at its first paced
  // frame, waiting for a countdown no timer lowers, its simulation clock
  // standing. The flight goes on without sound instead, its timer set up
  // as without sound.
  if (timing == 0 && ds_rd8(var(G_timer_installed)) == 0) {
    k.timer_install(KV_TIMER_RATE);
    k.timer_add(codeptr_far(KV_SIM_TICK_CB), 1);
  }
}

void module_initialisers() {
  kv_seam_t& k = kv_seam();
  k.director_mode(1);
  k.prefs_init();
  k.realism_dlg_init();
  k.scenario_module_init();
  k.damage_init();
  k.para_load();
  k.stars_load();
  k.paltrick_load();
  k.str_pool_load();
  k.gauges_stub();
  k.goal_init();
  k.detail_table_init();
  k.bullets_load(KV_BULLETS_NAME);
  k.bombs_load(KV_BOMBS_NAME);
  k.torps_load(KV_TORPS_NAME);
  k.rockets_load(KV_ROCKETS_NAME);
  k.shadows_default();
  k.flak_register();
  k.damage_tables_load();
  k.death_classes_register();
  k.ovl_init_nop();
  k.manoeuvres_init();
  k.area_init();
  k.proximity_nop();
  k.forms_load();
  k.ship_classes_register();
  k.flight_states_register();
  k.rand_table_init();
  k.fly_module_end();
  k.hold_register();
  k.combat_end();
  k.dogfight_register();
  k.spotting_nop();
  k.flights_nop();
  k.radio_init();
  k.objects_module_end();
  k.clouds_load_boxes();
  k.tactic1027_register();
  k.brain_module_init();
  k.autopilot_init();
  k.tactics_register();
  k.nop_5b91();
  wr(KV_RADIO_ORDERS, -2);
  k.g_attack_init();
  k.spawn_nop();
  k.end_init();
  k.wp_init();
  k.sky_alloc();
}

void seed_locked_hook(uint16_t state) {
  kv_seam().kv_rng_seed(state);
  ds_wr16(at(state, RNG_HOOK_OFF), far_off(KV_RNG_HOOK_STUB));
  ds_wr16(at(state, RNG_HOOK_SEG), far_seg(KV_RNG_HOOK_STUB));
}

}  // namespace

// ---- Start-up and shut-down -------------------------------------------------------

void sim_init() {
  kv_seam_t& k = kv_seam();
  StackMark mark;
  const uint16_t temp = stk_alloc(SIM_INIT_TEMP_BYTES);

  k.arena_init(KV_ARENA_BYTES);
  k.prefs_load();
  if (is_debug() == 0) ds_wr8(var(G_drv_hw_present), 0);

  const auto adapter = static_cast<uint8_t>(ds_rd16(var(G_control_prf)));
  const int16_t gfx = k.gfx_init(adapter, KV_GFX_MODE, res_name(KV_GFX_DRIVER_NAME, KV_GFX_DRIVER_KIND));
  ds_wr16(KV_START_FRONT_PAGE, ds_rd16(var(G_drv_page_front)));
  if (gfx == 0) sim_assert(SIM_LINE_GFX);
  ds_wr32(at(var(G_drv_jump_table), 4 * DRV_SLOT_SPAN_FILL), KV_SPAN_FILL_ENTRY);

  if (k.kv_fonts_load() == 0) sim_assert(SIM_LINE_FONTS);
  ds_wr32(KV_BASE_PALETTE, k.pal_load(res_name(KV_BASE_PALETTE_NAME, KV_PALETTE_KIND)));
  ds_wr32(KV_END_PALETTE, k.pal_load(res_name(KV_END_PALETTE_NAME, KV_PALETTE_KIND)));
  if (ds_rd32(KV_BASE_PALETTE) == 0) sim_assert(SIM_LINE_PALETTE);
  if (is_debug() != 0 || ds_rd8(var(G_drv_dac_flag)) == 0) {
    k.pal_set(ds_rd32(KV_BASE_PALETTE));
  } else {
    // The picture on show stays: copied to the back page, palette kept.
    k.read_front();
    k.write_back();
    k.copy_screen();
  }
  wr(KV_REDRAW_ONE, 1);
  wr(KV_REDRAW_PAGES, 2);
  k.divzero_install();

  if (ds_rd16(KV_SOUND_DRIVER_NO) != SOUND_DRIVER_NONE) ds_wr16(var(G_cfg_sound_drv), ds_rd16(KV_SOUND_DRIVER_NO));
  timer_and_sound(temp);

  k.floppy_off();
  k.input_init();
  k.kv_modules_detect();
  k.sx_enable(ds_rd8(var(G_cfg_sfx_on)));
  k.savebuf_alloc();

  const uint16_t set =
      k.bmp_load_planes(res_name(make_filename_dev(KV_DIALOG_SET_NAME, KV_BITMAP_KIND), KV_BITMAP_KIND));
  ds_wr16(KV_DIALOG_SET, set);
  if (set == 0) sim_assert(SIM_LINE_DIALOG_SET);
  k.sliders_load(res_name(make_filename_dev(KV_SLIDER_SET_NAME, KV_BITMAP_KIND), KV_BITMAP_KIND));
  if (k.pointer_buf_alloc(ds_rd16(at(set, 2 * POINTER_FRAME))) == 0) sim_assert(SIM_LINE_POINTER);

  sliders_from_prefs();
  module_initialisers();
  k.mouse_enable_set(ds_rd8(KV_CONTROL_MOUSE_BYTE));
}

void sim_shutdown() {
  kv_seam_t& k = kv_seam();
  k.end_screen();
  k.arena_done();
  k.savebuf_free();
  k.sprite_set_free(0);
  k.sprite_set_free(1);
  k.macros_free();
  k.ob_done();
}

void simprefs_save() {
  wr(at(KV_SIM_PREFS, SIMPREFS_WORLD_DETAIL), slider_value(SLIDER_WORLD_DETAIL));
  wr(at(KV_SIM_PREFS, SIMPREFS_AIRCRAFT_DETAIL), slider_value(SLIDER_AIRCRAFT_DETAIL));
  wr(at(KV_SIM_PREFS, SIMPREFS_TIME_SCALE), slider_value(SLIDER_TIME_SCALE));
  ds_wr16(at(KV_SIM_PREFS, SIMPREFS_GROUND), lin_rd16(LIN_PREFS_GROUND));
  // A file that does not open is skipped without a word, as before; a
  // failed write keeps the old file and is reported.
  file_replace_write(KV_SIMPREFS_NAME, KV_SIMPREFS_WRITE_MODE,
                     {{KV_SIM_PREFS, SIMPREFS_BYTES}, {KV_VIEW_PRESETS, VIEW_PRESETS_BYTES}});
}

// ---- The mission's life ---------------------------------------------------------------

void kv_mission_load(far_ptr script, uint16_t length) {
  kv_seam_t& k = kv_seam();
  ds_wr16(KV_MISSION_ARENA_MARK, k.arena_alloc(0));
  k.scenario_scan(script, length);
  k.far_dot_alloc();
}

void mission_unload() {
  kv_seam_t& k = kv_seam();
  k.arena_release(ds_rd16(KV_MISSION_ARENA_MARK));
  k.damage_nop();
  k.macros_clear();
  k.gid_free();
  k.scenario_unload();
}

void mission_start() {
  kv_seam_t& k = kv_seam();
  k.module_flags(0);
  // Both generators from the fixed seeds before anything of the world is
  // built: a replay draws the same numbers.
  seed_locked_hook(KV_RNG_SIM);
  seed_locked_hook(KV_RNG_GENERAL);
  ds_wr16(KV_WORLD_ARENA_MARK, k.arena_alloc(0));
  ds_wr32(KV_SIM_TIME, 0);
  ds_wr32(KV_SIM_TIME_BEFORE, 0);

  k.sky_init(ds_rd16(KV_HDR_SKY_DATE), static_cast<int8_t>(ds_rd8(KV_HDR_SKY_TIME)), ds_rd16(KV_HDR_SKY_LATITUDE),
             ds_rd16(KV_HDR_SKY_VALUE));
  k.class_reset();
  k.scenario_build();
  k.vcr_world_reset();
  k.results_init();
  k.map_reset();
  k.near_lists_alloc();
  if (ds_rd16(KV_DISSOLVE_REQUEST) != 0) {
    ds_wr16(KV_DISSOLVE_REQUEST, 0);
    k.wipe_black();
  }

  k.timebase_reset();
  k.input_reset();
  k.realism_bind(KV_REALISM_BLOCK);
  k.views_init();
  k.sliders_apply();
  k.realism_init();
  k.fx_pool_create();
  k.objects_clamp_world();
  k.sx_enable(-1);
  k.vcr_world_init_hook();
  k.view_setup();
  k.frame_reset();
  k.clouds_init();
  k.palette_effects_init();
  k.g_load_reset();
  k.weapons_init(KV_WEAPONS);
  k.msg_init();

  // Both pages cleared to colour 0.
  ds_wr16(var(G_drv_page_write), ds_rd16(var(G_drv_page_front)));
  ds_wr16(var(G_drv_fill_col), 0);
  k.gfx_rect(0, 0, 320, 200);
  ds_wr16(var(G_drv_page_write), ds_rd16(var(G_drv_page_back)));
  k.gfx_rect(0, 0, 320, 200);

  k.pal_set(ds_rd32(KV_BASE_PALETTE));
  k.clock_reset();

  k.objects_module_init();
  k.class_reset();
  k.fly_module_init();
  k.elements_init();
  k.damage_reset();
  k.bullets_reset();
  k.wp_flag_set();
  k.lso_reset();
  k.advice_init();
  k.sky_invalidate();
  k.end_reset();
  k.area_free();
  k.ships_land_check();
  k.help_msg_reset();
  k.midair_grace_reset();
  k.radio_menu_reset();
  k.flak_reset();

  // From here the simulation's generator draws only inside the step.
  const uint16_t j = at(KV_RNG_SIM, RNG_J);
  ds_wr8(j, static_cast<uint8_t>(ds_rd8(j) | RNG_LOCK));
}

void mission_end() {
  kv_seam_t& k = kv_seam();
  k.arena_release(ds_rd16(KV_WORLD_ARENA_MARK));
  k.results_cleanup();
  k.scenario_free();
  k.fx_pool_free();
  k.weapons_free();
  k.elements_free();
  k.movers_reset();
  k.kv_view_free();
  k.sky_free();
  k.gunlist_loadout_free();
  k.near_lists_free();
  k.frames_stop();
  k.wp_buffers_init();
}

void mission_request_dissolve() { wr(KV_DISSOLVE_REQUEST, 1); }

void cockpit_reset() {
  kv_seam().gauges_reset();
  wr(KV_CP_BUILT_VIEW, -1);
  wr(KV_CP_REBUILD_COUNT, 0);
  ds_wr8(KV_CP_FORCED_REBUILD, 0);
  wr(KV_CP_LAST_DROP, 0);
  ds_wr8(KV_CP_EXHAUST_RESTART, 1);
  fill_near(KV_CP_EXHAUST_SEEN, 8, 0);
  fill_near(KV_CP_PHASE2_REPEATS, 4, 0);
  wr(KV_CP_STORE_DROP, 0);
  fill_near(KV_CP_DAMAGE_FLAGS, 2, 0);
  wr(KV_CP_SMOKE, 0);
  wr(KV_CP_EXHAUST_STATE, 0);
}

void rng_hook_nop() {}

void gauges_init_stub() {}

namespace {

struct sim_runtime_codeptrs {
  sim_runtime_codeptrs() {
    codeptr_register(PROG_KV, KV_RNG_HOOK_NOP, codeptr_thunk<rng_hook_nop>);
    kv_flight.sim_init = sim_init;
    kv_flight.sim_shutdown = sim_shutdown;
    kv_flight.simprefs_save = simprefs_save;
  }
} const g_sim_runtime_codeptrs;

}  // namespace
