// The return from a flight's data (see kit_simend.h).
#include "kit/kit_simend.h"

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_texts.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_roster.h"
#include "campaign/record_table.h"
#include "campaign/pilot_rec.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "shell/roster.h"

namespace kit {

namespace {

// The shell's places as the kit knows them.
constexpr uint16_t SEK_NOTES_BASE = 0x0504, SEK_NOTES_EXT = 0x050D, SEK_MASKS = 0x0512;
constexpr uint16_t SEK_BEFORE_BASE = 0x051F, SEK_BEFORE_EXT = 0x0528, SEK_AFTER_BASE = 0x052C,
                   SEK_AFTER_EXT = 0x0535;
constexpr uint16_t SEK_MEDAL_BITS = 0x1E2C, SEK_MEDABBR_BASE = 0x1058, SEK_MEDABBR_EXT = 0x1060;
// There are 6 bytes between the base name and the extension, just enough for RANKS and its NUL; a
// longer name would run into the extension.
constexpr uint16_t SEK_RANK_BASE = 0x1BD8, SEK_RANK_EXT = 0x1BDE;
constexpr int SEK_SERVICES = 11;

}  // namespace

// The push order is the record's layout: outcome +0, the flag bytes +2 and +3, lost +4, events +6,
// word14 +14, own +16, side +24, kill points +32 and score +34. Moving one push shifts every field
// after it.
Bytes result_bytes(const LmResult& r) {
  Bytes b;
  push16(b, static_cast<uint16_t>(r.outcome));
  b.push_back(r.flags);
  b.push_back(r.flags_hi);
  push16(b, static_cast<uint16_t>(r.lost));
  for (int16_t e : r.events) push16(b, static_cast<uint16_t>(e));
  push16(b, static_cast<uint16_t>(r.word14));
  for (int16_t v : r.own) push16(b, static_cast<uint16_t>(v));
  for (int16_t v : r.side) push16(b, static_cast<uint16_t>(v));
  push16(b, static_cast<uint16_t>(r.kill_points));
  push16(b, static_cast<uint16_t>(r.score));
  // The sum is 36 bytes; a field added or dropped above stops here instead of reaching a test as a
  // misplaced record.
  if (b.size() != SEK_RESULT_BYTES) throw std::logic_error("result record size");
  return b;
}

void put_flight_files(const TempDir& dir, const LmSimIn& hand, const LmResult& res) {
  put_file(dir, LMK_HANDOFF_FILE, sim_in_bytes(hand));
  put_file(dir, LMK_RESULT_FILE, result_bytes(res));
}

// The order must match the SEK_MEDAL_ indices. The second value is a mask of the service bits
// planted below: 09h is 01h for service A with 08h for service B, and 01h is A alone.
std::vector<MedalEntry> sek_medals() {
  return {{"Wound", 0x09, {0xFFFF, 0, 0, 0}},
          {"A Only", 0x01, {1, 0xFFFF, 0xFFFF, 0xFFFF}},
          {"Total", 0x09, {5, 0xFFFF, 0xFFFF, 0xFFFF}},
          {"Mission", 0x09, {1000, 2, 3, 1}}};
}

// A rank's number is its row here, so service A's single rank is 3, not 0; a row put in earlier
// would renumber it.
std::vector<LmRankRow> sek_ranks() {
  return {{"R0", LMC_SERVICE_B, 0, 0}, {"R1", LMC_SERVICE_B, 100, 0}, {"R2", LMC_SERVICE_B, 250, 0},
          {"RA", LMC_SERVICE_A, 0, 0}};
}

void plant_sim_end_data(const LmGame& g, const std::array<uint8_t, 12>& masks) {
  std::vector<std::string> notes;
  for (int i = 0; i < SEK_NOTES; ++i) notes.push_back(sek_note(i));
  lm_plant_data_file(g, SEK_NOTES_BASE, SEK_NOTES_EXT, "NOTES", "STR", lm_string_table({notes}));
  lm_plant_data_file(g, SEK_BEFORE_BASE, SEK_BEFORE_EXT, "NOTEB", "STR", lm_string_table({{"B0"}}));
  lm_plant_data_file(g, SEK_AFTER_BASE, SEK_AFTER_EXT, "NOTEA", "STR", lm_string_table({{"A0"}}));
  std::vector<std::string> abbr;
  for (size_t i = 0; i < sek_medals().size(); ++i) abbr.push_back("ab" + std::to_string(i));
  // The explicit lengths 6 and 4 count the NUL, which std::string would otherwise leave off the
  // planted name.
  g.put(SEK_MEDABBR_BASE, std::string("MEDAB", 6));
  g.put(SEK_MEDABBR_EXT, std::string("TXT", 4));
  lm_write_module(g.dir(), "MEDAB", 0, "TXT", lm_text_file(abbr));
  g.dir().write(lmc_loose_path(lma_medals_name()), medals_file(sek_medals()));
  // The other nine services get no bit, so they match none of the medal masks above.
  for (int s = 0; s < SEK_SERVICES; ++s)
    ds_wr8(static_cast<uint16_t>(SEK_MEDAL_BITS + s),
           s == LMC_SERVICE_A ? 0x01 : s == LMC_SERVICE_B ? 0x08 : 0x00);
  lm_plant_data_file(g, SEK_RANK_BASE, SEK_RANK_EXT, "RANKS", "DAT", lm_rank_file(sek_ranks()));
  // The twelve masks end at 051Dh, just short of the next file name at 051Fh.
  for (size_t i = 0; i < masks.size(); ++i) ds_wr8(static_cast<uint16_t>(SEK_MASKS + i), masks[i]);
}

// Fields not set here keep the values of sample pilot 5, so a test that depends on another field
// should set it too.
LmPilot sek_carrier_career_pilot(int8_t slot, int16_t campaign, uint8_t service, uint8_t rank) {
  LmPilot p = sample_pilot(5);
  p.name = "HERO";
  p.slot = slot;
  p.service = service;
  p.side = 0;
  p.rank = rank;
  p.status = 0;
  p.cset = 2;
  p.campaign = campaign;
  p.squadron = LMQ_CARRIER_SQUAD;
  p.aircraft = 1;  // the carrier squadron's aircraft and station
  p.station = 1;
  p.inquiries = 0;
  p.medals = {};
  p.promotion = 0;
  p.missions = p.successes = p.destroyed = 0;
  p.own_planes = p.own_ships = p.own_targets = 0;
  p.score = 0;
  // The pilot has to be in place first, because the schedule is written into the current pilot's
  // record at PR_NEXT_DAY. Module 2 is made active before its squadrons are opened, and the
  // schedule is started while they are open.
  put_current_pilot(p);
  module_set_active(2);
  squad_open();
  squad_sched_init(LMQ_CARRIER_SQUAD, LM_PILOT + PR_NEXT_DAY, lmq_carrier_day0());
  squad_close();
  // The record is read back because p doesn't have the next day that the schedule has just
  // written.
  return current_pilot();
}

}  // namespace kit
