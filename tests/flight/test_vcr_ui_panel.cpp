// The tape player's panel: showing and hiding it (seek shift, pointer
// region, cockpit top), the items each mode disables, the clock, the lamp,
// the view names and labels, the title, the click callbacks and the event
// line of the poll.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/vcr_play.h"
#include "flight/vcr_ui.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_vcr_panel.h"

namespace test_flight_vcr_ui_panel {

namespace {

using kit::PanelRig;
using Strings = std::vector<std::string>;

// Data segment offsets of the pointer region, the current view's number, the flag that selects the
// view labels, and the pointer to the watched object.
constexpr uint16_t REGION_AT = 0x0B16, CUR_VIEW_AT = 0x5EBB, VIEW_FLAG_AT = 0x19F2, TARGET_AT = 0x5E4B;
constexpr uint16_t CLOCK_TEMPLATE_AT = 0x0AC2, CLOCK_MODES_AT = 0x0ADC;

// The region's four signed words in memory order. Showing and hiding the panel changes just the
// third, between 121 and 0.
std::vector<int> region() {
  std::vector<int> r;
  for (uint16_t i = 0; i < 4; ++i) r.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(REGION_AT + 2 * i))));
  return r;
}

// The label number is the word at offset 14 of the item's record.
int16_t label(int item) { return static_cast<int16_t>(far_rd16(far_add(panel_item(static_cast<int16_t>(item)), 14))); }

}  // namespace

TEST(VcrPanel, ShowingFitsTheTapeToTheSeekSliderAndHidingFreesTheScreen) {
  struct Case {
    uint32_t frames;
    int shift, hi;
  };
  // The frame count is halved until it fits a signed 16-bit slider: 70000 becomes 35000, still too
  // large, then 17500, so the shift is 2. 32767 is the last count that needs no shift, and
  // 0x7FFFFFFF needs 16.
  for (const Case c : {Case{100, 0, 100}, Case{32767, 0, 32767}, Case{32768, 1, 16384}, Case{70000, 2, 17500},
                       Case{0x7FFFFFFF, 16, 32767}}) {
    PanelRig r(3, 8, c.frames);
    r.texts({});
    vcr_panel_show();
    EXPECT_EQ(ds_rd8(kit::VP_SHIFT_AT), c.shift) << c.frames;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(kit::VP_SLIDER3_AT + 20)), c.hi) << c.frames;
    EXPECT_EQ(ds_rd8(kit::VP_SHOWN_AT), 1);
    EXPECT_EQ(region(), (std::vector<int>{0, 310, 121, 190}));
    EXPECT_EQ(r.calls({"set_panel_top"}), Strings{"set_panel_top 120"});
    vcr_panel_hide();
    EXPECT_EQ(ds_rd8(kit::VP_SHOWN_AT), 0);
    EXPECT_EQ(region(), (std::vector<int>{0, 310, 0, 190}));
    // The log still holds the call made by showing the panel, so the last entry is the one to
    // compare.
    EXPECT_EQ(r.calls({"set_panel_top"}).back(), "set_panel_top 199");
  }
}

TEST(VcrPanel, ModeListsDisableTheirItemsAndMarkOnlyTheChangedOnes) {
  PanelRig r(3);
  // Puts the play list in force first, so the end list below has items both to enable and to
  // disable.
  panel_disable(kit::VP_LIST_PLAY_AT, 0x2000);  // 18, 21, 16
  // Clears the redraw marks left by the first call, so that the ones found later come from the
  // second.
  for (int i = 1; i < 37; ++i) far_wr8(far_add(panel_item(static_cast<int16_t>(i)), 12), 0);
  PanelRig::set_style(20, 0x4000);  // disabled by the view: stays so
  // Zeroed so that the 1 checked below is known to be set by panel_disable.
  ds_wr8(kit::VP_FORCE_AT, 0);
  panel_disable(kit::VP_LIST_END_AT, 0x2000);  // 17, 18, 19, 20
  for (int i = 16; i <= 21; ++i) {
    const bool disabled = i >= 17 && i <= 20;
    EXPECT_EQ((PanelRig::style(i) & 0x2000) != 0, disabled) << i;
  }
  // Both reasons for being disabled are kept as separate bits, 0x4000 + 0x2000, so lifting the
  // mode's one would not enable an item the view has disabled.
  EXPECT_EQ(PanelRig::style(20), 0x6000);
  // Changed: 16 and 21 enabled, 17 and 19 disabled; 18 and 20 stay.
  for (int i = 1; i < 37; ++i) {
    // Item 18 is on both lists. Item 20 gains the 0x2000 bit but was already disabled by the view,
    // so it looks the same as before and needs no redraw.
    const bool changed = i == 16 || i == 21 || i == 17 || i == 19;
    EXPECT_EQ(PanelRig::mask(i), changed ? 0x43 : 0) << i;
  }
  EXPECT_EQ(ds_rd8(kit::VP_FORCE_AT), 1);
  EXPECT_EQ(panel_item_enabled(18), 0);
  EXPECT_EQ(panel_item_enabled(16), 1);
  // The slider is switched by bit 0x40 of its flags, apart from the style bits that the lists set.
  panel_slider_enable(0);
  EXPECT_EQ(PanelRig::flags(21), 0x40);
  panel_slider_enable(1);
  EXPECT_EQ(PanelRig::flags(21), 0);
}

TEST(VcrPanel, ClockTextFromTheTemplate) {
  PanelRig r(3);
  // The marks in the template make visible which characters hms writes and which it leaves alone.
  PanelRig::put_text(CLOCK_TEMPLATE_AT, "#_:#_.#_");
  struct Case {
    int32_t t;
    const char* text;
  };
  // A tens digit of zero is not written, so the template's own character stays: 3725 seconds is 1
  // h 2 min 5 s and keeps all three # signs. 36659 is 10 h 10 min 59 s and replaces them all. A
  // negative time counts as 0.
  for (const Case c : {Case{0, "#0:#0.#0"}, Case{5, "#0:#0.#5"}, Case{3725, "#1:#2.#5"}, Case{36659, "10:10.59"},
                       Case{-4, "#0:#0.#0"}}) {
    hms(c.t);
    EXPECT_EQ(PanelRig::text(kit::VP_CLOCK_AT), c.text) << c.t;
  }
}

TEST(VcrPanel, UpdateMovesTheSliderClockAndLamp) {
  PanelRig r(50);
  PanelRig::put_text(CLOCK_TEMPLATE_AT, "00:00:00");
  // The list of modes whose clock shows clock_get: 1 and 2 here. The 187 seconds set below give
  // 00:03:07.
  ds_wr8(CLOCK_MODES_AT, 1);
  ds_wr8(CLOCK_MODES_AT + 1, 2);
  r.rec().result("clock_get", 3 * 60 + 7);
  ds_wr16(kit::VP_MODE_AT, 1);
  ds_wr32(kit::VP_PLAYED_AT, 9);
  for (int i = 1; i < 37; ++i) far_wr8(far_add(panel_item(static_cast<int16_t>(i)), 12), 0);
  // A lamp state that mode 1 does not have, so the update must change the lamp and mark it.
  PanelRig::set_style(12, 3);
  EXPECT_EQ(panel_update(), 1);
  EXPECT_EQ(ds_rd16(kit::VP_SLIDER3_AT + 24), 9);
  EXPECT_EQ(PanelRig::text(kit::VP_CLOCK_AT), "00:03:07");
  EXPECT_EQ(PanelRig::style(12), 0);
  // The lamp, the clock and the slider each changed, so each is marked for redrawing.
  for (int i : {12, 13, 21}) EXPECT_EQ(PanelRig::mask(i), 0x43) << i;
  // Nothing changed: nothing marked.
  EXPECT_EQ(panel_update(), 0);
  // A mode outside the list shows the slider's time while the knob is
  // dragged (drawn position apart from the target).
  ds_wr16(kit::VP_MODE_AT, 4);
  // Mode 4 is not on the list. The slider's target moves to 30 while its drawn position is held at
  // 0, so the clock takes the slider's 30 instead of the 187 seconds of clock_get.
  ds_wr16(kit::VP_SLIDER3_AT + 26, 0);
  ds_wr32(kit::VP_PLAYED_AT, 30);
  panel_update();
  EXPECT_EQ(PanelRig::text(kit::VP_CLOCK_AT), "00:00:30");
  EXPECT_EQ(PanelRig::style(12), 3);
  // The lamp per mode; blank fast forward and seek blink between 1 and 2.
  ds_wr16(kit::VP_MODE_AT, 2);
  panel_update();
  EXPECT_EQ(PanelRig::style(12), 1);
  ds_wr16(kit::VP_MODE_AT, 7);
  // Starts from a state outside the blinking pair, so that the first phase is 1.
  PanelRig::set_style(12, 0);
  std::vector<int> phases;
  for (int i = 0; i < 4; ++i) {
    panel_update();  // no timer routine: the blink timer has always expired
    phases.push_back(PanelRig::style(12));
  }
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 1, 2}));
}

TEST(VcrPanel, ViewNamesLabelsAndTitle) {
  PanelRig r(3);
  // The names are put together from numbered texts: view 3 takes 101 + 3 = 104 and adds 107,
  // giving "Left view", while view 15 puts 108 before 112.
  r.texts({{95, "A"},  {96, "B"},     {97, "C"},     {98, "D"},    {101, "Pilot"}, {104, "Left"}, {107, " view"},
           {108, "Outside: "}, {112, "tower"}, {118, "Chase"}, {119, "Free"}, {120, "Track "}, {141, "red "}});
  struct Case {
    int16_t view;
    const char* name;
  };
  for (const Case c : {Case{0, "Pilot view"}, Case{3, "Left view"}, Case{15, "Outside: tower"},
                       Case{23, "Chase"}, Case{24, "Free"}}) {
    ds_wr16(CUR_VIEW_AT, static_cast<uint16_t>(c.view));
    // The mark is cleared before both calls. The first must set it because the name changed, the
    // second must not because the same name came out again.
    far_wr8(far_add(panel_item(14), 12), 0);
    panel_view_name();
    EXPECT_EQ(PanelRig::text(kit::VP_VIEW_NAME_AT), c.name) << c.view;
    EXPECT_EQ(PanelRig::mask(14), 0x43) << c.view;
    far_wr8(far_add(panel_item(14), 12), 0);
    panel_view_name();
    EXPECT_EQ(PanelRig::mask(14), 0) << "unchanged: not marked " << c.view;
  }
  // A watched plane: the side's text, then its type's name from its
  // aircraft record (type 3 in slot 1). A ship (kind 1), which the camera's
  // next-object command also picks: the side's text alone, and the replay
  // goes on.
  const uint16_t name_rec = r.flight().plant(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z', 'e', 'k', 0});
  // The name is found in steps: the byte for type 3 at 0x54BC + 3 gives slot 1, the second word of
  // the table that 0x55D2 points to gives the record, and the text starts 10 bytes into it.
  const uint16_t recs = r.flight().plant(std::vector<uint8_t>(4, 0));
  ds_wr16(static_cast<uint16_t>(recs + 2), name_rec);
  ds_wr16(0x55D2, recs);
  ds_wr8(0x54BC + 3, 1);
  ds_wr16(CUR_VIEW_AT, 7);
  for (const auto& [kind, name] : {std::pair<uint8_t, const char*>{0, "Track red Zek"}, {1, "Track red "}}) {
    const uint16_t object = r.flight().plant(std::vector<uint8_t>(64, 0));
    // The object's kind is at offset 24, its type at 25 and its side at 38. Both rounds plant the
    // same type and side, so the kind alone decides whether the type's name is added.
    ds_wr8(static_cast<uint16_t>(object + 24), kind);
    ds_wr8(static_cast<uint16_t>(object + 25), 3);
    ds_wr8(static_cast<uint16_t>(object + 38), 1);
    ds_wr16(TARGET_AT, object);
    // Run through the kit so that a fatal stop is returned as text and fails the expectation.
    const kit::Stop stop = r.flight().run([] { panel_view_name(); });
    EXPECT_EQ(stop.fatal, "") << int{kind};
    EXPECT_EQ(PanelRig::text(kit::VP_VIEW_NAME_AT), name) << int{kind};
  }

  // The flag chooses between two pairs of labels for items 7 and 8: 95 and 96 when set, 97 and 98
  // when clear.
  ds_wr16(VIEW_FLAG_AT, 1);
  panel_view_labels();
  EXPECT_EQ(label(7), 95);
  EXPECT_EQ(label(8), 96);
  ds_wr16(VIEW_FLAG_AT, 0);
  panel_view_labels();
  EXPECT_EQ(label(7), 97);
  EXPECT_EQ(label(8), 98);
  panel_end_label(1);
  EXPECT_EQ(label(32), 99);
  panel_end_label(0);
  EXPECT_EQ(label(32), 100);

  // The title drops the file extension.
  const uint16_t name = r.flight().str("MYTAPE.VCR");
  panel_set_title(name);
  EXPECT_EQ(PanelRig::text(kit::VP_TITLE_AT), "MYTAPE");
  // A name of 40 characters is cut to 21, so the title buffer is not overrun.
  const uint16_t long_name = r.flight().str(std::string(40, 'X'));
  panel_set_title(long_name);
  EXPECT_EQ(PanelRig::text(kit::VP_TITLE_AT), std::string(21, 'X'));
}

TEST(VcrPanel, ClickCallbacksGiveTheItemAndTheEnabledAnswer) {
  PanelRig r(3);
  const far_ptr items = codeptr_far(kit::VP_ITEMS_FAR);
  // Sets up by hand what the dialog kit gives a callback: the item's far pointer, its number and
  // its state, with the style written into the item itself. Returns the clicked item left at
  // 0x3BC1 and the callback's own answer, cut to 16 bits.
  auto call = [&](uint32_t cb, int item, uint16_t state, uint16_t style) {
    // Item records are 22 bytes long, so item 18 starts at byte 396.
    const far_ptr it = far_add(items, static_cast<uint32_t>(item) * 22);
    far_wr16(far_add(it, 16), style);
    ds_wr32(0x3BCF, it);
    ds_wr16(0x3BCD, static_cast<uint16_t>(item));
    ds_wr16(0x3BCB, state);
    // Zeroed before the call, so that 0 afterwards means the callback reported no click.
    ds_wr16(0x3BC1, 0);
    const uint32_t answer = codeptr_call(codeptr_far(cb));
    return std::pair<int, int>{static_cast<int16_t>(ds_rd16(0x3BC1)), static_cast<int16_t>(answer)};
  };
  EXPECT_EQ(call(0x5EA5'005C, 18, 0x10, 0).first, 18);
  EXPECT_EQ(call(0x5EA5'0079, 18, 0x04, 0).first, 0);       // a press is no click
  EXPECT_EQ(call(0x5EA5'0839, 18, 0x10, 0x2000).first, 0);  // disabled
  // With style bit 0x10 set, item 24 reports 38 instead of its own number.
  EXPECT_EQ(call(0x5EA5'009B, 24, 0x10, 0x10).first, 38);
  EXPECT_EQ(call(0x5EA5'009B, 24, 0x10, 0).first, 24);
  // This callback is judged by its answer: 1 for an enabled item, 0 for one disabled by the view's
  // bit 0x4000. It also sets the item's redraw mask to 116.
  EXPECT_EQ(call(0x5EA5'0000, 5, 0, 0).second, 1);
  EXPECT_EQ(PanelRig::mask(5), 116);
  EXPECT_EQ(call(0x5EA5'0000, 5, 0, 0x4000).second, 0);
}

TEST(VcrPanel, PollQueuesTypedViewsAndEscapeWithTheEventLine) {
  PanelRig r(3);
  r.texts({});
  // Showing and switching the polling on come first, and the queue is emptied last, so that
  // nothing from the setup is popped as an event.
  vcr_panel_show();
  vcr_panel_poll_on();
  vcr_queue_reset();
  int typed = 0;
  // Takes the place of the typed view input by writing the planned view number to the address it
  // is called with.
  r.rec().on("view_input", [&] {
    const auto view = static_cast<uint16_t>(r.rec().last_args().at(0));
    ds_wr16(view, static_cast<uint16_t>(typed));
  });
  uint8_t key = 0;
  // Writes the byte at offset 27 of the raw input. The value 0x3B there does not count as escape,
  // as the first event line shows; 1 does.
  r.rec().on("input_poll", [&] {
    const auto raw = static_cast<uint16_t>(r.rec().last_args().at(0));
    ds_wr8(static_cast<uint16_t>(raw + 27), key);
  });
  // Turns on the line printed to stderr for each queued event.
  kit::setenv_for_test("VRNH_VCR_EVDBG", "1");
  const std::string err = kit::stderr_of([&] {
    vcr_poll_panel();  // the first poll after showing: forced, nothing typed
    typed = 0x1A;
    key = 0x3B;
    vcr_poll_panel();
    typed = 0;
    key = 1;
    vcr_poll_panel();
    vcr_poll_panel();  // nothing changed: no event
  });
  // Four polls give two lines: the first has nothing to report and the fourth repeats the third,
  // so a held escape is queued once.
  EXPECT_EQ(err, "[vcr] event 00 key 1A esc 0\n[vcr] event 00 key 00 esc 1\n");
  const uint16_t ev = r.flight().plant(std::vector<uint8_t>(6, 0));
  // Events come out oldest first. In each, the typed view is the word at offset 2 and escape the
  // word at offset 4.
  ASSERT_EQ(q_pop(kit::VP_QUEUE_AT, ev), 1);
  EXPECT_EQ(ds_rd16(ev + 2), 0x1A);
  ASSERT_EQ(q_pop(kit::VP_QUEUE_AT, ev), 1);
  EXPECT_EQ(ds_rd16(ev + 4), 1);
  EXPECT_EQ(q_pop(kit::VP_QUEUE_AT, ev), 0);
  // Polling off: only the buttons are polled.
  vcr_panel_poll_off();
  r.rec().clear();
  // Escape is held down, yet input_poll must not even be called while polling is off.
  key = 1;
  vcr_poll_panel();
  EXPECT_EQ(r.rec().find("input_poll"), -1);
}

}  // namespace test_flight_vcr_ui_panel
