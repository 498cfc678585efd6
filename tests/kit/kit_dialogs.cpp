/*
 * Builds dialog fixtures in emulated memory and on disk, and records what the item callback sees
 * while a dialog runs. dlg_items writes packed records whose callback is, by default, the logging
 * routine; when that routine is called it reads the current-item variables from the data segment
 * and appends them to one log shared by the whole process. DialogLog is a view of that log:
 * starting or ending one empties it, and its hook runs after each entry. DialogGame sets up the
 * program, the chunk variables, the driver and the box loader's texts.
 */
#include "kit/kit_dialogs.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_memory.h"
#include "gfx/gfx_driver.h"

namespace kit {

namespace {

// The engine's variables the callback reads (KV data segment), from the
// dialogs' data layout.
constexpr uint16_t KD_CUR_RECT_H = 0x3BC3, KD_CUR_RECT_W = 0x3BC5, KD_CUR_RECT_Y = 0x3BC7, KD_CUR_RECT_X = 0x3BC9;
constexpr uint16_t KD_CUR_STATE = 0x3BCB, KD_CUR_INDEX = 0x3BCD, KD_CUR_ITEM = 0x3BCF;
// The word follows four rectangle words (8 bytes), the callback pointer (4), and the mask and flag
// bytes (2): 8 + 4 + 2 = 14.
constexpr uint16_t KD_PARAM = 14;
// The box loader's texts (KV data segment) and module name.
constexpr uint16_t KD_READ_MODE = 0x05EB, KD_EXT_SEPARATOR = 0x3723, KD_LINK_EXT = 0x0C74;
constexpr uint32_t KD_BOX_MODULE_AT = 0x3B6E'0000;
// Where the logging callback lives in the synthetic program's code.
constexpr uint32_t KD_LOG_AT = 0x7D31'0010;

// The callback is registered as a plain function and gets no object, so it finds its log here.
// With owner null, calls are still recorded but no hook runs.
struct KdLog {
  std::vector<DlgCall> calls;
  DialogLog* owner = nullptr;
};
KdLog& kd_log() {
  static KdLog log;
  return log;
}

int16_t kd_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// Index, state and rectangle come from the data segment, but the parameter word is read through
// the far pointer to the current item, so cur_item must point at a real record during the call.
uint32_t kd_log_entry(const uint16_t*, unsigned) {
  const far_ptr item = ds_rd32(KD_CUR_ITEM);
  const DlgCall c{kd_i16(KD_CUR_INDEX),
                  ds_rd16(KD_CUR_STATE),
                  kd_i16(KD_CUR_RECT_X),
                  kd_i16(KD_CUR_RECT_Y),
                  kd_i16(KD_CUR_RECT_W),
                  kd_i16(KD_CUR_RECT_H),
                  static_cast<int16_t>(fp_rd16(far_seg(item), static_cast<uint16_t>(far_off(item) + KD_PARAM)))};
  KdLog& log = kd_log();
  // The entry goes in before the hook runs, so the hook finds its own call last in calls(). It is
  // handed the local copy, which stays valid even if the hook clears the log.
  log.calls.push_back(c);
  if (log.owner != nullptr && log.owner->on) log.owner->on(c);
  return 0;
}

}  // namespace

// Index 2, state 1, rectangle (10, 20, 30, 40) and parameter 5 give "#2 s1 (10,20 30x40) p5".
std::string to_string(const DlgCall& c) {
  return "#" + std::to_string(c.index) + " s" + std::to_string(c.state) + " (" + std::to_string(c.x) + "," +
         std::to_string(c.y) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + ") p" + std::to_string(c.param);
}

far_ptr dlg_log_callback() {
  codeptr_register(PROG_KV, KD_LOG_AT, kd_log_entry);
  return codeptr_far(KD_LOG_AT);
}

DialogLog::DialogLog() {
  kd_log().calls.clear();
  kd_log().owner = this;
}
// Dropping the owner keeps a later callback from reaching a destroyed object.
DialogLog::~DialogLog() {
  kd_log().calls.clear();
  kd_log().owner = nullptr;
}
// This is the live list, not a snapshot: later calls extend it and clear() empties it, so copy it
// to compare two moments.
const std::vector<DlgCall>& DialogLog::calls() const { return kd_log().calls; }
std::vector<int16_t> DialogLog::order() const {
  std::vector<int16_t> out;
  for (const DlgCall& c : kd_log().calls) out.push_back(c.index);
  return out;
}
std::vector<uint16_t> DialogLog::states_of(int16_t index) const {
  std::vector<uint16_t> out;
  for (const DlgCall& c : kd_log().calls)
    if (c.index == index) out.push_back(c.state);
  return out;
}
void DialogLog::clear() { kd_log().calls.clear(); }

far_ptr dlg_items(const std::vector<DlgItemSpec>& items, size_t room) {
  // At least one record is allocated, so an empty list with room 0 still gets 22 bytes. A room
  // smaller than the list has no effect.
  const size_t n = std::max(items.size(), std::max(room, size_t{1}));
  const far_ptr block = mem_far_new(static_cast<uint32_t>(n * DLG_ITEM_BYTES), 0);
  if (block == 0) throw std::runtime_error("dlg_items: no DOS memory");
  const far_ptr log = dlg_log_callback();
  for (size_t i = 0; i < items.size(); ++i) {
    const DlgItemSpec& s = items[i];
    Bytes b;
    push16(b, static_cast<uint16_t>(s.x));
    push16(b, static_cast<uint16_t>(s.y));
    push16(b, static_cast<uint16_t>(s.w));
    push16(b, static_cast<uint16_t>(s.h));
    // With callback false the pointer is 0 even if callback_ptr is set. The order of the pushes is
    // the record layout: callback at 8, mask 12, flags 13, parameter 14, extra 16, links 18.
    push32(b, !s.callback ? 0 : s.callback_ptr != 0 ? s.callback_ptr : log);
    b.push_back(s.mask);
    b.push_back(s.flags);
    push16(b, static_cast<uint16_t>(s.param));
    push16(b, s.extra);
    for (const uint8_t l : s.links) b.push_back(l);
    const uint32_t at = far_lin(block) + static_cast<uint32_t>(i * DLG_ITEM_BYTES);
    for (size_t k = 0; k < b.size(); ++k) lin_wr8(static_cast<uint32_t>(at + k), b[k]);
  }
  return block;
}

// The index is not checked, and the offset wraps at 64 KB without moving the segment, so offset +
// index * 22 must stay below 65536. Index 3 adds 66.
far_ptr dlg_item_at(far_ptr items, int index) {
  return make_far(far_seg(items), static_cast<uint16_t>(far_off(items) + index * DLG_ITEM_BYTES));
}

std::array<uint8_t, 4> dlg_links(far_ptr items, int index) {
  const far_ptr it = dlg_item_at(items, index);
  std::array<uint8_t, 4> out{};
  for (uint16_t k = 0; k < 4; ++k) out[k] = fp_rd8(far_seg(it), static_cast<uint16_t>(far_off(it) + 18 + k));
  return out;
}

std::array<int16_t, 4> dlg_rect(far_ptr items, int index) {
  const far_ptr it = dlg_item_at(items, index);
  std::array<int16_t, 4> out{};
  for (uint16_t k = 0; k < 4; ++k)
    out[k] = static_cast<int16_t>(fp_rd16(far_seg(it), static_cast<uint16_t>(far_off(it) + 2 * k)));
  return out;
}

Bytes dlg_box_file(const std::vector<std::array<int16_t, 4>>& rects) {
  Bytes b;
  for (const auto& r : rects)
    for (const int16_t v : r) push16(b, static_cast<uint16_t>(v));
  return b;
}

Bytes dlg_link_file(const std::vector<std::array<uint8_t, 4>>& links) {
  Bytes b;
  for (const auto& l : links) b.insert(b.end(), l.begin(), l.end());
  return b;
}

// The flight program comes first because the chunk variables take its prog() and the driver's
// planting function calls into it. That function holds this object's address, so the object must
// stay where it was built.
DialogGame::DialogGame() {
  flight_ = std::make_unique<SynthFlight>();
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  drv_ = std::make_unique<GfxDriverVars>(
      [this](const std::vector<uint8_t>& room) { return flight_->prog().plant(room.data(), room.size()); });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("DialogGame: gfx_init failed");
  flight_->prog().put_str(KD_READ_MODE, "rb");
  flight_->prog().put_str(KD_EXT_SEPARATOR, ".");
  flight_->prog().put_str(KD_LINK_EXT, DLG_LINK_EXT);
  const uint32_t module = far_lin(codeptr_far(KD_BOX_MODULE_AT));
  const std::string name = DLG_BOX_MODULE;
  // Running up to and including size() writes the closing zero: "DLGBOX" takes 7 bytes.
  for (size_t k = 0; k <= name.size(); ++k)
    lin_wr8(static_cast<uint32_t>(module + k), k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}

// The body runs before the members are destroyed, so the driver is reset while its variables and
// the program still exist.
DialogGame::~DialogGame() { gfx_driver_reset(); }

void DialogGame::put_file(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(flight_->dir().path() / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kit
