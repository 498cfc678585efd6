/*
 * Sets up the worlds that two kinds of dogfight generation run on. The duel's set-up stacks
 * several kits' tables on a mini campaign, installs it, writes its own ace files and opens the
 * tables, which a matching call closes again. The squadron set-up installs the quick-mission world
 * and replaces one service's records. Both plant the maths tables and the same altitude bands, and
 * both write their own files only after the install.
 */
#include "kit/kit_lm_dogfights.h"

#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/dogfights.h"
#include "campaign/mission_model.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_maths.h"

namespace kit {

namespace {

void lmdf_plant_bands() {
  for (int b = 0; b < 5; ++b) {
    ds_wr32(static_cast<uint16_t>(LM_DUEL_BANDS + DUEL_BAND_BYTES * b), static_cast<uint32_t>(lmdf_band_alt(b)));
    // The dword behind the altitude gets a value far from the planted altitudes of 1000 to 5000,
    // so a read of the wrong one shows.
    ds_wr32(static_cast<uint16_t>(LM_DUEL_BANDS + DUEL_BAND_BYTES * b + 4), 0x7777);
  }
}

}  // namespace

int32_t lmdf_band_alt(int band) { return 1000 * (band + 1); }

void lmdf_duel_world(LmGame& g, MiniCampaign& mc) {
  add_stations(mc);
  add_aircraft(mc);
  add_aces(mc);
  add_squadrons(mc);
  add_bases(mc);
  mc.install(g);
  plant_maths_tables(PROG_LM);
  const auto a = static_cast<uint8_t>(LMC_SERVICE_A);
  std::vector<AceEntry> aces(2);
  // The two aces differ in the status dated 1 January 1942, 1 here and 2 below, which is before
  // the duel day.
  aces[LMDF_ACE_POSTED] = {"ACE POSTED", "POSTED", -1, 10, a, LMDF_KESTREL, LMDF_DUEL_DATE, {{{0, 1, 42}, 1, 0}}, "Bio", "Duel"};
  aces[LMDF_ACE_GONE] = {"ACE GONE", "GONE", -1, 10, a, LMDF_KESTREL, LMDF_DUEL_DATE, {{{0, 1, 42}, 2, 0}}, "Bio", "Duel"};
  g.dir().write(lmc_loose_path(lmc_file_name(LMA_ACE, 0)), ace_module_file(aces));
  g.dir().write(lmc_loose_path(lmc_file_name(LMA_ACETXT, 0)), acetxt_module_file(aces));
  g.dir().write(lmc_loose_path(lma_ace_file_name()), ace_file(LMA_SPARE_COUNT, {{static_cast<uint16_t>(LMDF_FIELD), LMDF_HAWK}}));
  lmdf_plant_bands();
  station_open();
  air_open();
  ord_open();
  squad_open();
  ace_open();
  lm_rng_seed(1);
}

// Closes in the reverse order of opening, after the world-position file, which lmdf_duel_world
// does not open itself.
void lmdf_duel_close() {
  wd_close();
  ace_close();
  squad_close();
  ord_close();
  air_close();
  station_close();
}

void lmdf_squadron_world(LmGame& g, MiniCampaign& mc) {
  add_quick_missions(mc);
  add_bases(mc);
  mc.install(g);
  lmqm_prepare(g);
  // Four records of the type: the set-up draws the record among four places.
  auto blocks = lmqm_quick_blocks(0);
  // Replaces service A's records only; the other blocks stay as lmqm_quick_blocks made them.
  blocks[static_cast<size_t>(LMC_SERVICE_A)].assign(4, {MT_DUEL_SQUADRON, LMQM_SQ_A_FIGHTERS, lmqm_day()});
  lmqm_write_quick_file(g, 0, quick_mission_file(blocks));
  plant_maths_tables(PROG_LM);
  lmdf_plant_bands();
}

}  // namespace kit
