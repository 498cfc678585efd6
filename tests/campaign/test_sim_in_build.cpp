// The hand-off record built from the generated mission, per header mode,
// written to the hand-off file, and read back by the shell (sim_in_read)
// and by the flight program (vcr_read_simin).
#include <gtest/gtest.h>

#include <string>

#include "campaign/handoff_files.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "flight/vcr_session.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_vcr_session.h"

namespace test_campaign_sim_in_build {

namespace {

using kit::Bytes;

constexpr uint16_t SIM_IN_AT = 0x4B86, PILOT_SLOT_AT = 0x4774, MODULE_FLAGS_AT = 0x0B6E;
constexpr uint16_t KV_LAUNCH_REC_AT = 0x4E2E, KV_ADDON1_AT = 0x51EC;

kit::SwModel handoff_model(uint8_t mode) {
  kit::SwModel m;
  m.mode = mode;
  m.type = 6;
  m.area = 5;
  m.modules = 0x24;
  m.word8 = 0x1532;
  m.flights = {{.side = 0, .service = 3, .type = 0x0102, .planes = 4, .waypoints = {}},
               {.side = 0, .service = 9, .type = 0x0777, .waypoints = {}},
               {.side = 1, .service = 1, .type = 2, .waypoints = {}}};
  return m;
}

// Builds the record of a mission of the mode after planting stale bytes
// in sim_in; returns the hand-off file.
Bytes build(kit::LmGame& g, uint8_t mode) {
  kit::plant_sw_model(g, handoff_model(mode));
  for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(SIM_IN_AT + i), static_cast<uint8_t>(0x40 + i));
  ds_wr8(PILOT_SLOT_AT, 6);
  for (uint16_t k = 0; k < 9; ++k) ds_wr8(static_cast<uint16_t>(MODULE_FLAGS_AT + k), static_cast<uint8_t>(0x10 + k));
  module_set_active(2);
  sim_in_build_write();  // through the DOS layer's service table
  return kit::file_bytes(g.dir(), kit::LMK_HANDOFF_FILE);
}

TEST(SimInBuildWrite, FieldsPerModeReadBackByTheShell) {
  // Stale byte 7 is 0x47; module 2's flag byte 0x12; header byte 6 0x24.
  struct Case {
    uint8_t mode, slot, launch, flags;
  } cases[] = {
      {0, 255, 0, 0x24}, {1, 6, 1, 0x47 | 0x12}, {2, 255, 0, 0x47 | 0x12}, {3, 255, 2, 0x24}, {4, 255, 3, 0x24},
      {7, 255, 7, 0x24},
  };
  for (const Case& c : cases) {
    kit::LmGame g;
    kit::plant_lm_data_file_names(g.dir());
    const Bytes file = build(g, c.mode);
    ASSERT_EQ(file.size(), 13u) << int(c.mode);
    const kit::LmSimIn want = {.career_slot = c.slot, .launch = c.launch, .type = 6, .byte3 = 0x43, .header8 = 0x1532,
                               .area = 5, .flags = c.flags, .service = 3, .enemy = 1, .aircraft = 0x0102,
                               .byte12 = 0x4C};
    EXPECT_EQ(kit::sim_in_from(file), want) << int(c.mode);
    for (uint16_t i = 0; i < 13; ++i) ds_wr8(static_cast<uint16_t>(SIM_IN_AT + i), 0);
    EXPECT_EQ(sim_in_read(), 13);
    Bytes back(13);
    for (uint16_t i = 0; i < 13; ++i) back[i] = ds_rd8(static_cast<uint16_t>(SIM_IN_AT + i));
    EXPECT_EQ(kit::sim_in_from(back), want) << int(c.mode);
  }
}

TEST(SimInBuildWrite, TheFlightProgramReadsTheModuleFlag) {
  // A career mission of module 2 (flag byte 0x13 here: bit 0 set) and a
  // quick one whose header byte 6 is even.
  for (uint8_t mode : {uint8_t{1}, uint8_t{0}}) {
    Bytes file;
    {
      kit::LmGame g;
      kit::plant_lm_data_file_names(g.dir());
      kit::plant_sw_model(g, handoff_model(mode));
      ds_wr8(static_cast<uint16_t>(SIM_IN_AT + 7), 0);
      ds_wr8(static_cast<uint16_t>(MODULE_FLAGS_AT + 2), 0x13);
      module_set_active(2);
      sim_in_build_write();
      file = kit::file_bytes(g.dir(), kit::LMK_HANDOFF_FILE);
    }
    ASSERT_EQ(file.size(), 13u);
    kit::VcrGame v;
    v.simin(std::string(file.begin(), file.end()));
    const int16_t want = mode == 1 ? 1 : 0;
    EXPECT_EQ(vcr_read_simin(), want) << int(mode);
    EXPECT_EQ(ds_rd16(KV_ADDON1_AT), want);
    for (uint16_t i = 0; i < 13; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_LAUNCH_REC_AT + i)), file[i]) << i;
  }
}

}  // namespace

}  // namespace test_campaign_sim_in_build
