// The release mission kit: a generated mission flown from the flight
// program's main routine on synthetic data (kit_release_mission.h).
#include "kit/kit_release_mission.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/shell_rng.h"
#include "campaign/world_positions.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_main.h"
#include "dos/mains.h"
#include "dos/kv_shell_services.h"
#include "dos/timer.h"
#include "flight/alerts.h"
#include "flight/flight_loop.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_pace.h"
#include "flight/vcr_play.h"
#include "flight/vcr_session.h"
#include "flight/vcr_trace.h"
#include "flight/views.h"
#include "kit/kit.h"
#include "kit/kit_brains.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_ems.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_fmd.h"
#include "kit/kit_frame.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_release_cockpit.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_release_room.h"
#include "kit/kit_results.h"
#include "kit/kit_script.h"
#include "kit/kit_seam.h"
#include "kit/kit_vcr_trace.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_tape.h"
#include "kit/kit_tasks.h"
#include "kit/kit_types.h"
#include "kit/kit_vcr_session.h"
#include "kit/kit_view_input.h"
#include "kit/kit_world_build.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/scenario_scan.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/frame_links.h"

namespace kit {

namespace {

constexpr uint8_t RMS_PLAYER_PILOT = 44, RMS_AI_PILOT = 9;
// The gate word of a first start; the side of each country (DGROUP 00C0h);
// the Esc key's scan code.
constexpr uint16_t RMS_GATE_FIRST = 0x5346;
constexpr uint16_t RMS_SIDE_TABLE_AT = 0x00C0;
constexpr uint8_t RMS_SCAN_ESC = 0x01;
// The results box's answers: its save button; leave once saved.
constexpr int16_t RMS_RESULTS_SAVE = 1, RMS_RESULTS_SAVED_LEAVE = 2;
// The results box's button lists of the image (save, fly again, leave;
// the saved box's list is the same without its first button): string ids
// of the alert group, whose texts the release's pool leaves empty; the
// alert's code list, the button number. The box's buttons are its items
// from 2 on.
constexpr uint32_t RMS_RESULTS_BUTTONS = 0x3B65'0000;
constexpr uint16_t RMS_RESULTS_BUTTON_IDS[] = {60, 61, 62, 0};
constexpr uint16_t RMS_ALERT_CODES[] = {1, 2, 3, 4, 5, 6};
constexpr int RMS_FIRST_BUTTON_ITEM = 2;
// A kit place for the saved tape's name, past the main routine's script
// name and below the variables.
constexpr uint16_t RMS_TAPE_NAME_AT = 0x7B20;
constexpr int RMS_MAX_PLAYED = 100000;
// Polls after Esc within which the end prompt must have ended the flight
// (its End button takes two); past them the run stops with a message
// instead of looping on.
constexpr int RMS_END_POLLS = 64;
// The alert's items (22 bytes each; 0 the frame, 2 the first button) and
// the raw record's left mouse button.
constexpr uint32_t RMS_ITEM_BYTES = 22;
constexpr int RMS_END_BUTTON = 2;
constexpr uint8_t RMS_LEFT_BUTTON = 0x20;
// The flight states' think period and scratch bytes.
constexpr int32_t RMS_STATE_PERIOD = 512;
constexpr uint16_t RMS_STATE_SCRATCH = 20;
// The mission's own formations file; the release's base shape table.
constexpr const char* RMS_FORMS_FILE = "FORMS.DAT";
const std::string RMS_BASE_SHAPES_FILE = std::string(RF_BASE_SHAPES) + "." + RF_SHAPE_KIND;

}  // namespace

const std::vector<std::string> RMS_DATA_INITIALISERS = {
    "damage_init", "para_load", "stars_load", "paltrick_load", "bullets_load", "bombs_load", "torps_load",
    "rockets_load", "damage_tables_load", "ovl_init_nop", "manoeuvres_init"};

const std::vector<std::string> RMS_DEVICE_FAKES = {
    // The start-up's devices and data sets.
    "gfx_init", "kv_fonts_load", "pal_load", "pal_set", "read_front", "write_back", "copy_screen", "divzero_install",
    "sim_tick_cb", "timer_install", "timer_add", "sx_init", "floppy_off", "input_init", "kv_modules_detect",
    "sx_enable", "savebuf_alloc", "bmp_load_planes", "sliders_load", "pointer_buf_alloc", "mouse_enable_set",
    // The synthetic program's mission arena stands in for the start-up's
    // (its near heap has no room for another).
    "arena_init", "arena_done",
    // The session's graphics and panel.
    "drv_set_record", "box_load", "list_boxes_load", "panel_init_lamp",
    // The drawing, on the faked graphics driver, and the sky's set-up,
    // which loads the moon's picture of the mission's date.
    "gfx_rect", "kv_draw_frame", "wipe_in", "demo_fade_once", "write_front", "end_screen", "sky_init"};

namespace {

// Four planes, two a side (the first the player's), each side's pair
// flying from its own waypoint; the second side's waypoint lies at y, z.
Bytes rms_two_pairs_script(int32_t second_wp_y, int32_t second_wp_z = 4000) {
  std::vector<ScriptBytes> planes;
  for (int i = 0; i < 4; ++i)
    planes.push_back(aircraft_record({.type = static_cast<uint8_t>(i / 2), .country = static_cast<uint8_t>(i / 2),
                                      .pilot = i == 0 ? RMS_PLAYER_PILOT : RMS_AI_PILOT}));
  const Script s = build_script({
      {1, planes},
      {7,
       {waypoint_record({.kind = 0, .point = {0, 20000, 4000}}),
        waypoint_record({.kind = 0, .point = {0, second_wp_y, second_wp_z}})}},
      {5, {group_record({.kind = 0, .alt_class = 2, .members = 2, .first = 0, .home_wp = 0}),
           group_record({.kind = 0, .alt_class = 2, .heading = 0x80, .members = 2, .first = 2, .home_wp = 1})}},
  });
  return script_bytes(s);
}

}  // namespace

Bytes release_mission_script() { return rms_two_pairs_script(0); }

Bytes release_head_on_script(int32_t y, int32_t z) { return rms_two_pairs_script(y, z); }

namespace {

KvMainSpec exit_spec(bool real_devices) {
  KvMainSpec s;
  s.real_flight = true;
  s.real_devices = real_devices;
  return s;
}

}  // namespace

Bytes release_shell_duel_script(uint16_t seed) {
  LmGame g;
  MiniCampaign mc;
  lmdf_squadron_world(g, mc);
  plant_script_writer(g);
  ds_wr16(LM_SEED_WORD, seed);
  lm_rng_seed(seed);
  mission_build(MT_DUEL_SQUADRON, LMC_SERVICE_A, MODE_QUICK);
  const Bytes script = run_script_writer(g);
  lm_mission_free_3164();
  wd_close();
  return script;
}

struct ReleaseMission::Impl {
  explicit Impl(const ReleaseMissionSpec& s) : g(s.running_dir), exit_fakes(exit_spec(s.real_startup)) {}
  // The start-up's radio_init takes the radio defaults for the process.
  RadioDefaultsKept radio_defaults;
  ReleaseMissionSpec setup;
  MissionGame g;
  SeamRecorder rec;
  // The flight's set-up, session, shut-down and preferences' save real;
  // the exit's screen steps and control options too on the real start-up.
  KvFakes exit_fakes;
  // The real start-up's room of its image's arrays, the facts it needs
  // and the near heap's room it had.
  std::unique_ptr<ReleaseFlightRoom> room;
  std::optional<ReleaseFlightFacts> facts;
  ReleaseRoom heap_room;
  // Alone, the real start-up's timer on a fake clock: its waits pass at
  // once.
  std::optional<FakeClock> clock;
  int polls = 0, boxes = 0, played = 0;
  // Questions opened so far (end prompts and results boxes) and the item
  // the pilot presses in the one open now.
  int questions = 0;
  int answer_item = RMS_END_BUTTON;
  bool drawing = false;  // the kit's frame drawing armed (the graphics driver started)
  std::unique_ptr<ReleaseCockpit> cockpit;
  // An end prompt has just opened (the flight stops the sound effects
  // right before it); polls into it so far; the flight loop's raw record.
  bool prompt_open = false;
  int prompt_polls = 0;
  uint16_t flight_raw = 0;
  std::map<uint8_t, uint8_t> sides;  // country -> side

  // The tape player's loop (the tape's load primed it): every frame of
  // the tape played, then the player left. The session is the player's
  // first, as the player's own loop sets it, so that the recorder's frame
  // number is the tape's.
  void play() {
    ds_wr8(KV_VCR_SESSION_MODE, VCR_MODE_PLAYER);
    // The frame that meets the tape's end is played too.
    while (played < RMS_MAX_PLAYED) {
      ++played;
      if (vcr_play() != 0) break;
      vcr_pace();
    }
  }

  // The frame's raw input record, cleared by the poll: the keyboard stick
  // sweeping gently and a rudder key every third frame; Esc after the
  // last frame. Whenever an end prompt is open (the one Esc opened, or
  // the one the flight offers by itself once the player's part is done or
  // the plane has stopped at home), and the real results box (its save,
  // then once saved its leave), the mouse stands on the button to answer
  // and clicks it: pressed at the question's first poll, released at its
  // second, and so on. A run that goes on polling long after Esc stops
  // with a message instead of looping on.
  void poll() {
    const auto raw = static_cast<uint16_t>(rec.last_args().at(0));
    for (uint16_t i = 0; i < RAW_CLEARED_BYTES; ++i) ds_wr8(static_cast<uint16_t>(raw + i), 0);
    const int frame = ++polls;
    if (frame > setup.frames + 1 + RMS_END_POLLS)
      throw Fatal("ReleaseMission: the flight did not end within " + std::to_string(RMS_END_POLLS) +
                  " polls after Esc (poll " + std::to_string(frame) + ")");
    // The flight loop polls into its own raw record; a prompt's dialog
    // into another. Back in the flight's record, the prompt is over.
    if (prompt_polls > 0 && raw == flight_raw) prompt_polls = 0;
    if (prompt_open) {
      prompt_open = false;
      prompt_polls = 1;
    } else if (prompt_polls > 0) {
      ++prompt_polls;
    } else {
      flight_raw = raw;
    }
    if (prompt_polls > 0) {
      auto item = [](int i, uint32_t off) {
        return static_cast<int16_t>(far_rd16(far_add(ALERT_ITEMS, RMS_ITEM_BYTES * static_cast<uint32_t>(i) + off)));
      };
      // A chain's flight has the mouse on by the control record the
      // programs share; alone, the kit turns it on.
      if (!setup.running_dir) ds_wr16(KV_MOUSE_ON, 1);
      const auto x = static_cast<int16_t>(item(0, 0) + item(answer_item, 0) + item(answer_item, 4) / 2);
      const auto y = static_cast<int16_t>(item(0, 2) + item(answer_item, 2) + 6);
      ds_wr16(static_cast<uint16_t>(raw + RAW_MOUSE_X), static_cast<uint16_t>(x));
      ds_wr16(static_cast<uint16_t>(raw + RAW_MOUSE_Y), static_cast<uint16_t>(y));
      if (prompt_polls % 2 == 1) ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS35), RMS_LEFT_BUTTON);
      return;
    }
    if (frame >= setup.frames + 1) {
      ds_wr8(static_cast<uint16_t>(raw + RAW_SCAN), RMS_SCAN_ESC);
      return;
    }
    ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS33), static_cast<uint8_t>(0x02 | (frame % 3 == 0 ? 0x08 : 0)));
    ds_wr16(static_cast<uint16_t>(raw + RAW_KEY_STICK_X), static_cast<uint16_t>((frame * 13) % 81 - 40));
    ds_wr16(static_cast<uint16_t>(raw + RAW_KEY_STICK_Y), static_cast<uint16_t>((frame * 7) % 41 - 20));
  }
};

ReleaseMission::ReleaseMission(const ReleaseMissionSpec& setup) : impl_(std::make_unique<Impl>(setup)) {
  Impl& m = *impl_;
  m.setup = setup;
  m.setup.draw = setup.draw || setup.real_startup;
  // The tape codec: its tables' files and names, the bit stream's words,
  // the temporary tape's name; tapes lie in the game folder. (Its texts
  // plant the kit's section sizes: the scan's data below plants its own.)
  const TapeSizes sizes;
  plant_tape_tables(m.g.f().prog(), m.g.f().dir());
  plant_bit_stream_image(m.g.f().prog(), {.cache_bytes = sizes.cache, .fill_bytes = sizes.cache});
  plant_tape_codec_texts(m.g.f().prog(), sizes);
  std::string why;
  if (!scan_world_write(m.g, setup.script, &why)) throw std::runtime_error("ReleaseMission: " + why);
  if (!setup.running_dir) {
    Bytes handoff(13, 0);
    handoff[1] = setup.launch;
    m.g.write(RMS_SIM_IN, handoff);
    m.g.write(VCR_SIMIN_FILE, handoff);
    m.g.write(RMS_SCRIPT, setup.script);
  }
  // The types' shapes (of the types the script names, read by the kit's
  // reader) with the state slots the world's build sets
  // (undercarriage and the like: three and five variants).
  const std::optional<ScriptRead> read = read_script(setup.script);
  std::set<int> types;
  int player_type = -1;
  int player_country = -1;
  for (const SrAircraft& a : read->aircraft) {
    types.insert(a.type);
    if (a.pilot == RMS_PLAYER_PILOT) {
      player_type = a.type;
      player_country = a.service;
    }
  }
  // The player's country on side 0, every other country of the script on
  // side 1.
  for (const SrAircraft& a : read->aircraft) m.sides[a.service] = a.service == player_country ? 0 : 1;
  for (const SrShip& sh : read->ships) m.sides[sh.service] = sh.service == player_country ? 0 : 1;
  for (int t : types) {
    std::vector<ShapeDef> shapes = simple_shapes(2);
    for (ShapeDef& d : shapes) d.variant_counts = {3, 5};
    m.g.shapes().put_table("A" + std::to_string(t) + ".SHP", shape_table(shapes), SHAPE_EMS_TAG);
  }
  // What the world's build reads of the image (flight priorities, member
  // lists, store weights, altitude classes).
  plant_build_data(m.g.f());
  // Formations of 17 x 4 slots of (x, y, z): slot s stands 300 s to the
  // side, level with the leader; the ship rows as the scan kit's.
  std::string forms = formation_file(0, 0);
  for (size_t row = 0; row < 17; ++row)
    for (size_t slot = 0; slot < 4; ++slot) {
      const size_t at = 24 * row + 6 * slot;
      const auto x = static_cast<uint16_t>(300 * slot);
      forms[at] = static_cast<char>(x & 0xFF);
      forms[at + 1] = static_cast<char>(x >> 8);
      for (size_t k = 2; k < 6; ++k) forms[at + k] = 0;
    }
  m.g.write(RMS_FORMS_FILE, forms);
  // Flyable types: the flight-model kit's first two models, its altitude
  // bands and the flight step's tables.
  const std::vector<FmdType> models = fmd_types();
  for (int t : types) m.g.write("A" + std::to_string(t) + ".FMD", fmd_bytes(models[static_cast<size_t>(t) % models.size()]));
  // Hit boxes over the planes, which the hit detection and the enhanced
  // view's wire mode read.
  for (int t : types)
    m.g.write("A" + std::to_string(t) + ".BXL", box_list_bytes(RMS_HIT_BOXES));
  plant_alt_limits();
  plant_fly_tables();
  // The flight states' descriptors with the routines the flight program
  // names for them (act: fly the plane by its controls); the climb-out
  // state, whose routines are not known, flies its plane by its controls
  // too. The start-up's own registration registers them.
  plant_flight_states();
  auto code = [](uint16_t off) { return codeptr_far(uint32_t{FLIGHT_CODE_SEG} << 16 | off); };
  const std::pair<uint16_t, uint16_t> steers[] = {
      {KV_STATE_WAYPOINTS, ST_WAYPOINTS_STEER_OFF},  {KV_STATE_JOIN, ST_JOIN_STEER_OFF},
      {KV_STATE_KEEP_FORM, ST_KEEP_FORMATION_STEER_OFF}, {KV_STATE_ORBIT_HOME, ST_ORBIT_HOME_STEER_OFF},
      {KV_STATE_ORBIT_WP, ST_ORBIT_WAYPOINT_STEER_OFF}, {KV_STATE_RETURN, ST_RETURN_STEER_OFF},
      {KV_STATE_GOTO_TARGET, ST_GOTO_TARGET_STEER_OFF}};
  for (const auto& [d, steer] : steers)
    plant_state(d, {.period = RMS_STATE_PERIOD, .scratch = RMS_STATE_SCRATCH, .steer = code(steer),
                    .act = code(ST_ACT_FLY_OFF)});
  plant_state(KV_STATE_CLIMB_OUT, {.period = RMS_STATE_PERIOD, .scratch = RMS_STATE_SCRATCH, .act = code(ST_ACT_FLY_OFF)});
  if (setup.fight) {
    // Fighting pilots: the dogfight and tactic states with their routines
    // and constants and the manoeuvre tables (the start-up registers the
    // states); keen eyes in every pilot file; once the world is built,
    // the fight kit's pilot and type values and clear sight.
    plant_dogfight_states();
    plant_tactic_states();
    plant_tactic_constants();
    plant_mnv_rows();
    plant_mnv_limits(mnv_wide_table());
    plant_dogfight_constants();
    for (const SrAircraft& a : read->aircraft)
      m.g.write("P" + std::to_string(a.pilot) + ".PLT",
                pilot_plt({{0, 60}, {2, 512}, {8, 900}, {18, 100}, {72, 0x7FFF}, {80, 20}}));
    m.rec.on("vcr_world_reset", [] {
      const uint16_t list = ds_rd16(KV_PLANE_LIST);
      for (uint16_t i = 0; i < ds_rd16(KV_PLANE_COUNT); ++i) {
        const uint16_t p = ds_rd16(static_cast<uint16_t>(list + 2 * i));
        plant_fight_pilot(plane_pilot(p));
        plant_fight_type(plane_aircraft_rec(p));
      }
      plant_clear_sight();
    });
  }
  // The player's type's gun texts (the scan names the type "A<type>").
  if (player_type >= 0) m.g.write("A" + std::to_string(player_type) + ".GTX", std::string("a\0b\0c\0", 6));
  m.rec.pass_built();
  if (!setup.real_startup) {
    for (const std::string& n : RMS_DATA_INITIALISERS) m.rec.fake(n);
    for (const std::string& n : RMS_DEVICE_FAKES) m.rec.fake(n);
  }
  for (const std::string& n : setup.fakes) m.rec.fake(n);
  // The player's input is scripted in the poll's raw record.
  m.rec.fake("input_poll");
  m.rec.on("input_poll", [&m] { m.poll(); });
  // The string pool, loaded for real: on the real start-up the release's
  // (in its volume: a loose pool would be opened first), else a few texts
  // in two groups.
  plant_str_pool_names(m.g.f().prog());
  if (!setup.real_startup) m.g.write(SP_POOL_FILE, str_pool_file(str_pool_bytes({{"one", "two"}, {"three"}})));
  m.rec.pass("str_pool_load");
  m.rec.pass("forms_load");
  // The end prompt's lists of the image, one pair per situation: its
  // texts and the codes of its buttons. In flight, End (the flight's end)
  // and fly on; once the player's part is done, End and the second end
  // choice; stopped at home, its one button ends the flight. The first
  // button always ends it.
  const std::pair<uint16_t, std::vector<int16_t>> lists[] = {
      {KV_END_TEXTS_DEFAULT, {110, 111, -1}}, {KV_END_CODES_DEFAULT, {10, 12}},
      {KV_END_TEXTS_DONE, {112, -1}},         {KV_END_CODES_DONE, {10, 16}},
      {KV_END_TEXTS_KIND5, {113, -1}},        {KV_END_TEXTS_LANDED, {114, -1}},
      {KV_END_CODES_LANDED, {10}}};
  for (const auto& [at, words] : lists)
    for (size_t k = 0; k < words.size(); ++k)
      ds_wr16(static_cast<uint16_t>(at + 2 * k), static_cast<uint16_t>(words[k]));
  // The image's far-jump stubs through which the alert's items reach their
  // frame and button routines, planted as the prompt opens.
  if (setup.real_startup) {
    // The flight program's own video set-up, frame shell, view window and
    // layers draw every frame; the cockpit's files are the release's (in
    // its volume, below).
    m.cockpit = std::make_unique<ReleaseCockpit>(m.g, player_type, true);
  } else if (m.setup.cockpit) {
    // The cockpit is loaded with the mission's types: the drawing is
    // armed before the mission's load.
    m.cockpit = std::make_unique<ReleaseCockpit>(m.g, player_type);
    m.rec.pass("kv_draw_frame");
    m.rec.pass("gfx_rect");
    m.rec.on("kv_mission_load", [&m] {
      if (m.drawing) return;
      arm_frame_drawing(m.g.f(), true);
      m.cockpit->driver_started();
      m.drawing = true;
    });
  } else if (m.setup.draw) {
    m.rec.pass("kv_draw_frame");
    m.rec.pass("gfx_rect");
    m.rec.on("mission_start", [&m] {
      arm_frame_drawing(m.g.f());
      quiet_shell_layers();
      m.drawing = true;
    });
  }
  m.rec.on("sx_stop_all", [&m] {
    m.prompt_open = true;
    ++m.questions;
    m.answer_item = RMS_END_BUTTON;
    if (!m.drawing && !m.setup.real_startup) {
      arm_frame_drawing(m.g.f());
      m.drawing = true;
    }
    plant_far_jump(0x3E6D, 0x009D, codeptr_far(0x47A8'09D0));
    plant_far_jump(0x3F6A, 0x002A, codeptr_far(0x5A01'005D));
    plant_far_jump(0x3F6A, 0x0025, codeptr_far(0x5A01'0037));
  });
  // The results box: save (the name asked answers RMS_TAPE), then leave
  // (the saved box's second button).
  if (setup.real_startup) {
    // The real box, its button pressed by the pilot as the end prompt's.
    for (size_t k = 0; k < std::size(RMS_RESULTS_BUTTON_IDS); ++k)
      far_wr16(far_add(codeptr_far(RMS_RESULTS_BUTTONS), static_cast<uint32_t>(2 * k)), RMS_RESULTS_BUTTON_IDS[k]);
    for (size_t k = 0; k < std::size(RMS_ALERT_CODES); ++k)
      ds_wr16(static_cast<uint16_t>(KV_ALERT_CODES + 2 * k), RMS_ALERT_CODES[k]);
    m.rec.on("alert_modal", [&m] {
      m.prompt_open = true;
      m.flight_raw = 0;  // the flight is over: a box's record may lie where its record lay
      ++m.questions;
      const int16_t answer = m.boxes++ == 0 ? RMS_RESULTS_SAVE : RMS_RESULTS_SAVED_LEAVE;
      m.answer_item = RMS_FIRST_BUTTON_ITEM + answer - 1;
    });
  } else {
    m.rec.fake("alert_modal");
    m.rec.on("alert_modal",
             [&m] { m.rec.result("alert_modal", m.boxes++ == 0 ? RMS_RESULTS_SAVE : RMS_RESULTS_SAVED_LEAVE); });
  }
  m.rec.fake("tape_ask_name");
  m.rec.result("tape_ask_name", RMS_TAPE_NAME_AT);
  // The tape list answers the tape; the player's panel is not shown; its
  // controls play the tape to its end and leave.
  for (const char* n : {"tape_pick", "panel_set_title", "vcr_panel_show", "vcr_panel_hide", "vcr_ui"})
    m.rec.fake(n);
  m.rec.result("tape_pick", RMS_TAPE_NAME_AT);
  m.rec.result("vcr_ui", 0);
  m.rec.on("vcr_ui", [&m] { m.play(); });
  for (const auto& [name, bytes] : setup.files) m.g.write(name, bytes);
  if (setup.real_startup) {
    // The release's data set (the mission's own formations kept), its
    // base shape table (with the damage and parachute ids) loose in place
    // of the scan kit's small one, in the release's pool.
    m.room = std::make_unique<ReleaseFlightRoom>(m.g.f().prog());
    const auto cockpit_files = release_cockpit_files(player_type);
    if (setup.running_dir)
      release_flight_volume_write(m.g.f().dir(), RMS_FORMS_FILE, cockpit_files);
    else
      release_flight_write(m.g.f().dir(), RMS_FORMS_FILE, cockpit_files);
    for (const auto& [name, bytes] : rf_volume_files())
      if (name == RMS_BASE_SHAPES_FILE) m.g.write(name, bytes);
    m.facts.emplace();
    if (!setup.running_dir) m.clock.emplace();
  }
}

ReleaseMission::~ReleaseMission() {
  // The room's layout stands on the mission program's: it goes first.
  impl_->room.reset();
  impl_->facts.reset();
  if (impl_->drawing) disarm_frame_drawing();
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
}

MissionGame& ReleaseMission::game() { return impl_->g; }
SynthFlight& ReleaseMission::f() { return impl_->g.f(); }
SeamRecorder& ReleaseMission::rec() { return impl_->rec; }

Stop ReleaseMission::run() {
  // The timer the real start-up installs ticks with the host, as the
  // game's own start sets it up.
  if (impl_->room) host_set_tick_handler(timer_host_tick);
  return impl_->g.run([this] {
    const uint16_t path = stk_alloc(8);
    put_kv_text(path, "KV.EXE");
    const uint16_t argv = stk_alloc(4);
    ds_wr16(argv, path);
    ds_wr16(static_cast<uint16_t>(argv + 2), 0);
    fly(1, argv);
  });
}

int ReleaseMission::main(int argc, uint16_t argv) {
  if (!impl_->setup.running_dir) throw std::logic_error("release mission: main() is the chain's; run() flies alone");
  return fly(argc, argv);
}

int ReleaseMission::fly(int argc, uint16_t argv) {
  Impl& m = *impl_;
  setenv_for_test("VRNH_VCR_LOG", m.setup.trace.empty() ? nullptr : m.setup.trace.c_str());
  setenv_for_test("VRNH_VCR_FAST", "1");
  vcr_switches_reset();
  struct TraceClose {
    ~TraceClose() { vcr_switches_reset(); }
  } closed_after;
  // A chain's flight planted the stream table and started the streams
  // before it made this kit (kit_release_chain.cpp); a flight alone does
  // it here.
  if (!m.setup.running_dir) kv_stdio_start();
  plant_sim_runtime_image();
  plant_vcr_image();
  plant_vcr_actions({0, 1, 2, 3, 4});
  plant_kv_main_texts();
  put_kv_text(KV_SIM_IN_NAME, RMS_SIM_IN);
  put_kv_text(RMS_TAPE_NAME_AT, RMS_TAPE);
  plant_view_input_data();
  // The EMS device name its detection compares, initialised data the
  // synthetic image does not hold.
  ems_plant_device_name();
  if (!m.setup.running_dir) lin_wr16(MM_GATE, RMS_GATE_FIRST);  // a chain's gate is the shell's
  // The result file's name and mode; the countries' sides;
  // unpaced frames (the flight runs as fast as it can).
  put_kv_text(RSK_FILE_NAME_AT, RSK_FILE);
  put_kv_text(RSK_FILE_MODE_AT, "wb");
  for (const auto& [country, side] : m.sides) ds_wr8(static_cast<uint16_t>(RMS_SIDE_TABLE_AT + country), side);
  ds_wr16(KV_TIMING_SWITCH, 1);
  if (m.room) {
    // The release's image as the start-up reads it (with the frame
    // drawing's image facts), the session's box files.
    m.room->image();
    plant_frame_image();
    release_flight_session_boxes(m.g.f().dir());
  }
  if (m.setup.before) m.setup.before();
  // Last, once everything is planted: the near heap as a real machine's.
  if (m.room) m.heap_room = release_room_make(m.g.f().prog());
  return kv_main(argc, argv);
}

bool ReleaseMission::real_startup() const { return impl_->setup.real_startup; }
int ReleaseMission::polls() const { return impl_->polls; }
int ReleaseMission::played() const { return impl_->played; }
const ReleaseRoom& ReleaseMission::heap_room() const { return impl_->heap_room; }
int ReleaseMission::questions() const { return impl_->questions; }
int ReleaseMission::answer_item() const { return impl_->answer_item; }

std::optional<Bytes> ReleaseMission::file(const std::string& name) const {
  // DOS names: the host folder may hold the name in another case.
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& e : std::filesystem::directory_iterator(impl_->g.f().dir().path()))
    if (upper(e.path().filename().string()) == upper(name)) {
      std::ifstream in(e.path(), std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  return std::nullopt;
}

void release_views(ReleaseMission& m, const ReleaseViews& v) {
  m.rec().on("scenario_build", [v] {
    for (uint16_t i = 0; i < v.key_views.size(); ++i)
      ds_wr8(static_cast<uint16_t>(VW_CMD_VIEWS + i), static_cast<uint8_t>(v.key_views[i]));
    for (uint16_t k = 0; k < v.presets.size(); ++k) {
      const ReleaseOrbitPreset& p = v.presets[k];
      const auto rec = static_cast<uint16_t>(VW_ORBIT_PRESETS + OPRE_BYTES * (k + 6));
      for (uint16_t s = 0; s < 4; ++s) {
        ds_wr16(static_cast<uint16_t>(rec + OPRE_SPEED + 2 * s), static_cast<uint16_t>(p.speeds[s]));
        ds_wr8(static_cast<uint16_t>(rec + OPRE_SHIFT + 2 * s), p.shifts[s]);
      }
      ds_wr16(static_cast<uint16_t>(rec + OPRE_PITCH), static_cast<uint16_t>(p.pitch));
      ds_wr16(static_cast<uint16_t>(rec + OPRE_ROLL), static_cast<uint16_t>(p.roll));
      ds_wr16(static_cast<uint16_t>(rec + OPRE_HEADING), static_cast<uint16_t>(p.heading));
      ds_wr16(static_cast<uint16_t>(rec + OPRE_DIST), 0);
    }
    kv_seam().view_get = view_get;
    frame_shell.view_get = view_get;
    frame_shell.view_outside_target = view_outside_target;
  });
  if (v.key_scan == 0) return;
  // The view input's hook runs before it reads the frame's raw record.
  auto frames = std::make_shared<int>(0);
  m.rec().on("view_input", [&m, v, frames] {
    if (++*frames != v.key_frame) return;
    const auto raw = static_cast<uint16_t>(m.rec().last_args().at(1));
    ds_wr8(static_cast<uint16_t>(raw + RAW_SCAN), v.key_scan);
  });
}

void release_plane_shapes(ReleaseMission& m, const std::vector<int>& types, uint8_t first_colour) {
  auto quad = [](std::array<uint8_t, 4> colours, std::vector<uint8_t> verts) {
    PolyDef p;
    p.flags = 0x81;
    p.colours = colours;
    p.normal = 8;
    p.verts = std::move(verts);
    return p;
  };
  ShapeDef s = simple_shape(100);
  s.variant_counts = {3, 5};
  PartDef& part = s.lods[0].parts[0];
  part.verts = {{-6, -50, 0}, {6, -50, 0}, {6, 60, 0}, {-6, 60, 0},
                {-70, 0, 0},  {70, 0, 0},  {70, 25, 0}, {-70, 25, 0}, {0, 0, 64}};
  auto c = [first_colour](int k) { return static_cast<uint8_t>(first_colour + k); };
  part.draws[0].polys = {quad({c(0), c(1), c(2), c(3)}, {4, 5, 6, 7}), quad({c(4), c(5), c(6), c(7)}, {0, 1, 2, 3})};
  for (int t : types)
    m.game().shapes().put_table("A" + std::to_string(t) + ".SHP", shape_table({s, s}), SHAPE_EMS_TAG);
}

std::vector<std::string> release_replay_differences(ReleaseMissionSpec setup, const Bytes& tape,
                                                    const std::string& rec_log, int frames,
                                                    const std::vector<std::string>& seam_order,
                                                    const std::function<void(ReleaseMission&)>& prepare) {
  TempDir logs;
  const std::string play_log = (logs.path() / "play.log").string();
  setup.launch = 0;
  setup.files.emplace_back(RMS_TAPE, tape);
  setup.trace = play_log;
  ReleaseMission m(setup);
  if (prepare) prepare(m);
  const Stop st = m.run();
  std::vector<std::string> out;
  if (!st.fatal.empty()) out.push_back("the replay stopped: " + st.fatal);
  if (st.exit_code != 2) out.push_back("the replay's exit code is " + (st.exit_code ? std::to_string(*st.exit_code) : std::string("none")));
  if (!seam_order.empty()) {
    const std::string gap = seam_order_gap(m.rec().log(), seam_order);
    if (!gap.empty()) out.push_back("the replay's routines: " + gap);
  }
  if (m.played() != frames) out.push_back("frames played: " + std::to_string(m.played()));
  const std::vector<TraceLine> recorded = trace_of(trace_read(rec_log), 'R');
  const std::vector<TraceLine> played = trace_of(trace_read(play_log), 'P');
  if (recorded.size() != static_cast<size_t>(frames))
    out.push_back("recorded trace lines: " + std::to_string(recorded.size()));
  if (const int d = trace_first_difference(recorded, played); d >= 0)
    out.push_back("the played trace differs from line " + std::to_string(d));
  if (m.file(RMS_TAPE) != tape) out.push_back("the tape was changed");
  return out;
}

}  // namespace kit
