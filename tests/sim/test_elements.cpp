// A flight's leader: its first member in list order that is alive and
// not down.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/elements.h"

namespace test_sim_elements {

namespace {

// Byte offsets: the two flag bytes lie in a member's record, the count in the flight's record.
constexpr uint16_t FLAGS26 = 26, FLAGS27 = 27, F_COUNT = 6;

TEST(Elements, LeaderIsTheFirstMemberAliveAndNotDown) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 4}}};
  struct Flags {
    uint8_t b26, b27;
  };
  // OTHER sets every bit that must not matter: BEh is all but bits 0 and 6, FEh all but bit 0.
  constexpr Flags OK{0, 0}, OUT26{0x01, 0}, OUT27{0, 0x01}, DOWN{0x40, 0}, OTHER{0xBE, 0xFE};
  struct Case {
    const char* what;
    std::vector<Flags> members;
    int leader;  // -1: none
  } cases[] = {
      {"all fit: the first", {OK, OK, OK, OK}, 0},
      {"other flag bits do not matter", {OTHER, OK, OK, OK}, 0},
      {"+26 bit 0: not alive", {OUT26, OK, OK, OK}, 1},
      {"+27 bit 0: not alive", {OUT27, OUT26, OK, OK}, 2},
      {"+26 bit 6: down", {DOWN, DOWN, DOWN, OK}, 3},
      {"nobody left", {DOWN, OUT26, OUT27, DOWN}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both flag bytes of all four members are rewritten, so nothing carries over from the case
    // before.
    for (int i = 0; i < 4; ++i) {
      const uint16_t m = w.member(0, i);
      ds_wr8(static_cast<uint16_t>(m + FLAGS26), c.members[static_cast<size_t>(i)].b26);
      ds_wr8(static_cast<uint16_t>(m + FLAGS27), c.members[static_cast<size_t>(i)].b27);
    }
    const uint16_t want = c.leader < 0 ? 0 : w.member(0, c.leader);
    EXPECT_EQ(flight_leader(w.flight(0)), want);
    // Whatever its name suggests, plane_in_formation is expected to be nonzero for the leader
    // alone. With a leader of -1 no index matches, so all four members must give 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plane_in_formation(w.member(0, i)) != 0, i == c.leader) << i;
  }
  // A flight without members has no leader.
  ds_wr16(static_cast<uint16_t>(w.flight(0) + F_COUNT), 0);
  // The count is set to 0 while the member records stay in place, and both functions must then
  // answer 0.
  EXPECT_EQ(flight_leader(w.flight(0)), 0);
  EXPECT_EQ(plane_in_formation(w.member(0, 0)), 0);
}

}  // namespace

}  // namespace test_sim_elements
