// Kit for a real flight of a generated mission from the flight program's
// main routine: a running flight program on the mission scan's synthetic
// area and type data (fitted to the script by the scan kit and read by the
// kit's own script reader: flyable flight models, shapes with state slots,
// formations, the flight states' routines, the countries' sides), the
// tape codec's tables, the string pool, the main routine's and the
// session's texts planted, the hand-off file giving the launch mode and
// the mission script SCRIPT.DAT in the game folder. The flight program's
// table of outside routines is recorded, every built routine run for real
// but the ones named below as faked (the start-up's devices, the drawing,
// and the module initialisers whose data sets the kit does not write),
// which the real start-up (ReleaseMissionSpec::real_startup, the whole-
// game chain's flight) runs for real too on the release's volume.
// The player's input is scripted in the input poll's raw record: after
// the flight's frames Esc opens the real end prompt (its image lists and
// far-jump stubs planted as it opens; without the real start-up or draw,
// the graphics driver started then too), whose End
// button the mouse presses and releases (as in the prompt the flight
// offers by itself); the results box saves the tape
// (as RMS_TAPE) and then leaves.
//
// Every stand-in of a flight on the real start-up (every whole-game
// chain's flight, and the joined start-up's), with the fact it rests on.
// The intro's and the shell's in a chain are described with their kits:
// what of the mains set stays a fake (their devices, the shell's
// services) in kit_release_game.h, the programs' own routines put in
// those places in kit_release_real.h, the shell starts' screens of the
// single-mission legs in kit_release_single.h and of the career legs in
// kit_release_career_starts.h.
// The program: a chain's flight program is the kit's, on a synthetic
// layout (the mission kit's, its routines and variables at addresses of
// its own, where the kit plants the image data the system does not know):
// its row in the program table and its file in the game folder
// (ReleaseChainFlight, kit_release_chain.h), and its entry, rch_main
// (ReleaseChainFlight::main), which makes the mission kit inside the
// program the runner started and runs ReleaseMission::fly, whose
// plantings (below) end in the real main routine, kv_main. As the chain's flight starts, the run-time library's
// stream table (20 streams, the five standard ones open: initialised data
// the synthetic image does not hold) is planted and the library's start-up
// of the streams (rtl_setupio) runs once more after the runner's own
// start, which found the table empty (kv_stdio_start, kit_mains_kv.h),
// before the mission kit's loaders open files; a flight alone plants it as
// fly() begins. In a chain the mission kit is made after that start: its
// synthetic program plants the console streams again, unbuffered, and
// resets the near heap that held stdin's buffer, so that at kv_main stdin
// is unbuffered (flags 0201h, no buffer), where the library's start-up
// leaves it line-buffered with a 512-byte buffer (020Dh), as a flight
// alone and the chains of the mains set's flight reach kv_main. Starting
// the streams after the kit's set-up instead leaves the synthetic near
// heap too small for the real start-up's loads (its first loader then
// stops). Nothing the flight runs reads stdin: the library's only use of
// the stdin stream is its start-up's buffering.
// Routines faked:
// - input_poll, unless the chain's pilot is on keys: the pilot's hands,
//   scripted in the poll's raw record (the keyed chain runs the real
//   keyboard handler, timer and input routines on keys sent through the
//   host, and presses the prompts' buttons through the mouse driver's host
//   entry, int33_host_event, at the flight loop's polls);
// - tape_ask_name, the save dialog's name, answered with RMS_TAPE: its
//   list dialog's item records (far data 3B34:0024: its buttons, edit
//   field and their routines) and the editor's key tables are image
//   facts the system does not know, which no kit gives this program (the
//   tape list's own tests fake its polls too);
// - tape_pick, panel_set_title, vcr_panel_show, vcr_panel_hide and vcr_ui,
//   the tape player's screens in a tape's playback: the same list dialog
//   picks the tape, and the panel's item lists, clock template and dialog
//   are image facts the system does not know; the kit's loop plays every
//   frame as the player's play mode does, so that the replay's trace is
//   compared frame by frame. The real tape list and player, clicked
//   through the pointer, run in the whole game's tape leg
//   (kit_release_tape.h) on synthetic image facts of their own.
// No routine of the kit's stands in the code-pointer registry for the
// flight program: every far pointer the chain's flight calls through
// reaches the system's own routine. Two of them the system registers at
// the release's addresses only, which the synthetic layout does not
// share, so the kit registers the same routine at the layout's own
// address of it: the mouse library's event handler, which the game
// registers before any program runs (the system's own
// mouse_event_handler, registered by the keyed chain before the main
// routine); and the player's timer slot, which the sound start registers
// before it hands the timer the slot's pointer (the system's own
// timer_slot_entry, taken from the registry at the release's address as
// the sound start returns: timer_slot_register_here, kit_snd_prog.h,
// called by the kit's routine around the seam table's sx_init, which runs
// the table's own entry, kit_release_flight.cpp). The intro and the shell
// of every chain get the same for the mouse library's event handler: the
// release game's mains (rlg_intro_main and rlg_shell_main,
// kit_release_game.cpp) register the system's own mouse_event_handler at
// their synthetic layout's address of it as each main routine begins,
// before the library's start-up turns the mouse on, so that the driver's
// reports reach the running program; the shell rig does so for a shell
// run alone (kit_shell.cpp).
// Routines of the kit's in the registry: in the shell's main table of the
// career chains, the events kit's recorder (probe_fn<21>, kit_events.h),
// which the shell after the flight calls as its animation hook 2 from the
// news script it plays, to record what played; it is registered for the
// shell's program only, so the flight program never reaches it. In the
// absolute table, the routines of the shell screens' kits whose data the
// chains plant inside the running shell, at kit segments no program's
// code lies in: the shell rig's logging callbacks (srig_log_cb 0, 2, 9 and
// 10 at 7F00h, kit_shell.cpp: the flight map's and the briefing's, in
// every career chain, and 9 and 10 in the single-mission and flight
// chains), and wherever the chooser's kit plants the new-pilot or
// service choice (the new-pilot career chains, the single-mission,
// flight, new-pilot and credits chains), the chooser's pick, accept and opener
// routines (ck_pick, ck_accept, ck_opener_btn, ck_opener_frame at
// 7D40h, kit_choose.cpp) and its list box's row text and row drawing
// (lbk_row_text, lbk_row_draw at 7E00h, kit_listbox.cpp). None of them is
// reached: a trace of every call through the absolute table in each
// whole-game chain showed none at those segments, so the recorder is the
// only routine of the kit's that a chain reaches through the registry.
// The host and the DOS clock, stand-ins of the tests' machine:
// - the AdLib chip in the start-up's and the joined start-up's tests
//   (FlightReleaseStart, FlightReleaseJoin): the kit's OplCapture
//   (kit_snd.h) puts its capture_write in the driver's register writer
//   (snd_opl_write) in place of the host's chip (host_opl_write) for the
//   run, so that the sound driver's writes are recorded, not played; the
//   keyed chains' writes reach the host's chip, on the dummy audio driver;
// - the host's platform clock is the kit's FakeClock, set by the release
//   game's pump hook (kit_release_game.h) to the moment the next timer
//   tick falls due, so that every pump delivers one tick: the keyed
//   chains' paced frames (16 ticks each) and the frames their keys reach
//   (VRNH_KEYS, keyed to the host clock) are counted in those ticks, and
//   a real clock would give a pump any number of them;
// - the DOS clock reads a fixed moment (FakeLocalTime, set by the chain
//   tests): the intro and the shell seed their random numbers from it,
//   so the mission the shell generates and hands over, and the shell's
//   choices after the flight, repeat from run to run.
// The machine: the EMS board is the one the start-up installed
// (game_start_machine), as the intro and the shell left it; nothing in a
// chain installs it again (the mains kit's intro start and this kit's
// flight plant the device name only, below; the shape kit leaves a running
// program's board alone), so the flight program's own detection finds it.
// Image data whose contents the system does not know, planted synthetic:
// - the timing switch (530h), image data the program never changes: 1 in
//   every flight of this kit (fly()), so that the frames are unpaced (the
//   loop waits for no timer tick) and sx_init returns at once: no sound
//   driver, effects or timer are set up, and the simulation's tick is not
//   added to a timer. The keyed chains (ReleaseChainFlight::keys, and its
//   probe) and the joined start-up's tests plant 0: paced frames, the
//   timer and the sound driver set up as the start-up sets them up;
// - the keyed chains' input data (kit_release_keys.h, which lists them):
//   the keyboard handler's key tables, the key queue's mode and size, the
//   key-binding table, the keyboard stick's tables and the dialogs' click
//   keys; the mouse library's event handler answers at a synthetic
//   address of its code;
// - a parked start's take-off facts (the quick chain, both career chains
//   and the joined start-up's take-off: release_takeoff,
//   kit_release_takeoff.h, which lists them): the parking and take-off
//   states with their flags, the player's type's feature byte, the
//   airfield spots, the runway's record and the take-off advice's
//   priority; and a hook on controls_map in every frame that puts the
//   player's throttle lever into the poll's raw record, its axis enabled
//   and absolute as the preferences' device words would have it (the
//   pilot's hand on a lever the keys do not give);
// - the start-up's names, kinds, tags and tables of the release's files
//   and the session's box names (release_flight_image and
//   release_flight_session_boxes, kit_release_flight.h), the run-time
//   library's printf class table and packed-stream methods among them;
//   the main routine's, the run-time's, the recorder's (with its launch
//   modes' actions), the view input's and the tape codec's texts and
//   tables (plant_kv_main_texts, plant_sim_runtime_image, plant_vcr_image,
//   plant_vcr_actions, plant_view_input_data, plant_tape_tables, and the
//   bit stream's sizes, masks and modes and the codec's texts:
//   plant_bit_stream_image, plant_tape_codec_texts); the result file's
//   name and mode, and in a chain the flight program's names of the
//   hand-off and result files the shell shares with it; the flight states
//   with the routines of the mission kit's task states; the player's
//   type's gun texts;
// - the EMS device name in `ems_signature` (the program's initialised
//   data, "EMMXXXX0", which the synthetic image does not hold), which the
//   flight program's own detection compares with the board's; and the
//   mapped pool's word (207Eh) at -1, none mapped, as the start-up finds
//   it;
// - the flight step's image tables (plant_fly_tables, kit_fmd.h: the bank
//   limits by AI class, the modes by realism, the engine effects by sound
//   class, the AI power scales, the realism bytes and the flight module's
//   start values) and the flight model's altitude bands (1442h:
//   plant_alt_limits);
// - what the world's build reads (plant_build_data, kit_world_build.h: the
//   flight priorities by kind, the member-list table, the store weights,
//   the group patch's reference values behind 3716h and the altitude
//   classes);
// - the mission scan's and the type loaders' texts (plant_mission_texts,
//   plant_type_texts, plant_section_sizes: the area name's template, the
//   kinds, modes and set names of its files, the weather names, the
//   script's section sizes, and the data-in-one-folder word (06F8h) at 1,
//   every data file named without its kind's folder); the area loaders'
//   tags, kinds, target template, detail mode and module names
//   (plant_area_texts); the shape tables' tags, no-table-open words,
//   default-light flag and the failure rows' module names and messages
//   (plant_shape_texts); the string pool's name and kind and its reports'
//   module names (plant_str_pool_names);
// - the tables every synthetic flight program is given (SynthFlight's
//   ImageTables, kit_synth.h): the maths tables (cosine, arctangent,
//   arcsine, written from their definitions), the ship groups' lead
//   template (07DFh), the assertion report's formats; and the largest
//   brain scratch size (47F4h) at the kit's 24, which the start-up's
//   registrations raise;
// - what the drawing reads (below).
// The release's data files are the kit's synthetic set, written by its
// independent writers (kit_release_flight.h): the flight reads its own
// string pool from the release's volume (no loose pool hides it), whose
// message lines' groups tell each entry apart in the release font's
// letters (rf_message_text). The flight's start-up turns the mouse on from
// the control record the chain's programs share. In a chain, the
// program's run-time library data (its DOS error map, default file mode
// and permission mask) are the mission kit's own machine's. VRNH_VCR_FAST
// is set for every flight of this kit: a tape's playback is not paced to
// the frame lengths the tape holds, the host only pumped between its
// frames.
// Its frames are drawn by the flight program's own routines from its own
// start-up on: video set-up, frame shell, view window, sky with the sun
// and moon where the mission's date and time put them, cockpit, message
// lines, window mask, radio menu and landing signal officer; nothing
// re-initialises the video or stands in for a layer. What the drawing
// reads of the image's data whose contents the system does not know is
// planted synthetic:
// - the ground dots' colour table (102Eh: 136 bytes):
//   plant_frame_image's (kit_frame.h);
// - the cockpit's image facts (kit_release_cockpit.h): the texts its
//   loading reads (file kinds, open modes, the masks' name patterns, the
//   landing signal officer's pictures' names and kind), the message
//   lines' display time (18CCh, initialised data whose value the system
//   does not know), and room for the panel script engine's arrays in the
//   planting area; its files (panel script, gauges, masks, the officer's
//   pictures) are the release's, in its volume, the type's window heights
//   and centre rows its data file;
// - the EMS pool of the shape tables (ReleaseFlightFacts,
//   kit_release_flight.h);
// - the end prompt's and the results box's lists (texts and codes, the
//   box's button list at 3B65:0000) and the countries' sides (00C0h).
// The image's code reached through its overlay stubs is planted as the far
// jump overlay flattening writes there, at the places the system knows:
// the stubs of draw_object, the ground dots and the celestial bodies
// (plant_frame_image), the area file's record handler, which the world's
// load calls for the records of its area files (plant_area_texts), the
// effects manager's ranking comparison, which it hands to the sort of the
// requested effects (the sound's image data, kit_release_flight.cpp), and
// those through which the alert's items reach their frame and button
// routines (as the end prompt opens). The synthetic program's near heap is
// smaller than a real machine's by the kit's own data, its stack length
// the kit's (kit_release_room.h); the blocks the kits' own set-up took
// before the main routine (the synthetic mission arena, the scan kit's
// shape slots and class tables) are given back there and made anew by
// the start-up.
//
// A standalone mission without real_startup keeps the lists below: the
// flight tests built on them (their poll counts, the views' plantings in
// the planting area, the loss flights' effect stubs, the keyed pilot of
// kit_release_keys.h, which answers the end prompt alone) watch the
// flight's own routines; the joined start-up's tests and the chain's
// flight run the real start-up. With draw alone its drawing is the
// renderer's, for the tests that check the renderer alone
// (arm_frame_drawing, kit_frame.h): its start-up's devices faked, the kit
// starts the VGA and the graphics driver itself as the mission starts,
// fakes the view window as the whole screen (centre row 100) and the
// frame's shell calls (view 0, not full screen), turns the celestial
// bodies off (the sky's set-up is faked: no moon's picture) and plants a
// dot list of its own; quiet_shell_layers (kit_frame_draw.h) turns the
// cockpit's, the messages' and the other shell layers, the window mask,
// view_get and quit_check into no-ops. With cockpit, the kit starts the
// devices itself as the mission loads (the same re-initialisation, the
// celestial bodies off) but keeps the game's own frame shell, view window
// and layers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_hits.h"
#include "kit/kit_release_room.h"
#include "kit/kit_synth.h"

namespace kit {

class MissionGame;
class SeamRecorder;

// The hand-off file of the flight program's main routine and of its
// session, and the script's name.
inline constexpr const char* RMS_SIM_IN = "SIM.IN";
inline constexpr const char* RMS_SCRIPT = "SCRIPT.DAT";
// The name the pilot gives the flight's tape when saving it.
inline constexpr const char* RMS_TAPE = "FLIGHT.TAP";

// The start-up's module initialisers that load data sets the mission kit
// alone does not write (effect sprites and shapes, stars, palette tricks,
// ordnance and damage tables, manoeuvre tables): faked but on the real
// start-up; the others run for real.
extern const std::vector<std::string> RMS_DATA_INITIALISERS;
// The start-up's device and data-set routines and the session's panel
// routines that every run but the real start-up's fakes.
extern const std::vector<std::string> RMS_DEVICE_FAKES;

// A mission of two airborne flights of two at 4000: side 0 (the player
// leading it, type 0) at (0, 20000), side 1 (type 1) at (0, 0) heading
// the other way, each starting at its home waypoint.
Bytes release_mission_script();
// A squadron dogfight built by the shell's real mission builder in quick
// mode on the dogfight kit's world and written by its real script writer
// (a shell game of its own: call it when no other game is alive).
Bytes release_shell_duel_script(uint16_t seed = 1);
// Two flights of two meeting head on: side 0 (the player leading, type 0)
// from (0, 20000) at 4000 heading north, side 1 (type 1) from its waypoint
// (0, y, z) heading south.
Bytes release_head_on_script(int32_t y = 30000, int32_t z = 4000);

// The hit-box list of every aircraft type of the release mission (its file
// "A<type>.BXL", written over the scan kit's empty one): the fuselage
// along y and the wing across x, in the object's frame at scale shift 0,
// within a bounding radius of 100.
inline const BoxList RMS_HIT_BOXES = {
    .shift = 0, .radius = 100, .boxes = {{{-8, -50, -8}, {8, 60, 8}}, {{-70, 0, -3}, {70, 25, 3}}}};

struct ReleaseMissionSpec {
  Bytes script = release_mission_script();
  // Frames the player flies (the keyboard stick sweeping, a rudder key
  // every third frame) before pressing Esc, which opens the end prompt;
  // its End button takes two more polls. An end prompt the flight opens
  // by itself before then (the player's part done, stopped at home) is
  // answered with End the same way. A run still polling 64 polls after
  // Esc stops with a fatal message.
  int frames = 100;
  // The routines the run fakes (recorded, answering 1 unless the test sets
  // a result) besides the lists above.
  std::vector<std::string> fakes;
  // In the program, just before the main routine.
  std::function<void()> before;
  // The launch mode in the hand-off file: 1 flies and records; 0 plays
  // the tape RMS_TAPE (the tape list answering it) from its start to its
  // end, then leaves the player.
  uint8_t launch = 1;
  // More files of the game folder (a tape to play).
  std::vector<std::pair<std::string, Bytes>> files;
  // The recorder's trace file (VRNH_VCR_LOG), none when empty.
  std::string trace;
  // The real renderer from the mission's start on, for a mission without
  // real_startup (the kit's frame drawing armed, the cockpit's own layers
  // quiet: the list above); else the drawing is faked and the graphics
  // driver starts only for the end prompt.
  bool draw = false;
  // The player's cockpit as it is flown (kit_release_cockpit.h), drawn
  // for real from the mission's load on: the cockpit's, the messages' and
  // the other shell layers, the window mask, and the cockpit's view
  // window and the views' current view the game's own. Implies draw.
  bool cockpit = false;
  // Computer pilots that fight: the dogfight and tactic states with their
  // routines, keen-eyed fighter pilots, fighter types and clear sight.
  bool fight = false;
  // The flight program's own start-up and devices: the release's volume
  // (kit_release_flight.h) in the game folder with its control record
  // (a chain's folder keeps the one its programs share), the base shape
  // table loose in the release's pool, the image planted as the start-up
  // reads it and the near heap made room for last (kit_release_room.h):
  // the routines of RMS_DATA_INITIALISERS and RMS_DEVICE_FAKES and the
  // exit's screen steps run for real, every frame drawn as the game draws
  // it (the list above; the release's volume carries the player's
  // cockpit), and the results box, its buttons pressed by the pilot.
  // Alone (not in a chain) the timer ticks with the host on a fake clock.
  bool real_startup = false;
  // Set: the flight program that the runner of a whole-game chain is
  // running is adopted (a row on synth_flight_spec's layout and data
  // segment; make the object inside it) and its game folder used; the
  // hand-off file and the script are the shell's, not written here, and
  // main() runs the main routine on the runner's arguments.
  const TempDir* running_dir = nullptr;
};

class ReleaseMission {
 public:
  explicit ReleaseMission(const ReleaseMissionSpec& setup = {});
  ~ReleaseMission();
  MissionGame& game();
  SynthFlight& f();
  SeamRecorder& rec();
  // The main routine with no argument but the program's path.
  Stop run();
  // The same inside the running program of a chain (running_dir): the
  // main routine's result; its exit unwinds to the runner.
  int main(int argc, uint16_t argv);
  std::optional<Bytes> file(const std::string& name) const;
  // The flight runs the real start-up (ReleaseMissionSpec::real_startup).
  bool real_startup() const;
  // Input polls so far (frames begun); frames played by the tape player.
  int polls() const;
  int played() const;
  // With real_startup, once run: the near heap's room the start-up had.
  const ReleaseRoom& heap_room() const;
  // The questions opened so far (end prompts, and with real_startup the
  // results boxes) and the alert item (ALERT_ITEMS' index) the pilot
  // presses in the last: the prompt's End, the box's save, then, once
  // saved, its leave.
  int questions() const;
  int answer_item() const;
  ReleaseMission(const ReleaseMission&) = delete;
  ReleaseMission& operator=(const ReleaseMission&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int fly(int argc, uint16_t argv);
};

// ---- Views of the release mission ------------------------------------------------
// The image's view data that the view keys and the orbit cameras read,
// planted as the world is built from the script (in a flight and in a
// tape's playback), and a view key pressed in one frame. From then on, the
// drawing and the view input ask the views themselves for the current view
// and its watched object (without real_startup the kit's quiet cockpit
// layers answer the front view).
struct ReleaseOrbitPreset {
  // Maximum speeds and shifts of the pitch, roll, heading and distance
  // servos; the camera's pitch, roll and heading relative to the watched
  // object (the distance is the object's own minimum).
  std::array<int16_t, 4> speeds = {4000, 4000, 4000, 4000};
  std::array<uint8_t, 4> shifts = {2, 2, 2, 2};
  int16_t pitch = 0, roll = 0, heading = 0;
};
struct ReleaseViews {
  // The views of the commands of F1-F7, the inside row then the outside
  // row (the image's table at 1B00h).
  std::array<int8_t, 14> key_views = {0, 7, 8, 9, 23, 24, 25, 0, 7, 8, 9, 23, 24, 25};
  // The orbit preset record of views 6-11 (index view - 6).
  std::array<ReleaseOrbitPreset, 6> presets{};
  // The frame (1 the first) in which the key is pressed, and its scan code
  // (0 none).
  int key_frame = 0;
  uint8_t key_scan = 0;
};
void release_views(ReleaseMission& m, const ReleaseViews& v);

// The types' shapes written anew as a small aeroplane (a fuselage and a
// wing, 140 units across, seen from above: its faces turn up) that an
// outside view shows, with the state slots of the kit's own shapes; in
// place of the kit's ten-unit squares. The wing's four shade colours run
// from first_colour, the fuselage's from first_colour + 4.
void release_plane_shapes(ReleaseMission& m, const std::vector<int>& types = {0, 1}, uint8_t first_colour = 1);

// ---- A tape played back ---------------------------------------------------------
// `tape`, recorded with the recorder's trace in rec_log, played from its
// start to its end in a fresh flight program of `setup` (launch mode 0,
// the tape in the game folder, the player's trace in a file of its own);
// `prepare` runs on the program before it starts. What differs from a
// faithful replay, one line each (none when it is one): a stop, an exit
// code other than 2, the routines of `seam_order` out of order, frames
// played other than `frames`, a recorded trace not `frames` lines long,
// the first played trace line unlike the recorded one, the tape changed.
std::vector<std::string> release_replay_differences(ReleaseMissionSpec setup, const Bytes& tape,
                                                    const std::string& rec_log, int frames,
                                                    const std::vector<std::string>& seam_order = {},
                                                    const std::function<void(ReleaseMission&)>& prepare = {});

}  // namespace kit
