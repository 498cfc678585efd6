// The emulated keyboard: the plain BIOS keyboard, the programs' handler on
// their own (synthetic) tables with the BIOS buffer, the flight program's
// key queue and quit requests, the Ctrl+Esc break hooks, direction bits,
// focus loss, and scripted keys reaching a running program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kbd.h"
#include "dos/platform.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_enh.h"
#include "kit/kit_input.h"
#include "kit/kit_prog.h"

namespace test_dos_kbd {

namespace {

using kit::dev_key;
using namespace kit::scan;
using Words = std::vector<uint16_t>;

// The shift flags and the key buffer are BIOS data at linear addresses, outside the program's data
// segment, so they outlast a change of program.
uint8_t flags() { return lin_rd8(MM_SHIFT_FLAGS); }
void set_flags(uint8_t f) { lin_wr8(MM_SHIFT_FLAGS, f); }
// Equal head and tail mean an empty buffer. 1Eh is the offset of its first slot.
void empty_buffer() {
  lin_wr16(MM_KBD_HEAD, 0x1E);
  lin_wr16(MM_KBD_TAIL, 0x1E);
}
// Feeds raw keyboard bytes as hex text. A release is the press code with bit 7 set, so "1E 9E" is
// one full tap of the A key.
void send(const std::string& hex) {
  for (uint8_t b : kit::bytes(hex)) kbd_host_byte(b);
}
// The key word the handler makes from the synthetic tables.
uint16_t word(uint8_t sc, uint8_t ch) { return static_cast<uint16_t>(sc << 8 | ch); }
// Expected words are looked up in the same key data that the planted tables come from, so the
// tests do not depend on which characters those tables hold.
uint16_t plain(uint8_t sc) { return word(sc, dev_key(sc).ascii); }
uint16_t shifted(uint8_t sc) { return word(sc, dev_key(sc).shifted); }

// A synthetic program with the keyboard tables planted; the handler is not
// installed yet.
class Kbd : public ::testing::Test {
 protected:
  // prog is built before this body runs, as planting the tables writes to its data segment. The
  // tables, flags and buffer are set after platform_prog_start, so a test begins with known
  // contents whatever ran before it.
  explicit Kbd(int id = PROG_INTRO) : prog(kit::SynthSpec{.id = id}) {
    kit::catch_fatal_and_exit();
    kit::probes_reset();
    enh_reset();
    platform_prog_start();
    kit::plant_key_tables();
    set_flags(0);
    empty_buffer();
  }
  // The body of a destructor runs before the members are destroyed, so the keyboard is reset while
  // prog still exists.
  ~Kbd() override { platform_prog_start(); }

  // Bit 0 of a key's state byte is set while the key is held, and the upper four bits hold its
  // direction code.
  uint8_t state(uint8_t sc) const { return ds_rd8(static_cast<uint16_t>(prog.var(G_key_state) + sc)); }
  uint16_t last_key() const { return ds_rd16(prog.var(G_kbd_last_key)); }
  // Holds the direction code of the latest pressed key of group g, or 0 when there is none.
  uint8_t dir(int g) const { return ds_rd8(static_cast<uint16_t>(prog.var(G_kbd_dir) + g)); }

  kit::SynthProgram prog;
};

class KbdShell : public Kbd {
 protected:
  KbdShell() : Kbd(PROG_LM) {}
};

class KbdFlight : public Kbd {
 protected:
  // The base constructor has already done the common setup, so the queue is planted last. Tests
  // plant it again to change its mode or capacity, or to empty it.
  KbdFlight() : Kbd(PROG_KV) { kit::plant_kv_queue(1, 32); }
};

// ---- The plain BIOS keyboard ----------------------------------------------------

TEST_F(Kbd, BiosKeyboardMakesUsLayoutCharactersWithShiftCtrlAndCaps) {
  // A word of 0 marks the one row that yields two keys, which the loop replaces by the pair 2960h
  // (grave) and 2B5Ch (backslash).
  struct row {
    const char* bytes;
    uint16_t word;
  };
  const row rows[] = {
      {"1E 9E", 0x1E61},                   // a
      {"2A 1E 9E AA", 0x1E41},             // left Shift+a
      {"36 02 82 B6", 0x0221},             // right Shift+1: "!"
      {"1D 1E 9E 9D", 0x1E01},             // Ctrl+a
      {"2A 1D 1E 9E 9D AA", 0x1E01},       // Ctrl+Shift+a
      {"1D 02 82 9D", 0x0231},             // Ctrl+1: only characters above 3Fh change
      {"3A BA 1E 9E 3A BA", 0x1E41},       // Caps Lock on, a, Caps Lock off
      {"3A BA 2A 1E 9E AA 3A BA", 0x1E41}, // Caps Lock with Shift: the shifted table
      {"4C CC", 0x4C00},                   // keypad 5
      {"E0 48 E0 C8", 0x4800},             // cursor Up: the prefix is ignored
      {"1C 9C", 0x1C0D},                   // Enter
      {"0F 8F", 0x0F09},                   // Tab
      {"2A 0F 8F AA", 0x0F00},             // Shift+Tab
      {"3B BB", 0x3B00},                   // F1
      {"29 A9 2B AB", 0},                  // grave and backslash (two words, below)
  };
  for (int pass = 0; pass < 2; ++pass) {
    const bool running = pass == 0;
    // Leaving the program is not undone, so the pass with a running program has to come first.
    if (!running) prog_leave();  // between programs
    for (const row& r : rows) {
      empty_buffer();
      set_flags(0);
      send(r.bytes);
      const Words want = r.word ? Words{r.word} : Words{0x2960, 0x2B5C};
      EXPECT_EQ(kit::bios_buffer(), want) << r.bytes << (running ? " (program running)" : " (no program)");
      // Only the low four bits, for Shift, Ctrl and Alt, are checked, to prove that the releases
      // cleared them.
      EXPECT_EQ(flags() & 0x0F, 0) << r.bytes;
    }
  }
}

TEST_F(Kbd, BiosKeyboardKeepsShiftFlagsAndIgnoresReleasesAndHighCodes) {
  // Left Shift, Ctrl and Alt are pressed and stay down. The next bytes swap the left Shift for the
  // right one, which shows that the two have separate bits.
  send("2A 1D 38");
  EXPECT_EQ(flags(), SHIFT_LEFT | SHIFT_CTRL | SHIFT_ALT);
  send("36 AA");
  EXPECT_EQ(flags(), SHIFT_RIGHT | SHIFT_CTRL | SHIFT_ALT);
  // Three releases clear the flags; the rest must do nothing. 59h is 89, the first scan code above
  // the limit.
  send("B6 9D B8 9E 59 E1 60");
  EXPECT_EQ(flags(), 0);
  EXPECT_EQ(kit::bios_buffer(), Words{}) << "releases and scan codes above 88 make no key";
  // Two presses with no release between them toggle twice and end at off. The programs' handler
  // differs: it ignores the repeat.
  send("3A 3A");
  EXPECT_EQ(flags(), 0) << "Caps Lock toggles on every press";
}

TEST_F(Kbd, SixteenPressesKeepFifteenKeysInOrderWithOrWithoutTheHandler) {
  // Scan codes 02h-11h: the BIOS's "1234567890-=", Backspace, Tab, q, w;
  // the handler's words come from the program's tables.
  const std::string bios_chars = "1234567890-=\x08\x09qw";
  for (int handler = 0; handler < 2; ++handler) {
    if (handler) {
      // The BIOS pass comes first, since installing the handler changes where the characters come
      // from for the rest of the test.
      ASSERT_EQ(kbd_install(0), 1);
    }
    empty_buffer();
    Words want;
    for (uint8_t sc = 0x02; sc <= 0x11; ++sc) {
      kit::key_tap(sc);
      const uint8_t ch = handler ? dev_key(sc).ascii : static_cast<uint8_t>(bios_chars[sc - 2u]);
      // The buffer has 16 slots but one stays free, so that full and empty can be told apart. The
      // sixteenth key, scan code 11h, is the one lost, not the oldest.
      if (want.size() < 15) want.push_back(word(sc, ch));
    }
    EXPECT_EQ(kit::bios_read_all(), want) << "handler " << handler;
    EXPECT_EQ(key_read(), 0);
    // The buffer wraps around its end.
    for (int round = 0; round < 3; ++round) {
      // Fifteen keys written and read leave both pointers at the last slot, 1Eh + 30 = 3Ch. The
      // first of these two keys fills it and the second starts again at 1Eh.
      kit::key_tap(0x02);
      kit::key_tap(0x10);
      EXPECT_EQ(kit::bios_read_all().size(), 2u);
    }
  }
}

// ---- Installing ---------------------------------------------------------------------

TEST_F(Kbd, InstallClearsNumLockAndForcesCapsLock) {
  // Left Shift is set as well, to show that installing clears Num Lock alone and leaves the other
  // flags as they were.
  set_flags(SHIFT_NUM_LOCK | SHIFT_LEFT);
  ds_wr8(prog.var(G_kbd_enhanced), 1);
  EXPECT_EQ(kbd_install(0), 1);
  EXPECT_EQ(flags(), SHIFT_LEFT);
  EXPECT_EQ(ds_rd8(prog.var(G_kbd_enhanced)), 0);
  EXPECT_EQ(ds_rd8(prog.var(G_kbd_installed)), 1);

  // The forced Caps Lock takes effect through the second install call, which returns 1 again but
  // sets the flags anew.
  ds_wr8(prog.var(G_kbd_caps_forced), 1);
  set_flags(SHIFT_NUM_LOCK);
  EXPECT_EQ(kbd_install(0), 1) << "installed already: only the flags again";
  EXPECT_EQ(flags(), SHIFT_CAPS_LOCK);
  kit::key_tap(SC_CAPS);
  EXPECT_EQ(flags(), SHIFT_CAPS_LOCK) << "a forced Caps Lock cannot be toggled";
  kit::key_tap(SC_NUM);
  EXPECT_EQ(flags(), SHIFT_CAPS_LOCK | SHIFT_NUM_LOCK);
}

TEST_F(Kbd, UnportedInstallPathsStop) {
  EXPECT_EQ(kit::fatal_message([] { kbd_install(1); }),
            "kbd_install(1): the INT 1Ch ramp handler is not ported (never used, 3.3.7)");
  // Clears the installed mark so that the next call cannot take the short path for a handler
  // already in place.
  ds_wr8(prog.var(G_kbd_installed), 0);
  ds_wr8(prog.var(G_is_tandy), 1);
  EXPECT_EQ(kit::fatal_message([] { kbd_install(0); }), "kbd_install: Tandy keyboard paths are not ported");
  // The stop comes before the handler is marked as installed.
  EXPECT_EQ(ds_rd8(prog.var(G_kbd_installed)), 0);
}

TEST_F(Kbd, HandlerTableOfUnknownPlaceStopsAtTheFirstKey) {
  kit::SynthSpec setup{.id = PROG_LM};
  // Installing does not need the state table, so it succeeds without a known offset. The first key
  // press is what looks the table up and stops.
  setup.layout.unknown_vars = {G_key_state};
  kit::SynthProgram p(setup);
  // The new program needs a full install, so its mark must be clear.
  ds_wr8(p.var(G_kbd_installed), 0);
  ASSERT_EQ(kbd_install(0), 1);
  EXPECT_EQ(kit::fatal_message([] { kit::key_down(SC_A); }),
            "shared global key_state of synth is not ported (its offset is unknown)");
}

// ---- The handler --------------------------------------------------------------------

TEST_F(Kbd, HandlerMakesKeyWordsFromTheProgramsTables) {
  ASSERT_EQ(kbd_install(0), 1);
  struct row {
    const char* bytes;
    uint16_t word;
  };
  // The expected words below are worked out from these table characters. If a were 61h, Ctrl would
  // make E1h and then C1h, and Caps Lock would make 41h. With Caps Lock on, Shift no longer
  // changes a letter, while a digit still takes its shifted character.
  const uint8_t a = dev_key(SC_A).ascii, one = dev_key(SC_1).ascii;
  const row rows[] = {
      {"1E 9E", plain(SC_A)},
      {"2A 1E 9E AA", shifted(SC_A)},
      {"36 02 82 B6", shifted(SC_1)},
      // Ctrl sets bit 7; a letter also loses 20h (its capital with bit 7).
      {"1D 1E 9E 9D", word(SC_A, static_cast<uint8_t>((a | 0x80) - 0x20))},
      {"1D 02 82 9D", word(SC_1, static_cast<uint8_t>(one | 0x80))},
      {"1D 2A 1E 9E AA 9D", word(SC_A, static_cast<uint8_t>((a | 0x80) - 0x20))},
      // Caps Lock: letters only, before Shift.
      {"3A BA 1E 9E 3A BA", word(SC_A, static_cast<uint8_t>(a - 0x20))},
      {"3A BA 2A 1E 9E AA 3A BA", word(SC_A, static_cast<uint8_t>(a - 0x20))},
      {"3A BA 02 82 3A BA", plain(SC_1)},
      {"3A BA 2A 02 82 AA 3A BA", shifted(SC_1)},
      {"4C CC", word(SC_KP5, 0)},
      {"E0 48 E0 C8", plain(SC_UP)},  // the E0h byte itself is ignored
  };
  for (const row& r : rows) {
    empty_buffer();
    send(r.bytes);
    EXPECT_EQ(kit::bios_buffer(), Words{r.word}) << r.bytes;
    // The whole flag byte is checked and not reset between rows, so a row that turns Caps Lock on
    // has to turn it off again itself.
    EXPECT_EQ(flags(), 0) << r.bytes;
    EXPECT_EQ(last_key(), 0) << "0 after any release: " << r.bytes;
  }
  // The last key word stays in place for as long as the key is down; the rows above saw it only
  // after a release.
  kit::key_down(SC_B);
  EXPECT_EQ(last_key(), plain(SC_B));
}

TEST_F(Kbd, HeldBitsRepeatsAndReleasesWithoutPress) {
  ASSERT_EQ(kbd_install(0), 1);
  // Releasing must clear the held bit, not flip it. Flipping would leave a key held forever when
  // its press was never seen.
  kit::key_up(SC_A);
  EXPECT_EQ(state(SC_A), dev_key(SC_A).state) << "a release without a press changes nothing";
  EXPECT_EQ(kit::bios_buffer(), Words{});

  kit::key_down(SC_A);
  // A repeat adds a second key word but leaves the held bit as it is.
  kit::key_down(SC_A);  // typematic repeat
  EXPECT_EQ(state(SC_A), dev_key(SC_A).state | 1);
  EXPECT_EQ(key_held(SC_A), 1);
  EXPECT_EQ(kit::bios_buffer(), (Words{plain(SC_A), plain(SC_A)}));
  kit::key_up(SC_A);
  EXPECT_EQ(key_held(SC_A), 0);
  kit::key_up(SC_A);
  EXPECT_EQ(key_held(SC_A), 0) << "a second release is dropped, not toggled";

  // The held bit filters the repeat, so two presses in a row toggle Caps Lock once. It takes the
  // release and the new press further down to turn it off.
  kit::key_down(SC_CAPS);
  kit::key_down(SC_CAPS);
  EXPECT_EQ(flags(), SHIFT_CAPS_LOCK) << "a toggle key toggles on its first press only";
  kit::key_up(SC_CAPS);
  kit::key_tap(SC_CAPS);
  EXPECT_EQ(flags(), 0);

  kit::key_down(SC_LSHIFT);
  kit::key_down(SC_RSHIFT);
  kit::key_down(SC_ALT);
  EXPECT_EQ(flags(), SHIFT_LEFT | SHIFT_RIGHT | SHIFT_ALT);
  kit::key_up(SC_LSHIFT);
  EXPECT_EQ(flags(), SHIFT_RIGHT | SHIFT_ALT);
  // The two words are those of the A key pressed at the start; the buffer was not emptied in
  // between.
  EXPECT_EQ(kit::bios_buffer().size(), 2u) << "toggle and shift keys make no key word";
}

TEST_F(Kbd, DirectionBitsFollowTheLatestKeyOrEveryHeldKey) {
  ASSERT_EQ(kbd_install(0), 1);
  // The direction code sits in the upper half of the state byte, and dev_dir_bits turns it into
  // the bits that kbd_dir_bits should return.
  const auto code = [](uint8_t sc) { return static_cast<uint8_t>(dev_key(sc).state >> 4); };
  const auto bits = [&](uint8_t sc) { return kit::dev_dir_bits(code(sc)); };

  // Classic view: the latest pressed key of each group.
  kit::key_down(SC_LEFT);
  EXPECT_EQ(dir(0), code(SC_LEFT));
  kit::key_down(SC_RIGHT);
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_RIGHT));
  // A release clears the group's code only if it belongs to the key let go. Here the code is that
  // of Right, so releasing Left leaves it alone.
  kit::key_up(SC_LEFT);
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_RIGHT)) << "releasing an earlier key keeps the latest";
  kit::key_down(SC_W);
  EXPECT_EQ(kbd_dir_bits(1), bits(SC_W));
  EXPECT_EQ(kbd_dir_bits(7), bits(SC_W)) << "any non-zero group is group 1";
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_RIGHT));
  kit::key_up(SC_RIGHT);
  EXPECT_EQ(dir(0), 0);
  EXPECT_EQ(kbd_dir_bits(0), kit::dev_dir_bits(0));

  // Enhanced view: every held key of the group; opposites cancel.
  enh_init(true, 4, 2, false);
  kit::key_down(SC_LEFT);
  kit::key_down(SC_RIGHT);
  // 0Ch covers the left and right bits. With both keys held neither may remain, where the classic
  // view would report the later one.
  EXPECT_EQ(kbd_dir_bits(0) & 0x0C, 0);
  kit::key_down(SC_UP);
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_UP));
  kit::key_up(SC_RIGHT);
  // Left was held all along, so it counts again as soon as Right no longer cancels it.
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_UP) | bits(SC_LEFT));
  kit::key_down(SC_DOWN);
  // Down cancels Up, which leaves Left alone.
  EXPECT_EQ(kbd_dir_bits(0), bits(SC_LEFT));
  // W is still held from the classic part of the test, as it was never released.
  EXPECT_EQ(kbd_dir_bits(1), bits(SC_W));
  kit::key_down(SC_X);
  EXPECT_EQ(kbd_dir_bits(1), bits(SC_W) | bits(SC_X));
}

TEST_F(Kbd, RestoreEmptiesTheBufferAndHandsBackToTheBios) {
  // Without an installed handler there is nothing to undo, and the result is 0. The same holds for
  // a second restore at the end.
  EXPECT_EQ(kbd_restore(), 0);
  ASSERT_EQ(kbd_install(0), 1);
  kit::key_tap(SC_A);
  EXPECT_EQ(kbd_restore(), 1);
  EXPECT_EQ(kit::bios_buffer(), Words{});
  kit::key_tap(SC_B);
  // 62h is the BIOS's "b" for scan code 30h, so the program's tables are no longer used.
  EXPECT_EQ(kit::bios_buffer(), Words{0x3062}) << "the BIOS's own table";
  EXPECT_EQ(kbd_restore(), 0);
}

TEST_F(Kbd, ProgramStartAndEndUnhookTheHandler) {
  ASSERT_EQ(kbd_install(0), 1);
  // The program ends without calling kbd_restore, and the BIOS must still get the next key.
  platform_prog_end();
  kit::key_tap(SC_B);
  EXPECT_EQ(kit::bios_buffer(), Words{0x3062});
  EXPECT_EQ(key_held(SC_B), 0);
}

TEST_F(Kbd, FullBufferDropsTheKeyAndCtrlEscStillEmptiesIt) {
  ASSERT_EQ(kbd_install(0), 1);
  // Puts a recording probe at the address of the intro's break hook, so the call and its argument
  // can be checked.
  kit::probe_register(PROG_INTRO, INTRO_KBD_BREAK_HOOK, 0);
  // Fifteen keys fill the buffer. The break must still work although there is no slot left for
  // Esc.
  for (int i = 0; i < 15; ++i) kit::key_tap(SC_A);
  kit::key_down(SC_CTRL);
  kit::key_tap(SC_ESC);
  EXPECT_EQ(kit::bios_buffer(), Words{});
  // One call, with the single argument 0.
  EXPECT_EQ(kit::probe_take(), (std::vector<kit::ProbeCall>{{0, {0}}}));
}

// ---- Break hooks and the flight program's queue ------------------------------------

TEST_F(Kbd, CtrlEscReachesTheIntrosOwnBreakHook) {
  platform_init();  // registers the intro's (empty) hook at its address
  ASSERT_EQ(kbd_install(0), 1);
  // Puts a key in the buffer first, so that finding it empty later means something.
  kit::key_tap(SC_A);
  kit::key_down(SC_CTRL);
  // This text stands for a callable that returned normally, so the hook was reached without a
  // stop.
  EXPECT_EQ(kit::fatal_message([] { kit::key_tap(SC_ESC); }), "(no fatal)");
  EXPECT_EQ(kit::bios_buffer(), Words{});
}

TEST_F(KbdShell, CtrlEscEmptiesTheBufferAndCallsTheShellsHookWith0) {
  ASSERT_EQ(kbd_install(0), 1);
  kit::probe_register(PROG_LM, LM_KBD_BREAK_HOOK, 0);
  kit::key_tap(SC_A);
  kit::key_tap(SC_ESC);
  EXPECT_EQ(kit::bios_buffer(), (Words{plain(SC_A), plain(SC_ESC)}));
  EXPECT_TRUE(kit::probe_calls().empty()) << "Esc alone is a key";
  // Ctrl goes down only now, so the same Esc key that was stored as a word above becomes a break.
  kit::key_down(SC_CTRL);
  kit::key_tap(SC_ESC);
  EXPECT_EQ(kit::bios_buffer(), Words{});
  EXPECT_EQ(kit::probe_take(), (std::vector<kit::ProbeCall>{{0, {0}}}));
  kit::key_up(SC_CTRL);
}

TEST_F(KbdFlight, KeysGoToTheQueueNotTheBuffer) {
  ASSERT_EQ(kbd_install(0), 1);
  kit::key_tap(SC_A);
  kit::key_down(SC_LSHIFT);
  kit::key_tap(SC_B);
  kit::key_up(SC_LSHIFT);
  // The flight program takes its keys from its own queue, so the BIOS buffer must stay empty.
  EXPECT_EQ(kit::bios_buffer(), Words{});
  EXPECT_EQ(kit::kv_queue_read_all(), (Words{plain(SC_A), shifted(SC_B)}));
  EXPECT_EQ(key_queue_read(), 0);

  // Mode 0: the scan code and the shift flags instead of the key word.
  kit::plant_kv_queue(0, 32);
  // In this mode the low byte holds the flags at the time of the press, so Shift has to be down
  // before B.
  kit::key_down(SC_LSHIFT);
  kit::key_tap(SC_B);
  kit::key_up(SC_LSHIFT);
  EXPECT_EQ(kit::kv_queue_read_all(), Words{word(SC_B, SHIFT_LEFT)});
}

TEST_F(KbdFlight, QueueHoldsItsCapacityAndWrapsAt32Words) {
  ASSERT_EQ(kbd_install(0), 1);
  // With a capacity of 3, the last two of the five taps are dropped and the count stops at 3.
  kit::plant_kv_queue(1, 3);
  for (int i = 0; i < 5; ++i) kit::key_tap(SC_A);
  EXPECT_EQ(ds_rd16(KV_KEYQ_COUNT), 3);
  EXPECT_EQ(kit::kv_queue_read_all().size(), 3u);

  kit::plant_kv_queue(1, 32);
  const uint8_t keys[] = {SC_A, SC_B, SC_1, SC_ENTER};
  for (int round = 0; round < 3; ++round) {
    Words want;
    // 24 keys per round do not divide evenly into 32 words. The write position ends at word 24,
    // then 16, then 8, so the second and third rounds run across the end.
    for (int i = 0; i < 24; ++i) {
      kit::key_tap(keys[i % 4]);
      want.push_back(plain(keys[i % 4]));
    }
    EXPECT_EQ(kit::kv_queue_read_all(), want) << "round " << round;
    // The write position is a byte offset and must have been wrapped already when it is stored.
    EXPECT_LT(ds_rd16(KV_KEYQ_WRITE), KV_KEYQ_BYTES);
  }
}

TEST_F(KbdFlight, CtrlEscAsksToQuitAndCtrlAltDelQuits) {
  ASSERT_EQ(kbd_install(0), 1);
  struct row {
    const char* bytes;
    // The request left behind: 0 for none, 1 for asking to quit, 2 for quitting at once.
    uint8_t quit;
  };
  const row rows[] = {
      {"01 81", 0},           // Esc
      {"38 53 D3 B8", 0},     // Alt+Del
      {"1D 53 D3 9D", 0},     // Ctrl+Del
      {"1D 01 81 9D", 1},     // Ctrl+Esc
      {"1D 38 53 D3 B8 9D", 2},
  };
  for (const row& r : rows) {
    // The request stays set once made, so it is cleared for each row, along with the queue.
    ds_wr8(KV_QUIT_REQUEST, 0);
    kit::plant_kv_queue(1, 32);
    send(r.bytes);
    EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), r.quit) << r.bytes;
    // Shift, Ctrl and Alt queue nothing, so one word means the main key. Unlike in the shell,
    // Ctrl+Esc does not empty what is queued.
    EXPECT_EQ(kit::kv_queue_read_all().size(), 1u) << "the key is queued too: " << r.bytes;
  }
}

TEST_F(KbdFlight, KeyNameCharReadsTheDigitRowUnshifted) {
  // The filling makes an entry tell both its table and its index: scan code 7 is 47h in the
  // unshifted table and 87h in the shifted one.
  for (uint16_t sc = 0; sc < 0x40; ++sc) {
    ds_wr8(static_cast<uint16_t>(KV_KEY_ASCII + sc), static_cast<uint8_t>(0x40 + sc));
    ds_wr8(static_cast<uint16_t>(KV_KEY_SHIFTED + sc), static_cast<uint8_t>(0x80 + sc));
  }
  // Scan codes 2 to 11, the digits, use the unshifted table. The values 1 and 12 test just outside
  // that range.
  for (int sc : {1, 12, 0x1E, 0x39}) EXPECT_EQ(key_name_char(static_cast<uint16_t>(sc)), 0x80 + sc) << sc;
  for (int sc : {2, 7, 11}) EXPECT_EQ(key_name_char(static_cast<uint16_t>(sc)), 0x40 + sc) << sc;
}

// ---- Focus loss -------------------------------------------------------------------------

TEST_F(KbdFlight, FocusLossReleasesEveryHeldKeyAndForgetsRemappedKeys) {
  ASSERT_EQ(kbd_install(0), 1);
  enh_init(true, 4, 2, false);
  // A key the remapping has translated: its release after the focus loss is
  // no longer translated.
  EXPECT_EQ(kit::key_event(0x148, true), kit::key_codes({0x148}));

  kit::key_down(SC_LSHIFT);
  kit::key_down(SC_LEFT);
  kit::key_down(SC_A);
  ASSERT_EQ(flags(), SHIFT_LEFT);
  // Both values must be set before the focus loss, or the zeros below would prove nothing.
  ASSERT_NE(last_key(), 0);
  // Releases made while another window has the focus may never arrive, so the handler has to let
  // go of the held keys by itself.
  kbd_host_focus_lost();
  for (uint8_t sc : {SC_LSHIFT, SC_LEFT, SC_A}) EXPECT_EQ(key_held(sc), 0) << int{sc};
  EXPECT_EQ(flags(), 0);
  EXPECT_EQ(last_key(), 0);
  EXPECT_EQ(dir(0), 0);
  EXPECT_EQ(kbd_dir_bits(0), 0);
  // Asks for the release of the remapped key. -1 means that no translation is remembered for it.
  uint16_t out[ENH_KEY_MAP_MAX];
  EXPECT_EQ(enh_key_map(0x148, 0, out), -1);

  // The host's releases that arrive later are dropped, not toggled back on.
  kit::key_up(SC_A);
  kit::key_up(SC_LEFT);
  EXPECT_EQ(key_held(SC_A), 0);
  EXPECT_EQ(key_held(SC_LEFT), 0);
}

TEST_F(Kbd, FocusLossLeavesTheBiosShiftFlags) {
  kit::key_down(SC_LSHIFT);
  // No handler is installed here. The plain BIOS keyboard keeps its flag until the release byte
  // comes.
  kbd_host_focus_lost();
  EXPECT_EQ(flags(), SHIFT_LEFT);
}

// ---- Reads that pump, and scripted keys ------------------------------------------------

TEST(KbdHost, KbhitSeesThePushedBackCharacterThenTheBuffer) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthProgram prog(kit::SynthSpec{.id = PROG_INTRO});
  // This test does not use the Kbd fixture, so it has to empty the buffer itself.
  lin_wr16(MM_KBD_HEAD, 0x1E);
  lin_wr16(MM_KBD_TAIL, 0x1E);
  // A pushed back character answers 1 and a key in the buffer FFFFh, so the result also tells
  // where the input is waiting.
  ds_wr8(prog.var(G_UcFlag), 1);
  EXPECT_EQ(rtl_kbhit(), 1);
  ds_wr8(prog.var(G_UcFlag), 0);
  EXPECT_EQ(rtl_kbhit(), 0);
  kbd_host_byte(0x1E);
  EXPECT_EQ(rtl_kbhit(), 0xFFFF);
  // Reading takes the key out, which leaves nothing for the last check.
  EXPECT_EQ(bios_key_get(), 0x1E61);
  EXPECT_FALSE(bios_key_available());
}

// The program's entry is a plain function with no place for test data, so it leaves its results in
// these globals.
Words g_script_words;
uint64_t g_script_ns = 0;

// The tables are planted here because the program's data segment is ready only once it runs. A
// failed install returns 1, which the test sees as the run's result.
int main_reads_keys(int, uint16_t) {
  kit::plant_key_tables();
  if (kbd_install(0) != 1) return 1;
  g_script_words.push_back(bios_key_get());
  g_script_words.push_back(bios_key_get());
  // Taken right after the second key arrives, so it shows when the script delivered it.
  g_script_ns = host_ns();
  return 0;
}

TEST(KbdHost, ScriptedKeysReachARunningProgramsHandler) {
  // The script presses A at 0.25 s and left Shift with A at 0.5 s. It is set before the host is
  // created.
  kit::ScopedEnv keys("VRNH_KEYS", "0.25:1E,0.5:2A+1E");
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  platform_init();
  kit::DevProgramFile file(host.game_dir(), PROG_LM, main_reads_keys);
  g_script_words.clear();
  EXPECT_EQ(file.run(), 0);
  EXPECT_EQ(g_script_words, (Words{plain(SC_A), shifted(SC_A)}));
  // The second key may not come before its time at 0.5 s and must be read within 10 ms after it.
  EXPECT_GE(g_script_ns, 500'000'000u);
  EXPECT_LT(g_script_ns, 510'000'000u);
}

}  // namespace

}  // namespace test_dos_kbd
