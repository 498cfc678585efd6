// Fuzz target: arbitrary bytes as the mission shell's screen table file.
// Input: byte 0 bit 0 makes the file open as a volume entry (reads clamped
// at its end), else as a loose file; the rest is the file.
//
// screens_load either refuses the file (the assertion of a missing table)
// or leaves a table of the file's count of entries whose every name starts
// inside the string block and ends there, the block being the size the
// header gives (low word). Then every screen's palette is chosen (plain,
// shared and other names alike) and a screen number at or past the count
// stops with the message naming the count. The file is closed and the
// software stack pointer is back either way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "kit/kit_bytes.h"
#include "kit/kit_screen_table.h"
#include "memfile.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/screen.h"

namespace {

constexpr uint16_t FZ_DGROUP = 0x1000;
constexpr uint16_t FZ_NAME_AT = 0x0400;  // make_name's buffer
constexpr uint16_t FZ_DRV_AT = 0x0600;   // the driver block
// The heap lies above the screen module's cells (0x2084-0x20BA, 0x601C-0x6025).
constexpr uint16_t FZ_HEAP_AT = 0x6100, FZ_HEAP_END = 0xE000;
constexpr far_ptr FZ_PAL_BASE = make_far(0x9000, 0x0000);

struct refusal {};

// The near heap: blocks one after another; one that does not fit stops the
// shell as xmalloc does.
uint16_t g_heap = FZ_HEAP_AT;
struct fz_block {
  uint16_t at, size;
};
std::vector<fz_block> g_blocks;
unsigned g_palettes = 0;

void fz_put(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

std::string fz_text(uint16_t at, uint32_t room) {
  std::string s;
  for (uint32_t i = 0; i < room; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
    if (c == 0) return s;
    s += static_cast<char>(c);
  }
  fuzz_check(false, "a name ends inside the string block");
  return s;
}

}  // namespace

// What the screens use of their neighbours.
void assert_fail(far_ptr, uint16_t, uint16_t) { throw refusal{}; }
void assert_fail0(far_ptr module, uint16_t line) {
  fuzz_check(module == LM_MOD_SCREEN && line == SCR_LINE_NO_TABLE, "only the missing table's assertion");
  throw refusal{};
}
void host_tracef(const char*, ...) {}
std::string dos_path_copy(uint16_t) { return "SCREENS.TAB"; }
uint8_t module_latest() { return 0; }
uint16_t make_name(uint16_t base, int16_t, uint16_t) {
  fz_put(FZ_NAME_AT, fz_text(base, 200));
  return FZ_NAME_AT;
}
int16_t rtl_strcmp(uint16_t a, uint16_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = ds_rd8(static_cast<uint16_t>(a + i)), y = ds_rd8(static_cast<uint16_t>(b + i));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}
uint16_t xmalloc(uint16_t n) {
  if (n == 0 || uint32_t{g_heap} + n > FZ_HEAP_END) throw refusal{};
  const uint16_t at = g_heap;
  g_heap = static_cast<uint16_t>(g_heap + n);
  g_blocks.push_back({at, n});
  return at;
}
void xfree(uint16_t) {}
far_ptr pal_load(uint16_t) { return FZ_PAL_BASE + 0x10000u * ++g_palettes; }
void pal_free(far_ptr) {}
far_ptr pal_set(far_ptr p) { return p; }
void scr_load(uint16_t, uint16_t) {}
void scd_load(uint16_t, uint16_t) {}
void scd_load_new(uint16_t, uint16_t) {}
void write_back() {}
void page_copy_full() {}
void copy_bg_to_back() {}
void gfx_flip(uint16_t) {}
void screen_clear_black() {}
void ui_set_pending_palette(far_ptr) {}
uint16_t drv_rec() { return FZ_DRV_AT; }
far_ptr codeptr_far(uint32_t a) { return a + 0x02000000u; }
void codeptr_register(int, uint32_t, codeptr_fn) {}
codeptr_fn codeptr_lookup(far_ptr p) {
  fuzz_check(p == 0, "no background routine is called");
  return nullptr;
}
shell_services shell_services_set(const shell_services&) { return {}; }

void fuzz_write_seeds(const std::string& dir) {
  const kit::Bytes good = kit::screen_table_file({{"PICA", "SA"}, {"NONE", ""}, {"SHARED", "S2"}, {"SHARED", ""}});
  fuzz_write_seed(dir, "table", std::string(1, '\0'), fuzz_view(good));
  fuzz_write_seed(dir, "entry", std::string(1, '\1'), fuzz_view(good));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool machine = [] {
    mem_init_machine();
    return true;
  }();
  (void)machine;
  cur_dgroup = FZ_DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(FZ_DGROUP, 0), 0x10000), 0, 0x10000);
  g_heap = FZ_HEAP_AT;
  g_blocks.clear();
  g_palettes = 0;
  fuzz_fatal_throws = true;
  // The shell's names and extensions.
  fz_put(LM_SCR_PLAIN_NAME, "NONE");
  fz_put(LM_SCR_SHARED_NAME, "SHARED");
  fz_put(LM_SCR_TABLE_BASE, "SCREENS");
  ds_wr16(LM_SCR_PAL2_SCREEN, 0xFFFF);
  ds_wr8(static_cast<uint16_t>(FZ_DRV_AT + DRV_ADAPTER), 8);

  const std::vector<uint8_t> file(data + 1, data + size);
  memfile::load(file.data(), file.size(), (data[0] & 1) != 0);
  bool accepted = true;
  try {
    screens_load();
  } catch (const refusal&) {
    accepted = false;
  }
  fuzz_check(dg_sp == 0, "the stack pointer is back");
  if (!accepted) return 0;
  fuzz_check(!memfile::is_open, "the table file is closed");
  fuzz_check(file.size() >= 6 && g_blocks.size() >= 2, "an accepted table read its header and took its blocks");
  const uint16_t block_size = static_cast<uint16_t>(kit::get16(file, 0));
  const auto count = static_cast<uint16_t>(kit::get16(file, 4));
  const fz_block block = g_blocks[0];
  fuzz_check(block.size == block_size, "the string block has the header's size");
  const uint16_t table = ds_rd16(LM_SCR_TABLE);
  for (uint16_t i = 0; i < count; ++i) {
    for (uint16_t field : {SCR_PIC_NAME, SCR_STRINGS_NAME}) {
      const uint16_t name = ds_rd16(static_cast<uint16_t>(table + SCR_ENTRY_BYTES * i + field));
      fuzz_check(name >= block.at && name < block.at + block.size, "a name starts inside the block");
      fz_text(name, uint32_t{block.at} + block.size - name);
    }
    const far_ptr pal = scr_palette(static_cast<int16_t>(i));
    fuzz_check(pal != 0 || ds_rd32(LM_SCR_PAL1) == 0, "a palette is chosen");
    fuzz_check(ds_rd16(LM_SCR_CURRENT) == i, "the screen becomes the current one");
  }
  try {
    scr_palette(static_cast<int16_t>(count));
    fuzz_check(false, "a screen past the table stops");
  } catch (const fuzz_fatal& f) {
    fuzz_check(f.message == "screen " + std::to_string(count) + " is not in the screen table (" +
                                std::to_string(count) + " screens)",
               "the stop names the screen and the count");
  }
  return 0;
}
