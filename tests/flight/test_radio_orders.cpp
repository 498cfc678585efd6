// The radio menu's items: mates within range, the addressee level, the
// contact page, the orders by addressee, the attack items with their target
// entries (plane classes, places, ships in class order) bounded by the
// eight entries and the caller's maximum; and what sending an item does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/radio.h"
#include "flight/radio_menu.h"
#include "kit/kit_radio.h"

namespace test_flight_radio_orders {

namespace {

constexpr uint16_t WHO = 0x5BD0, PAGE = 0x5BCE, LEVEL = 0x5BD2, REPEAT = 0x5BCC, REBUILD = 0x523E;
constexpr uint16_t TARGETS = 0x5B6C;

int16_t word(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void set(uint16_t at, int16_t v) { ds_wr16(at, static_cast<uint16_t>(v)); }

struct Entry {
  int cls, kind;
  int32_t alt;
  int count;
  uint16_t object;
  bool operator==(const Entry&) const = default;
};
Entry entry(int i) {
  const auto e = static_cast<uint16_t>(TARGETS + 12 * i);
  return {ds_rd8(e), ds_rd8(static_cast<uint16_t>(e + 1)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(e + 2))),
          word(static_cast<uint16_t>(e + 8)), ds_rd16(static_cast<uint16_t>(e + 10))};
}

// Countries of side 0 and side 1 in the side table.
constexpr uint8_t OWN = 1, FOE = 2;
uint8_t country_of(uint8_t side) { return side == 0 ? OWN : FOE; }

// The player P leads A (partnered to P), B (free) and C (partnered to B),
// all fighters of side 0 a thousand apart; nothing is spotted yet.
struct Orders : ::testing::Test {
  kit::RadioWorld w;
  uint16_t P = 0, A = 0, B = 0, C = 0;
  uint16_t flight = 0;
  void SetUp() override {
    w.aircraft_type(0, 0, 0, "Zero");
    w.aircraft_type(1, 1, 1, "Kate");
    P = w.plane({});
    A = w.plane({.x = 1000, .partner = P});
    B = w.plane({.x = 2000});
    C = w.plane({.x = 3000});
    ds_wr16(static_cast<uint16_t>(C + 221), B);
    flight = w.flight({P, A, B, C}, 0);
    w.player(P);
    w.class_order({});
    ds_wr8(0x00C0 + OWN, 0);
    ds_wr8(0x00C0 + FOE, 1);
    orders_reset();
  }
  std::vector<int> items(int16_t max = 8) {
    const uint16_t list = w.f().plant(std::vector<uint8_t>(2 * 8 + 2, 0xEE));
    const int16_t n = orders_items(list, max);
    std::vector<int> v;
    for (int16_t i = 0; i < n; ++i) v.push_back(word(static_cast<uint16_t>(list + 2 * i)));
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(list + 2 * n)), n < 9 ? 0xEEEE : 0) << "written past the items";
    return v;
  }
  uint16_t enemy(uint8_t type, int32_t x) {
    const uint16_t e = w.plane({.side = 1, .x = x, .type = type});
    w.spot(P, e);
    return e;
  }
};

TEST_F(Orders, MatesCountOnlyWithinRange) {
  const uint16_t lone = w.plane({});
  const uint16_t far_mate = w.plane({.x = 80000});
  w.flight({lone, far_mate}, 0);
  w.player(lone);
  EXPECT_EQ(items(), std::vector<int>{});
  ds_wr32(static_cast<uint16_t>(far_mate + 4), 79999);
  EXPECT_EQ(items(), (std::vector<int>{69, 70, 71, 72}));
  // Flying from a carrier within reach, in the air: the carrier call, and
  // the addressee raised to at least -1.
  const uint16_t carrier = w.ship(1, 0, 0, 0, 0, 30000);
  const uint16_t fl = ds_rd16(static_cast<uint16_t>(lone + 52));
  ds_wr8(static_cast<uint16_t>(fl + 3), 1);
  ds_wr16(static_cast<uint16_t>(fl + 4), carrier);
  ds_wr32(static_cast<uint16_t>(lone + 12), 1000);
  ds_wr32(static_cast<uint16_t>(far_mate + 4), 80000);
  orders_reset();
  EXPECT_EQ(items(), std::vector<int>{73});
  EXPECT_EQ(word(WHO), -1);
  set(PAGE, 1);
  EXPECT_EQ(items(), std::vector<int>{});
}

TEST_F(Orders, AddresseeLevelAndContactPage) {
  set(LEVEL, 2);
  EXPECT_EQ(items(), (std::vector<int>{46, 47, 48}));
  set(PAGE, 1);
  EXPECT_EQ(items(), (std::vector<int>{46, 47, 48}));
  // Nothing spotted and no bombers: the contact page; the leader's level 1.
  orders_reset();
  EXPECT_EQ(items(), (std::vector<int>{69, 70, 71, 72}));
  EXPECT_EQ(word(WHO), 2);
  EXPECT_EQ(word(LEVEL), 1);
  // An enemy place near: the attack item too.
  w.place(3, country_of(1), 0, 40000);
  orders_reset();
  EXPECT_EQ(items(), (std::vector<int>{69, 70, 71, 72, 49}));
  // Not the leader: no level change, no attack item.
  const uint16_t fl2 = w.flight({A, P, B, C}, 0);
  ds_wr16(0x3B07, fl2);
  for (uint16_t m : {A, P, B, C}) ds_wr16(static_cast<uint16_t>(m + 52), fl2);
  orders_reset();
  EXPECT_EQ(items(), (std::vector<int>{69, 70, 71, 72}));
  EXPECT_EQ(word(LEVEL), 0);
}

TEST_F(Orders, OrdersByAddressee) {
  enemy(0, 20000);
  struct Case {
    int16_t who;
    std::vector<int> want;
    int16_t who_after;
  } cases[] = {
      {-2, {46, 47, 48}, -1},                // choose: partner, others, all
      {2, {64, 80}, 2},                      // all: the targets and the further order
      {0, {51, 54, 55, 59, 61, 49}, 0},      // the partner: the order items
      {1, {64}, 1},                          // the others: the targets
      {5, {}, 5},                            // unknown addressee: nothing
  };
  for (const Case& c : cases) {
    orders_reset();
    set(WHO, c.who);
    EXPECT_EQ(items(), c.want) << c.who;
    EXPECT_EQ(word(WHO), c.who_after) << c.who;
  }
  // Every mate in the state of item 57.
  for (uint16_t m : {A, B, C}) ds_wr16(static_cast<uint16_t>(m + 74), 0x1809);
  orders_reset();
  set(WHO, 0);
  EXPECT_EQ(items(), (std::vector<int>{51, 54, 55, 57, 61, 49}));
  // No free mate: the addressee follows the mates' number, and the further
  // order closes the list.
  ds_wr16(static_cast<uint16_t>(B + 221), P);
  orders_reset();
  EXPECT_EQ(items(), (std::vector<int>{64, 80}));
  EXPECT_EQ(word(WHO), 2);
  // With his own partner and on side 1 the player gets 52 and no 51.
  for (uint16_t m : {P, A, B, C}) ds_wr8(static_cast<uint16_t>(m + 38), 1);
  ds_wr16(static_cast<uint16_t>(P + 221), A);
  ds_wr16(static_cast<uint16_t>(B + 221), 0);
  orders_reset();
  set(WHO, 0);
  for (uint16_t i = 0; i < 6; ++i) ds_wr8(static_cast<uint16_t>(P + 195 + i), 0);
  const uint16_t foe = w.plane({.side = 0, .x = 20000});
  w.spot(P, foe);
  EXPECT_EQ(items(), (std::vector<int>{52, 57, 61, 49}));
}

TEST_F(Orders, BombersAndTheTorpedoOrders) {
  enemy(0, 20000);
  const uint16_t ship = w.ship(2, 4, 0, 1, 0, 30000);
  w.class_order({4});
  // B carries a torpedo; the flight attacks ships (task 3) with that ship
  // first; engaged (+59 bit 0) with a bomber among the mates.
  ds_wr8(static_cast<uint16_t>(B + 27), 0x40);
  ds_wr8(static_cast<uint16_t>(B + 241), 1);
  ds_wr8(static_cast<uint16_t>(flight + 2), 3);
  ds_wr8(static_cast<uint16_t>(flight + 67), 2);
  ds_wr8(static_cast<uint16_t>(flight + 14), 1);
  ds_wr16(static_cast<uint16_t>(flight + 16), ship);
  ds_wr8(static_cast<uint16_t>(flight + 59), 0x01);
  struct Case {
    int16_t who;
    uint8_t ship30;
    std::vector<int> want;
  } cases[] = {
      {1, 0x00, {64, 66, 67, 68}},  // the others carry bombs: every ship, code 66, both torpedo orders
      {1, 0x40, {64, 66, 68}},
      {1, 0xC0, {64, 66}},
      {2, 0x00, {64, 66}},          // all: no further order with a bomber
      {0, 0x00, {51, 54, 55, 59, 61, 49}},  // the partner A is no bomber: the orders
  };
  for (const Case& c : cases) {
    orders_reset();
    set(WHO, c.who);
    ds_wr8(static_cast<uint16_t>(ship + 30), c.ship30);
    EXPECT_EQ(items(), c.want) << c.who << " " << int{c.ship30};
  }
  // A bomber among the partner's mates while not leading: nothing to order.
  ds_wr8(static_cast<uint16_t>(A + 27), 0x40);
  ds_wr8(static_cast<uint16_t>(P + 26), 0x40);
  orders_reset();
  set(WHO, 0);
  EXPECT_EQ(items(), std::vector<int>{});
  EXPECT_EQ(word(WHO), 0);
}

TEST_F(Orders, TargetEntriesByClassPlaceAndShip) {
  enemy(1, 20000);
  enemy(0, -20000);
  enemy(1, 0);
  const uint16_t place = w.place(5, country_of(1), 30000, 0);
  w.place(8, country_of(1), 30000, 0);        // not a radio target kind
  w.place(5, country_of(0), 30000, 0);        // own side
  w.place(5, country_of(1), 49000, 0);        // too far
  const uint16_t cruiser = w.ship(2, 7, 1, 1, 0, 10000);
  const uint16_t carrier = w.ship(3, 4, 1, 1, 0, 12000);
  w.ship(4, 4, 0, 1, 0, 12000);               // not to be strafed: fighters skip it
  w.ship(5, 4, 1, 0, 0, 12000);               // own side
  w.class_order({4, 7});
  set(PAGE, 1);
  set(WHO, 2);
  EXPECT_EQ(items(), (std::vector<int>{64, 64, 65, 65, 65}));
  EXPECT_EQ(entry(0), (Entry{0, 0, 0, 1, 0}));
  EXPECT_EQ(entry(1), (Entry{1, 0, 0, 2, 0}));
  EXPECT_EQ(entry(2), (Entry{5, 2, -10000, 1, place}));
  EXPECT_EQ(entry(3), (Entry{4, 1, -10000, 1, carrier}));
  EXPECT_EQ(entry(4), (Entry{7, 1, -10000, 1, cruiser}));
  // The bearing is relative to the player's heading.
  ds_wr16(static_cast<uint16_t>(P + 20), 0x4000);
  set_target(6, 2, 5, place);
  EXPECT_EQ(word(static_cast<uint16_t>(TARGETS + 12 * 6 + 6)),
            static_cast<int16_t>(word(static_cast<uint16_t>(TARGETS + 12 * 2 + 6)) - 0x4000));
  // Mates with bombs: every ship, as code 66.
  ds_wr8(static_cast<uint16_t>(A + 27), 0x40);
  EXPECT_EQ(targets_list(w.f().plant(std::vector<uint8_t>(16, 0)), 0, 0), 6);
}

TEST_F(Orders, ListsStopAtTheirRoom) {
  for (int i = 0; i < 10; ++i) w.place(2, country_of(1), 1000 * i, 5000);
  set(PAGE, 1);
  set(WHO, 2);
  set(REPEAT, 0x1234);  // the word after the eight entries
  const std::vector<int> eight(8, 65);
  EXPECT_EQ(items(), eight);
  EXPECT_EQ(ds_rd16(REPEAT), 0x1234);
  EXPECT_EQ(items(3), (std::vector<int>{65, 65, 65}));
  EXPECT_EQ(items(0), std::vector<int>{});
}

TEST_F(Orders, SendingChangesLevelOrSends) {
  struct Case {
    int16_t code, level;
    int16_t result, who, page, level_after;
  } cases[] = {
      {46, 2, 0, 0, 1, 0},
      {47, 0, 0, 1, 0, 0},
      {48, 1, 0, 2, 0, 1},
      {49, 1, 0, -2, 0, 2},
      {50, 0, 0, -2, 1, 0},
  };
  for (const Case& c : cases) {
    orders_reset();
    set(LEVEL, c.level);
    set(REBUILD, 0);
    EXPECT_EQ(order_send(static_cast<uint16_t>(c.code), 0), c.result) << c.code;
    EXPECT_EQ(word(WHO), c.who) << c.code;
    EXPECT_EQ(word(PAGE), c.page) << c.code;
    EXPECT_EQ(word(LEVEL), c.level_after) << c.code;
    EXPECT_EQ(word(REBUILD), 1) << c.code;
  }
  // The carrier call.
  EXPECT_EQ(order_send(73, 0), 1);
  EXPECT_NE(ds_rd8(static_cast<uint16_t>(P + 28)) & 0x08, 0);
}

TEST_F(Orders, ContactReportsWithoutContactRepeat) {
  auto report = [&](int16_t code) {
    EXPECT_EQ(order_send(static_cast<uint16_t>(code), 0), 1);
    for (int k = 0; k < 8; ++k) radio_tick();
    return w.bottom_text();
  };
  EXPECT_EQ(report(69), "g5.9");
  EXPECT_EQ(report(70), "g5.10");
  EXPECT_EQ(report(71), "g5.11");
  EXPECT_EQ(report(72), "g5.11");
  EXPECT_EQ(word(REPEAT), 2);
  // Side 1, not leading: 9 + 6 + 3 + the repeat.
  set(REPEAT, 0);
  ds_wr8(static_cast<uint16_t>(P + 38), 1);
  ds_wr8(static_cast<uint16_t>(P + 26), 0x40);  // down: not the flight's leader
  EXPECT_EQ(report(69), "g5.18");
}

}  // namespace

}  // namespace test_flight_radio_orders
