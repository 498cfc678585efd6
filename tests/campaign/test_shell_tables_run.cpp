// End to end: the kit's mini campaign with every game-data table of the
// shell installed, its files loose in their kind folder or inside one
// volume, answers the lookups a career and a generated mission make, each
// table's answer chained into the next: the campaign's squadron, its
// aircraft, station, loadout, flight and formation, the area's convoys and
// world positions, an ace of the squadron and the squadron's schedule,
// which a pilot record carries through a saved and reread roster. At the
// end every table is closed and its descriptor and far blocks are free.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/campaigns.h"
#include "campaign/convoys.h"
#include "campaign/flight_types.h"
#include "campaign/formations.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/roster_files.h"
#include "campaign/service_side.h"
#include "campaign/shell_far_heap.h"
#include "campaign/shell_rng.h"
#include "campaign/ship_areas.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_ships.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_shell_tables_run {

namespace {

// Far blocks the tables may hold: the pools in use and the largest free
// piece of the DOS arena.
struct HeapState {
  std::array<far_ptr, LM_POOL_COUNT> pools{};
  uint16_t largest = 0;
  bool operator==(const HeapState&) const = default;
};
HeapState heap_state() {
  HeapState s;
  for (int k = 0; k < LM_POOL_COUNT; ++k) s.pools[static_cast<size_t>(k)] = ds_rd32(static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k));
  s.largest = dos_mem_largest();
  return s;
}

void expect_tables_free() {
  for (uint16_t h = 1; h <= RT_HANDLES; ++h) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rt_desc(h) + RT_DATA)), 0u) << h;
}

std::vector<int16_t> i16s(uint16_t at, int n) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + 2 * i))));
  return v;
}

class ShellTablesRun : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    kit::add_stations(mc);
    kit::add_aircraft(mc);
    kit::add_aces(mc);
    kit::add_ships(mc);
    kit::add_squadrons(mc);
    kit::add_world_positions(mc);
    mc.install(g, GetParam());
    kit::plant_lm_data_file_names(g.dir());
    lm_rng_seed(1);
  }

  // The campaign of module 2 for service b, its start day, and the first
  // squadron of service b active on that day.
  void career() {
    campaign_load(2);
    campaign = campaign_first();
    ASSERT_EQ(campaign_count(), 1);
    EXPECT_EQ(kit::far_cstr(campaign_name(campaign)), mc.campaigns[2][0].name);
    ASSERT_EQ(campaign_has_service(campaign, b), 1);
    day = campaign_start(campaign);
    ASSERT_EQ(day, kit::lmc_day(mc.campaigns[2][0].start));
    campaign_close();
    module_set_active(2);

    squad_open();
    squadron = -1;
    for (int16_t id = 0; id < squad_count() && squadron < 0; ++id)
      if (squad_valid(id) && squad_service(id) == static_cast<uint8_t>(b) && squad_status(id, day) == 0) squadron = id;
    ASSERT_EQ(squadron, kit::LMQ_CARRIER_SQUAD);
    EXPECT_EQ(kit::far_cstr(squad_name(squadron)), sq.name);
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  const kit::SquadEntry sq = kit::lmq_squadrons()[2][1];
  int16_t campaign = -1, squadron = -1;
  uint16_t day = 0;
};

// The mission side of the chain: what the squadron flies from where, with
// which loadout, flight and formation, the convoys it meets in its area and
// the map objects of that area it may use.
TEST_P(ShellTablesRun, SquadronLeadsToAircraftStationLoadoutFlightConvoyAndPositions) {
  const HeapState before = heap_state();
  career();
  ASSERT_EQ(squadron, kit::LMQ_CARRIER_SQUAD);
  ASSERT_EQ(service_side(b), 0);

  // The aircraft type on the start day, and the service's pick list.
  const auto aircraft = static_cast<int16_t>(squad_aircraft(squadron, day));
  ASSERT_EQ(aircraft, sq.aircraft[0].value);
  air_open();
  const kit::AircraftEntry kestrel = kit::lma_aircraft()[0][1];
  EXPECT_EQ(kit::far_cstr(ac_name(aircraft)), kestrel.name);
  EXPECT_EQ(ac_has_service(aircraft, b), 1);
  EXPECT_EQ(ac_side(aircraft), service_side(b));
  const uint8_t cls = ac_class(aircraft);
  EXPECT_EQ(cls, kestrel.cls);
  // Service filter, every class: the Kestrel and module 2's Osprey fly for b.
  acl_build(b, static_cast<uint8_t>(1 | kit::LMA_ALL_CLASSES), 0, 0);
  acl_select(0, 0);
  ASSERT_EQ(acl_count(), 2);
  EXPECT_EQ(acl_id(0), aircraft);
  EXPECT_EQ(acl_id(1), kit::LMA_MODULE2_FIRST_ID);
  EXPECT_EQ(kit::far_cstr(acl_name(0)), kestrel.name);
  // Side filter with the class's bit alone: the Kestrel only.
  acl_build(b, kit::lma_class_bit(cls), 1, 0);
  acl_select(1, 1);
  ASSERT_EQ(acl_count(), 1);
  EXPECT_EQ(kit::far_cstr(acl_name(0)), kestrel.plural);

  // The station: the carrier of the area, found again by its place.
  const auto station = static_cast<int16_t>(squad_station(squadron, day));
  ASSERT_EQ(station, sq.station[0].value);
  station_open();
  stattxt_open();
  const kit::StationEntry flattop = kit::lms_stations()[0][1];
  const uint8_t area = station_area(station);
  EXPECT_EQ(area, flattop.area);
  EXPECT_EQ(station_is_carrier(station), 1);
  EXPECT_EQ(kit::far_cstr(station_name(station)), flattop.name);
  const uint16_t place_out = g.str("pp"), area_out = g.str("aa");
  station_get(station, place_out, area_out);
  const auto place = static_cast<int16_t>(ds_rd16(place_out));
  EXPECT_EQ(place, kit::LMS_PLACE);
  EXPECT_EQ(station_find(place, area, 1), station);
  EXPECT_EQ(station_find(place, area, 0), 0);  // the land station at the same place

  // The loadout: the kit's weights pick choice 0, whose zero word is
  // loadout 1; wanting long range it becomes 8, which has no drop tank,
  // and every other choice gives 8 again: 8 stays.
  ord_open();
  const kit::OrdEntry ord = kit::lms_ordnance()[static_cast<size_t>(aircraft)];
  const int16_t loadout = ord_pick(1, static_cast<int8_t>(aircraft), 0, service_side(b));
  EXPECT_EQ(loadout, 1);
  EXPECT_EQ(ord_pick(1, static_cast<int8_t>(aircraft), 1, service_side(b)), 8);
  EXPECT_EQ(ord_any_droptank(aircraft), 0);
  const kit::OrdItem& item = ord.loadouts[static_cast<size_t>(loadout - 1)][0];
  ASSERT_EQ(ord_n(aircraft, loadout), 1);
  const uint16_t q = g.str(std::string(10, 'q')), c = g.str(std::string(10, 'c'));
  ord_items(aircraft, loadout, q, c);
  EXPECT_EQ(i16s(q, 1), std::vector<int16_t>{item.quantity});
  EXPECT_EQ(i16s(c, 1), std::vector<int16_t>{item.code});
  ASSERT_EQ(ord_gun_rounds(aircraft, q), 1);
  EXPECT_EQ(i16s(q, 1), std::vector<int16_t>{ord.guns[0].rounds});

  // The flight: planes and formation of the class for b, and its name.
  flight_open();
  const kit::FlightTypeEntry ft = kit::lma_flight_types()[static_cast<size_t>(b)];
  EXPECT_EQ(flight_planes(b, cls, day), ft.planes[0].planes);
  const uint8_t formation = flight_formation(b, cls, day);
  EXPECT_EQ(formation, ft.formations[0].formation);
  const uint16_t forms = g.str("ffff");
  ASSERT_EQ(flight_formations(b, cls, day, forms), 1);
  EXPECT_EQ(ds_rd8(forms), formation);
  form_open();
  EXPECT_EQ(kit::far_cstr(form_name(formation)), kit::lmsh_formations()[0][formation].name);

  // The convoys of the area: the ship-area record of the area with the
  // enemy's service, the category for the class (its weights leave one),
  // then the choice keyed by the owners' side, and the convoys' records.
  ship_open();
  convoy_open();
  int16_t rec = -1;
  for (int16_t r = 0; r < ship_count() && rec < 0; ++r)
    if (ship_area(r) == area && ship_kind(r) == static_cast<uint8_t>(a)) rec = r;
  ASSERT_EQ(rec, 0);
  const kit::ShipAreaEntry sa = kit::lmsh_ship_areas()[0];
  const int16_t category = ship_pick_class(rec, static_cast<int8_t>(cls), day);
  ASSERT_EQ(category, 1);
  ASSERT_EQ(sa.class_weights[1][0].weights[1], 100);
  const uint16_t ids = g.str("ddd");
  ASSERT_EQ(ship_convoys(rec, static_cast<int8_t>(category), service_side(a), day, ids), category);
  const kit::ShipConvoysElem& choice = sa.convoys[1][0];
  ASSERT_EQ(choice.key, service_side(a));
  const auto convoys = kit::lmsh_convoys();
  const uint16_t cv = g.str(std::string(CONVOY_REC_BYTES, 'z'));
  for (uint16_t i = 0; i < 3; ++i) {
    const uint8_t id = ds_rd8(static_cast<uint16_t>(ids + i));
    EXPECT_EQ(id, choice.ids[i]) << i;
    EXPECT_EQ(convoy_weight(id), convoys[id].weight) << i;
    convoy_get(make_far(cur_dgroup, cv), id);
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(cv + CV_SHIPS))), convoys[id].ships) << i;
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(cv + CV_CLASSES)), convoys[id].classes[0]) << i;
  }
  // Its own side (key 0) has a choice in category 0 only: the fallback from
  // category 1 tries 2, then 0.
  ASSERT_EQ(ship_convoys(rec, static_cast<int8_t>(category), service_side(b), day, ids), 0);
  EXPECT_EQ(ds_rd8(ids), sa.convoys[0][0].ids[0]);

  // The area's world positions for b: the carrier at the station's place
  // (its last position, the one in force long after), then the airfields,
  // where only the field serving any service is b's.
  const uint16_t out = g.str(std::string(12, 'o'));
  wd_load_database(g.str(kit::lmw_dos_name(kit::lmw_file_name(kit::LMW_CARRIER, area))));
  const kit::WpObject carrier = kit::lmw_carriers().objects[0];
  EXPECT_EQ(wd_find_for_service(day, b, 0), place);
  EXPECT_EQ(wd_find_for_service(day, b, 1), -1);
  EXPECT_EQ(wd_find_for_service(day, a, 0), -1);
  wd_position(place, day, out, 1);
  const kit::WpPoint& last = carrier.positions.back().points[0];
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), last.x);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), last.y);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 8))), last.alt);
  EXPECT_EQ(wd_side_matches(place, day, service_side(b), 1), 1);
  EXPECT_EQ(kit::far_cstr(wd_name_by_id(place)), kit::lmw_carriers().names[0].name);
  wd_close();
  wd_load_database(g.str(kit::lmw_dos_name(kit::lmw_file_name(kit::LMW_LAND, area))));
  EXPECT_EQ(wd_find_for_service(day, b, 0), kit::lmw_land().objects[1].id);
  EXPECT_EQ(wd_find_for_service(day, b, 1), -1);
  EXPECT_EQ(wd_find_for_service(day, a, 0), place);  // the land station's field is a's
  wd_close();

  convoy_close();
  ship_close();
  form_close();
  flight_close();
  ord_close();
  stattxt_close();
  station_close();
  air_close();
  squad_close();
  expect_tables_free();
  EXPECT_EQ(heap_state(), before);
}

// The career side: the squadron's ace and its schedule from the campaign's
// start, written into the pilot's record, which a saved and reread roster
// keeps field for field.
TEST_P(ShellTablesRun, ScheduleAndAceOfTheSquadronGoIntoASavedPilot) {
  const HeapState before = heap_state();
  career();
  ASSERT_EQ(squadron, kit::LMQ_CARRIER_SQUAD);
  const uint16_t d0 = kit::lmq_carrier_day0();
  ASSERT_EQ(day, d0 + 10);

  // The schedule from the start day, in the middle of the first period of 4
  // missions from d0 to d0 + 30: left = 4 x 20 / 30 = 2, interval 20 / 2 =
  // 10, then left 1. The first mission's type comes from weight row 2.
  const uint16_t s = g.str(std::string(SCHEDULE_REC_BYTES, 'x'));
  ds_wr16(static_cast<uint16_t>(s + SCH_KEY), 0xFFFF);
  ds_wr16(static_cast<uint16_t>(s + SCH_INTERVAL), 0);
  squad_sched_init(squadron, s, day);
  EXPECT_EQ(squad_pick_mission_type(squadron, day, -1), kit::LMQ_MISSION_TYPES[3]);
  EXPECT_EQ(squad_mission_param(squadron, day, -1), sq.schedule[0].param);
  struct Sched {
    uint16_t current, next, interval;
    int8_t left;
  };
  const auto sched = [&] {
    return Sched{ds_rd16(static_cast<uint16_t>(s + SCH_CURRENT)), ds_rd16(static_cast<uint16_t>(s + SCH_NEXT)),
                 ds_rd16(static_cast<uint16_t>(s + SCH_INTERVAL)), static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(s + SCH_LEFT)))};
  };
  const auto expect_sched = [&](const Sched& w, const char* what) {
    const Sched v = sched();
    EXPECT_EQ(v.current, w.current) << what;
    EXPECT_EQ(v.next, w.next) << what;
    EXPECT_EQ(v.interval, w.interval) << what;
    EXPECT_EQ(v.left, w.left) << what;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(s + SCH_KEY))), -1) << what;
  };
  expect_sched({day, day, 10, 1}, "started");
  // The last mission of the first period, ten days on.
  ASSERT_EQ(squad_sched_next(squadron, s), 1);
  expect_sched({day, static_cast<uint16_t>(day + 10), 10, 0}, "first");
  // The period of 2 from d0 + 30: its day, then (d0 + 50 - (d0 + 30)) / 2
  // days apart up to the status change.
  ASSERT_EQ(squad_sched_next(squadron, s), 1);
  const auto second = static_cast<uint16_t>(d0 + 30);
  expect_sched({second, second, 10, 1}, "second period");

  // The squadron's ace on that day: b's pick list holds the successor that
  // joined the squadron, who was at a posting on the start day.
  ASSERT_EQ(ace_open(), 1);
  acelist_build(b, 0, 0, 1);
  acelist_select(0);
  ASSERT_EQ(acelist_enabled_count(), 1);
  const int16_t ace = acelist_id(0);
  ASSERT_EQ(ace, kit::LMA_ID_M2);
  const kit::AceEntry love = kit::lma_aces()[2][0];
  EXPECT_EQ(kit::far_cstr(acelist_name(0)), love.name);
  EXPECT_EQ(ace_service(ace), static_cast<uint8_t>(b));
  EXPECT_EQ(ace_status(ace, day), 1);
  EXPECT_EQ(ace_status(ace, second), 0);
  EXPECT_EQ(ace_squadron(ace, second), squadron);
  EXPECT_EQ(ace_squadron(ace, static_cast<uint16_t>(second - 1)), -1);
  EXPECT_EQ(ace_first_posting_date(ace, day, static_cast<uint16_t>(day + 60)), day);
  EXPECT_EQ(ace_first_posting_date(ace, static_cast<uint16_t>(day + 1), static_cast<uint16_t>(day + 60)), second);
  ace_close();

  // The pilot: the roster's second pilot takes the career's answers and the
  // schedule record as it stands.
  kit::LmRoster r = kit::sample_roster({{1, 2, 3}, {4, 5}});
  kit::LmPilot& p = r.pilots[1];
  p.service = static_cast<uint8_t>(b);
  p.side = static_cast<uint8_t>(service_side(b));
  p.cset = 2;
  p.campaign = campaign;
  p.squadron = squadron;
  p.aircraft = static_cast<int16_t>(squad_aircraft(squadron, second));
  p.station = static_cast<int16_t>(squad_station(squadron, second));
  const Sched v = sched();
  p.next_day = v.current;
  p.sched_state = 0xFFFF;
  p.cur_day = v.next;
  p.unused45 = {static_cast<uint8_t>(v.interval & 0xFF), static_cast<uint8_t>(v.interval >> 8), static_cast<uint8_t>(v.left)};
  EXPECT_EQ(p.aircraft, sq.aircraft[0].value);
  EXPECT_EQ(p.station, sq.station[0].value);
  // The record's bytes 39-47 are the schedule record itself.
  const kit::Bytes pb = kit::pilot_bytes(p);
  for (uint16_t i = 0; i < SCHEDULE_REC_BYTES; ++i) EXPECT_EQ(pb[PR_NEXT_DAY + i], ds_rd8(static_cast<uint16_t>(s + i))) << i;

  // Saved: the file is the roster's own form; read back into a cleared
  // roster: every pilot and the event block as they were.
  kit::put_roster_in_mem(r);
  roster_write();
  // With volumes the name has no kind folder: the file lies in the game
  // folder itself.
  const std::string roster_path = GetParam() ? std::filesystem::path(kit::LMK_ROSTER_FILE).filename().string() : kit::LMK_ROSTER_FILE;
  EXPECT_EQ(kit::file_bytes(g.dir(), roster_path), kit::roster_file(r));
  kit::put_roster_in_mem(kit::LmRoster{});
  roster_read();
  const std::vector<kit::LmPilot> back = kit::roster_in_mem();
  ASSERT_EQ(back.size(), r.pilots.size());
  EXPECT_EQ(back[1], p);
  EXPECT_EQ(back, r.pilots);
  EXPECT_EQ(kit::event_block_in_mem(static_cast<uint16_t>(r.events.size())), r.events);

  // The schedule runs out: the end points at the status change.
  ASSERT_EQ(squad_sched_next(squadron, s), 1);
  EXPECT_EQ(squad_sched_next(squadron, s), 0);
  expect_sched({second, sq.status[1].day, 10, 0}, "ended");

  squad_close();
  expect_tables_free();
  EXPECT_EQ(heap_state(), before);
}

INSTANTIATE_TEST_SUITE_P(LooseAndVolume, ShellTablesRun, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "InVolume" : "Loose"; });

}  // namespace

}  // namespace test_campaign_shell_tables_run
