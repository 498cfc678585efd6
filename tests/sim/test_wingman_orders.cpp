// The player's orders to the wingmen and the queries of the radio menu:
// choosing mates, bombers among them, group names, the plane on a tail.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_orders.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/wingman_orders.h"

namespace test_sim_wingman_orders {

namespace {

// Byte offsets into a plane record. They are added to the record's 16-bit data segment address by
// byte(), kit::put8, put16 and put32, so the width of a field comes from the call used, not from
// the name: HEADING and TARGET are words, DIST_TO and TIMER are 32-bit, and the flag fields are
// single bytes.
constexpr uint16_t HEADING = 20, SIDE = 38, FLAGS26 = 26, FLAGS27 = 27, FLAGS28 = 28, FLAGS30 = 30, BITS67 = 67,
                   BITS71 = 71, TIMER = 76, ATTACK_TARGET = 189, ATTACK_KIND = 202, PITCH_TO = 207, BEARING_TO = 209,
                   DIST_TO = 211, TARGET = 215, PAIR_LEADER = 221, CD227 = 227, CD231 = 231, TORPEDO = 241;
// The first three are fixed data segment addresses of variables the orders read or write, while
// AC_CLASS is an offset inside an aircraft type's record and is used through aircraft_u8.
constexpr uint16_t PLAYER = 0x3B09, ORDERS = 0x5BD4, MISSION_KIND = 0x477C, AC_CLASS = 56;
// NAME_BASE is a table of words, one for each kind and two bytes apart, giving the number of the
// kind's first name text. PLURAL is the address of the ending that is added for more than one
// plane.
constexpr uint16_t NAME_BASE = 0x18E6, PLURAL = 0x190E;
// States planted by the constructor at these addresses. FLYING is the starting state of every
// plane, JOIN is where a mate ends up after an attack order that finds no target, and BUSY differs
// from the rest by its flag word.
constexpr uint16_t FLYING = 0x1600, BUSY = 0x1614, JOIN = 0x0430;
// States that the orders put mates into: MANOEUVRE by code 8, CROSS by code 3, BANK by codes 6 and
// 7.
constexpr uint16_t MANOEUVRE = 0x1741, CROSS = 0x1831, BANK = 0x1859;

// Returns the word at offset 84 of the plane, which is itself an address: the tests read memory
// once more through it. What lies there depends on the state: the plane to be covered for CROSS,
// the direction for BANK, the manoeuvre number as a byte for MANOEUVRE.
uint16_t scratch(uint16_t p) { return ds_rd16(static_cast<uint16_t>(p + 74 + 10)); }
uint8_t byte(uint16_t p, uint16_t off) { return ds_rd8(static_cast<uint16_t>(p + off)); }

// The player's flight: the player P, its partner A (pair leader P), B and
// C (pair leader B); flight 1 holds two enemies. Everyone flies a plain
// state, high up; target choice has nothing to do (mission kind 5); the
// limits let every manoeuvre start. Name texts of group 6: kind k's
// numbers begin at 100 k.
struct Orders {
  // Has to stay ahead of w, d and texts, because those are built from it and C++ initialises
  // members in the order of their declaration.
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w;
  kit::PilotDesk d{f};
  kit::FlightRecorder radio;
  kit::RadioTexts names;
  kit::ShellTexts texts{f};
  // The default of four gives two full pairs. Tests that need a crowd or dead members pass more,
  // and the members from index 4 on then get no pair leader unless the test sets one.
  explicit Orders(int own = 4) : w{f, {{.kind = 0, .members = own}, {.kind = 0, .members = 2, .side = 1}}} {
    kit::plant_target_tables(f);
    ds_wr8(MISSION_KIND, 5);
    for (uint16_t s : {FLYING, JOIN, MANOEUVRE, CROSS, BANK}) kit::plant_state(s, {});
    // Flag 0020h is what makes this state differ from the others; a mate in it refuses the orders
    // that would change its state.
    kit::plant_state(BUSY, {.flags = 0x0020});
    kit::plant_mnv_limits(kit::mnv_wide_table());
    kit::plant_mnv_rows();
    // The number of a name is 100 x kind + type, so a group of kind 2 and type 3 is called by text
    // 203.
    for (int k = 0; k < 4; ++k) ds_wr16(static_cast<uint16_t>(NAME_BASE + 2 * k), static_cast<uint16_t>(100 * k));
    f.prog().put_str(PLURAL, "s");
    // ai_order_execute takes no plane argument, so the player has to be known through this word
    // before an order is given.
    ds_wr16(PLAYER, p(0));
    for (int fl = 0; fl < 2; ++fl)
      for (int i = 0; i < (fl == 0 ? own : 2); ++i) {
        // Members of a flight stand 1000 apart on the second axis and the enemies begin at 50000.
        // The player is thus at the origin of that axis, and moving the partner to 20000 makes the
        // distance between them exactly 20000.
        const uint16_t m = w.member(fl, i);
        kit::put_state(m, FLYING);
        kit::BrainWorld::place(m, 0, 1000 * i + 50000 * fl, 20000);
      }
    // Pairs are set only when p(3) exists. The player and B get no leader written here: they lead.
    if (own >= 4) {
      kit::put16(p(1), PAIR_LEADER, p(0));
      kit::put16(p(3), PAIR_LEADER, p(2));
    }
  }
  uint16_t p(int i) const { return w.member(0, i); }
  uint16_t e(int i) const { return w.member(1, i); }
  // Covers the first four members and no more, so the flight must have at least four; the enemies
  // keep their own side.
  void set_side(uint8_t s) const {
    for (int i = 0; i < 4; ++i) kit::put8(p(i), SIDE, s);
  }
  // Enemy i sits on plane v's tail: it targets v from 2000, straight ahead
  // of it, flying v's heading.
  void on_tail(int i, uint16_t v) const {
    kit::put16(e(i), TARGET, v);
    kit::put32(e(i), DIST_TO, 2000);
    kit::put16(e(i), BEARING_TO, 0);
    kit::put16(e(i), PITCH_TO, 0);
    // The heading is copied at the moment of the call. If v turns later, on_tail has to be called
    // again or the two courses no longer agree.
    kit::put16(e(i), HEADING, kit::get16(v, HEADING));
  }
  // A 12-byte target group record.
  uint16_t group(uint8_t type, uint8_t kind, int16_t count, uint16_t target) {
    // Bytes 2 to 7 stay zero. The two words are stored low byte first, and a negative count keeps
    // its bit pattern: -2 becomes FEh, FFh.
    std::vector<uint8_t> g(12, 0);
    g[0] = type;
    g[1] = kind;
    g[8] = static_cast<uint8_t>(count);
    g[9] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    g[10] = static_cast<uint8_t>(target);
    g[11] = static_cast<uint8_t>(target >> 8);
    return f.plant(g);
  }
};

// What the one radio call of an order must carry. A speaker of 0 means that no mate names itself.
struct Answer {
  int16_t index;
  uint16_t speaker;
  int16_t flag;
};

// Demands exactly one queued call and exactly one composed name text. The ASSERT lines leave only
// this helper, so a caller goes on with its own checks even after a failure here.
void expect_answer(const Orders& g, const Answer& want, const std::string& text = "") {
  const auto calls = g.radio.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], want.index);
  EXPECT_EQ(calls[0].args[2], want.flag);
  std::vector<uint8_t> rec = calls[0].record;
  // The speaker's address is stored low byte first in bytes 22 and 23; the shift binds tighter
  // than the OR.
  EXPECT_EQ(rec[22] | rec[23] << 8, want.speaker);
  // A name text is expected even from orders that name nothing: it is then the empty string, the
  // default of the text parameter.
  ASSERT_EQ(g.names.texts().size(), 1u);
  EXPECT_EQ(g.names.texts()[0], text);
  // Without a name the whole record must match. With one, the pointer to the text differs from run
  // to run of the table, so its four bytes are blanked before the comparison and the text itself
  // has been compared above.
  if (text.empty()) {
    EXPECT_EQ(rec, kit::radio_record(want.speaker));
  } else {
    for (int k = 14; k < 18; ++k) rec[static_cast<size_t>(k)] = 0;  // the name text's far pointer
    EXPECT_EQ(rec, kit::radio_record(want.speaker));
  }
}

// ---- The order table ----------------------------------------------------------

TEST(AiOrderExecute, EachCodeActsOnTheChosenMatesAndAnswersForTheSide) {
  // One order in one situation. The setup changes a fresh world, the order is executed, the radio
  // answer is compared, and check then looks at the planes, including those that should have been
  // left alone.
  struct Case {
    const char* what;
    // The mates are chosen as mates_of does it: 0 takes the partner A, 1 takes B and C, 2 takes
    // all three.
    int16_t code, who;
    std::function<void(Orders&)> setup;
    // For code 4 the pair 8, 1 means answer 8 for side 0 and 9 for side 1; for code 6 the pair 10,
    // 2 means 10 and 12. A step of 0 gives both sides the same answer.
    int16_t index, side_step;  // the answer: index + side_step x the player's side
    int speaker;               // index of the member in the flight, -1 none
    int16_t flag;
    std::function<void(Orders&)> check;
  };
  // Code 3 has four outcomes: 2 when nobody is on the player's tail, 5 when the partner crosses to
  // help, 3 when it is too far away, and 4 when its state does not let it go.
  const Case cases[] = {
      {"3: partner at 20000, nobody on the tail", '3', 0,
       [](Orders& g) { kit::BrainWorld::place(g.p(1), 0, 20000, 20000); }, 2, 0, 1, 1,
       [](Orders& g) { EXPECT_EQ(kit::state_of(g.p(1)), FLYING); }},
      {"3: partner at 20000 crosses to the player's attacker", '3', 0,
       [](Orders& g) {
         // Exactly 20000 from the player is the last distance at which the partner still comes;
         // the next row moves it one unit further and is refused.
         kit::BrainWorld::place(g.p(1), 0, 20000, 20000);
         g.on_tail(1, g.p(0));
       },
       5, 0, 1, 1,
       [](Orders& g) {
         EXPECT_EQ(kit::state_of(g.p(1)), CROSS);
         // The mate is given the attacker as its target, while the scratch area remembers whom it
         // covers, here the player.
         EXPECT_EQ(static_cast<uint16_t>(kit::get16(g.p(1), TARGET)), g.e(1));
         EXPECT_EQ(ds_rd16(scratch(g.p(1))), g.p(0));
       }},
      {"3: partner at 20001 is too far", '3', 0,
       [](Orders& g) {
         kit::BrainWorld::place(g.p(1), 0, 20001, 20000);
         g.on_tail(1, g.p(0));
       },
       3, 0, 1, 1, [](Orders& g) { EXPECT_EQ(kit::state_of(g.p(1)), FLYING); }},
      {"3: a busy partner", '3', 0,
       [](Orders& g) {
         // The partner keeps its place 1000 away, so distance cannot be the reason for the
         // refusal.
         kit::put_state(g.p(1), BUSY);
         g.on_tail(1, g.p(0));
       },
       4, 0, 1, 1, [](Orders& g) { EXPECT_EQ(kit::state_of(g.p(1)), BUSY); }},
      {"4: the mate with an attacker answers", '4', 2, [](Orders& g) { g.on_tail(0, g.p(2)); }, 8, 1, 2, 1,
       [](Orders& g) {
         // Bit 0 is set in both fields of the mate that has an attacker, and it is this mate, not
         // the first in the list, that answers. Its neighbours keep both bits clear.
         EXPECT_EQ(byte(g.p(2), BITS67) & 1, 1);
         EXPECT_EQ(byte(g.p(2), BITS71) & 1, 1);
         EXPECT_EQ(byte(g.p(1), BITS67) & 1, 0);
         EXPECT_EQ(byte(g.p(3), BITS71) & 1, 0);
       }},
      {"5: nobody on a tail, the first mate answers", '5', 1, [](Orders&) {}, 6, 1, 2, 1,
       [](Orders& g) { EXPECT_EQ(byte(g.p(2), BITS67) & 1, 0); }},
      {"6: bank one way", '6', 0, [](Orders&) {}, 10, 2, 1, 0,
       [](Orders& g) {
         EXPECT_EQ(kit::state_of(g.p(1)), BANK);
         // The direction is left as the first scratch word: 1 for code 6, 0 for code 7.
         EXPECT_EQ(ds_rd16(scratch(g.p(1))), 1);
       }},
      {"7: bank the other way", '7', 1, [](Orders&) {}, 11, 2, 2, 0,
       [](Orders& g) {
         EXPECT_EQ(kit::state_of(g.p(2)), BANK);
         EXPECT_EQ(ds_rd16(scratch(g.p(2))), 0);
         // B and C were both addressed, but a bank order is taken by the first mate alone.
         EXPECT_EQ(kit::state_of(g.p(3)), FLYING);
       }},
      {"8: every mate manoeuvres, a trailing one the other way", '8', 2,
       [](Orders& g) { kit::put8(g.p(3), FLAGS26, 0x80); }, 14, 0, -1, 1,
       [](Orders& g) {
         for (int i = 1; i <= 3; ++i) {
           EXPECT_EQ(kit::state_of(g.p(i)), MANOEUVRE);
           // The top bit of the byte at 26 marks C as trailing, which turns manoeuvre 11 into 12.
           EXPECT_EQ(ds_rd8(scratch(g.p(i))), i == 3 ? 12 : 11);
         }
       }},
      {"9: the partner engages", '9', 0, [](Orders& g) { kit::put32(g.p(1), TIMER, 777); }, 15, 1, 1, 1,
       [](Orders& g) {
         // The loop below presets attack kind 3 and counter 7, and the setup a timer of 777, so
         // each expected value here is a real change and not a leftover.
         EXPECT_EQ(byte(g.p(1), ATTACK_KIND), 0);
         EXPECT_EQ(kit::get32(g.p(1), CD231), 50000);
         EXPECT_EQ(byte(g.p(1), FLAGS27), 0x10);
         EXPECT_EQ(kit::get32(g.p(1), TIMER), 0);
       }},
      {";: the first other mate engages", ';', 1, [](Orders&) {}, 17, 1, 2, 1,
       [](Orders& g) {
         EXPECT_EQ(kit::get32(g.p(2), CD231), 50000);
         // C still has the preset 7, which shows that the order stopped after the first mate.
         EXPECT_EQ(kit::get32(g.p(3), CD231), 7);
       }},
      {";: a busy mate only has its timer cleared", ';', 0,
       [](Orders& g) {
         kit::put_state(g.p(1), BUSY);
         kit::put32(g.p(1), TIMER, 777);
       },
       19, 1, 1, 1,
       [](Orders& g) {
         // The presets survive: a busy mate gets no attack kind, no counter and no flag, yet its
         // timer goes from 777 to 0.
         EXPECT_EQ(byte(g.p(1), ATTACK_KIND), 3);
         EXPECT_EQ(kit::get32(g.p(1), CD231), 7);
         EXPECT_EQ(byte(g.p(1), FLAGS27), 0);
         EXPECT_EQ(kit::get32(g.p(1), TIMER), 0);
       }},
      {":: every mate engages and chooses a target", ':', 1, [](Orders&) {}, 21, 0, 2, 1,
       [](Orders& g) {
         for (int i = 2; i <= 3; ++i) {
           EXPECT_EQ(kit::get32(g.p(i), CD231), 50000);
           EXPECT_EQ(byte(g.p(i), FLAGS27), 0x10);
           EXPECT_EQ(byte(g.p(i), FLAGS28), 0);  // target choice ran
         }
         // The partner is outside choice 1, so its preset 1 has to remain.
         EXPECT_EQ(byte(g.p(1), FLAGS28), 1);
       }},
      {"<: the same with the other answer", '<', 2, [](Orders&) {}, 22, 0, 1, 1,
       [](Orders& g) { EXPECT_EQ(byte(g.p(1), FLAGS27), 0x10); }},
      {"=: disengage, orders no longer in force", '=', 2,
       [](Orders& g) {
         ds_wr16(ORDERS, 1);
         // 50h is the engage bit 10h together with 40h. Disengaging must take away the first and
         // leave the second, which gives 40h.
         for (int i = 1; i <= 3; ++i) kit::put8(g.p(i), FLAGS27, 0x50);
       },
       23, 1, 1, 1,
       [](Orders& g) {
         EXPECT_EQ(ds_rd16(ORDERS), 0);
         for (int i = 1; i <= 3; ++i) {
           EXPECT_EQ(kit::get32(g.p(i), CD227), 50000);
           EXPECT_EQ(byte(g.p(i), FLAGS27), 0x40);
         }
       }},
      {"C: orders lifted, +30 bit 3 at once", 'C', 2, [](Orders&) { ds_wr16(ORDERS, 1); }, 26, 0, 1, 0,
       [](Orders& g) {
         EXPECT_EQ(ds_rd16(ORDERS), 0);
         for (int i = 1; i <= 3; ++i) EXPECT_EQ(byte(g.p(i), FLAGS30), 0x08);
       }},
      {"D: +30 bit 4", 'D', 1, [](Orders&) {}, 27, 0, 2, 0,
       [](Orders& g) {
         // Choice 1 leaves the partner out, so its flags stay clear.
         EXPECT_EQ(byte(g.p(1), FLAGS30), 0);
         EXPECT_EQ(byte(g.p(3), FLAGS30), 0x10);
       }},
      {"P: orders in force", 'P', 2, [](Orders&) {}, 81, 0, -1, 1,
       [](Orders&) { EXPECT_EQ(ds_rd16(ORDERS), 1); }},
  };
  for (int side : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", side " << side);
      // Built anew for every row and side, so no state, radio call or name text carries over into
      // the next row.
      Orders g;
      g.set_side(static_cast<uint8_t>(side));
      for (int i = 1; i <= 3; ++i) {
        // Values that are not zero, so a field that was cleared can be told from one that was
        // never touched. They are written before the row's setup, which may overwrite them.
        kit::put8(g.p(i), ATTACK_KIND, 3);
        kit::put32(g.p(i), CD231, 7);
        kit::put8(g.p(i), FLAGS28, 1);
      }
      c.setup(g);
      ai_order_execute(c.code, c.who, 0);
      expect_answer(g, {static_cast<int16_t>(c.index + c.side_step * side), c.speaker < 0 ? uint16_t{0} : g.p(c.speaker),
                        c.flag});
      c.check(g);
    }
}

TEST(AiOrderExecute, AttackOrdersSendTheMatesAfterTheGroupAndBombersJettisonFirst) {
  // Rows give the order, the target group and what the chosen mates must end up with. The name
  // follows from 100 x kind + type: type 0 of kind 1 is text 100, and a count of 3 adds the
  // ending, giving "group 100s".
  struct Case {
    const char* what;
    int16_t code, who;
    uint8_t type, kind;
    int16_t count;
    // Decides between the two orders on planes: without ordnance the attack kind is 4 and the
    // answer 25, with it they are 6 and 86. The ship order also runs with ordnance but still
    // answers 25.
    bool ordnance;    // mate C carries ordnance
    uint8_t attack;   // the attack kind set
    int16_t answer;
    bool speaker;     // the first mate names itself (not for all mates)
    std::string name;
  } cases[] = {
      {"@ on a ship group", '@', 1, 3, 2, 1, true, 6, 25, true, "ship 203"},
      {"A on two planes", 'A', 1, 3, 0, 2, false, 4, 25, true, "plane 3s"},
      {"A on planes: a bomber jettisons", 'A', 1, 5, 0, 1, true, 6, 86, true, "plane 5"},
      {"B to all mates names no speaker", 'B', 2, 0, 1, 3, false, 5, 25, false, "group 100s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Orders g;
    g.texts.set(6, 203, "ship 203");
    g.texts.set(6, 3, "plane 3");
    g.texts.set(6, 5, "plane 5");
    g.texts.set(6, 100, "group 100");
    // Starts in force so that the order can be seen to lift it.
    ds_wr16(ORDERS, 1);
    for (int i = 1; i <= 3; ++i) kit::put8(g.p(i), FLAGS27, 0x20);
    // Adds the ordnance bit 40h and keeps the 20h given to all mates, because that bit is checked
    // afterwards.
    if (c.ordnance) kit::put8(g.p(3), FLAGS27, 0x60);
    const uint16_t target = g.e(1);
    ai_order_execute(c.code, c.who, g.group(c.type, c.kind, c.count, target));
    expect_answer(g, {c.answer, c.speaker ? g.p(c.who == 2 ? 1 : 2) : uint16_t{0}, 1}, c.name);
    EXPECT_EQ(ds_rd16(ORDERS), 0);
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      // Choice 2 sends all three mates, choice 1 only B and C; the partner must then keep its zero
      // fields, its 20h bit and its state.
      const bool sent = c.who == 2 || i >= 2;
      EXPECT_EQ(byte(g.p(i), ATTACK_KIND), sent ? c.attack : 0);
      EXPECT_EQ(kit::get32(g.p(i), CD227), sent ? 250000 : 0);
      EXPECT_EQ(static_cast<uint16_t>(kit::get16(g.p(i), ATTACK_TARGET)), sent ? target : 0);
      // Masked to bit 20h, so this check says nothing about what becomes of the ordnance bit.
      EXPECT_EQ(byte(g.p(i), FLAGS27) & 0x20, sent ? 0 : 0x20);
      EXPECT_EQ(kit::state_of(g.p(i)), sent ? JOIN : FLYING);  // combat thought again: no target, so it rejoins
    }
  }
}

// Choice 0 means the partner alone, and 40h in its byte at 26 marks it as down, so the list of
// mates is empty. Some codes then stop before any effect, even on the orders word; others still
// queue their answer with speaker 0.
TEST(AiOrderExecute, WithoutAMateOrdersOnTheFirstMateDoNothingAndTheOthersNameNoSpeaker) {
  // The player's partner is down: order addressed to it find no mate.
  for (int16_t code : {'3', '4', '5', '6', '7', '9', ';', '2', 'Q'}) {
    SCOPED_TRACE(static_cast<char>(code));
    Orders g;
    kit::put8(g.p(1), FLAGS26, 0x40);
    ds_wr16(ORDERS, 1);
    // Has to be taken after the setup, since it compares memory with this moment. The 400h bytes
    // below dg_sp are left out of the comparison because the call may use them as its stack.
    const kit::DsCanary canary;
    ai_order_execute(code, 0, 0);
    EXPECT_TRUE(g.radio.calls().empty());
    EXPECT_TRUE(canary.changed({{static_cast<uint16_t>(dg_sp - 0x400), 0x400}}).empty());
  }
  struct Case {
    int16_t code, answer, flag;
  } named[] = {{'8', 14, 1}, {':', 21, 1}, {'<', 22, 1}, {'=', 23, 1}, {'C', 26, 0}, {'D', 27, 0}, {'P', 81, 1}};
  for (const Case& c : named) {
    SCOPED_TRACE(static_cast<char>(c.code));
    Orders g;
    kit::put8(g.p(1), FLAGS26, 0x40);
    ai_order_execute(c.code, 0, 0);
    expect_answer(g, {c.answer, 0, c.flag});
  }
  Orders g;
  // Type 7 of kind 0 is text 7, and a count of 1 adds no ending.
  g.texts.set(6, 7, "lone");
  kit::put8(g.p(1), FLAGS26, 0x40);
  ai_order_execute('A', 0, g.group(7, 0, 1, g.e(0)));
  expect_answer(g, {25, 0, 1}, "lone");
}

TEST(AiOrderExecute, AtMostFiveMatesTakeAnOrder) {
  // Seven mates are available for the order, and the first five in flight order get the engage
  // bit; members 6 and 7 keep 0.
  Orders g(8);
  ai_order_execute(':', 2, 0);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(byte(g.p(i), FLAGS27), i <= 5 ? 0x10 : 0) << i;
}

// ---- Queries ----------------------------------------------------------------

TEST(MatesOf, PartnerOthersOrAllOfTheLiveMatesInFlightOrder) {
  // Flight: P, A (leader P), B, C (leader B), D down, E out of the fight.
  Orders g(6);
  kit::put8(g.p(4), FLAGS26, 0x40);
  kit::put8(g.p(5), FLAGS27, 0x01);
  // D names the player as its leader just as A does, so it would compete for the place of partner
  // if it were not down.
  kit::put16(g.p(4), PAIR_LEADER, g.p(0));
  // Mode 0 gives the partner, 1 the others without the partner, 2 everyone, and -1 gives the same
  // as 2. For C the partner is its leader B, so mode 1 returns P and A: the player counts as a
  // mate of its wingmen.
  struct Case {
    int plane;
    int16_t mode;
    std::vector<int> want;
  } cases[] = {
      {0, 0, {1}}, {0, 1, {2, 3}}, {0, 2, {1, 2, 3}}, {0, -1, {1, 2, 3}},
      {2, 0, {3}},  // the mate it leads
      {3, 0, {2}},  // its own leader
      {3, 1, {0, 1}},
  };
  // Room for eight addresses. The filler makes a slot that was not written read as EEEEh instead
  // of a plausible plane.
  const uint16_t out = g.f.plant(std::vector<uint8_t>(16, 0xEE));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.plane << " mode " << c.mode);
    EXPECT_EQ(mates_of(g.p(c.plane), c.mode, out), static_cast<int16_t>(c.want.size()));
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 2 * k)), g.p(c.want[k]));
  }
}

TEST(MatesHaveBombers, AnyMateNotAPureFighterAndTheTorpedoFlag) {
  // A: a pure fighter (class 0, no ordnance); B: class 2 without ordnance;
  // C: a fighter carrying a torpedo.
  Orders g;
  // Types 0, 1 and 2 get classes 0, 2 and 4, so type 0 is the fighter and type 1 the plane that is
  // no fighter by class alone.
  for (int s = 0; s < 3; ++s) g.d.aircraft_u8(s, AC_CLASS, static_cast<uint8_t>(2 * s));
  kit::PilotDesk::set_type(g.p(1), 0);
  kit::PilotDesk::set_type(g.p(2), 1);
  kit::PilotDesk::set_type(g.p(3), 0);
  // The ordnance bit. With it even a class 0 plane no longer counts as a pure fighter, which is
  // why C makes the answer 1.
  kit::put8(g.p(3), FLAGS27, 0x40);
  kit::put8(g.p(3), TORPEDO, 1);
  const uint16_t flag = g.f.plant({0x07, 0x00});
  // Plane 3 in mode 0 sees only B, so there are bombers but no torpedo; plane 2 in mode 0 sees
  // only C, so both are 1.
  struct Case {
    int plane;
    int16_t mode, bombers, torpedo;
  } cases[] = {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 1, 1}, {3, 0, 1, 0}, {2, 0, 1, 1}, {2, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.plane << " mode " << c.mode);
    // Set to 7 each time, so that a result of 0 must have been written too and cannot come from
    // the row before.
    ds_wr16(flag, 7);
    EXPECT_EQ(mates_have_bombers(g.p(c.plane), c.mode, flag), c.bombers);
    EXPECT_EQ(ds_rd16(flag), c.torpedo);
    // The flag's address may be 0; the answer about bombers is then the same.
    EXPECT_EQ(mates_have_bombers(g.p(c.plane), c.mode, 0), c.bombers);
  }
}

TEST(AircraftName, TextByTypeAndKindWithThePluralEnding) {
  Orders g;
  g.texts.set(6, 4, "Fighter");
  g.texts.set(6, 302, "Cargo");
  // Kind 3, type 2 reads text 302. The ending is added from a count of 2 up; 0 and -2 stay
  // singular, so the count is compared as a signed number.
  struct Case {
    uint8_t type, kind;
    int16_t count;
    std::string want;
  } cases[] = {{4, 0, 1, "Fighter"}, {4, 0, 2, "Fighters"}, {4, 0, 0, "Fighter"},
               {4, 0, -2, "Fighter"}, {2, 3, 9, "Cargos"}};
  // The filler has no zero byte, so the end of the string must be written by the call.
  const uint16_t out = g.f.plant(std::vector<uint8_t>(32, 0xEE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    const far_ptr o = make_far(cur_dgroup, out);
    EXPECT_EQ(aircraft_name(g.group(c.type, c.kind, c.count, 0), o), o);
    EXPECT_EQ(g.f.prog().str_at(out), c.want);
  }
}

TEST(AttackerOnTail, DistanceFrontHalfPitchAndCourseWindows) {
  Orders g;
  const uint16_t v = g.p(0), a = g.e(0), b = g.e(1);
  struct Case {
    const char* what;
    // The attacker's course is its heading plus the bearing to its target, compared with v's
    // heading. The bearing rows therefore change both values together: 5000h - 4000h = 1000h keeps
    // the course difference at zero and tests the bearing alone. In the last row 7F00h and 8100h
    // are only 200h apart, as angles wrap at 16 bits.
    int16_t v_heading, a_heading, bearing, pitch;
    int32_t dist;
    bool found;
  } cases[] = {
      {"9999", 0x1000, 0x1000, 0, 0, 9999, true},
      {"10000", 0x1000, 0x1000, 0, 0, 10000, false},
      {"bearing -4000h", 0x1000, 0x5000, -0x4000, 0, 100, true},
      {"bearing 3FFFh", 0x1000, -0x2FFF, 0x3FFF, 0, 100, true},
      {"bearing 4000h", 0x1000, -0x3000, 0x4000, 0, 100, false},
      {"bearing -4001h", 0x1000, 0x5001, -0x4001, 0, 100, false},
      {"pitch -3000h", 0x1000, 0x1000, 0, -0x3000, 100, true},
      {"pitch 2FFFh", 0x1000, 0x1000, 0, 0x2FFF, 100, true},
      {"pitch 3000h", 0x1000, 0x1000, 0, 0x3000, 100, false},
      {"course +2FFFh", 0x1000, 0x3FFF, 0, 0, 100, true},
      {"course -2FFFh", 0x1000, -0x1FFF, 0, 0, 100, true},
      {"course +3000h", 0x1000, 0x4000, 0, 0, 100, false},
      {"course -3000h", 0x1000, -0x2000, 0, 0, 100, false},
      {"course across 8000h", 0x7F00, -0x7F00, 0, 0, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::put16(v, HEADING, c.v_heading);
    kit::put16(a, TARGET, v);
    kit::put32(a, DIST_TO, c.dist);
    kit::put16(a, HEADING, c.a_heading);
    kit::put16(a, BEARING_TO, c.bearing);
    kit::put16(a, PITCH_TO, c.pitch);
    EXPECT_EQ(attacker_on_tail(v), c.found ? a : 0);
  }
  // Another target, then the first of two in plane_list order.
  kit::put16(a, TARGET, g.p(1));
  EXPECT_EQ(attacker_on_tail(v), 0);
  g.on_tail(0, v);
  g.on_tail(1, v);
  EXPECT_EQ(attacker_on_tail(v), a);
  kit::put32(a, DIST_TO, -1);  // a negative distance is near
  EXPECT_EQ(attacker_on_tail(v), a);
  // A plane that targets v but is out of range does not end the search; the next one is still
  // found.
  kit::put32(a, DIST_TO, 20000);
  EXPECT_EQ(attacker_on_tail(v), b);
}

TEST(AliveCount, MembersNotDown) {
  // Of five members, two are marked down, one by bit 01h and one by 40h of the byte at 26, which
  // leaves three. The bit at 27 that keeps a plane out of mates_of does not matter here.
  Orders g(5);
  kit::put8(g.p(1), FLAGS26, 0x01);
  kit::put8(g.p(2), FLAGS26, 0x40);
  kit::put8(g.p(3), FLAGS27, 0x01);  // out of the fight, but not down
  EXPECT_EQ(alive_count(g.w.flight(0)), 3);
  EXPECT_EQ(alive_count(g.w.flight(1)), 2);
}

TEST(CesCheck, ReportsTheBitmapModuleAtLine65) {
  Orders g;
  const char name[] = "CESMOD";
  // sizeof counts the terminating zero as well, so the module name is planted as a complete
  // string.
  for (uint32_t k = 0; k < sizeof name; ++k) lin_wr8(0x3BE10 + k, static_cast<uint8_t>(name[k]));
  // The check ends the program, so it runs inside f.run, which hands back the exit code and the
  // console text for inspection.
  const kit::Stop s = g.f.run([] { ces_check(); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_NE(s.console.find(std::string("CESMOD:65 ") + kit::SYNTH_ASSERT_DEFAULT), std::string::npos) << s.console;
}

}  // namespace

}  // namespace test_sim_wingman_orders
