// The tape player's rig: a synthetic tape, the panel's planted data and
// scripted panel events.
#include "kit/kit_vcr_panel.h"

#include <cstdlib>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/vcr_pace.h"

namespace kit {

namespace {

constexpr uint16_t VPK_ITEM_SIZE = 22;
constexpr int VPK_ITEMS = 37;
constexpr uint16_t VPK_REDRAW_PAGES_AT = 0x4090, VPK_SESSION_MODE_AT = 0x4E20, VPK_TAPE_NAME_AT = 0x4E04;
constexpr uint16_t VPK_CLOCK_TEMPLATE_AT = 0x0AC2, VPK_CLOCK_MODES_AT = 0x0ADC;

// Items follow the table's base at 22-byte steps, so item 16 starts 352 bytes in. Valid numbers
// run from 0 to 36.
far_ptr vpk_item(int item) {
  return far_add(codeptr_far(VP_ITEMS_FAR), static_cast<uint32_t>(item) * VPK_ITEM_SIZE);
}

// A zero ends the list, so n items take n + 1 bytes and an empty list is a single zero. The lists
// lie close together: {20} at 0x09D9 fills 0x09D9 and 0x09DA, and the next list starts at 0x09DB,
// so one more item would spill into it.
void vpk_list(uint16_t at, const std::vector<uint8_t>& items) {
  for (size_t i = 0; i < items.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), items[i]);
  ds_wr8(static_cast<uint16_t>(at + items.size()), 0);
}

std::vector<TapeRec> vpk_tape(int frames) {
  std::vector<TapeRec> recs;
  for (int i = 0; i < frames; ++i) recs.push_back(play_rec(0, play_controls(1, static_cast<int16_t>(i % 31))));
  return recs;
}

}  // namespace

// Members are built in declaration order: game_ has to exist before the body writes to the
// program's memory, and rec_ before feed_ hooks its routines.
PanelRig::PanelRig(int frames, uint8_t capacity, uint32_t header_frames)
    : game_(std::make_unique<DialogGame>()), feed_(rec_, vpk_tape(frames)) {
  // As the player's world: redraw pages 2, the player's session mode.
  ds_wr16(VPK_REDRAW_PAGES_AT, 2);
  ds_wr8(VPK_SESSION_MODE_AT, 2);
  put_text(VPK_TAPE_NAME_AT, PLAY_TAPE_NAME);
  // The old value is copied into a string before setenv, which may invalidate the pointer getenv
  // returned. The destructor puts it back, or unsets the variable if there was none.
  if (const char* f = std::getenv("VRNH_VCR_FAST")) {
    had_fast_ = true;
    fast_before_ = f;
  }
  setenv("VRNH_VCR_FAST", "1", 1);
  vcr_pace_reset();
  for (int i = 0; i < VPK_ITEMS; ++i)
    for (uint16_t b = 0; b < VPK_ITEM_SIZE; ++b) far_wr8(far_add(vpk_item(i), b), 0);
  ds_wr32(VP_HEADER_FRAMES_AT, header_frames != 0 ? header_frames : static_cast<uint32_t>(frames));
  // The queue's header is the entry size (6), the capacity, then the read and write index bytes,
  // which one zero word clears together.
  ds_wr8(VP_QUEUE_AT, 6);
  ds_wr8(static_cast<uint16_t>(VP_QUEUE_AT + 1), capacity);
  ds_wr16(static_cast<uint16_t>(VP_QUEUE_AT + 2), 0);
  // The 20 controllable items and each mode's (distinct) disabled items.
  std::vector<uint8_t> controls;
  for (uint8_t i = 16; i <= 36; ++i)
    if (i != 32) controls.push_back(i);
  vpk_list(VP_LIST_CONTROLS_AT, controls);
  vpk_list(VP_LIST_PLAY_AT, {18, 21, 16});
  vpk_list(VP_LIST_PAUSED_AT, {17});
  vpk_list(VP_LIST_PAUSED_START_AT, {16, 17});
  vpk_list(VP_LIST_END_AT, {17, 18, 19, 20});
  vpk_list(VP_LIST_FF_AT, {20, 21, 19});
  vpk_list(VP_LIST_FF_BLANK_AT, {20});
  vpk_list(VP_LIST_SEEK_AT, {16, 18, 19, 20, 21, 22, 23});
  for (const uint16_t at : {uint16_t{0x09C7}, uint16_t{0x09C9}, uint16_t{0x09D3}, uint16_t{0x09D6}}) vpk_list(at, {});
  put_text(VPK_CLOCK_TEMPLATE_AT, "0-:0-:0-");
  vpk_list(VPK_CLOCK_MODES_AT, {1, 2, 0});
  // Slider 3: one knob position per frame (up to 32767).
  const int positions = frames > 0x7FFF ? 0x7FFF : frames;
  ds_wr16(static_cast<uint16_t>(VP_SLIDER3_AT + 18), 0);
  ds_wr16(static_cast<uint16_t>(VP_SLIDER3_AT + 20), static_cast<uint16_t>(positions));
  ds_wr16(static_cast<uint16_t>(VP_SLIDER3_AT + 22), static_cast<uint16_t>(positions));
  rec().on("quit_check", [this] {
    bool first = true;
    // Events are taken strictly from the front, so the script must be in frame order: an early
    // event behind a later one waits for it. Overdue events come out one per poll, and a
    // with_previous event still waits for its own frame.
    while (next_ < events_.size() && events_[next_].frame <= played() && (first || events_[next_].with_previous)) {
      first = false;
      // The event is used up before the room check, so a dropped one is not tried again at the
      // next poll.
      const PanelEvent& e = events_[next_++];
      const uint16_t q = VP_QUEUE_AT;
      const uint8_t cap = ds_rd8(static_cast<uint16_t>(q + 1));
      const uint8_t r = ds_rd8(static_cast<uint16_t>(q + 2)), w = ds_rd8(static_cast<uint16_t>(q + 3));
      // The write index counts down and wraps: with capacity 8 it goes 0, 7, 6 and so on. Meeting
      // the read index means full, so one slot stays free and 8 slots hold 7 events; equal indexes
      // can then mean empty.
      const uint8_t w_next = static_cast<uint8_t>(w == 0 ? cap - 1 : w - 1);
      if (cap < 2 || w_next == r) continue;  // full: dropped, as the panel's push drops it
      const auto slot = static_cast<uint16_t>(q + 4 + 6 * w);
      ds_wr16(slot, static_cast<uint16_t>(e.item));
      ds_wr16(static_cast<uint16_t>(slot + 2), static_cast<uint16_t>(e.command));
      ds_wr16(static_cast<uint16_t>(slot + 4), static_cast<uint16_t>(e.escape));
      ds_wr8(static_cast<uint16_t>(q + 3), w_next);
    }
  });
}

PanelRig::~PanelRig() {
  if (had_fast_)
    setenv("VRNH_VCR_FAST", fast_before_.c_str(), 1);
  else
    unsetenv("VRNH_VCR_FAST");
  vcr_pace_reset();
}

// The played count is not reset here, so frames in the new script still count from the start of
// the tape.
void PanelRig::script(std::vector<PanelEvent> events) {
  events_ = std::move(events);
  next_ = 0;
}

// The texts are planted once, up front, and the handler keeps its own copy of their offsets. It
// answers by id alone, and for an id given twice the last text wins.
void PanelRig::texts(const std::vector<std::pair<int, std::string>>& id_texts) {
  std::vector<std::pair<int, uint16_t>> at;
  for (const auto& [id, t] : id_texts) at.emplace_back(id, flight().str(t));
  const uint16_t unknown = flight().str("?");
  rec().on("str", [this, at, unknown] {
    const int id = static_cast<int>(rec().last_args().at(1));
    uint16_t where = unknown;
    for (const auto& [i, a] : at)
      if (i == id) where = a;
    rec().result("str", static_cast<int64_t>(make_far(cur_dgroup, where)));
  });
}

uint32_t PanelRig::played() const { return ds_rd32(VP_PLAYED_AT); }
int PanelRig::draws() const { return static_cast<int>(calls({"kv_draw_frame"}).size()); }
int PanelRig::steps() const { return static_cast<int>(calls({"sim_step"}).size()); }

// Matches the whole first word, so a name that merely begins another routine's name does not pick
// up its lines. A line without arguments is its own first word.
std::vector<std::string> PanelRig::calls(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& line : rec_.log()) {
    const std::string first = line.substr(0, line.find(' '));
    for (const std::string& n : names)
      if (n == first) out.push_back(line);
  }
  return out;
}

uint16_t PanelRig::style(int item) { return far_rd16(far_add(vpk_item(item), 16)); }
uint8_t PanelRig::mask(int item) { return far_rd8(far_add(vpk_item(item), 12)); }
uint8_t PanelRig::flags(int item) { return far_rd8(far_add(vpk_item(item), 13)); }
void PanelRig::set_style(int item, uint16_t v) { far_wr16(far_add(vpk_item(item), 16), v); }

// The limit of 256 characters ends the read where no zero follows.
std::string PanelRig::text(uint16_t at) {
  std::string s;
  for (uint16_t i = 0; i < 256; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// The loop runs one step past the text to write its ending zero.
void PanelRig::put_text(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace kit
