/*
 * Converts pilot, best-mission and hand-off records between plain structs and their packed bytes,
 * so that tests can build and check the same data in files and in memory. Each writer and its
 * reader use the same hand-written offsets, so a change to one must be made in the other. The
 * sample functions supply recognisable values, the file functions join record bytes behind a count
 * word, and the memory functions copy them to or from fixed addresses. A pilot holds just an
 * offset and a count for its events; the event bytes lie in one block shared by the roster.
 */
#include "kit/kit_lm_roster.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/mem.h"
#include "kit/kit.h"

namespace kit {

namespace {

// The records' places in the shell's memory and the name strings' offsets,
// as the kit knows them.
constexpr uint16_t LMR_ROSTER_COUNT_AT = 0x4A18, LMR_EVENTS_AT = 0x47CE;
constexpr far_ptr LMR_ROSTER_AT = make_far(0x4D4C, 0x000E);
constexpr uint16_t LMR_CAREERS_COUNT_AT = 0x4341, LMR_MISSIONS_COUNT_AT = 0x433F;
// The missions list lies directly below the careers list: 033Bh - 0115h is 226h, or 550 bytes, ten
// entries of the 55 bytes that the best-mission fields span.
constexpr far_ptr LMR_CAREERS_AT = make_far(0x4C08, 0x033B), LMR_MISSIONS_AT = make_far(0x4C08, 0x0115);

// A text as long as its field fills it without a NUL, as a damaged file
// may hold it.
void lmr_put_str(Bytes& b, size_t at, const std::string& s, size_t room) {
  // Checked before the copy, so a text of 17 characters for a 16-byte field throws and leaves the
  // record untouched. A shorter one relies on the zero fill of the caller's buffer for its end.
  if (s.size() > room) throw std::out_of_range("text longer than its field");
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<uint8_t>(s[i]);
}
// Stops at the first NUL or at the field's end, so a 16-character name without a NUL is read
// whole, and bytes behind a NUL are lost.
std::string lmr_get_str(const Bytes& b, size_t at, size_t room) {
  std::string s;
  for (size_t i = 0; i < room && b[at + i] != 0; ++i) s += static_cast<char>(b[at + i]);
  return s;
}
void lmr_put_ds_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
// Steps the linear address rather than the offset, so a read does not wrap round at the end of a
// segment.
Bytes lmr_far_bytes(far_ptr p, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = lin_rd8(static_cast<uint32_t>(far_lin(p) + i));
  return b;
}
void lmr_put_far_bytes(far_ptr p, const Bytes& b) {
  for (size_t i = 0; i < b.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(p) + i), b[i]);
}
// These two keep the 16 bits as they are: -1 becomes FFFFh and comes back as -1.
uint16_t lmr_s(int16_t v) { return static_cast<uint16_t>(v); }
int16_t lmr_i(uint16_t v) { return static_cast<int16_t>(v); }

}  // namespace

// Fields are packed without padding, so some words start at odd offsets, such as next_day at 39
// and score at 101. They are therefore placed one by one instead of copying the struct as a whole.
Bytes pilot_bytes(const LmPilot& p) {
  Bytes b(LMK_PILOT_BYTES, 0);
  lmr_put_str(b, 0, p.name, 16);
  lmr_put_str(b, 16, p.label, 16);
  b[32] = static_cast<uint8_t>(p.slot);
  b[33] = p.side;
  b[34] = p.service;
  b[35] = p.rank;
  b[36] = p.status;
  b[37] = p.cset;
  b[38] = p.unused38;
  put16(b, 39, p.next_day);
  put16(b, 41, p.sched_state);
  put16(b, 43, p.cur_day);
  for (size_t i = 0; i < 3; ++i) b[45 + i] = p.unused45[i];
  put16(b, 48, lmr_s(p.missions));
  put16(b, 50, lmr_s(p.successes));
  put16(b, 52, lmr_s(p.campaigns));
  put16(b, 54, lmr_s(p.aircraft));
  put16(b, 56, lmr_s(p.station));
  put16(b, 58, lmr_s(p.squadron));
  put16(b, 60, lmr_s(p.campaign));
  put16(b, 62, lmr_s(p.destroyed));
  b[64] = p.inquiries;
  for (size_t i = 0; i < 20; ++i) b[65 + i] = p.medals[i];
  for (size_t i = 0; i < 16; ++i) b[85 + i] = p.realism[i];
  put32(b, 101, static_cast<uint32_t>(p.score));
  put16(b, 105, lmr_s(p.promotion));
  put16(b, 107, lmr_s(p.own_planes));
  put16(b, 109, lmr_s(p.own_ships));
  put16(b, 111, lmr_s(p.own_targets));
  put16(b, 113, lmr_s(p.side_planes));
  put16(b, 115, lmr_s(p.side_ships));
  put16(b, 117, lmr_s(p.side_targets));
  put16(b, 119, p.event_off);
  b[121] = p.event_count;
  return b;
}

LmPilot pilot_from(const Bytes& b, size_t at) {
  if (b.size() < at + LMK_PILOT_BYTES) throw std::out_of_range("pilot record past the end");
  // The copy makes the offsets below relative to the record, wherever it lies in the buffer. The
  // size check above keeps both iterators inside it.
  const Bytes r(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + LMK_PILOT_BYTES));
  LmPilot p;
  p.name = lmr_get_str(r, 0, 16);
  p.label = lmr_get_str(r, 16, 16);
  p.slot = static_cast<int8_t>(r[32]);
  p.side = r[33];
  p.service = r[34];
  p.rank = r[35];
  p.status = r[36];
  p.cset = r[37];
  p.unused38 = r[38];
  p.next_day = get16(r, 39);
  p.sched_state = get16(r, 41);
  p.cur_day = get16(r, 43);
  for (size_t i = 0; i < 3; ++i) p.unused45[i] = r[45 + i];
  p.missions = lmr_i(get16(r, 48));
  p.successes = lmr_i(get16(r, 50));
  p.campaigns = lmr_i(get16(r, 52));
  p.aircraft = lmr_i(get16(r, 54));
  p.station = lmr_i(get16(r, 56));
  p.squadron = lmr_i(get16(r, 58));
  p.campaign = lmr_i(get16(r, 60));
  p.destroyed = lmr_i(get16(r, 62));
  p.inquiries = r[64];
  for (size_t i = 0; i < 20; ++i) p.medals[i] = r[65 + i];
  for (size_t i = 0; i < 16; ++i) p.realism[i] = r[85 + i];
  p.score = static_cast<int32_t>(get32(r, 101));
  p.promotion = lmr_i(get16(r, 105));
  p.own_planes = lmr_i(get16(r, 107));
  p.own_ships = lmr_i(get16(r, 109));
  p.own_targets = lmr_i(get16(r, 111));
  p.side_planes = lmr_i(get16(r, 113));
  p.side_ships = lmr_i(get16(r, 115));
  p.side_targets = lmr_i(get16(r, 117));
  p.event_off = get16(r, 119);
  p.event_count = r[121];
  return p;
}

// Values shift with k, so that mixed-up records show in a comparison. Pilot 0 has squadron -1,
// campaign -1 and an empty label; pilot 1 has squadron 0, campaign -2 and label BACKUP1. The event
// offset and count keep their defaults until sample_roster sets them.
LmPilot sample_pilot(int k) {
  LmPilot p;
  const auto u = static_cast<uint8_t>(k);
  p.name = "PILOT" + std::to_string(k);
  p.label = k % 2 ? "BACKUP" + std::to_string(k) : "";
  p.slot = static_cast<int8_t>(k);
  p.side = static_cast<uint8_t>(k % 3);
  p.service = static_cast<uint8_t>(k % 11);
  p.rank = static_cast<uint8_t>(2 + k);
  p.status = static_cast<uint8_t>(k % 4);
  p.cset = static_cast<uint8_t>(k % 9);
  p.unused38 = static_cast<uint8_t>(0x38 + k);
  p.next_day = static_cast<uint16_t>(1000 + k);
  p.sched_state = static_cast<uint16_t>(0xA000 + k);
  p.cur_day = static_cast<uint16_t>(990 + k);
  p.unused45 = {static_cast<uint8_t>(0x45 + u), static_cast<uint8_t>(0x46 + u), static_cast<uint8_t>(0x47 + u)};
  p.missions = static_cast<int16_t>(40 + k);
  p.successes = static_cast<int16_t>(30 + k);
  p.campaigns = static_cast<int16_t>(k);
  p.aircraft = static_cast<int16_t>(500 + k);
  p.station = static_cast<int16_t>(600 + k);
  p.squadron = static_cast<int16_t>(k - 1);
  p.campaign = static_cast<int16_t>(-1 - k);
  p.destroyed = static_cast<int16_t>(7 * k);
  p.inquiries = static_cast<uint8_t>(k % 4);
  for (size_t i = 0; i < 20; ++i) p.medals[i] = static_cast<uint8_t>((i + u) % 2);
  for (size_t i = 0; i < 16; ++i) p.realism[i] = static_cast<uint8_t>(0x80 + i + u);
  // Gives -70000 for pilot 0 and 30000 for pilot 1; the first does not fit in 16 bits, so it needs
  // the full 32-bit field.
  p.score = -70000 + 100000 * k;
  p.promotion = static_cast<int16_t>(-3 - k);
  p.own_planes = static_cast<int16_t>(107 + k);
  p.own_ships = static_cast<int16_t>(109 + k);
  p.own_targets = static_cast<int16_t>(111 + k);
  p.side_planes = static_cast<int16_t>(113 + k);
  p.side_ships = static_cast<int16_t>(115 + k);
  p.side_targets = static_cast<int16_t>(117 + k);
  return p;
}

LmRoster sample_roster(const std::vector<Bytes>& lists) {
  LmRoster r;
  for (size_t i = 0; i < lists.size(); ++i) {
    LmPilot p = sample_pilot(static_cast<int>(i));
    // Taken before the insert, so it is the start of this pilot's events. Lists of 3, 0 and 2
    // bytes give offsets 0, 3 and 3 with counts 3, 0 and 2. A list may hold up to 255 bytes, since
    // the count is one byte.
    p.event_off = static_cast<uint16_t>(r.events.size());
    p.event_count = static_cast<uint8_t>(lists[i].size());
    r.events.insert(r.events.end(), lists[i].begin(), lists[i].end());
    r.pilots.push_back(p);
  }
  return r;
}

// Count and length are written as given, not derived, so a caller can make a file whose header
// words disagree with its contents. roster_file passes the true sizes.
Bytes roster_file_raw(uint16_t count, const std::vector<LmPilot>& pilots, uint16_t length, const Bytes& block) {
  Bytes b;
  push16(b, count);
  for (const LmPilot& p : pilots) {
    const Bytes pb = pilot_bytes(p);
    b.insert(b.end(), pb.begin(), pb.end());
  }
  push16(b, length);
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

Bytes roster_file(const LmRoster& r) {
  // An empty roster is the count word alone, with neither a length word nor an event block.
  if (r.pilots.empty()) return Bytes{0, 0};
  return roster_file_raw(static_cast<uint16_t>(r.pilots.size()), r.pilots, static_cast<uint16_t>(r.events.size()),
                         r.events);
}

Bytes best_mission_bytes(const LmBestMission& m) {
  Bytes b(LMK_BEST_MISSION_BYTES, 0);
  lmr_put_str(b, 0, m.name, 16);
  put16(b, 16, lmr_s(m.aircraft));
  put32(b, 18, static_cast<uint32_t>(m.key));
  put16(b, 22, lmr_s(m.kill_points));
  put16(b, 24, lmr_s(m.score));
  put16(b, 26, lmr_s(m.lost));
  // The two arrays lie one after the other, not interleaved: own takes offsets 28 to 35 and flight
  // 36 to 43.
  for (size_t i = 0; i < 4; ++i) {
    put16(b, 28 + 2 * i, lmr_s(m.own[i]));
    put16(b, 36 + 2 * i, lmr_s(m.flight[i]));
  }
  put16(b, 44, lmr_s(m.outcome));
  b[46] = m.side;
  b[47] = m.service;
  b[48] = m.rank;
  b[49] = m.enemy;
  b[50] = m.kind;
  b[51] = m.type;
  b[52] = m.handoff3;
  put16(b, 53, m.day);
  return b;
}

// Reverses best_mission_bytes. An entry that does not fit wholly from at onward throws, while
// bytes behind it are ignored, so entries can be read out of a longer list.
LmBestMission best_mission_from(const Bytes& b, size_t at) {
  if (b.size() < at + LMK_BEST_MISSION_BYTES) throw std::out_of_range("best-mission entry past the end");
  const Bytes r(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + LMK_BEST_MISSION_BYTES));
  LmBestMission m;
  m.name = lmr_get_str(r, 0, 16);
  m.aircraft = lmr_i(get16(r, 16));
  m.key = static_cast<int32_t>(get32(r, 18));
  m.kill_points = lmr_i(get16(r, 22));
  m.score = lmr_i(get16(r, 24));
  m.lost = lmr_i(get16(r, 26));
  for (size_t i = 0; i < 4; ++i) {
    m.own[i] = lmr_i(get16(r, 28 + 2 * i));
    m.flight[i] = lmr_i(get16(r, 36 + 2 * i));
  }
  m.outcome = lmr_i(get16(r, 44));
  m.side = r[46];
  m.service = r[47];
  m.rank = r[48];
  m.enemy = r[49];
  m.kind = r[50];
  m.type = r[51];
  m.handoff3 = r[52];
  m.day = get16(r, 53);
  return m;
}

// Key and score both fall by 50 per step, 900, 850, 800, so entries made with rising k are already
// in descending order. Entry 0 has day 0, later ones 2000 + k.
LmBestMission sample_best_mission(int k) {
  LmBestMission m;
  m.name = "MISSION" + std::to_string(k);
  m.aircraft = static_cast<int16_t>(300 + k);
  m.key = 900 - 50 * k;
  m.kill_points = static_cast<int16_t>(20 + k);
  m.score = static_cast<int16_t>(900 - 50 * k);
  m.lost = static_cast<int16_t>(k);
  for (size_t i = 0; i < 4; ++i) {
    m.own[i] = static_cast<int16_t>(10 * k + static_cast<int>(i));
    m.flight[i] = static_cast<int16_t>(-10 * k - static_cast<int>(i));
  }
  m.outcome = static_cast<int16_t>(k - 1);
  m.side = static_cast<uint8_t>(k % 2);
  m.service = static_cast<uint8_t>(k % 11);
  m.rank = static_cast<uint8_t>(k + 1);
  m.enemy = static_cast<uint8_t>((k + 5) % 11);
  m.kind = static_cast<uint8_t>(k % 4);
  m.type = static_cast<uint8_t>(k + 2);
  m.handoff3 = static_cast<uint8_t>(0xC0 + k);
  m.day = static_cast<uint16_t>(k ? 2000 + k : 0);
  return m;
}

// The count is written as given and may differ from the number of records. Unlike in a roster
// file, nothing follows the records.
Bytes best_list_file(uint16_t count, const std::vector<Bytes>& records) {
  Bytes b;
  push16(b, count);
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

Bytes sim_in_bytes(const LmSimIn& s) {
  Bytes b(13, 0);
  b[0] = s.career_slot;
  b[1] = s.launch;
  b[2] = s.type;
  b[3] = s.byte3;
  put16(b, 4, s.header8);
  b[6] = s.area;
  b[7] = s.flags;
  b[8] = s.service;
  b[9] = s.enemy;
  put16(b, 10, s.aircraft);
  b[12] = s.byte12;
  return b;
}

LmSimIn sim_in_from(const Bytes& b) {
  // Shorter input throws; longer input is accepted and its tail ignored.
  if (b.size() < 13) throw std::out_of_range("hand-off record past the end");
  LmSimIn s;
  s.career_slot = b[0];
  s.launch = b[1];
  s.type = b[2];
  s.byte3 = b[3];
  s.header8 = get16(b, 4);
  s.area = b[6];
  s.flags = b[7];
  s.service = b[8];
  s.enemy = b[9];
  s.aircraft = get16(b, 10);
  s.byte12 = b[12];
  return s;
}

void plant_lm_data_file_names(const TempDir& dir) {
  // Opening a file for writing does not create its folder, so DAT has to exist first. The call
  // does no harm when it is already there.
  std::filesystem::create_directories(dir.path() / "DAT");
  // Roster: read base, ext / write base, ext; then both best lists.
  const std::pair<uint16_t, const char*> names[] = {
      {0x0C29, "ROSTER"}, {0x0C30, "DAT"}, {0x0C37, "ROSTER"}, {0x0C3E, "DAT"},
      {0x0C45, "BESTC"},  {0x0C4C, "DAT"}, {0x0C62, "BESTC"},  {0x0C69, "DAT"},
      {0x0C53, "BESTM"},  {0x0C5B, "DAT"}, {0x0C70, "BESTM"},  {0x0C78, "DAT"},
      {0x0CA0, "HO.DAT"}, {0x0CA7, "HO.DAT"}, {0x0CAE, "RS.DAT"}, {0x0BF8, "rb"},
  };
  // Each text is written with its NUL, so it must end before the next offset: HO.DAT takes seven
  // bytes from 0CA0h to 0CA6h, and the next text starts at 0CA7h.
  for (const auto& [off, text] : names) lmr_put_ds_str(off, text);
}

void put_file(const TempDir& dir, const std::string& rel, const Bytes& bytes) {
  dir.write(rel, std::string(bytes.begin(), bytes.end()));
}

bool has_file(const TempDir& dir, const std::string& rel) { return std::filesystem::is_regular_file(dir.path() / rel); }

// A missing file gives empty bytes, just as an empty file does; has_file tells the two apart.
Bytes file_bytes(const TempDir& dir, const std::string& rel) {
  std::ifstream in(dir.path() / rel, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<LmPilot> roster_in_mem() {
  std::vector<LmPilot> v;
  // Read as signed, so FFFFh counts as -1 and gives an empty list. The loop also stops at 13
  // records, so a count of 20 yields 13 pilots.
  const auto n = static_cast<int16_t>(ds_rd16(LMR_ROSTER_COUNT_AT));
  for (int i = 0; i < n && i < 13; ++i)
    v.push_back(pilot_from(lmr_far_bytes(LMR_ROSTER_AT + static_cast<uint32_t>(i * LMK_PILOT_BYTES), LMK_PILOT_BYTES)));
  return v;
}

Bytes event_block_in_mem(uint16_t length) {
  Bytes b(length);
  for (uint16_t i = 0; i < length; ++i) b[i] = ds_rd8(static_cast<uint16_t>(LMR_EVENTS_AT + i));
  return b;
}

std::vector<LmPilot> best_careers_in_mem() {
  std::vector<LmPilot> v;
  const auto n = static_cast<int16_t>(ds_rd16(LMR_CAREERS_COUNT_AT));
  // At most ten entries are read, whatever the count word says.
  for (int i = 0; i < n && i < 10; ++i)
    v.push_back(pilot_from(lmr_far_bytes(LMR_CAREERS_AT + static_cast<uint32_t>(i * LMK_PILOT_BYTES), LMK_PILOT_BYTES)));
  return v;
}

std::vector<LmBestMission> best_missions_in_mem() {
  std::vector<LmBestMission> v;
  const auto n = static_cast<int16_t>(ds_rd16(LMR_MISSIONS_COUNT_AT));
  for (int i = 0; i < n && i < 10; ++i)
    v.push_back(best_mission_from(lmr_far_bytes(LMR_MISSIONS_AT + static_cast<uint32_t>(i * LMK_BEST_MISSION_BYTES),
                                                LMK_BEST_MISSION_BYTES)));
  return v;
}

// Writes the count and the records without clamping, so r should hold no more than the 13 pilots
// that roster_in_mem reads back. Memory behind the last record keeps its old bytes, and the count
// alone marks the end.
void put_roster_in_mem(const LmRoster& r) {
  ds_wr16(LMR_ROSTER_COUNT_AT, static_cast<uint16_t>(r.pilots.size()));
  for (size_t i = 0; i < r.pilots.size(); ++i)
    lmr_put_far_bytes(LMR_ROSTER_AT + static_cast<uint32_t>(i * LMK_PILOT_BYTES), pilot_bytes(r.pilots[i]));
  // The block starts 24Ah, or 586, bytes below the roster count, so a longer one would overwrite
  // the count written above.
  for (size_t i = 0; i < r.events.size(); ++i) ds_wr8(static_cast<uint16_t>(LMR_EVENTS_AT + i), r.events[i]);
}

void put_best_careers_in_mem(const std::vector<LmPilot>& list) {
  ds_wr16(LMR_CAREERS_COUNT_AT, static_cast<uint16_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i)
    lmr_put_far_bytes(LMR_CAREERS_AT + static_cast<uint32_t>(i * LMK_PILOT_BYTES), pilot_bytes(list[i]));
}

// Keep the list to ten: entry 10 would start at 0115h + 226h = 033Bh, on the first career record.
void put_best_missions_in_mem(const std::vector<LmBestMission>& list) {
  ds_wr16(LMR_MISSIONS_COUNT_AT, static_cast<uint16_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i)
    lmr_put_far_bytes(LMR_MISSIONS_AT + static_cast<uint32_t>(i * LMK_BEST_MISSION_BYTES), best_mission_bytes(list[i]));
}

}  // namespace kit
