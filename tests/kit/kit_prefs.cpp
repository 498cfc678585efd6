// The preferences kit of kit_prefs.h.
#include "kit/kit_prefs.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/codeptr.h"
#include "kit/kit_layout.h"
#include "kit/kit_view_input.h"

namespace kit {

namespace {

// The data layout the preferences use (independent of the product's names).
constexpr far_ptr KP_ITEMS = make_far(0x3B74, 0x0015);
constexpr far_ptr KP_ALERT_ITEMS = make_far(0x3ABF, 0x0016);
constexpr int KP_ITEM_BYTES = 22, KP_ITEM_COUNT = 25;
constexpr uint16_t KP_DLG_ITEM_PTR = 0x00D6, KP_DLG_ITEM_N = 0x00DC, KP_REDRAW_REQ = 0x4F08, KP_RESULT = 0x3BC1,
                   KP_CUR_INDEX = 0x3BCD, KP_ALERT_TEXTS = 0x4890, KP_ALERT_LINES = 0x4892;
// The toggles' items and their callbacks (file-relative, program 3).
constexpr std::pair<int, uint32_t> KP_TOGGLES[] = {
    {12, 0x6B4D'0431}, {14, 0x6B4D'046E}, {16, 0x6B4D'04A8}, {22, 0x6B4D'04C0}};

// A null pointer gives an empty string, and reading stops after 200 characters, so a text with no
// NUL cannot run on.
std::string kp_far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; p != 0 && i < 200; ++i) {
    const auto c = static_cast<char>(far_rd8(far_add(p, i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// The far texts of a near list closed by 0.
std::vector<std::string> kp_texts(uint16_t list, int max) {
  // The list holds 4-byte far pointers at near offsets, so entry i lies at list + 4i. Reading ends
  // at the first zero pointer or after max entries, whichever comes first; a max of 0 or less
  // gives no texts.
  std::vector<std::string> out;
  for (int i = 0; i < max; ++i) {
    const far_ptr p = ds_rd32(static_cast<uint16_t>(list + 4 * i));
    if (p == 0) break;
    out.push_back(kp_far_text(p));
  }
  return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& o, const PrefsMenu& m) {
  for (const auto& l : m.lines) o << l << "|";
  o << " / ";
  for (const auto& b : m.buttons) o << b << "|";
  o << " / ";
  for (int c : m.codes) o << c << " ";
  return o;
}

// Items are 22-byte records laid end to end: item 3 lies 66 bytes (42h) past the first, at offset
// 0057h of segment 3B74h.
far_ptr prefs_item(int i) { return far_add(KP_ITEMS, static_cast<uint32_t>(KP_ITEM_BYTES * i)); }
int16_t prefs_item_word(int i, uint16_t off) { return static_cast<int16_t>(far_rd16(far_add(prefs_item(i), off))); }
uint8_t prefs_item_byte(int i, uint16_t off) { return far_rd8(far_add(prefs_item(i), off)); }

PrefsGame::PrefsGame() {
  std::vector<std::string> g0;
  for (int i = 0; i < 100; ++i) g0.push_back("T" + std::to_string(i));
  g_.load_pool({g0});
  plant_view_input_data();
  const far_ptr logged = dlg_log_callback();
  for (const far_ptr stub : {make_far(0x3E6D, 0x009D), make_far(0x3F6A, 0x002A), make_far(0x3F6A, 0x0025)})
    plant_far_jump(far_seg(stub), far_off(stub), logged);
  // The command is written only when it is not zero, so a step without one leaves the dialog's
  // result word as it was.
  log_.on = [this](const DlgCall&) {
    if (pending_ != 0) ds_wr16(KP_RESULT, static_cast<uint16_t>(pending_));
  };
  rec_.pass("dlg_force_redraw");
  rec_.result("quit_box", PREFS_BOX);
  rec_.on("quit_box", [this] {
    boxes_.push_back(kp_texts(static_cast<uint16_t>(seam_last_arg(rec_, "quit_box", 0)), 8));
  });
  rec_.on("input_poll", [this] { on_poll(); });
  FakeClock::set(0);
}

PrefsGame::~PrefsGame() = default;

// Runs inside each recorded input poll. It sets pending_ for the logged items that run after it,
// notes what is on show, and last fills the caller's raw input record. Once the script is used up
// it answers Esc and sets overrun_, so a dialog that polls too often gets a way out and done()
// turns false.
void PrefsGame::on_poll() {
  FakeClock::advance(10'000'000);
  PrefsStep s = PrefsStep::esc();
  if (!steps_.empty()) {
    s = steps_.front();
    steps_.pop_front();
  } else {
    overrun_ = true;
  }
  pending_ = s.command;
  // What a drawing poll is about to show.
  const far_ptr current = ds_rd32(KP_DLG_ITEM_PTR);
  // The redraw request marks a poll that draws. Without this test an alert that idles for several
  // polls would be recorded once for each of them.
  if (ds_rd8(KP_REDRAW_REQ) != 0 && current == KP_ALERT_ITEMS) {
    PrefsMenu m;
    m.lines = kp_texts(ds_rd16(KP_ALERT_TEXTS), static_cast<int16_t>(ds_rd16(KP_ALERT_LINES)));
    const int n = static_cast<int16_t>(ds_rd16(KP_DLG_ITEM_N));
    // The first two items are skipped, as only those from index 2 on are kept as buttons. Word +14
    // is a near pointer to a far pointer, hence the two reads before the label's text; word +16 is
    // the button's code.
    for (int i = 2; i < n; ++i) {
      const far_ptr item = far_add(KP_ALERT_ITEMS, static_cast<uint32_t>(KP_ITEM_BYTES * i));
      m.buttons.push_back(kp_far_text(ds_rd32(far_rd16(far_add(item, 14)))));
      m.codes.push_back(static_cast<int16_t>(far_rd16(far_add(item, 16))));
    }
    menus_.push_back(m);
  }
  if (ds_rd8(KP_REDRAW_REQ) != 0 && current == KP_ITEMS) focus_.push_back(static_cast<int16_t>(ds_rd16(KP_CUR_INDEX)));
  RawIn r;
  r.scan = s.scan;
  r.flags35 = s.f35;
  r.flags36 = s.f36;
  write_raw(static_cast<uint16_t>(seam_last_arg(rec_, "input_poll", 0)), r);
}

void PrefsGame::plant_items(const std::vector<std::pair<int, int>>& values) {
  for (int i = 0; i < KP_ITEM_COUNT; ++i) {
    const far_ptr item = prefs_item(i);
    for (uint32_t b = 0; b < KP_ITEM_BYTES; ++b) far_wr8(far_add(item, b), 0);
    const auto w16 = [&](uint16_t off, int v) { far_wr16(far_add(item, off), static_cast<uint16_t>(v)); };
    if (i == 0) {
      w16(4, 320);
      w16(6, 200);
      far_wr32(far_add(item, 8), dlg_log_callback());
      far_wr8(far_add(item, 12), 0x43);
      continue;
    }
    // Items from 1 on form a grid of six to a row, 50 apart across and 40 down. Item 8 gives 7 % 6
    // = 1 and 7 / 6 = 1, so x = 58 and y = 60; at 40 by 20 no two items overlap.
    w16(0, 8 + (i - 1) % 6 * 50);
    w16(2, 20 + (i - 1) / 6 * 40);
    w16(4, 40);
    w16(6, 20);
    if (i == 3 || i == 5 || i == 7 || i == 9) far_wr8(far_add(item, 13), 0x02);
    for (const auto& [at, cb] : KP_TOGGLES) {
      if (at != i) continue;
      far_wr32(far_add(item, 8), codeptr_far(cb));
      far_wr8(far_add(item, 12), 0x74);
    }
  }
  // This must follow the loop above, which zeroes each whole record and would wipe the values
  // again.
  for (const auto& [i, v] : values) far_wr16(far_add(prefs_item(i), 16), static_cast<uint16_t>(v));
}

// The planted items and the fake clock are left as they are; a test that needs fresh item values
// calls plant_items again.
void PrefsGame::restart(std::vector<PrefsStep> steps) {
  rec_.clear();
  steps_.assign(steps.begin(), steps.end());
  pending_ = 0;
  overrun_ = false;
  menus_.clear();
  boxes_.clear();
  focus_.clear();
}

}  // namespace kit
