/*
 * Puts programs in place for tests in two ways: SynthProgram enters one directly on a prepared
 * machine, and the prog_file functions build MZ files that a RunnerFolder lets the real runner
 * load. Both swap the global table progs through a ProgTable, which leaves any entered program
 * before it restores the old rows. SynthProgram also hands out data-segment space from next_ up to
 * limit_, between the layout's variables and the stack, and takes none of it back. When it
 * attaches to a running program it installs no table and leaves that program entered.
 */
#include "kit/kit_prog.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "dos/error_exits.h"

namespace kit {

// ---- The program table ---------------------------------------------------

ProgTable::ProgTable(const program_desc* rows) : saved_(progs) { progs = rows; }
// The program is left first, while progs still points to the rows it was entered with.
ProgTable::~ProgTable() {
  prog_leave();
  progs = saved_;
}

// ---- A synthetic program entered without an EXE --------------------------

namespace {
// Room left below the planting area's end for the software stack.
constexpr uint32_t STACK_ROOM = 0x1000;
}  // namespace

// With attach set, layout_ starts out null and attach_running fills it with a copy of the running
// program's layout.
SynthProgram::SynthProgram(const SynthSpec& setup)
    : spec_(setup), layout_(setup.attach ? nullptr : make_layout(setup.layout)) {
  if (setup.id < 1 || setup.id > PROG_COUNT) throw std::invalid_argument("synthetic program: id outside 1-3");
  if (setup.attach) {
    attach_running();
    return;
  }
  std::copy(progs_release, progs_release + PROG_COUNT, rows_);
  program_desc& r = rows_[setup.id - 1];
  r.dgroup_para = setup.dgroup_para;
  r.bss_start = r.bss_end = 0;
  r.layout = layout_.get();
  r.main = setup.main;
  table_ = std::make_unique<ProgTable>(rows_);

  if (!setup.keep_machine) mem_init_machine();
  const auto dgroup = static_cast<uint16_t>(setup.dgroup_para + SEG_LOAD);
  // The sum is taken in 32 bits, so a block that is too large fails the A000h test instead of
  // wrapping. The defaults give 0A00h + 1000h = 1A00h.
  const uint32_t block_end = std::max<uint32_t>(uint32_t{dgroup} + setup.paragraphs, setup.block_end);
  if (block_end > 0xA000) throw std::invalid_argument("synthetic program: no room below A000h");
  dos_arena_reset(SEG_PSP, SEG_ARENA_END, r.short_name);
  if (!dos_mem_resize(SEG_PSP, static_cast<uint16_t>(block_end - SEG_PSP), nullptr))
    throw std::logic_error("synthetic program: cannot shrink the program block");
  // What the runner resets at every program start.
  codeptr_clear_abs();
  platform_prog_start();
  prog_enter(r, setup.stack_top);
  error_exit_clear();

  // Planting starts one full stride past the last variable's offset, which leaves that variable
  // its own room.
  next_ = synthetic_var_off(setup.layout, LAYOUT_VAR_COUNT - 1) + uint32_t{setup.layout.var_stride};
  const uint32_t seg_end = std::min<uint32_t>(uint32_t{setup.paragraphs} * 16, 0x10000);
  const uint32_t top = setup.stack_top == 0 ? 0x10000 : setup.stack_top;
  // The defaults give 10000h - 1000h = F000h. A segment or stack too small for the reserve gives
  // 0, so that plant throws instead of the subtraction wrapping to a huge limit.
  limit_ = std::min(seg_end, top) > STACK_ROOM ? std::min(seg_end, top) - STACK_ROOM : 0;
}

// Rows and layout are copied, so row() and layout() read this object's own data. The data segment
// comes from the running program, but paragraphs, stack_top and the layout spec are still the
// caller's and must describe that program for the planting bounds to fit.
void SynthProgram::attach_running() {
  const program_desc* cur = prog_current();
  if (!cur || prog_current_id() != spec_.id || !prog_layout)
    throw std::logic_error("synthetic program: program " + std::to_string(spec_.id) + " is not running");
  std::copy(progs, progs + PROG_COUNT, rows_);
  layout_ = std::make_unique<layout_table>(*prog_layout);
  spec_.dgroup_para = static_cast<uint16_t>(cur_dgroup - SEG_LOAD);
  // The planting area as a fresh program of the same set-up has it.
  next_ = synthetic_var_off(spec_.layout, LAYOUT_VAR_COUNT - 1) + uint32_t{spec_.layout.var_stride};
  const uint32_t seg_end = std::min<uint32_t>(uint32_t{spec_.paragraphs} * 16, 0x10000);
  const uint32_t stack = spec_.stack_top == 0 ? 0x10000 : spec_.stack_top;
  limit_ = std::min(seg_end, stack) > STACK_ROOM ? std::min(seg_end, stack) - STACK_ROOM : 0;
}

// Members go in reverse order, so table_ leaves the program while rows_ and layout_ still exist.
// Keep table_ declared after them.
SynthProgram::~SynthProgram() = default;

uint16_t SynthProgram::dgroup() const { return static_cast<uint16_t>(spec_.dgroup_para + SEG_LOAD); }

// Throws for an absent variable, but one that is merely marked unknown still gives its offset.
uint16_t SynthProgram::var(int index) const {
  if (index < 0 || index >= LAYOUT_VAR_COUNT || layout_->var_off[index] == LAYOUT_VAR_ABSENT)
    throw std::invalid_argument("synthetic program: no such variable");
  return layout_->var_off[index];
}

// An odd start is rounded up: with next_ at 2345h the bytes go to 2346h. Filling the area exactly
// up to limit_ is allowed.
uint16_t SynthProgram::plant(const void* data, size_t n) {
  const uint32_t at = (next_ + 1) & ~1u;
  if (at + n > limit_) throw std::length_error("synthetic program: planting area full");
  put_bytes(static_cast<uint16_t>(at), Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n));
  next_ = at + static_cast<uint32_t>(n);
  return static_cast<uint16_t>(at);
}

uint16_t SynthProgram::plant_str(const std::string& s) { return plant(s.c_str(), s.size() + 1); }

uint16_t SynthProgram::plant_words(std::initializer_list<uint16_t> words) {
  Bytes b;
  for (uint16_t w : words) {
    // Low byte first, so 1234h is stored as 34h 12h.
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
  }
  return plant(b.data(), b.size());
}

void SynthProgram::put_str(uint16_t off, const std::string& s) const {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  put_bytes(off, b);
}

// Does not check the planting area or move next_, so it can reach variables as well as planted
// data. Offsets wrap at 64 KiB.
void SynthProgram::put_bytes(uint16_t off, const Bytes& b) const {
  for (size_t i = 0; i < b.size(); ++i) fp_wr8(dgroup(), static_cast<uint16_t>(off + i), b[i]);
}

std::string SynthProgram::str_at(uint16_t off) const {
  std::string s;
  // The bound ends the read after one full turn of the segment when there is no NUL.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = fp_rd8(dgroup(), static_cast<uint16_t>(off + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// ---- Synthetic program files for the real runner -------------------------

namespace {

constexpr uint32_t OVERLAY_BYTES = 0x400;
constexpr uint16_t STUB_PARA = 0x10;

// For a flattening row image_size counts the overlay bytes too, and these are not part of the
// resident image.
uint32_t resident_len(const program_desc& row) {
  return row.flatten_overlays ? row.image_size - OVERLAY_BYTES : row.image_size;
}

}  // namespace

MzProgram prog_file_spec(const program_desc& row) {
  MzProgram s;
  if (row.flatten_overlays) {
    MzShape shape;
    shape.image_len = resident_len(row);
    shape.flat_len = row.image_size;
    shape.stub_first = shape.stub_last = STUB_PARA;
    shape.overlays = 1;
    s = mz_overlaid_program(shape);
  } else {
    s.image.assign(row.image_size, 0);
  }
  const std::string sig = row.signature;
  prog_file_put(s, row, row.signature_off, Bytes(sig.begin(), sig.end()));
  return s;
}

// The image starts at paragraph 0 of the load, so with dgroup_para 0800h offset 10h lands at byte
// 8010h. The resident length is the bound, which keeps planted data out of the overlay.
void prog_file_put(MzProgram& s, const program_desc& row, uint16_t ds_off, const Bytes& bytes) {
  const uint32_t at = uint32_t{row.dgroup_para} * 16 + ds_off;
  if (at + bytes.size() > resident_len(row)) throw std::out_of_range("program file: planted data past the image");
  mz_put(s, at, bytes);
}

void prog_file_put16(MzProgram& s, const program_desc& row, uint16_t ds_off, uint16_t v) {
  prog_file_put(s, row, ds_off, Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}

void prog_file_write(const TempDir& dir, const MzProgram& s, const program_desc& row, const std::string& name) {
  dir.write(name.empty() ? row.exe_name : name, as_string(mz_build(s).bytes));
}

// The folder and the table are in place before the body runs. The throwing sinks come first, so
// that a fatal error in the later steps reaches the test as an exception.
RunnerFolder::RunnerFolder(const program_desc* rows) : table_(rows) {
  catch_fatal_and_exit();
  prog_leave();
  host_test_reset();
  if (!host_init_files(dir_.str().c_str())) throw Fatal("host_init_files failed");
  mem_init_machine();
}

// The host shuts down before the members go, so the folder object still exists while it does.
RunnerFolder::~RunnerFolder() { host_shutdown(); }

}  // namespace kit
