// The computer pilots' self-test: environment, files, the hand-built world,
// the traced brain passes and the two timer rules.
#include "sim/ai_test.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/dev_test_entries.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_tasks.h"
#include "sim/fm_band.h"
#include "sim/fm_state.h"
#include "sim/fm_test.h"
#include "sim/formations.h"
#include "sim/game_rng.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/pilots.h"
#include "sim/scenario_scan.h"
#include "sim/selftest_io.h"
#include "sim/tactics.h"
#include "sim/type_data.h"
#include "world/flight_services.h"
#include "world/orient.h"

using namespace fields;

namespace {

// Pairs a state descriptor's near address with the short name that the trace prints for it.
struct DescName {
  uint16_t desc;
  const char* name;
};

const DescName desc_names[] = {
    {0x03B8, "path"},        {0x03CC, "cv_takeoff"},   {0x03E0, "rw_takeoff"}, {0x03F4, "park_cv"},
    {0x0408, "park_field"},  {0x041C, "waypoints"},    {0x0430, "join"},       {0x0444, "keep_form"},
    {0x0458, "climb_out"},   {0x046C, "orbit_home"},   {0x0480, "orbit_wp"},   {0x0494, "return"},
    {0x04A8, "escort_join"}, {0x04BC, "escort_fly"},   {0x04D0, "goto_target"}, {0x12DE, "pair_pursue"},
    {0x12F2, "spread"},      {0x1306, "bracket"},      {0x131A, "pair_attack"}, {0x132E, "pair_break"},
    {0x14A5, "divebomb"},    {0x14B9, "torpedo"},      {0x14CD, "glide"},      {0x14E1, "low"},
    {0x14F5, "bomber"},      {0x1509, "rocket"},       {0x151D, "strafe"},     {0x1560, "tac_A_lag"},
    {0x1574, "tac_B_pass"},  {0x1588, "tac_C_extend"}, {0x159C, "tac_D_zoom"}, {0x15B0, "tac_E_loop"},
    {0x15F6, "hold"},        {0x16B5, "climb"},        {0x16C9, "pursue"},     {0x16DD, "dive"},
    {0x16F1, "guns"},        {0x1705, "dive2"},        {0x1719, "headon_a"},   {0x172D, "headon_b"},
    {0x1741, "manoeuvre"},   {0x1755, "mnv_extend"},   {0x1769, "defend"},     {0x177D, "dogfight"},
    {0x1791, "level"},       {0x17A5, "extend"},       {0x17B9, "recover"},    {0x17CD, "headon"},
    {0x17E1, "level2"},      {0x17F5, "regroup"},      {0x1809, "cover"},      {0x181D, "rejoin"},
    {0x1831, "cross"},       {0x1845, "weave"},        {0x1859, "bank"},       {0x186D, "pullup"},
};
static_assert(sizeof(desc_names) / sizeof(desc_names[0]) == 56);

// A target that is neither fighter shows as '?' in state lines but as '@'
// in status lines: the program's two marks, kept.
constexpr char MARK_NONE = '-', MARK_OTHER_STATE = '?', MARK_OTHER_STATUS = '@';
constexpr const char* STATE_LINE = "  f%-4d plane %c: %s (%04X) -> %s (%04X)  tgt %c\n";
constexpr const char* STATUS_LINE =
    "  f%-4d %c %-12s pos %8ld %8ld %6ld  pit %6d rol %6d hdg %5u  v %5d thr %3d  tgt %c  rng %ld\n";

// The run's module variables.
int ait_frame = 0;
int32_t failures = 0;
// Silences the generator trace only; state lines, status lines and failures still print.
bool quiet = false;
// Near addresses of the two traced planes, 0 until run() has built them. The mark functions
// compare against them to print A or B.
uint16_t plane_a = 0, plane_b = 0;

int16_t i16(int v) { return static_cast<int16_t>(v); }

// The block comes from the data-segment stack and is not freed here. What run() builds this way
// must last for the whole run; sim_world_b_dev_test gives it back by restoring dg_sp.
uint16_t zeroed(uint16_t n) {
  const uint16_t p = stk_alloc(n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(p, i), 0);
  return p;
}

char plane_mark(uint16_t plane) {
  if (plane == plane_a) return 'A';
  if (plane == plane_b) return 'B';
  return MARK_OTHER_STATE;
}

// The caller passes the mark for a target that is neither plane, because state lines and status
// lines print different ones. A zero target gives '-' in both.
char target_mark(uint16_t target, char other) {
  if (target == 0) return MARK_NONE;
  if (target == plane_a) return 'A';
  if (target == plane_b) return 'B';
  return other;
}

// 1 when the file opened and gave exactly n bytes into the buffer.
int load_to(const std::string& path, uint16_t buffer, uint16_t n) {
  StackMark mark;
  const uint16_t h = my_fopen(selftest_str(path), selftest_str("rb"));
  if (h == 0) {
    StackMark m2;
    selftest_say("  cannot open %s\n", {selftest_str(path)});
    return 0;
  }
  // With an item size of 1 the result is a byte count. A short file fails without a message, while
  // a longer one passes, as only its first n bytes are asked for.
  const uint16_t got = my_fread(buffer, 1, n, h);
  my_fclose(h);
  return got == n ? 1 : 0;
}

// The brain hook: every state entry, before the change.
void state_trace(uint16_t brain, uint16_t next) {
  // The brain is embedded in the plane record at OBJ_BRAIN, so subtracting that offset gives the
  // plane back.
  const uint16_t plane = u16(brain - OBJ_BRAIN);
  // The hook runs before the change, so this word still names the state being left.
  const uint16_t old = ds_rd16(at(brain, BRAIN_STATE));
  StackMark mark;
  selftest_say(STATE_LINE, {i16(ait_frame), uint8_t(plane_mark(plane)), selftest_str(ai_state_name(old)), old,
                            selftest_str(ai_state_name(next)), next,
                            uint8_t(target_mark(ds_rd16(at(plane, PLANE_TARGET)), MARK_OTHER_STATE))});
  // An unregistered descriptor counts as a failure, but the state change and the run go on, so one
  // run can report several.
  if ((ds_rd16(at(next, SC_FLAGS)) & SC_REGISTERED) == 0) {
    ++failures;
    selftest_say("  FAIL: descriptor %04X is not registered\n", {next});
  }
}

// The generator hook: every draw of the simulation generator.
void rng_trace(uint16_t value, int16_t ranged, int16_t range) {
  if (quiet) return;
  // A ranged draw prints its range and result in decimal; a plain draw prints the raw word in hex.
  if (ranged != 0)
    selftest_say("    rng f%-4d range(%d) = %d\n", {i16(ait_frame), range, value});
  else
    selftest_say("    rng f%-4d next = %04X\n", {i16(ait_frame), value});
}

void show(uint16_t plane, char mark) {
  StackMark m;
  const uint16_t state = ds_rd16(at(plane, OBJ_BRAIN + BRAIN_STATE));
  selftest_say(STATUS_LINE,
               {i16(ait_frame), uint8_t(mark), selftest_str(ai_state_name(state)), dos_long(rd32(plane, OBJ_X)),
                dos_long(rd32(plane, OBJ_Y)), dos_long(rd32(plane, OBJ_ALT)), rd(plane, OBJ_PITCH), rd(plane, OBJ_ROLL),
                ds_rd16(at(plane, OBJ_HEADING)), rd(plane, AI_AIRSPEED), rd(plane, PLANE_THROTTLE),
                uint8_t(target_mark(ds_rd16(at(plane, PLANE_TARGET)), MARK_OTHER_STATUS)),
                dos_long(rd32(plane, PLANE_TGT_DIST))});
}

// A plane of the type in slot `slot` made of zeroed stack blocks.
uint16_t make_plane(uint8_t slot, uint16_t record, uint8_t pilot, uint8_t seq, uint8_t side, uint16_t flight, int32_t x,
                    int32_t y, int32_t alt, uint16_t heading) {
  const uint16_t p = zeroed(AI_PLANE_BYTES);
  const uint16_t orient = zeroed(AI_ORIENT_BYTES);
  const uint16_t block = zeroed(AI_OBJ_BLOCK_BYTES);
  const uint16_t scratch = zeroed(AI_SCRATCH_BYTES);
  const uint16_t guns = zeroed(AI_GUN_LIST_BYTES);
  const uint16_t gun_state = zeroed(AI_GUN_STATE_BYTES);
  ds_wr8(at(p, OBJ_KIND), KIND_PLANE);
  ds_wr8(at(p, OBJ_TYPE), slot);
  ds_wr16(at(p, OBJ_BLOCK), block);
  ds_wr16(at(p, OBJ_ORIENT), orient);
  // The orientation block points back at the plane's own angles, so both work on one copy. It is
  // linked before fm_init receives the block.
  ds_wr16(at(orient, ORIENT_ANGLES), at(p, OBJ_ANGLES));
  ds_wr8(at(p, OBJ_SIDE), side);
  ds_wr16(at(p, OBJ_FLIGHT), flight);
  ds_wr16(at(p, OBJ_BRAIN + BRAIN_SCRATCH), scratch);
  ds_wr16(at(p, OBJ_GUN_LIST), guns);
  ds_wr16(at(p, OBJ_GUN_STATE), gun_state);
  ds_wr32(at(p, OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(at(p, OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(at(p, OBJ_ALT), static_cast<uint32_t>(alt));
  ds_wr16(at(p, OBJ_HEADING), heading);
  ds_wr8(at(p, PLANE_PILOT), pilot);
  ds_wr8(at(p, PLANE_SEQ), seq);
  for (uint16_t k = 0; k < 3; ++k) ds_wr16(at(p, AI_PLANE_POWERS + 2u * k), AI_POWER);
  // The flight model address is taken from the type record, so run() must have loaded the FMD
  // block and stored its address in AC_FMD before a plane is made.
  fm_init(at(p, PLANE_FM), at(p, OBJ_SHAPE), ds_rd16(at(record, AC_FMD)), orient, AI_FM_THROTTLE);
  ds_wr16(at(p, PLANE_THROTTLE), u16(AI_THROTTLE));
  ds_wr16(at(p, PLANE_MASS), AI_MASS);
  ds_wr16(at(p, PLANE_GROUND_H), 0);
  ds_wr16(at(p, AI_PLANE_148), u16(AI_PLANE_148_VALUE));
  return p;
}

// Clears the record, then gives the flight a single member through a separate one-entry list. The
// plane's link to its flight is set by make_plane, so both calls must be given the same pair.
void make_flight(uint16_t flight, uint16_t plane, uint8_t side, uint16_t base) {
  for (uint16_t i = 0; i < FLT_SIZE; ++i) ds_wr8(at(flight, i), 0);
  const uint16_t members = zeroed(4);
  ds_wr16(members, plane);
  ds_wr8(at(flight, FLT_KIND), 0);
  ds_wr8(at(flight, FLT_TASK), 0);
  ds_wr16(at(flight, FLT_BASE), base);
  ds_wr16(at(flight, FLT_MEMBER_COUNT), 1);
  ds_wr16(at(flight, FLT_MEMBERS), members);
  ds_wr8(at(flight, FLT_SIDE), side);
}

// The flight program's own atoi of the variable: a 16-bit int.
int16_t env_int(const char* name, int16_t absent) {
  // Only an unset variable gives the default. One that is set goes through atoi, so text without a
  // leading number gives 0.
  const char* v = std::getenv(name);
  if (!v) return absent;
  StackMark mark;
  return rtl_atoi(selftest_str(v));
}

// The period a fresh timer must start from: the pilot's word +6 x 256 for
// `level` and `extend`, else the descriptor's.
int32_t period_of(uint16_t plane, uint16_t state) {
  if (state == KV_DF_LEVEL || state == KV_DF_EXTEND) {
    // The pilot block is an array of two-byte near pointers indexed by pilot slot, hence the
    // doubled slot number.
    const uint16_t profile = ds_rd16(at(ds_rd16(KV_PILOT_BLOCK), 2u * ds_rd8(at(plane, PLANE_PILOT))));
    // The product is cut to 16 bits and read as signed: a word of 5 gives 1280.
    return s16(u16(ds_rd16(at(profile, PP_6)) << 8));
  }
  return rd32(state, SC_PERIOD);
}

// Compares a plane after one frame with the state and timer sampled before it. An unchanged state
// is tested for thinking too early, a new state for the timer it started with.
void check_timers(uint16_t plane, char mark, uint16_t old_state, int32_t old_timer) {
  const uint16_t state = ds_rd16(at(plane, OBJ_BRAIN + BRAIN_STATE));
  const int32_t t = rd32(plane, OBJ_BRAIN + BRAIN_TIMER);
  if (state == old_state) {
    // A timer that was still positive must not go up while the state stays the same: 512 falling
    // to 256 passes, 512 rising to 1280 fails. States without a think routine, or with flag bit 0
    // set, are exempt.
    if (ds_rd16(at(state, SC_THINK)) != 0 && old_timer > 0 && old_timer < t && (ds_rd16(at(state, SC_FLAGS)) & 1) == 0) {
      ++failures;
      selftest_say("  FAIL: plane %c thought with its timer running (%ld -> %ld)\n",
                   {uint8_t(mark), dos_long(old_timer), dos_long(t)});
    }
    return;
  }
  // A zero timer after a state change is accepted without looking at the period.
  if (t == 0) return;
  const int32_t p = period_of(plane, state);
  // Wide enough for any period the data holds.
  const int64_t wide = p;
  // The timer may already have lost one time step, and may exceed the period by up to 15. With a
  // step of 256 and a period of 1280, 1024 to 1295 passes.
  if (t > wide + 15 || t < wide - rd(KV_DT, 0)) {
    ++failures;
    StackMark m;
    selftest_say("  FAIL: plane %c timer %ld after entering %s (period %ld)\n",
                 {uint8_t(mark), dos_long(t), selftest_str(ai_state_name(state)), dos_long(p)});
  }
}

void install_hooks(bool on) {
  swb_state_hook = on ? state_trace : nullptr;
  swb_rng_hook = on ? rng_trace : nullptr;
}

// Reads the settings, loads types and pilots, registers the states, builds the world and then
// steps it. Later stages use addresses stored by earlier ones, so the order matters. Returns 1 on
// bad input, a failed load or any counted failure, else 0; the caller cleans up on each return.
int run() {
  // Environment.
  const int16_t frames = env_int("VRNH_AI_FRAMES", AI_FRAMES_DEFAULT);
  int16_t every = env_int("VRNH_AI_EVERY", AI_EVERY_DEFAULT);
  // Keeps the frame modulo in the main loop from dividing by zero.
  if (every < 1) every = 1;
  const char* types_env = std::getenv("VRNH_AI_TYPES");
  // An empty variable is treated like an unset one and gives the default pair.
  std::string types = types_env && *types_env ? types_env : AI_TYPES_DEFAULT;
  if (types.size() > AI_TYPES_MAX) types.resize(AI_TYPES_MAX);
  quiet = std::getenv("VRNH_AI_QUIET") != nullptr;
  const size_t comma = types.find(',');
  if (comma == std::string::npos) {
    selftest_say("VRNH_AI_TYPES: two names\n");
    return 1;
  }
  // The split is at the first comma, so "A,B,C" gives the names "A" and "B,C".
  const std::string names[2] = {types.substr(0, comma), types.substr(comma + 1)};

  // The simulation generator from the image's seed table, word by word.
  for (uint16_t i = 0; i < RNG_LAGS; ++i) ds_wr16(at(KV_RNG_SIM, 2u * i), lin_rd16(LIN_RNG_SEEDS + 2u * i));
  ds_wr16(KV_AI_RNG_INDEXES, AI_RNG_INDEXES);
  // The time step of each frame. Simulation time advances by it, and check_timers uses it as its
  // lower tolerance.
  ds_wr16(KV_DT, 256);
  ds_wr16(KV_VEL_FACTOR, 70);
  ds_wr16(KV_GRAVITY, 66);

  // Types.
  const uint16_t type_table = zeroed(4);
  uint16_t records[2] = {};
  for (uint8_t slot = 0; slot < 2; ++slot) {
    const uint16_t rec = zeroed(AI_DAT_BLOCK);
    const uint16_t fmd = zeroed(AI_FMD_BYTES);
    if (!load_to(names[slot] + ".DAT", rec, AI_DAT_BYTES) || !load_to(names[slot] + ".FMD", fmd, AI_FMD_BYTES)) return 1;
    // Must follow the load, which fills the record from the file and would overwrite the address
    // stored here.
    ds_wr16(at(rec, AC_FMD), fmd);
    ds_wr8(at(KV_AIRCRAFT_SLOT, slot), slot);
    ds_wr16(at(type_table, 2u * slot), rec);
    records[slot] = rec;
    // The mark is taken after rec and fmd are allocated, because the type table keeps pointing at
    // them beyond this pass.
    StackMark m;
    selftest_say("  %s: class %d, energy %d, dive pitch %d, climb modes %d/%d\n",
                 {selftest_str(names[slot]), ds_rd8(at(rec, AC_CLASS)), ds_rd8(at(rec, AC_ENERGY)), rd(rec, AC_DIVE_PITCH),
                  ds_rd8(at(rec, AC_CLIMB_MODE1)), ds_rd8(at(rec, AC_CLIMB_MODE2))});
  }
  ds_wr16(KV_AIRCRAFT_RECS, type_table);

  // Pilots.
  const uint16_t pilots = zeroed(PILOT_INDEX_BYTES);
  const std::pair<const char*, uint8_t> pilot_files[2] = {{AI_PILOT_A, AI_PILOT_SLOT_A}, {AI_PILOT_B, AI_PILOT_SLOT_B}};
  for (const auto& [file, slot] : pilot_files) {
    const uint16_t profile = zeroed(AI_PLT_BYTES);
    if (!load_to(file, profile, AI_PLT_BYTES)) return 1;
    // Converts the profile in place, so it has to run after the load and before period_of or a
    // brain reads the profile.
    pilot_convert(profile);
    ds_wr16(at(pilots, 2u * slot), profile);
  }
  // The player's slot shares pilot A's profile by address; it is not a copy.
  ds_wr16(at(pilots, 2u * AI_PILOT_SLOT_PLAYER), ds_rd16(at(pilots, 2u * AI_PILOT_SLOT_A)));
  ds_wr16(KV_PILOT_BLOCK, pilots);

  // The manoeuvre limits.
  if (!load_to(AI_LIMITS_FILE, KV_MNV_LIMITS, AI_SDEF_BYTES)) return 1;

  // Formations and the states.
  const uint16_t forms = zeroed(FORM_PLANE_BYTES);
  ds_wr16(KV_FORM_PLANES, forms);
  // The formation block lies on the data-segment stack, so its segment is the current data group.
  ds_wr16(KV_AI_FORMS_SEG, cur_dgroup);
  // The count is cleared before the registrations below, and those must come before the first
  // brain_set_state, since state_trace fails any descriptor without its registered flag.
  ds_wr32(KV_CLASS_COUNT, 0);
  ds_wr16(KV_JITTER, 0);
  dogfight_register();
  tactics_register();
  tactic1027_register();
  hold_register();
  flight_states_register();
  class_register_n(AI_ATTACK_STATES, KV_AI_ATTACK_LIST);
  selftest_say("  descriptors: %u registered, scratch max %u\n", {ds_rd16(KV_CLASS_COUNT), ds_rd16(KV_CLASS_SCRATCH)});

  // The world.
  const uint16_t base = zeroed(AI_BASE_BYTES);
  ds_wr32(at(base, AI_BASE_Y), static_cast<uint32_t>(AI_BASE_Y_VALUE));
  const uint16_t flights = zeroed(3 * FLT_SIZE);
  // The flight addresses are fixed before any plane exists, because planes and flights refer to
  // each other.
  const uint16_t f1 = flights, f2 = at(flights, FLT_SIZE), f3 = at(flights, 2u * FLT_SIZE);
  // The two planes start 18000 apart in y with opposite headings, 0 and 0x8000, which is half a
  // turn in binary angle.
  plane_a = make_plane(0, records[0], AI_PILOT_SLOT_A, 0, 0, f1, 0, -9000, 10000, 0);
  plane_b = make_plane(1, records[1], AI_PILOT_SLOT_B, 1, 1, f2, 600, 9000, 10500, 0x8000);
  // Serves as the player's plane, placed far from the other two. It is left out of the plane list
  // and its flight out of the flight order, so both counts stay 2.
  const uint16_t plane_c = make_plane(0, records[0], AI_PILOT_SLOT_PLAYER, 2, 0, f3, 900000, 900000, 5000, 0);
  make_flight(f1, plane_a, 0, base);
  make_flight(f2, plane_b, 1, base);
  make_flight(f3, plane_c, 0, base);
  const uint16_t order = zeroed(4);
  ds_wr16(order, f1);
  ds_wr16(at(order, 2), f2);
  const uint16_t plane_list = zeroed(4);
  ds_wr16(plane_list, plane_a);
  ds_wr16(at(plane_list, 2), plane_b);
  ds_wr16(layout_var(G_flights), f1);
  ds_wr16(KV_FLIGHT_COUNT, 2);
  ds_wr16(KV_FLIGHT_ORDER, order);
  ds_wr32(KV_AI_PLANE_FLIGHTS, 2);
  ds_wr16(KV_PLANE_LIST, plane_list);
  ds_wr32(KV_SHIP_COUNT, 0x20000);  // the ship count 0 and the plane count 2 in one write
  ds_wr16(KV_PLACE_COUNT, 0);
  ds_wr16(KV_PLAYER_PLANE, plane_c);
  ds_wr16(KV_SIDE0_PLANE_COUNT, 0);
  ds_wr16(KV_SIDE1_PLANE_COUNT, 0);
  // Plane A, on side 0, gets bit 1 and plane B, on side 1, gets bit 0: each carries the bit
  // numbered after the other's side.
  ds_wr8(at(plane_a, PLANE_SPOTTED), ds_rd8(at(plane_a, PLANE_SPOTTED)) | 0x02);
  ds_wr8(at(plane_b, PLANE_SPOTTED), ds_rd8(at(plane_b, PLANE_SPOTTED)) | 0x01);

  // The run.
  elements_init();
  ait_frame = 0;
  ds_wr16(KV_SPOTTING_STARTED, 0);
  // Installed before the first state entries, so those are traced and checked as frame 0.
  install_hooks(true);
  brain_set_state(at(plane_a, OBJ_BRAIN), KV_STATE_WAYPOINTS);
  brain_set_state(at(plane_b, OBJ_BRAIN), KV_STATE_WAYPOINTS);
  selftest_say("--- %d frames ---\n", {frames});
  ait_frame = 1;
  // With a frame count of 0 or less no pass runs, and the result rests on the two entries above.
  while (ait_frame <= frames) {
    // States and timers are sampled before the updates, since check_timers needs the values from
    // before the frame.
    const uint16_t state_a = ds_rd16(at(plane_a, OBJ_BRAIN + BRAIN_STATE));
    const uint16_t state_b = ds_rd16(at(plane_b, OBJ_BRAIN + BRAIN_STATE));
    const int32_t timer_a = rd32(plane_a, OBJ_BRAIN + BRAIN_TIMER);
    const int32_t timer_b = rd32(plane_b, OBJ_BRAIN + BRAIN_TIMER);
    ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + static_cast<uint32_t>(int32_t{rd(KV_DT, 0)}));
    world_ai_update();
    spotting_update();
    check_timers(plane_a, 'A', state_a, timer_a);
    check_timers(plane_b, 'B', state_b, timer_b);
    // The last frame is shown even when it is off the interval: 100 frames at every 30 show 30,
    // 60, 90 and 100.
    if (ait_frame % every == 0 || ait_frame == frames) {
      show(plane_a, 'A');
      show(plane_b, 'B');
    }
    ++ait_frame;
  }
  install_hooks(false);
  selftest_say("VRNH_TEST=ai: %d failure(s)\n", {i16(failures)});
  return failures != 0 ? 1 : 0;
}

int sim_world_b_entry() { return sim_world_b_dev_test(); }

// The lambda runs during static initialisation and puts the test's entry in the shared table; the
// bool exists only to trigger it.
const bool registered = [] {
  dev_test_entries.sim_world_b = sim_world_b_entry;
  return true;
}();

}  // namespace

// Searches the table in order; an address it does not list, such as 0, gives "?" rather than a
// null pointer.
const char* ai_state_name(uint16_t desc) {
  for (const DescName& d : desc_names)
    if (d.desc == desc) return d.name;
  return "?";
}

// Returns -1 when VRNH_TEST does not name this test, 4 when the wrong program is running, and
// otherwise the 0 or 1 from run().
int sim_world_b_dev_test() {
  const char* t = std::getenv("VRNH_TEST");
  if (!t || std::strcmp(t, AI_TEST_NAME) != 0) return -1;
  if (prog_current_id() != PROG_KV) {
    selftest_say("VRNH_TEST=ai: run KV (--start 3)\n");
    rtl_fflush(rtl_stdout_fp());
    return 4;
  }
  ds_wr16(KV_MAIN_WORD, KV_MAIN_WORD_VALUE);
  vol_init(0, 0, 0);
  // These module variables outlive a call, so they are reset to keep an earlier run's failures and
  // plane addresses out of this one.
  failures = 0;
  ait_frame = 0;
  plane_a = plane_b = 0;
  int result = 1;
  {
    // Hooks off and the stack given back on every ending, a stop included.
    struct Restore {
      // Saved before run() allocates anything, so restoring it releases all of its blocks at once.
      // The hooks go off first, as they read planes held in those blocks.
      uint16_t sp = dg_sp;
      ~Restore() {
        install_hooks(false);
        dg_sp = sp;
      }
    } restore;
    result = run();
  }
  rtl_fflush(rtl_stdout_fp());
  return result;
}
