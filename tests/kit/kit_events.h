// Kit for the shell's career events: an independent writer of the 66-byte
// records (field by field from their stored layout) and of a data module's
// career-event file (u16 count, the records, u16 text size, the text
// block), with the damaged forms the shell must survive (a last record cut
// short, stated counts and sizes that disagree with the bytes); and the
// events' world on the shell rig: the file names, the event fonts 5-8 as
// font files, and animation scripts that record what was played.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_ttm.h"

namespace kit {

// ---- Records and files -----------------------------------------------------------
struct EvBox {
  int16_t x = 0, y = 0, w = 0, h = 0;
};

struct CareerEvent {
  uint8_t kind = 5;
  int16_t key = 0;  // rank, medal, event id, result word, or kind 5's side mask
  uint16_t services = 0, roles = 0;
  uint16_t first_day = 0, last_day = 0;
  int16_t missions_min = -1, missions_max = -1;
  int16_t planes_min = -1, planes_max = -1;
  int16_t targets_min = -1, targets_max = -1;
  int16_t handoff6 = -1;
  uint8_t id = 0;      // bits 6-7: the module of the texts
  std::string script;  // at most 9 bytes; 9 leaves no NUL
  int16_t arg = 0;
  EvBox box1;
  uint8_t framed = 0;
  int16_t text1 = -1, font1 = 0;
  uint8_t colour1 = 0;
  EvBox box2;
  int16_t text2 = -1, font2 = 0;
  uint8_t colour2 = 0;
};
inline constexpr size_t CAREER_EVENT_SIZE = 66;
Bytes career_event_bytes(const CareerEvent& e);

struct CareerEventFile {
  std::vector<CareerEvent> events;
  std::vector<std::string> texts;  // the text block: each string with its NUL
  std::string raw_block;           // appended to the block as it stands (a text without NUL)
  std::optional<uint16_t> count;      // the stated count; events.size() when unset
  std::optional<uint16_t> text_size;  // the stated size; the block's when unset
  int cut_last = -1;  // >= 0: the last record keeps this many bytes and the file ends there
  // The offset of texts[i] in the block.
  int16_t text(size_t i) const;
  Bytes bytes() const;
};

// ---- The events' world on the shell rig ------------------------------------------
// Names the kit plants (the shell's name cells get them): the event files
// "KDT\KEVT<module>.KDT", scripts "TTM\<name>.TTM", event fonts
// "FNT\KEVF<code>.FNT".
inline constexpr char EVK_BASE[] = "KEVT";
inline constexpr char EVK_EXT[] = "KDT";

class EventsKit {
 public:
  // The rig's look and the animation engine (ShellTtm), the file names and
  // the font files, hook 1 planted with the shell's text hook and hook 2
  // with the recorder.
  explicit EventsKit(ShellRig& rig);
  // The same over a look already built on the rig.
  EventsKit(ShellRig& rig, ShellLook& shared);
  ~EventsKit();
  ShellTtm& ttm() { return *ttm_; }
  ShellLook& look() { return ttm_->look(); }

  // Module m's event file (the base with the digit m).
  void file(int module, const CareerEventFile& f) const;
  void file_bytes(int module, const Bytes& bytes) const;
  void remove(int module) const;
  static std::string file_path(int module);

  // A script of `frames` frames: frame f records (name, f) and holds f
  // ticks; frame text_at (when >= 0) calls hook 1 after recording.
  void script(const std::string& name, int frames = 1, int text_at = -1) const;
  // What the scripts recorded: (script name, frame) in order.
  std::vector<std::pair<std::string, int>> played;
  // The names of the scripts whose frame 0 ran, in order.
  std::vector<std::string> scripts_played() const;

  // The event fonts of codes 5 to 8 (heights 5 to 8, all glyphs blank but
  // the letters), written as font files.
  static FontSpec event_font_spec(int code);

  EventsKit(const EventsKit&) = delete;
  EventsKit& operator=(const EventsKit&) = delete;

 private:
  EventsKit(ShellRig& rig, std::unique_ptr<ShellTtm> ttm);
  ShellRig& rig_;
  std::unique_ptr<ShellTtm> ttm_;
};

}  // namespace kit
