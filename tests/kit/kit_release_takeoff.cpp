// The take-off kit (kit_release_takeoff.h): what a parked start needs of
// the flight program's image, planted on a release mission.
#include "kit/kit_release_takeoff.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/advice.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "kit/kit_brains.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"
#include "sim/dogfight_geom.h"
#include "sim/flight_tasks.h"
#include "sim/parking.h"
#include "sim/tactics.h"
#include "sim/targets.h"

namespace kit {

namespace {

// The take-off states' think period and scratch bytes (as the mission
// kit's task states), and their flags.
constexpr int32_t RTO_STATE_PERIOD = 512;
constexpr uint16_t RTO_STATE_SCRATCH = 20;
constexpr uint16_t RTO_STATE_FLAGS = SC_NOT_FIGHTING | SC_TARGET_HOLD | SC_NO_GROUND_AVOID;
// Spots planted: more than a flight has members.
constexpr uint16_t RTO_SPOTS = 8;
// Texts of the string pool's group 1: every message index the flight
// shows from it.
constexpr int RTO_GROUP1_TEXTS = 80;
// The throttle lever's raw range: -127 full, 127 closed; the stick held
// back a little while rolling.
constexpr int16_t RTO_LEVER_FULL = -127, RTO_LEVER_CLOSED = 127;
constexpr int16_t RTO_STICK_BACK = 20;
constexpr uint8_t RTO_KEY_STICK = 0x02;  // raw flags 33: the keyboard stick

}  // namespace

ReleaseTakeoffFacts::ReleaseTakeoffFacts(int16_t priority) { advice_takeoff_priority_set(priority); }
ReleaseTakeoffFacts::~ReleaseTakeoffFacts() { advice_takeoff_priority_set(ADVICE_PRIORITY_NOT_PORTED); }

void release_takeoff(ReleaseMission& m, const Bytes& script, const ReleaseTakeoff& t) {
  auto code = [](uint16_t off) { return codeptr_far(uint32_t{FLIGHT_CODE_SEG} << 16 | off); };
  const std::pair<uint16_t, uint16_t> acts[] = {{KV_STATE_PARK_CV, ST_PARKED_CARRIER_ACT_OFF},
                                                {KV_STATE_PARK_FIELD, ST_PARKED_AIRFIELD_ACT_OFF},
                                                {KV_STATE_CV_TAKEOFF, ST_CARRIER_TAKEOFF_ACT_OFF},
                                                {KV_STATE_RW_TAKEOFF, ST_RUNWAY_TAKEOFF_ACT_OFF}};
  for (const auto& [d, act] : acts)
    plant_state(d, {.period = RTO_STATE_PERIOD, .scratch = RTO_STATE_SCRATCH, .flags = RTO_STATE_FLAGS, .act = code(act)});
  if (t.retracts) ds_wr8(KV_PLAYER_FEATURES, static_cast<uint8_t>(ds_rd8(KV_PLAYER_FEATURES) | FEATURE_RETRACTS));
  for (uint16_t i = 0; i < RTO_SPOTS; ++i)
    ds_wr16(static_cast<uint16_t>(KV_FIELD_SPOTS + FIELD_SPOT_BYTES * i + FIELD_SPOT_DIST),
            static_cast<uint16_t>(RT_SPOT_STEP * i));
  // The mission kit's misc records (ids 3 and 4) and the runway.
  const std::optional<ScriptRead> read = read_script(script);
  const int area = read && read->header.size() > MH_AREA ? read->header[MH_AREA] : 0;
  m.game().write("AR" + std::to_string(area) + ".DAT",
                 misc_data_file("Isle", {{.id = 3}, {.id = 4}, {.id = 0, .p1 = {0, RT_RUNWAY_FROM, 0}, .p2 = {0, RT_RUNWAY_TO, 0}}}));
  // On the real start-up the release's pool tells each message apart
  // (rf_message_text), and a loose pool would hide it.
  if (!m.real_startup()) {
    std::vector<std::string> group1;
    for (int i = 0; i < RTO_GROUP1_TEXTS; ++i) group1.push_back("1." + std::to_string(i));
    m.game().write(SP_POOL_FILE, str_pool_file(str_pool_bytes({{"one", "two"}, group1})));
  }
  // The lever, read by controls_map from the raw record the poll filled;
  // the throttle axis on and absolute, as the preferences' device words
  // would have it.
  auto frames = std::make_shared<int>(0);
  const int roll = t.roll_frame, pull = t.pull_frames;
  m.rec().on("controls_map", [&m, frames, roll, pull] {
    ds_wr16(static_cast<uint16_t>(KV_DEVICE_ENABLE + 4), 1);
    ds_wr16(KV_ABS_THROTTLE, 1);
    const auto raw = static_cast<uint16_t>(m.rec().last_args().at(1));
    const int frame = ++*frames;
    const bool rolling = roll > 0 && frame >= roll;
    ds_wr8(static_cast<uint16_t>(raw + RAW_THROTTLE_VALID), 1);
    ds_wr16(static_cast<uint16_t>(raw + RAW_THROTTLE), static_cast<uint16_t>(rolling ? RTO_LEVER_FULL : RTO_LEVER_CLOSED));
    if (rolling && frame < roll + pull) {
      ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS33), RTO_KEY_STICK);
      ds_wr16(static_cast<uint16_t>(raw + RAW_KEY_STICK_X), 0);
      ds_wr16(static_cast<uint16_t>(raw + RAW_KEY_STICK_Y), static_cast<uint16_t>(RTO_STICK_BACK));
    }
  });
}

}  // namespace kit
