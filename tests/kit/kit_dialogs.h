// Kit for the flight program's dialogs: far item arrays built from named
// fields (in a zeroed DOS block, so the far path of the engine is the one
// exercised), a logging item callback registered in the running program
// that records what the engine showed it (index, state, cur_rect and the
// parameter word during the call) and may run the test's code at each call,
// the box and link files of a dialog, and a game on SynthFlight with the
// chunk variables and the graphics driver started (gfx_init (8)) whose
// files go to its game folder. Field offsets are the record's layout as the
// dialogs' data gives it, not the product's constants.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "kit/kit_synth.h"

namespace kit {

inline constexpr uint16_t DLG_ITEM_BYTES = 22;

// One item. With callback set (the default) the item's callback is the
// kit's logging routine, unless callback_ptr names another far pointer;
// with callback false the pointer is 0.
struct DlgItemSpec {
  int16_t x = 0, y = 0, w = 0, h = 0;
  uint8_t mask = 0;
  uint8_t flags = 0;
  int16_t param = 0;
  uint16_t extra = 0;
  std::array<uint8_t, 4> links{};  // left, right, up, down
  bool callback = true;
  far_ptr callback_ptr = 0;
};

// One run of the logging callback: cur_index, cur_state, cur_rect (x, y,
// w, h) and the item's parameter word as the callback saw them.
struct DlgCall {
  int16_t index;
  uint16_t state;
  int16_t x, y, w, h;
  int16_t param;
  bool operator==(const DlgCall&) const = default;
};
std::string to_string(const DlgCall& c);

// The logging callback's run-time far pointer (registered in the running
// program at first use after each DialogLog starts).
far_ptr dlg_log_callback();

// The log of the logging callback while this lives (one at a time); `on`
// runs at every call after it is logged (for example to set dlg_result).
class DialogLog {
 public:
  DialogLog();
  ~DialogLog();
  const std::vector<DlgCall>& calls() const;
  // The indices called, in order.
  std::vector<int16_t> order() const;
  // The states item index was called with, in order.
  std::vector<uint16_t> states_of(int16_t index) const;
  void clear();
  std::function<void(const DlgCall&)> on;

  DialogLog(const DialogLog&) = delete;
  DialogLog& operator=(const DialogLog&) = delete;
};

// The items in a zeroed DOS block (room for `room` items when larger than
// the list); returns its far pointer.
far_ptr dlg_items(const std::vector<DlgItemSpec>& items, size_t room = 0);
far_ptr dlg_item_at(far_ptr items, int index);
// The 4 links and the rectangle (x, y, w, h) of an item as they stand.
std::array<uint8_t, 4> dlg_links(far_ptr items, int index);
std::array<int16_t, 4> dlg_rect(far_ptr items, int index);

// A box file: 8 bytes per rectangle (x, y, w, h); a link file: 4 bytes
// per item (left, right, up, down).
Bytes dlg_box_file(const std::vector<std::array<int16_t, 4>>& rects);
Bytes dlg_link_file(const std::vector<std::array<uint8_t, 4>>& links);

// What DialogGame plants for the box loader: the read mode text, the
// name-extension separator, the link files' extension and the module name
// of the box loader's assertion report.
inline constexpr const char* DLG_LINK_EXT = "LNK";
inline constexpr const char* DLG_BOX_MODULE = "DLGBOX";

class DialogGame {
 public:
  DialogGame();
  ~DialogGame();
  SynthFlight& f() { return *flight_; }
  uint16_t str(const std::string& s) { return flight_->str(s); }
  void put_file(const std::string& name, const Bytes& bytes) const;
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }

  DialogGame(const DialogGame&) = delete;
  DialogGame& operator=(const DialogGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> flight_;
  std::unique_ptr<ChunkVars> chunks_;
  std::unique_ptr<GfxDriverVars> drv_;
};

}  // namespace kit
