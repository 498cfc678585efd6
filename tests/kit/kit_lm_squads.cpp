// Kit: the writers of the squadron module file and the mission-weight file
// from their stored layouts alone, game days as the files' dates, and the
// mini campaign's squadrons (no product code and no other kit source, so
// that the fuzz target links this file alone).
#include "kit/kit_lm_squads.h"

#include <chrono>

#include "kit/kit_bytes.h"

namespace kit {

std::string lmq_weights_file_name() { return std::string(LMQ_WEIGHTS) + "." + LMC_EXT; }

// The calendar arithmetic takes care of leap years. Day 31 gives {1, 1, 1}, 1 February 1901. Even
// day 65535 falls in 2080, whose year value 180 still fits the byte.
LmcDate lmq_date(uint16_t day) {
  using namespace std::chrono;
  const year_month_day d{sys_days{std::chrono::year{1901} / January / 1} + days{day}};
  return {static_cast<uint8_t>(static_cast<unsigned>(d.month()) - 1), static_cast<uint8_t>(static_cast<unsigned>(d.day())),
          static_cast<uint8_t>(static_cast<int>(d.year()) - 1900)};
}

namespace {

void lmq_push_date(std::string& b, uint16_t day) {
  const LmcDate d = lmq_date(day);
  b += static_cast<char>(d.month);
  b += static_cast<char>(d.day);
  b += static_cast<char>(d.year);
}

}  // namespace

std::string squad_element_bytes(const SquadEntry& s, uint16_t text_off, int32_t schedule_count) {
  std::string b;
  push16(b, text_off);
  b += static_cast<char>(s.service);
  b += static_cast<char>(s.role);
  b += static_cast<char>(s.quality);
  push16(b, static_cast<uint32_t>(s.status.size()));
  for (const SquadStatus& e : s.status) {
    lmq_push_date(b, e.day);
    b += static_cast<char>(e.status);
  }
  // Aircraft and station share one element layout, and only their order tells them apart in the
  // file: aircraft first.
  for (const auto* list : {&s.aircraft, &s.station}) {
    push16(b, static_cast<uint32_t>(list->size()));
    for (const SquadValue& e : *list) {
      lmq_push_date(b, e.day);
      push16(b, e.value);
    }
  }
  // A count of 0 is an override too; only a negative value selects the real length. The loop below
  // ignores the override, so a larger count promises elements that the element does not contain.
  push16(b, schedule_count >= 0 ? static_cast<uint32_t>(schedule_count) : static_cast<uint32_t>(s.schedule.size()));
  for (const SquadMission& e : s.schedule) {
    lmq_push_date(b, e.day);
    b += static_cast<char>(e.count);
    push16(b, static_cast<uint16_t>(e.param));
    // A key of -1 is stored as the word FFFFh.
    push16(b, static_cast<uint16_t>(e.key));
  }
  return b;
}

std::string squad_module_file(const std::vector<SquadEntry>& ss) {
  std::string elems, texts;
  for (const SquadEntry& s : ss) {
    // One offset serves both names, the second being found behind the first one's NUL. "1st Wing"
    // and "First" take 9 + 6 bytes, so the next squadron's offset is 15.
    elems += squad_element_bytes(s, static_cast<uint16_t>(texts.size()));
    // The NULs are built as one-character strings because appending the literal "\0" would add
    // nothing.
    texts += s.name + std::string(1, '\0') + s.name2 + std::string(1, '\0');
  }
  std::string b;
  push32(b, static_cast<uint32_t>(texts.size()));
  push16(b, static_cast<uint32_t>(ss.size()));
  return b + elems + texts;
}

// Both lists have a count in front, but `rest` has none: it simply runs to the end of the file.
std::string squad_weights_file(const std::vector<std::array<uint8_t, 4>>& first, const std::vector<SquadWeightRow>& rows,
                               const std::string& rest) {
  std::string b;
  push16(b, static_cast<uint32_t>(first.size()));
  for (const auto& e : first)
    for (uint8_t v : e) b += static_cast<char>(v);
  push16(b, static_cast<uint32_t>(rows.size()));
  for (const auto& r : rows)
    for (int8_t v : r) b += static_cast<char>(v);
  return b + rest;
}

uint16_t lmq_carrier_day0() {
  using namespace std::chrono;
  // The difference is 15736 days, so the function returns 15726, which lmq_date turns into 22
  // January 1944.
  const auto start = sys_days{std::chrono::year{1944} / February / 1} - sys_days{std::chrono::year{1901} / January / 1};
  return static_cast<uint16_t>(start.count() - 10);
}

std::vector<SquadWeightRow> lmq_weight_rows() {
  std::vector<SquadWeightRow> rows(7, SquadWeightRow{});
  // The loop stops at row 5 because row 6 has no column 7; its weight wraps round to column 0
  // instead.
  for (size_t i = 0; i < 6; ++i) rows[i][i + 1] = 100;
  rows[6][0] = 100;
  return rows;
}

std::array<std::vector<SquadEntry>, 9> lmq_squadrons() {
  std::array<std::vector<SquadEntry>, 9> s;
  SquadEntry a;
  a.name = "1st Wing";
  a.name2 = "First";
  a.service = LMC_SERVICE_A;
  a.role = 2;
  a.quality = 3;
  a.status = {{100, 0}, {180, 2}, {250, 0}};
  a.aircraft = {{100, 7}, {170, 8}};
  a.station = {{100, 0}, {200, 1}};
  a.schedule = {{100, 6, 1, -1}, {160, 4, 2, -1}, {200, 1, 3, -1}};
  SquadEntry b;
  b.name = "Harbour Flight";
  b.name2 = "Harbour";
  b.service = LMC_SERVICE_B;
  b.role = 1;
  b.quality = 5;
  b.status = {{120, 0}, {150, 1}};
  b.aircraft = {{120, 9}};
  b.station = {{120, 2}};
  // Both elements start on day 120, so only the keys, -1 and 5, tell them apart.
  b.schedule = {{120, 2, 0, -1}, {120, 1, 9, 5}};
  // Role and quality are left at their default of 0.
  SquadEntry c;
  c.name = "Reserve";
  c.name2 = "Res";
  c.service = LMC_SERVICE_A;
  c.status = {{300, 0}};
  c.aircraft = {{300, 11}};
  c.station = {{300, 103}};
  c.schedule = {{300, 3, 4, -1}};
  const uint16_t d0 = lmq_carrier_day0();
  SquadEntry carrier;
  carrier.name = "Carrier Air Group";
  carrier.name2 = "CAG";
  carrier.service = LMC_SERVICE_B;
  carrier.role = 1;
  carrier.quality = 4;
  // The sum is an int, and a braced list does not accept the narrowing without the cast. Day d0 +
  // 50 is 12 March 1944.
  carrier.status = {{d0, 0}, {static_cast<uint16_t>(d0 + 50), 1}};
  carrier.aircraft = {{d0, 1}};
  carrier.station = {{d0, 1}};
  carrier.schedule = {{d0, 4, 2, -1}, {static_cast<uint16_t>(d0 + 30), 2, 3, -1}};
  s[0] = {a, b};
  // The order fixes the ids that other kits rely on: the carrier squadron must stay second in
  // module 2, with the reserve just before it, as LMSC_RESERVE_SQUAD expects.
  s[2] = {c, carrier};
  return s;
}

}  // namespace kit
