/*
 * Builds the fixtures that flight-model tests fly on: type records as 214-byte images, the tables
 * read from fixed data-segment offsets, and linked plane records. An FmdType becomes bytes in
 * fmd_bytes, and those bytes are either written to a .FMD file or planted in a SynthFlight, whose
 * near offset then goes to fm_plane. plant_flown_setup prepares the tables, module state and world
 * first, because fm_plane needs the world's state offset and the planted data. Sound calls are
 * captured separately, in one list that lasts as long as an SxRecorder.
 */
#include "kit/kit_fmd.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_stdio.h"
#include "sim/fm_state.h"
#include "sim/plane_fly.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

// Data-segment offsets planted here (written as numbers, not the system's
// constants, so that a wrong constant shows).
constexpr uint16_t ALT_LIMITS = 0x1442;
// The effect tables abut: six bytes from 02D4h end where FX starts at 02DAh, and six more end at
// AI_POWER, 02E0h. A longer table would overwrite its neighbour.
constexpr uint16_t BANK_LIMITS = 0x02C6, MODES = 0x02CE, OWN_FX = 0x02D4, FX = 0x02DA, AI_POWER = 0x02E0;
constexpr uint16_t REALISM_AI = 0x42D2, REALISM_FM = 0x42D3, VEL = 0x3F22, GRAV = 0x3F24;
constexpr uint16_t TOUCH_ARM = 0x3F26, ON_GROUND = 0x3F28;

// Shared by the hooks below, which are plain functions with no recorder argument, so it has to
// live outside SxRecorder.
std::vector<SxCall> recorded;

// This call carries no pitch, so a fixed 8192 is recorded, and the false tells it apart from
// rec_play_ex.
int16_t rec_fmd_play(int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
  recorded.push_back({type, position, velocity, 8192, false, own});
  return 1;
}
// The unnamed fifth argument is dropped, so a test cannot check it through the recorded calls.
int16_t rec_play_ex(int16_t type, uint16_t position, int16_t pitch, uint16_t velocity, uint16_t, int16_t own) {
  recorded.push_back({type, position, velocity, pitch, true, own});
  return 1;
}

}  // namespace

// Both later types are copies of the first, so a field changed on f4u before the copies reaches
// all three unless overridden. The order matters: plant_flown_setup takes entry 0.
std::vector<FmdType> fmd_types() {
  FmdType f4u;
  f4u.name = "F4U";
  f4u.drag_forward = 98;
  FmdType zero = f4u;
  zero.name = "ZERO_22";
  zero.thrust = 520;
  zero.drag_forward = 95;
  zero.lift = 160;
  zero.roll_scale = 600;
  zero.stall_aoa = 2600;
  zero.vne = 10000;
  zero.yaw_bank_right = 240;
  zero.yaw_bank_left = 250;
  FmdType b17 = f4u;
  b17.name = "B17_D";
  b17.engines = 4;
  b17.thrust = 800;
  b17.drag_forward = 140;
  b17.lift = 170;
  b17.roll_scale = 300;
  b17.roll_build = 32;
  b17.roll_recover = 48;
  b17.stall_aoa = 2200;
  b17.gear_height = 12;
  b17.vne = 10000;
  b17.yaw_bank_right = 120;
  b17.yaw_bank_left = 120;
  return {f4u, zero, b17};
}

// Starts from zeros, so offsets that get no field, such as 0 and 180, read as 0.
std::vector<uint8_t> fmd_bytes(const FmdType& t) {
  std::vector<uint8_t> b(214, 0);
  put16(b, 2, t.stall_aoa);
  // All nine entries of a table get the same value, so the result does not depend on which entry
  // is read. For i = 8 the writes land at 20, 38, 90 to 94 and 114, leaving 40 and 96 free for the
  // two single words below.
  for (size_t i = 0; i < 9; ++i) {
    put16(b, 4 + 2 * i, t.lift);
    put16(b, 22 + 2 * i, t.side_force);
    put16(b, 42 + 6 * i, t.drag_lateral);
    put16(b, 44 + 6 * i, t.drag_forward);
    put16(b, 46 + 6 * i, t.drag_vertical);
    put16(b, 98 + 2 * i, t.authority);
  }
  put16(b, 40, t.thrust);
  put16(b, 96, t.ground_drag);
  // Position sets the offset: word140 is element 12, and 116 + 2 * 12 = 140. The 15 words end
  // right before the dword at 146, so inserting one would shift the rest and collide with it.
  const int16_t words116[] = {t.roll_build, t.roll_recover, t.pitch_build, t.pitch_recover, t.roll_scale, t.pitch_scale,
                              t.yaw_scale,  t.roll_asym,    t.aoa_feedback, t.wings_level,  t.vane_bank,  t.gyro,
                              t.word140,    t.stall_model,  t.engines};
  for (size_t i = 0; i < std::size(words116); ++i) put16(b, 116 + 2 * i, words116[i]);
  put32(b, 146, t.dword146);
  // The literal 0 holds the place of +156; without it touch_speed and everything after would move
  // down two bytes.
  const int16_t words152[] = {t.gear_height,     t.stand_pitch,     0 /* +156 */,     t.touch_speed,
                              t.safe_sink,       t.touch_roll,      t.touch_pitch_max, t.touch_pitch_min,
                              t.ground_recover,  t.rotate_speed,    t.ground_pitch_drag, t.vne};
  for (size_t i = 0; i < std::size(words152); ++i) put16(b, 152 + 2 * i, words152[i]);
  put32(b, 176, t.ceiling);
  // Sixteen words from 182 put the last at 212, which exactly fills the 214 bytes.
  const int16_t words182[] = {t.yaw_bank_right, t.yaw_bank_left, t.turn_drag,     t.snap_roll,    t.bank_nose_up,
                              t.fast_all,       t.drag_gear,     t.drag_flaps,    t.fast_roll,    t.drag_config2,
                              t.drag_brakes,    t.thrust_fade_lo, t.thrust_fade_hi, t.drag_rise_lo, t.drag_rise_hi,
                              t.lift_speed_add};
  for (size_t i = 0; i < std::size(words182); ++i) put16(b, 182 + 2 * i, words182[i]);
  return b;
}

// The string is built from a byte range, so zero bytes inside the image are kept instead of ending
// it.
void write_fmd_files(const TempDir& dir, const std::vector<FmdType>& types) {
  for (const FmdType& t : types) {
    const std::vector<uint8_t> b = fmd_bytes(t);
    dir.write(t.name + ".FMD", std::string(b.begin(), b.end()));
  }
}

void plant_alt_limits(const std::array<int32_t, 9>& limits) {
  for (size_t i = 0; i < limits.size(); ++i) ds_wr32(static_cast<uint16_t>(ALT_LIMITS + 4 * i), static_cast<uint32_t>(limits[i]));
}

// Effect entries are base + c, so the six values of a table all differ and a wrong index shows up
// in the recorded type.
void plant_fly_tables(uint8_t realism_ai, uint8_t realism_fm) {
  for (size_t i = 0; i < FM_BANK_LIMITS.size(); ++i) ds_wr16(static_cast<uint16_t>(BANK_LIMITS + 2 * i), static_cast<uint16_t>(FM_BANK_LIMITS[i]));
  for (size_t v = 0; v < FM_MODE_BY_REALISM.size(); ++v) ds_wr16(static_cast<uint16_t>(MODES + 2 * v), static_cast<uint16_t>(FM_MODE_BY_REALISM[v]));
  for (uint8_t c = 0; c < 6; ++c) {
    ds_wr8(static_cast<uint16_t>(OWN_FX + c), static_cast<uint8_t>(FM_OWN_FX_BASE + c));
    ds_wr8(static_cast<uint16_t>(FX + c), static_cast<uint8_t>(FM_FX_BASE + c));
  }
  for (size_t i = 0; i < FM_AI_POWER.size(); ++i) ds_wr16(static_cast<uint16_t>(AI_POWER + 2 * i), static_cast<uint16_t>(FM_AI_POWER[i]));
  ds_wr8(REALISM_AI, realism_ai);
  ds_wr8(REALISM_FM, realism_fm);
  ds_wr16(VEL, 70);
  ds_wr16(GRAV, 66);
  ds_wr16(TOUCH_ARM, 4);
  ds_wr8(ON_GROUND, 1);
}

// Plants four aircraft records reached through a table of near offsets, with slot s mapped to
// record s. Each record carries its own index at 56 and 117, so a test can tell which one was
// used.
FlyWorld plant_fly_world(SynthFlight& f) {
  constexpr uint16_t AIRCRAFT_SLOT = 0x54BC, AIRCRAFT_RECS = 0x55D2, PILOT_INDEX = 0x55CE;
  FlyWorld w;
  std::vector<uint8_t> table(8, 0);
  for (uint8_t s = 0; s < 4; ++s) {
    std::vector<uint8_t> rec(132, 0);
    rec[56] = s;
    put16(rec, 58, FM_PITCH_DOWN);
    put16(rec, 87, FM_PITCH_UP);
    put16(rec, 107, FM_PITCH_UP_ALT);
    rec[117] = s;
    w.aircraft[s] = f.plant(rec);
    put16(table, 2 * s, w.aircraft[s]);
    ds_wr8(static_cast<uint16_t>(AIRCRAFT_SLOT + s), s);
  }
  ds_wr16(AIRCRAFT_RECS, f.plant(table));
  std::vector<uint8_t> pilot(112, 0);
  put16(pilot, 12, FM_PILOT_BANK);
  put16(pilot, 14, FM_PILOT_POWER);
  put16(pilot, 16, FM_PILOT_CRUISE);
  w.pilot = f.plant(pilot);
  std::vector<uint8_t> index(388, 0);
  // All 194 entries point at the one pilot record, so the choice of entry does not change the
  // pilot data.
  for (size_t i = 0; i < 194; ++i) put16(index, 2 * i, w.pilot);
  ds_wr16(PILOT_INDEX, f.plant(index));
  w.state = f.plant(std::vector<uint8_t>(20, 0));
  return w;
}

// Plants a zeroed plane with its orientation and control blocks and links them by near offset; the
// orientation block points back at plane + 16. The world must be planted first, since its state
// offset is stored at +74.
FmPlane fm_plane(SynthFlight& f, const FlyWorld& w, uint16_t fmd, uint8_t pilot, uint8_t type, int32_t alt) {
  FmPlane r;
  r.plane = f.plant(std::vector<uint8_t>(264, 0));
  r.orient = f.plant(std::vector<uint8_t>(44, 0));
  r.block = f.plant(std::vector<uint8_t>(8, 0));
  const uint16_t p = r.plane;
  // Takes 32 bits so that both near offsets above 7FFFh and negative values pass, then keeps the
  // low 16: -1 is stored as FFFFh.
  auto w16 = [&](uint16_t off, int32_t v) { ds_wr16(static_cast<uint16_t>(p + off), static_cast<uint16_t>(v)); };
  w16(32, r.orient);
  ds_wr16(static_cast<uint16_t>(r.orient + 40), static_cast<uint16_t>(p + 16));
  w16(22, r.block);
  ds_wr32(static_cast<uint16_t>(p + 12), static_cast<uint32_t>(alt));
  ds_wr8(static_cast<uint16_t>(p + 25), type);
  ds_wr8(static_cast<uint16_t>(p + 187), pilot);
  w16(74, w.state);
  fm_init(static_cast<uint16_t>(p + 100), static_cast<uint16_t>(p + 2), fmd, r.orient, 230);
  // Written after fm_init so that these two values stand whatever the initialisation leaves there.
  w16(178, 256);
  w16(182, 1024);
  return r;
}

// Returns the world and the data offset that fm_plane takes, but plants no plane itself; the data
// is that of the first type.
FlownSetup plant_flown_setup(SynthFlight& f) {
  plant_alt_limits();
  plant_fly_tables();
  fm_reset_globals();
  fly_module_init();
  ds_wr16(KV_VIEW_MODE, 1);
  FlownSetup s;
  s.world = plant_fly_world(f);
  s.fmd = f.plant(fmd_bytes(fmd_types()[0]));
  return s;
}

// Starts with an empty list and redirects the sound hooks until destruction. Recorders must not
// overlap: a second one empties the first's list, and whichever ends first resets the hooks for
// both.
SxRecorder::SxRecorder() {
  recorded.clear();
  fly_sound = {rec_fmd_play, rec_play_ex};
}
SxRecorder::~SxRecorder() {
  fly_sound_reset();
  recorded.clear();
}
// Refers to the live shared list, so copy it if the calls are needed after clear() or after the
// recorder ends.
const std::vector<SxCall>& SxRecorder::calls() const { return recorded; }
void SxRecorder::clear() { recorded.clear(); }

}  // namespace kit
