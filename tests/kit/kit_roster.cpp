/*
 * Builds rosters from short descriptions, puts them into game memory and the roster file, and
 * reads both back for checking. The events of all pilots share one block, in which a pilot holds
 * only an offset and a count. roster_of() lays the block out, put_roster() sends one roster to
 * both places, and roster_now() and read_roster_file() bring it back. The file reader judges sizes
 * and counts only; roster_fault() judges slots and offsets, so a full check takes both.
 */
#include "kit/kit_roster.h"

#include <algorithm>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_lm.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

constexpr uint16_t KRO_PILOT_AT = 0x4754;
constexpr size_t KRO_BLOCK_MAX = 512, KRO_ROSTER_MAX = 13, KRO_BEST_MAX = 10;

// Shared by both best lists; `from` decodes the record at a byte offset. The size must match
// exactly, so a file of just a zero count gives an empty list, not nullopt.
template <typename T, typename F>
std::optional<std::vector<T>> kro_best_list(const Bytes& file, size_t rec, F from) {
  if (file.size() < 2) return std::nullopt;
  const size_t n = get16(file, 0);
  if (n > KRO_BEST_MAX || file.size() != 2 + n * rec) return std::nullopt;
  std::vector<T> v;
  for (size_t i = 0; i < n; ++i) v.push_back(from(file, 2 + i * rec));
  return v;
}

}  // namespace

LmRoster roster_of(const std::vector<RosterPilot>& pilots) {
  LmRoster r;
  for (size_t i = 0; i < pilots.size(); ++i) {
    LmPilot p = sample_pilot(static_cast<int>(i));
    p.name = pilots[i].name;
    p.label = pilots[i].label;
    p.status = pilots[i].status;
    p.slot = static_cast<int8_t>(i);
    // Taken before this pilot's events are appended, so lists of 3, 0 and 2 bytes get offsets 0, 3
    // and 3 in a block of 5.
    p.event_off = static_cast<uint16_t>(r.events.size());
    // The count is one byte, so a described list may hold at most 255 events.
    p.event_count = static_cast<uint8_t>(pilots[i].events.size());
    r.events.insert(r.events.end(), pilots[i].events.begin(), pilots[i].events.end());
    r.pilots.push_back(p);
  }
  return r;
}

void put_roster(const TempDir& dir, const LmRoster& r) {
  put_roster_in_mem(r);
  put_file(dir, LMK_ROSTER_FILE, roster_file(r));
}

void plant_roster_module_text() { put_far_str(make_far(0x4D4C, 0), lm_module_text(0x4D4C)); }

void put_current_pilot(const LmPilot& p) {
  const Bytes b = pilot_bytes(p);
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(KRO_PILOT_AT + i), b[i]);
}

LmPilot current_pilot() {
  Bytes b(LMK_PILOT_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = ds_rd8(static_cast<uint16_t>(KRO_PILOT_AT + i));
  return pilot_from(b);
}

// The block's length is not read but summed from the pilots' counts, and capped so that broken
// counts cannot ask for more than 512 bytes. roster_fault() still reports them, as it sums the
// counts again.
LmRoster roster_now() {
  LmRoster r;
  r.pilots = roster_in_mem();
  size_t length = 0;
  for (const LmPilot& p : r.pilots) length += p.event_count;
  r.events = event_block_in_mem(static_cast<uint16_t>(length < KRO_BLOCK_MAX ? length : KRO_BLOCK_MAX));
  return r;
}

std::optional<LmRoster> read_roster_file(const Bytes& file, std::string* fault) {
  // Writes the reason only when the caller wants one; after a successful read *fault is unchanged.
  auto refuse = [fault](const std::string& why) {
    if (fault) *fault = why;
    return std::optional<LmRoster>{};
  };
  if (file.size() < 2) return refuse("no count");
  const size_t n = get16(file, 0);
  if (n > KRO_ROSTER_MAX) return refuse("count " + std::to_string(n));
  LmRoster r;
  // With no pilots the file may end after the count or carry up to two more bytes, whose value is
  // not looked at.
  if (n == 0) return file.size() <= 4 ? std::optional<LmRoster>{r} : refuse("bytes after an empty roster");
  const size_t pilots_end = 2 + n * LMK_PILOT_BYTES;
  // Makes sure that all pilots and the length word are there before any of them is decoded.
  if (file.size() < pilots_end + 2) return refuse("short");
  for (size_t i = 0; i < n; ++i) r.pilots.push_back(pilot_from(file, 2 + i * LMK_PILOT_BYTES));
  const size_t length = get16(file, pilots_end);
  if (file.size() != pilots_end + 2 + length) return refuse("block of " + std::to_string(length) + " bytes");
  r.events.assign(file.begin() + static_cast<std::ptrdiff_t>(pilots_end + 2), file.end());
  return r;
}

// Reports the first break only. `at` is where the next list must start, so a gap or an overlap
// shows at the pilot after it.
std::string roster_fault(const LmRoster& r) {
  size_t at = 0;
  for (size_t i = 0; i < r.pilots.size(); ++i) {
    const LmPilot& p = r.pilots[i];
    if (p.slot != static_cast<int8_t>(i)) return "slot " + std::to_string(i) + " holds +32 " + std::to_string(p.slot);
    if (p.event_off != at)
      return "slot " + std::to_string(i) + " list at " + std::to_string(p.event_off) + ", not " + std::to_string(at);
    at += p.event_count;
  }
  if (at > KRO_BLOCK_MAX) return "lists of " + std::to_string(at) + " bytes";
  if (r.events.size() != at) return "block of " + std::to_string(r.events.size()) + ", lists " + std::to_string(at);
  return "";
}

// Both ends are cut to the block, so a bad offset gives a short or empty list: offset 8 and count
// 5 in a block of 10 give two bytes.
std::vector<Bytes> event_lists(const LmRoster& r) {
  std::vector<Bytes> lists;
  for (const LmPilot& p : r.pilots) {
    const size_t from = std::min<size_t>(p.event_off, r.events.size());
    const size_t to = std::min<size_t>(from + p.event_count, r.events.size());
    lists.emplace_back(r.events.begin() + static_cast<std::ptrdiff_t>(from),
                       r.events.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return lists;
}

std::optional<std::vector<LmPilot>> read_best_careers_file(const Bytes& file) {
  return kro_best_list<LmPilot>(file, LMK_PILOT_BYTES, [](const Bytes& b, size_t at) { return pilot_from(b, at); });
}

std::optional<std::vector<LmBestMission>> read_best_missions_file(const Bytes& file) {
  return kro_best_list<LmBestMission>(file, LMK_BEST_MISSION_BYTES,
                                      [](const Bytes& b, size_t at) { return best_mission_from(b, at); });
}

}  // namespace kit
