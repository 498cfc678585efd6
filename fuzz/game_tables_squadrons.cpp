// Fuzz kind "squadrons": the input's first byte picks the file that the
// rest becomes (even: the squadron table's module file, beside the kit's
// mission-weight file; odd: the mission-weight file, beside the kit's
// mini-campaign squadrons). squad_open loads both (or stops with a report);
// every list lies inside a heap block and no schedule holds more than 127
// elements; then every accessor runs over every id and a sweep of days
// around every element's day, each accessor that expects an element in
// force asked only where one is, and a pilot's schedule is started and
// stepped from each day until it ends.
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "common.h"
#include "core/mem.h"
#include "game_tables.h"
#include "kit/kit_lm_squads.h"

namespace {

constexpr int FGQ_STEPS = 400;

void fgq_put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

void fgq_list_in_block(far_ptr list) {
  const uint16_t count = far_rd16(far_add(list, DL_COUNT));
  if (count == 0) return;
  const uint32_t bytes = uint32_t{count} * far_rd16(far_add(list, DL_SIZE));
  fuzz_check(fuzz_game_tables_in_block(far_rd32(far_add(list, DL_ELEMS)), bytes), "a list's elements inside a block");
}

// The days of a list's elements, each with its neighbours.
void fgq_days(far_ptr list, std::vector<uint16_t>& days) {
  const uint16_t count = far_rd16(far_add(list, DL_COUNT));
  const far_ptr elems = far_rd32(far_add(list, DL_ELEMS));
  for (uint16_t i = 0; i < count && elems != 0; ++i) {
    const uint16_t d = far_rd16(far_add(elems, uint32_t{i} * far_rd16(far_add(list, DL_SIZE))));
    for (int k = -1; k <= 1; ++k) days.push_back(static_cast<uint16_t>(d + k));
  }
}

void fgq_walk(int16_t id, uint16_t sched) {
  const far_ptr rec = table_rec(ds_rd16(LM_SQ_HANDLE), id);
  fuzz_check(squad_valid(id) == 1, "a record is valid");
  fuzz_check(fuzz_game_tables_in_block(rec, SQUAD_REC_BYTES), "a record inside a block");
  for (uint16_t off : {SQ_STATUS, SQ_AIRCRAFT, SQ_STATION, SQ_SCHEDULE}) fgq_list_in_block(far_add(rec, off));
  fuzz_check(far_rd16(far_add(rec, SQ_SCHEDULE + DL_COUNT)) <= static_cast<uint16_t>(SQM_MAX_ELEMENTS),
             "a schedule of at most 127 elements");
  for (const far_ptr name : {squad_name(id), squad_name2(id)})
    fuzz_check(name == 0 || fuzz_game_tables_in_block(name, 1), "a name inside the texts");
  squad_service(id);
  squad_role(id);
  squad_quality(id);
  std::vector<uint16_t> days = {0, 1, 0x7FFF, 0xFFFF};
  for (uint16_t off : {SQ_STATUS, SQ_AIRCRAFT, SQ_STATION, SQ_SCHEDULE}) fgq_days(far_add(rec, off), days);
  const far_ptr rows = make_far(cur_dgroup, LM_SQW_ROWS);
  for (const uint16_t d : days) {
    squad_status(id, d);
    if (list_find_dated(far_add(rec, SQ_AIRCRAFT), d) != 0) squad_aircraft(id, d);
    if (list_find_dated(far_add(rec, SQ_STATION), d) != 0) squad_station(id, d);
    for (const int16_t key : {-1, 0, 5, 0x7FFF}) {
      const far_ptr e = squad_find_mission(far_add(rec, SQ_SCHEDULE), d, key);
      if (e == 0) continue;
      squad_mission_param(id, d, key);
      const auto row = static_cast<int16_t>(far_rd16(far_add(e, SQM_PARAM)));
      if (row >= 0 && row < list_count(rows)) {
        const int16_t t = squad_pick_mission_type(id, d, key);
        fuzz_check(t >= -1 && t <= 255, "a mission type byte or -1");
      }
    }
    squad_next_mission_date(id, d, static_cast<uint16_t>(d + 400));
    ds_wr16(static_cast<uint16_t>(sched + SCH_KEY), 0xFFFF);
    squad_sched_init(id, sched, d);
    for (int i = 0; i < FGQ_STEPS && squad_sched_next(id, sched) != 0; ++i) {
    }
  }
}

}  // namespace

void fuzz_game_tables_squadrons(const uint8_t* data, size_t n) {
  if (n == 0) return;
  const bool weights = (data[0] & 1) != 0;
  fuzz_game_tables_file(data + 1, n - 1);
  if (weights)
    fuzz_game_tables_named_file("KSQD0.DAT", kit::squad_module_file(kit::lmq_squadrons()[0]));
  else
    fuzz_game_tables_named_file("KSQW.DAT", kit::squad_weights_file({{1, 2, 3, 4}}, kit::lmq_weight_rows()));
  fgq_put_str(LM_SQ_BASE, "KSQD");
  fgq_put_str(LM_SQ_EXT, "DAT");
  fgq_put_str(LM_SQW_BASE, "KSQW");
  fgq_put_str(LM_SQW_EXT, "DAT");
  for (uint32_t i = 0; i < 7; ++i) lin_wr8(LM_SQ_MISSION_TYPES + i, static_cast<uint8_t>(40 + i));
  ds_wr8(LM_SQ_OPEN, 0);
  squad_open();
  fgq_list_in_block(make_far(cur_dgroup, LM_SQW_FIRST));
  fgq_list_in_block(make_far(cur_dgroup, LM_SQW_ROWS));
  StackMark mark;
  const uint16_t sched = stk_alloc(SCHEDULE_REC_BYTES);
  const int16_t count = squad_count();
  for (int16_t id = 0; id < count; ++id)
    if (table_rec(ds_rd16(LM_SQ_HANDLE), id) != 0) fgq_walk(id, sched);
  squad_close();
}

void fuzz_game_tables_squadrons_seeds(const std::string& dir) {
  const auto sq = kit::lmq_squadrons();
  fuzz_write_seed(dir, "squadrons_mini", std::string(1, '\0'), kit::squad_module_file(sq[0]));
  fuzz_write_seed(dir, "squadrons_module2", std::string(1, '\0'), kit::squad_module_file(sq[2]));
  fuzz_write_seed(dir, "squadrons_empty", std::string(1, '\0'), kit::squad_module_file({}));
  fuzz_write_seed(dir, "squadrons_weights", std::string(1, '\1'),
                  kit::squad_weights_file({{1, 2, 3, 4}}, kit::lmq_weight_rows(), "rest"));
}
