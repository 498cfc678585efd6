/*
 * Composes scripts and packs them into chunk files, then prepares a program to run them and
 * records the driver calls it makes. A script is built as bytes while its frame ends are noted,
 * and ttm_file wraps the result. TtmGame starts a game and has TtmVars install a layout with room
 * for the variables the player needs; the planting helpers that go through layout_var then write
 * into that room. SlotRecorder patches the driver's jump table for its lifetime and logs to
 * storage shared by the whole process, so recorders should not overlap.
 */
#include "kit/kit_ttm.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bytes.h"

namespace kit {

// ---- Scripts ---------------------------------------------------------------------

TtmScript& TtmScript::op(uint16_t opcode, const std::vector<uint16_t>& words) {
  push16(bytes_, opcode);
  for (uint16_t w : words) push16(bytes_, w);
  // Opcode 0FF0h closes a frame; the offset noted is the one just past its words, where a
  // following frame would start.
  if (opcode == 0x0FF0) {
    ++frames_;
    ends_.push_back(bytes_.size());
  }
  return *this;
}

TtmScript& TtmScript::str(uint16_t opcode, const std::string& s) {
  push16(bytes_, opcode);
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  bytes_.push_back(0);
  // Text and its NUL are padded to an even length so the next opcode stays word-aligned: "AB"
  // takes 3 bytes plus a pad, "ABC" takes 4 and none.
  if ((s.size() + 1) % 2 != 0) bytes_.push_back(0);
  return *this;
}

// Writes the corner count, then the x values, then the y values: corners (1,2) and (3,4) become
// the words 2, 1, 3, 2, 4.
TtmScript& TtmScript::poly(uint16_t opcode, const std::vector<std::pair<int16_t, int16_t>>& corners) {
  push16(bytes_, opcode);
  push16(bytes_, static_cast<uint16_t>(corners.size()));
  for (const auto& c : corners) push16(bytes_, static_cast<uint16_t>(c.first));
  for (const auto& c : corners) push16(bytes_, static_cast<uint16_t>(c.second));
  return *this;
}

// Appends without looking inside, so a frame end among these bytes is neither counted nor listed
// in frame_starts.
TtmScript& TtmScript::raw(const Bytes& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

// A frame end starts another frame only if bytes follow it; a script that closes with a frame end
// gets no empty last frame.
std::vector<size_t> TtmScript::frame_starts() const {
  std::vector<size_t> out;
  if (!bytes_.empty()) out.push_back(0);
  for (size_t e : ends_)
    if (e < bytes_.size()) out.push_back(e);
  return out;
}

Bytes ttm_file(const TtmScript& script, const TtmFileSpec& setup) {
  TtmFileSpec s = setup;
  // FFFFh in the setup means "count the script's frames"; the byte overload below writes the count
  // as given.
  if (s.count == 0xFFFF) s.count = static_cast<uint16_t>(script.frames());
  return ttm_file(script.bytes(), s);
}

Bytes ttm_file(const Bytes& script, const TtmFileSpec& setup) {
  std::vector<Chunk> top;
  if (setup.count_chunk) {
    Bytes count;
    push16(count, setup.count);
    top.push_back(chunk_leaf(TTM_KIT_COUNT_TAG, count));
  }
  if (setup.script_chunk) {
    // A method other than RLE or LZW stores the script bytes as they are. The size recorded is
    // always that of the unpacked script.
    Bytes packed = script;
    if (setup.method == PK_RLE) packed = rle_encode(script);
    if (setup.method == PK_LZW) packed = lzw_encode(script);
    top.push_back(chunk_leaf(TTM_KIT_SCRIPT_TAG, packed_body(setup.method, static_cast<uint32_t>(script.size()), packed)));
  }
  return chunk_file(top);
}

// ---- Places and program data --------------------------------------------------------

std::vector<std::pair<int, uint16_t>> ttm_var_places(uint16_t at) {
  // Sizes are in bytes, written as element size times count; the flush pairs' room of 4 * 8 holds
  // seven pairs and a zero terminator.
  const std::pair<int, uint16_t> sizes[] = {
      {G_upd_heads, 2 * 20},        {G_rnd_tab, 2 * 56},         {G_lfsr_taps32, 4 * 31},
      {G_lfsr_taps16, 4 * 31},      {G_ttm_argbuf, 100},         {G_ttm_str_slot, 2 * 9},
      {G_mtx_rows, 2 * TTM_KIT_MAP_ROWS}, {G_upd_flush_pairs, 4 * 8}, {G_ttm_fade_speed_tab, 2 * 16},
      {G_ttm_cyc_first, 2 * 3},     {G_ttm_cyc_last, 2 * 3},     {G_mtx_frame, 10},
  };
  std::vector<std::pair<int, uint16_t>> out;
  uint16_t off = at;
  for (const auto& [index, n] : sizes) {
    out.emplace_back(index, off);
    // Rounding up to an even size keeps the places word-aligned when `at` is even.
    off = static_cast<uint16_t>(off + ((n + 1) & ~1));
  }
  if (off - at > TTM_VAR_PLACES_BYTES) throw std::logic_error("ttm_var_places: room too small");
  return out;
}

// The entry for n bits has its top tap at bit n - 1: 8 bits selects masks[6], B8h, whose highest
// set bit is bit 7. A primitive polynomial makes a nonzero register pass through all 2^n - 1
// states before repeating.
uint32_t lfsr_max_mask(int bits) {
  // Taps of primitive polynomials, one for each register length.
  static constexpr std::array<uint32_t, 31> masks = {
      0x3,       0x6,       0xC,        0x14,       0x30,       0x60,       0xB8,       0x110,
      0x240,     0x500,     0x829,      0x100D,     0x2015,     0x6000,     0xD008,     0x12000,
      0x20400,   0x40023,   0x90000,    0x140000,   0x300000,   0x420000,   0xE10000,   0x1200000,
      0x2000023, 0x4000013, 0x9000000,  0x14000000, 0x20000029, 0x48000000, 0x80200003,
  };
  if (bits < 2 || bits > 32) throw std::invalid_argument("lfsr_max_mask: 2 .. 32 bits");
  return masks[static_cast<size_t>(bits - 2)];
}

void plant_lfsr_taps() {
  for (int i = 0; i < 31; ++i) {
    const uint32_t m = lfsr_max_mask(i + 2);
    ds_wr32(static_cast<uint16_t>(layout_var(G_lfsr_taps32) + 4 * i), m);
    // The 16-bit table keeps the low half, so for 17 bits 12000h becomes 2000h.
    ds_wr32(static_cast<uint16_t>(layout_var(G_lfsr_taps16) + 4 * i), m & 0xFFFF);
  }
}

// The table must have exactly 56 words; j and k are stored as given, without a range check.
void plant_rnd(const std::vector<uint16_t>& tab, uint16_t j, uint16_t k) {
  if (tab.size() != 56) throw std::invalid_argument("plant_rnd: 56 words");
  for (size_t i = 0; i < tab.size(); ++i) ds_wr16(static_cast<uint16_t>(layout_var(G_rnd_tab) + 2 * i), tab[i]);
  ds_wr16(layout_var(G_rnd_j), j);
  ds_wr16(layout_var(G_rnd_k), k);
}

// Offsets are relative to the record at G_drv_text_fg and are turned into near addresses here. The
// limit of seven leaves the eighth pair for the zeros that end the list.
void plant_flush_pairs(const std::vector<std::pair<uint16_t, uint16_t>>& page_fields) {
  if (page_fields.size() > 7) throw std::invalid_argument("plant_flush_pairs: at most 7 pairs");
  const uint16_t base = layout_var(G_upd_flush_pairs);
  const uint16_t rec = layout_var(G_drv_text_fg);
  uint16_t at = base;
  for (const auto& [src, dst] : page_fields) {
    ds_wr16(at, static_cast<uint16_t>(rec + src));
    ds_wr16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(rec + dst));
    at = static_cast<uint16_t>(at + 4);
  }
  ds_wr16(at, 0);
  ds_wr16(static_cast<uint16_t>(at + 2), 0);
}

// ---- The running program ----------------------------------------------------------

namespace {

uint16_t tags_of(int id) {
  switch (id) {
    case PROG_INTRO: return 0x1E70;  // INTRO_TTM_COUNT_TAG
    case PROG_LM: return 0x3858;     // LM_TTM_COUNT_TAG
    default: return 0x2212;          // KV_TTM_COUNT_TAG
  }
}

}  // namespace

// Works on a private copy of the current layout, so the program's own table is untouched;
// prog_layout must already be set.
TtmVars::TtmVars(SynthProgram& p, int id) {
  table_ = std::make_unique<layout_table>(*prog_layout);
  // The loader's strings lie at fixed offsets: past the variables they
  // share a variable's room, in the planting area they come before
  // anything planted after this point; planted already, the array whose
  // room holds them moves to a room of its own.
  const uint16_t tags = tags_of(id);
  uint32_t vars_end = 0;
  // Takes the highest variable offset plus 16 as the end of the variables. Strings that end below
  // it need no room made for them.
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i)
    if (p.layout().var_off[i] != LAYOUT_VAR_ABSENT) vars_end = std::max<uint32_t>(vars_end, p.layout().var_off[i] + 16u);
  if (tags + 16u > vars_end) {
    // Planting one byte reveals where the planting area has got to, which decides between moving a
    // variable and reserving the space.
    const uint16_t probe = p.plant("", 1);
    if (probe > tags) {
      int covering = -1;
      // Finds the variable with the highest offset not past the strings' last byte, as that is the
      // one whose room holds them.
      for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
        const uint32_t o = table_->var_off[i];
        if (o != LAYOUT_VAR_ABSENT && o <= tags + 15u && (covering < 0 || o > table_->var_off[covering])) covering = i;
      }
      // The move is allowed only if that variable starts less than TTM_KIT_MOVED_BYTES below the
      // strings; otherwise they would land on something else planted there.
      if (covering < 0 || table_->var_off[covering] + TTM_KIT_MOVED_BYTES <= tags)
        throw std::logic_error("TtmVars: the loader's strings meet planted data");
      const std::vector<uint8_t> room(TTM_KIT_MOVED_BYTES, 0);
      // The new room is zeroed and nothing is copied into it, so values at the variable's old
      // place are not carried over.
      layout_set_var(*table_, covering, p.plant(room.data(), room.size()));
    } else {
      // Uses up the area through the strings' end, so later plants land beyond them: a probe of
      // 2200h with tags at 2212h reserves 18 + 16 = 34 bytes.
      const std::vector<uint8_t> filler(static_cast<size_t>(tags + 16 - probe), 0);
      p.plant(filler.data(), filler.size());
    }
  }
  // The strings start five bytes apart, so each tag must fit in five bytes with its NUL.
  p.put_str(tags, TTM_KIT_COUNT_TAG);
  p.put_str(static_cast<uint16_t>(tags + 5), TTM_KIT_SCRIPT_TAG);
  p.put_str(static_cast<uint16_t>(tags + 10), TTM_KIT_MODE);

  const std::vector<uint8_t> room(TTM_VAR_PLACES_BYTES, 0);
  const uint16_t at = p.plant(room.data(), room.size());
  for (const auto& [index, off] : ttm_var_places(at)) layout_set_var(*table_, index, off);
  // UseLayout is given a pointer to table_, which therefore has to stay alive while the layout is
  // in use.
  use_ = std::make_unique<UseLayout>(table_.get());
}

TtmVars::~TtmVars() = default;

// Creates either the graphics game or the plain chunk game, and game() hides which. The variables
// come last because they need the running program.
TtmGame::TtmGame(const TtmSpec& setup) {
  GfxSpec g;
  g.id = setup.id;
  StdioSpec io;
  io.id = setup.id;
  io.headless = true;
  if (setup.gfx)
    gfx_ = std::make_unique<GfxGame>(g);
  else
    chunk_ = std::make_unique<ChunkGame>(PkMethodSizes{}, io);
  vars_ = std::make_unique<TtmVars>(game().prog(), setup.id);
}

TtmGame::~TtmGame() = default;

ChunkGame& TtmGame::game() { return gfx_ ? gfx_->game() : *chunk_; }

uint16_t TtmGame::file(const std::string& name, const Bytes& bytes) {
  game().put_file(name, bytes);
  return game().str(name);
}

// ---- Driver slot calls -----------------------------------------------------------------

namespace {

// The log and the answer are function statics because the recorders are plain functions with no
// object to reach.
std::vector<SlotCall>& slot_calls() {
  static std::vector<SlotCall> calls;
  return calls;
}

uint32_t& slot_answer() {
  static uint32_t answer = 0;
  return answer;
}

template <int N>
uint32_t record_slot(const uint16_t* a, unsigned n) {
  // The first argument is taken as a near pointer and the word at +2 is read during the call,
  // since the caller may change it afterwards. A call without arguments records 0.
  const uint16_t frame_off = n > 0 ? ds_rd16(static_cast<uint16_t>(a[0] + 2)) : 0;
  slot_calls().push_back({N, std::vector<uint16_t>(a, a + n), drv_rd16(DRV_PAGE_READ), drv_rd16(DRV_PAGE_WRITE), frame_off});
  return slot_answer();
}

template <int... N>
constexpr std::array<codeptr_fn, sizeof...(N)> recorders(std::integer_sequence<int, N...>) {
  return {record_slot<N>...};
}
// Instantiates one recorder per slot at compile time, because a plain function can know its slot
// number only through its template argument.
constexpr auto slot_recorders = recorders(std::make_integer_sequence<int, DRV_SLOTS>{});

// Far addresses that stand for the recorders (nothing else uses them).
far_ptr recorder_ptr(int slot) { return make_far(0x7E00, static_cast<uint16_t>(0x100 + 4 * slot)); }

uint16_t jump_entry(int slot) { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * slot); }

}  // namespace

SlotRecorder::SlotRecorder(const std::vector<int>& slots) {
  slot_calls().clear();
  slot_answer() = 0;
  for (int s : slots) {
    if (s < 0 || s >= DRV_SLOTS) throw std::invalid_argument("SlotRecorder: no such slot");
    // The old entry is saved before it is overwritten, so the destructor can put it back.
    saved_.emplace_back(s, ds_rd32(jump_entry(s)));
    codeptr_register_abs(recorder_ptr(s), slot_recorders[static_cast<size_t>(s)]);
    ds_wr32(jump_entry(s), recorder_ptr(s));
  }
}

// Clears the shared log as well, so calls must be read or copied before the recorder goes out of
// scope.
SlotRecorder::~SlotRecorder() {
  for (const auto& [s, v] : saved_) ds_wr32(jump_entry(s), v);
  slot_calls().clear();
  slot_answer() = 0;
}

const std::vector<SlotCall>& SlotRecorder::calls() const { return slot_calls(); }
void SlotRecorder::clear() { slot_calls().clear(); }
// One answer serves every recorded slot and stays in force until it is set again.
void SlotRecorder::answer(uint32_t dx_ax) { slot_answer() = dx_ax; }

}  // namespace kit
