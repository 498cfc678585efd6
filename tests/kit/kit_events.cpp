// The career-event kit of kit_events.h.
#include "kit/kit_events.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_dev.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_ttm.h"

namespace kit {

namespace {

// The shell's cells as the kit knows them (independent of the product's
// constants): the name parts of every module's event file and of one
// module's, the event fonts' names (base, extension by code 5-8), the
// script extension, the animation folder, the read mode and make_name's
// result buffer.
constexpr uint16_t EVK_FILES_BASE = 0x069D, EVK_FILES_EXT = 0x06A4;
constexpr uint16_t EVK_FILE_BASE = 0x06A8, EVK_FILE_EXT = 0x06AF;
// Rows are indexed by font code - 5, each with the base name's cell and then the extension's.
constexpr uint16_t EVK_FONT_NAMES[4][2] = {{0x06B6, 0x06BF}, {0x06C3, 0x06CC}, {0x06D0, 0x06D7}, {0x06DB, 0x06E3}};
constexpr uint16_t EVK_SCRIPT_EXT = 0x06E7;
constexpr uint16_t EVK_ANIM_DIR = 0x1B7C;
constexpr uint16_t EVK_READ_MODE = 0x0BFB;
constexpr uint16_t EVK_NAME_BUF = 0x4B72;
// The animation hooks: hook 1 is the shell's text hook (file address of
// its DOS routine), hook 2 the kit's recorder (a probe).
constexpr uint32_t EVK_HOOK_1_FN = 0x22210107;
constexpr int EVK_RECORDER_PROBE = 21;

void evk_put16(Bytes& b, int v) {
  // Low byte first. Negative values come out in two's complement, so -2 is written as FE FF.
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void evk_box(Bytes& b, const EvBox& r) {
  evk_put16(b, r.x);
  evk_put16(b, r.y);
  evk_put16(b, r.w);
  evk_put16(b, r.h);
}

std::string evk_block(const CareerEventFile& f) {
  std::string block;
  // Each text gets its own terminator, but raw_block is appended as it stands, so a test can end
  // the block without one.
  for (const std::string& s : f.texts) {
    block += s;
    block += '\0';
  }
  return block + f.raw_block;
}

}  // namespace

// Writes the fields in record order, so moving a line changes the file layout. The numbers up to
// the script name take 26 bytes, the name 9, and the rest brings the record to 66.
Bytes career_event_bytes(const CareerEvent& e) {
  Bytes b;
  b.push_back(e.kind);
  evk_put16(b, e.key);
  evk_put16(b, e.services);
  evk_put16(b, e.roles);
  evk_put16(b, e.first_day);
  evk_put16(b, e.last_day);
  for (const int16_t v : {e.missions_min, e.missions_max, e.planes_min, e.planes_max, e.targets_min, e.targets_max,
                          e.handoff6})
    evk_put16(b, v);
  b.push_back(e.id);
  // A name of exactly 9 bytes is accepted and fills the field with no terminating zero; shorter
  // names are padded with zeros.
  if (e.script.size() > 9) throw std::logic_error("career_event_bytes: a script name of more than 9 bytes");
  for (size_t i = 0; i < 9; ++i) b.push_back(i < e.script.size() ? static_cast<uint8_t>(e.script[i]) : 0);
  evk_put16(b, e.arg);
  evk_box(b, e.box1);
  b.push_back(e.framed);
  evk_put16(b, e.text1);
  evk_put16(b, e.font1);
  b.push_back(e.colour1);
  b.push_back(0);
  evk_box(b, e.box2);
  evk_put16(b, e.text2);
  evk_put16(b, e.font2);
  b.push_back(e.colour2);
  b.push_back(0);
  // Catches a field added or dropped above before a misaligned record reaches a test.
  if (b.size() != CAREER_EVENT_SIZE) throw std::logic_error("career_event_bytes: not 66 bytes");
  return b;
}

int16_t CareerEventFile::text(size_t i) const {
  // Counts the terminator after each earlier text: with "AB" and "C" in front, text 2 starts at 3
  // + 2 = 5. An index equal to the number of texts gives the start of raw_block, and a larger one
  // throws.
  size_t off = 0;
  for (size_t k = 0; k < i; ++k) off += texts.at(k).size() + 1;
  return static_cast<int16_t>(off);
}

Bytes CareerEventFile::bytes() const {
  Bytes b;
  // An explicit count replaces the real number of events, so a file can claim more or fewer
  // records than it holds.
  evk_put16(b, count.value_or(static_cast<uint16_t>(events.size())));
  for (size_t i = 0; i < events.size(); ++i) {
    Bytes r = career_event_bytes(events[i]);
    // The cut file ends inside its last record, with neither text size nor block after it. A
    // cut_last of 10 keeps 10 bytes, 0 keeps none, anything above the record size keeps the whole
    // record, and a negative value turns the cut off.
    if (cut_last >= 0 && i + 1 == events.size()) {
      r.resize(std::min(r.size(), static_cast<size_t>(cut_last)));
      b.insert(b.end(), r.begin(), r.end());
      return b;
    }
    b.insert(b.end(), r.begin(), r.end());
  }
  const std::string block = evk_block(*this);
  // As with the count, an explicit size may disagree with the block that follows.
  evk_put16(b, text_size.value_or(static_cast<uint16_t>(block.size())));
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

// ---- The world ------------------------------------------------------------------------

FontSpec EventsKit::event_font_spec(int code) {
  FontSpec f;
  f.kind = 0;
  f.w = 6;
  // The height equals the font code, so the height of the drawn letters tells which of the four
  // fonts was used.
  f.h = static_cast<uint8_t>(code);
  f.first = 32;
  f.count = 64;
  for (int g = 0; g < f.count; ++g) {
    // The glyphs run from 32 to 95, which leaves out lower case. Capitals are solid in five of
    // their six columns, and everything else is blank.
    const bool letter = g + 32 >= 'A' && g + 32 <= 'Z';
    f.glyphs.push_back(Bytes(f.h, letter ? uint8_t{0xF8} : uint8_t{0}));
  }
  return f;
}

EventsKit::EventsKit(ShellRig& rig) : EventsKit(rig, std::make_unique<ShellTtm>(rig)) {}

EventsKit::EventsKit(ShellRig& rig, ShellLook& shared) : EventsKit(rig, std::make_unique<ShellTtm>(rig, shared)) {}

// Plants the names in the shell's cells and writes the matching font files, so both sides must
// agree. The kit keeps a reference to the rig, which therefore has to outlive it.
EventsKit::EventsKit(ShellRig& rig, std::unique_ptr<ShellTtm> ttm) : rig_(rig), ttm_(std::move(ttm)) {
  LmGame& g = rig.lm();
  // The terminator is added by hand, because a std::string passed by value and size does not count
  // one.
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  text(EVK_FILES_BASE, EVK_BASE);
  text(EVK_FILES_EXT, EVK_EXT);
  text(EVK_FILE_BASE, EVK_BASE);
  text(EVK_FILE_EXT, EVK_EXT);
  for (int c = 5; c <= 8; ++c) {
    const std::string base = "KEVF" + std::to_string(c);
    text(EVK_FONT_NAMES[c - 5][0], base);
    text(EVK_FONT_NAMES[c - 5][1], "FNT");
    const Bytes font = fnt_file(event_font_spec(c));
    rig.dir().write("FNT/" + base + ".FNT", std::string(font.begin(), font.end()));
  }
  text(EVK_SCRIPT_EXT, "TTM");
  text(EVK_ANIM_DIR, "TTM");
  text(EVK_READ_MODE, "rb");
  rig.set_overrun(100000);
  ShellTtm::hook(1, codeptr_far(EVK_HOOK_1_FN));
  ShellTtm::hook(2, probe_far(EVK_RECORDER_PROBE));
  // The recorder captures this, so the kit must stay at the same address until the destructor
  // clears the action.
  probe_action(EVK_RECORDER_PROBE, [this] {
    // The script being played is make_name's last result, "TTM\<name>.TTM";
    // the frame is its own delay.
    std::string name;
    // Stops at the terminator, or after 40 bytes if there is none.
    for (uint16_t i = 0; i < 40; ++i) {
      const auto c = static_cast<char>(ds_rd8(static_cast<uint16_t>(EVK_NAME_BUF + i)));
      if (c == 0) break;
      name += c;
    }
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // Cuts the extension, so "TTM\KEV1.TTM" is recorded as "KEV1"; a name without a dot stays
    // whole.
    name = name.substr(0, name.find('.'));
    // The delay cell holds the frame number because script() sets each frame's delay to its index.
    played.emplace_back(name, static_cast<int>(ds_rd16(layout_var(G_ttm_delay))));
  });
}

// Without this the probe would go on calling into a destroyed kit.
EventsKit::~EventsKit() { probe_action(EVK_RECORDER_PROBE, nullptr); }

std::string EventsKit::file_path(int module) {
  // The folder carries the same name as the extension.
  return std::string(EVK_EXT) + "/" + EVK_BASE + std::to_string(module) + "." + EVK_EXT;
}

void EventsKit::file(int module, const CareerEventFile& f) const { file_bytes(module, f.bytes()); }

void EventsKit::file_bytes(int module, const Bytes& bytes) const {
  rig_.dir().write(file_path(module), std::string(bytes.begin(), bytes.end()));
}

void EventsKit::remove(int module) const { remove_lm_module(rig_.dir(), EVK_BASE, EVK_EXT, module); }

void EventsKit::script(const std::string& name, int frames, int text_at) const {
  TtmScript s;
  for (int f = 0; f < frames; ++f) {
    // The delay must be set before hook 2, since the recorder reads it as the frame number.
    // Playing a script of three frames to its end records frames 0, 1 and 2.
    s.context(1).delay(static_cast<uint16_t>(f)).hook(2);
    // The text hook comes after the recorder within its frame. A text_at outside 0 to frames - 1
    // gives a script that never calls it.
    if (f == text_at) s.hook(1);
    s.end_frame();
  }
  ttm_->put("TTM/" + name + ".TTM", ttm_file(s));
}

std::vector<std::string> EventsKit::scripts_played() const {
  std::vector<std::string> out;
  for (const auto& [name, frame] : played)
    if (frame == 0) out.push_back(name);
  return out;
}

}  // namespace kit
