// Fuzz target: the custom-missions screen over a folder of random mission
// files. The input is read in order (past its end every byte is 0):
//   byte     files n (modulo 41)
//   byte     bits 0-1: files the second search lists beyond n, bits 2-3:
//            files it lists fewer (the folder changes between the two
//            searches); bit 4: a folder prefix is set; bit 5: 7,282
//            more files follow in the folder (their names need more than
//            64 KiB); bit 6: the first run sweeps every row
//   per file: byte name length (modulo 8, plus 1), that many name
//            characters (from A-Z 0-9 - _ !), byte flags (bit 0: the file
//            does not open, bit 1: it lies under the folder prefix only),
//            word size (modulo 700), the file's bytes
//   then up to 16 steps a run of the screen loop, of 2 bytes: operation,
//   argument:
//     0  the list draws its 8 rows from the argument (modulo the count)
//     1  the argument's row (modulo the count) is selected, its
//        description drawn
//     2  a button: accept, realism or cancel (argument modulo 3)
//   The screen loop's first run draws every row and every row's
//   description when bit 6 asks, then runs the steps; every later run only
//   its steps.
//   Each run of the loop ends with the button of the last step 2 (cancel
//   when none), the fourth run with cancel.
//
// The work an input asks is bounded. The sweep (half the screen's time on
// a long list) runs on the inputs that ask for it: a step selects or draws
// any row the sweep would, and 16 steps a run (64 over the 4 runs) move
// between the title and description windows as often as the longest list
// (40 files, 3 title and 8 description windows) needs. Every input frees
// what it allocated before it ends: an input that leaves more blocks than
// it freed is run again with a leak check, which costs more than the
// screen.
//
// The folder is in memory (the run-time library's search, open, read and
// close are stand-ins over it); so are the toolkit and the drawing, which
// check instead of drawing. Checks: the screen ends; it stops (line 637)
// exactly when a search lists no file, and with the many files as the
// heap refuses a block (never with a size wrapped to 16 bits); the list holds the files the first
// search counted (at most) in strcmp order, each name within its 9 bytes;
// every read asks 27 or 527 bytes into a buffer of that size below the
// stack pointer; every row draws, with texts that end within their slots
// (a base name, a title of at most 24 characters, an aircraft name), and
// never asks the name of an aircraft type that does not exist; every
// description drawn lies in a slot of the description window (or is the
// "not readable" text) and ends within its 500 bytes; nothing of the data
// segment outside the screen's cells, the stack and the heap blocks is
// written; both blocks are freed and the stack pointer comes back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_stdlib.h"
#include "ds_guard.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "program.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/custmiss.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/realism.h"
#include "shell/screen.h"

namespace {

constexpr int FZC_MAX_FILES = 40, FZC_STEPS = 16, FZC_RUNS = 4;
// Files whose 9-byte names need 65,538 bytes: a size past 16 bits.
constexpr int FZC_MANY = 7282;
constexpr uint16_t FZC_CTYPE_AT = 0x0401;  // the character classes, their EOF entry before them
constexpr uint16_t FZC_HEAP = 0x3000, FZC_HEAP_END = 0x9000;  // the xmalloc stand-in's room
constexpr uint16_t FZC_TEXTS = 0x9800;     // pattern, extension, "not readable", aircraft names
constexpr uint16_t FZC_PATTERN = FZC_TEXTS, FZC_EXT = FZC_TEXTS + 0x20, FZC_UNREADABLE = FZC_TEXTS + 0x40,
                   FZC_AC_NAMES = FZC_TEXTS + 0x80;
constexpr uint16_t FZC_AC_STRIDE = 0x40;
constexpr int16_t FZC_AC_TYPES = 4;  // aircraft types 0-3 exist
constexpr char FZC_PREFIX[] = "PRE\\", FZC_TPL[] = "CMS\\";

struct FzcFile {
  std::string name;  // base name, upper case
  bool opens = true, prefix_only = false;
  std::string bytes;
};

struct FzcState {
  FuzzReader in{nullptr, 0};
  std::vector<FzcFile> files;   // the first search's
  size_t many = 0;              // and as many more empty files after them
  std::vector<FzcFile> second;  // the second search's
  int searches = 0;
  size_t find_next = 0;
  const std::vector<FzcFile>* find_list = nullptr;
  bool prefix = false;
  bool sweep = false;  // the first run draws every row and description
  // Open handles: index into `second` (the files the reads name).
  std::vector<const FzcFile*> open;
  // Heap stand-in.
  uint16_t brk = FZC_HEAP;
  std::vector<std::pair<uint16_t, uint16_t>> blocks;  // live blocks
  // The list box stand-in.
  int16_t count = 0, selected = 0;
  int runs = 0;
  int rows_drawn = 0, row_texts = 0;
  uint32_t sp_top = 0;  // the stack's top when the screen opens
};
FzcState fzc;

struct FzcAssert {
  uint16_t line;
};

int16_t fzc_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }

std::string fzc_str(uint16_t at, size_t max) {
  // Within the segment the text is found whole; one that may wrap at
  // 64 KiB is read a byte at a time, as ds_rd8 wraps.
  if (at + max <= 0x10000) {
    const auto* p = reinterpret_cast<const char*>(mem_range(seg_lin(cur_dgroup, at), static_cast<uint32_t>(max)));
    const void* end = std::memchr(p, 0, max);
    fuzz_check(end != nullptr, "a text ends within its slot");
    return std::string(p, static_cast<const char*>(end));
  }
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
    if (c == 0) return s;
    s += static_cast<char>(c);
  }
  fuzz_check(false, "a text ends within its slot");
  return s;
}

void fzc_put(uint16_t at, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(at + s.size()), 0);
}

void fzc_plant_ctype() {
  for (int c = 0; c < 256; ++c) {
    uint8_t v = 0;
    if (c >= '0' && c <= '9') v = 0x02;
    if (c >= 'A' && c <= 'Z') v = 0x04;
    if (c >= 'a' && c <= 'z') v = 0x08;
    if (c == ' ') v = 0x01;
    ds_wr8(static_cast<uint16_t>(FZC_CTYPE_AT + c), v);
  }
}

FzcFile fzc_read_file(FuzzReader& in) {
  static constexpr char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_!";
  FzcFile f;
  const int len = in.byte() % 8 + 1;
  for (int i = 0; i < len; ++i) f.name += chars[in.byte() % (sizeof chars - 1)];
  const uint8_t flags = in.byte();
  f.opens = (flags & 1) == 0;
  f.prefix_only = (flags & 2) != 0;
  const size_t size = in.word() % 700, here = std::min(size, in.n);
  f.bytes.assign(reinterpret_cast<const char*>(in.p), here);
  f.bytes.resize(size, '\0');  // past the input's end, zeros
  in.p += here;
  in.n -= here;
  return f;
}

// The mission's file named by a path the screen built: the prefix tried
// first (when set), the template's four characters, the base, the
// extension.
const FzcFile* fzc_lookup(const std::string& path) {
  std::string rest = path;
  bool under_prefix = false;
  if (fzc.prefix && rest.rfind(FZC_PREFIX, 0) == 0) {
    rest = rest.substr(std::strlen(FZC_PREFIX));
    under_prefix = true;
  }
  fuzz_check(rest.rfind(FZC_TPL, 0) == 0, "the name starts with the template's four characters");
  rest = rest.substr(std::strlen(FZC_TPL));
  fuzz_check(rest.size() > 4 && rest.substr(rest.size() - 4) == ".CMS", "the name ends with the extension");
  const std::string base = rest.substr(0, rest.size() - 4);
  fuzz_check(base.size() >= 1 && base.size() <= 8, "a base name of 1-8 characters");
  for (const FzcFile& f : fzc.second)
    if (f.name == base && f.opens && f.prefix_only == under_prefix) return &f;
  return nullptr;
}

bool fzc_in_heap_block(uint16_t at, uint16_t n) {
  for (const auto& [p, size] : fzc.blocks)
    if (at >= p && uint32_t{at} + n <= uint32_t{p} + size) return true;
  return false;
}

// A drawn row text: a base name in the names block, or a stack copy.
void fzc_check_row_text(uint16_t s) {
  if (fzc_in_heap_block(s, 1)) {
    fzc_str(s, CU_NAME_BYTES);
    return;
  }
  fuzz_check(s >= dg_sp && s < fzc.sp_top, "a drawn copy lies on the stack");
  fuzz_check(fzc_str(s, 64).size() <= 40, "a row text of at most 40 characters");
}

void fzc_draw_rows(int16_t top) {
  for (int16_t i = 0; i < CU_ROWS && top + i < fzc.count; ++i) {
    const int before = fzc.row_texts;
    cm_draw_row(static_cast<int16_t>(top + i), static_cast<int16_t>(10 + 6 * i));
    fuzz_check(fzc.row_texts > before, "every row draws");
    ++fzc.rows_drawn;
  }
}

void fzc_select(int16_t row) {
  fzc.selected = row;
  cm_draw_desc();
  // The row's header word was read inside the title window.
  const int16_t first = fzc_rd(LM_CU_TITLE_FIRST);
  fuzz_check(row >= first && row < first + CU_TITLE_WINDOW, "a description reads its row's header in the window");
}

}  // namespace

// ---- The run-time library over the folder ----------------------------------------
int16_t rtl_findfirst(uint16_t path, uint16_t ffblk, uint16_t) {
  fuzz_check(path == FZC_PATTERN, "the search uses the pattern");
  ++fzc.searches;
  fzc.find_list = fzc.searches == 1 ? &fzc.files : &fzc.second;
  fzc.find_next = 0;
  return rtl_findnext(ffblk);
}

int16_t rtl_findnext(uint16_t ffblk) {
  // The many files' names, made once, each padded with zeros to the
  // block's name field: G0.CMS and on.
  static const std::vector<char> many_names = [] {
    std::vector<char> v(size_t{FZC_MANY} * CU_FIND_NAME_CHARS, '\0');
    for (int k = 0; k < FZC_MANY; ++k) {
      const std::string name = "G" + std::to_string(k) + ".CMS";
      std::memcpy(&v[size_t{CU_FIND_NAME_CHARS} * static_cast<size_t>(k)], name.data(), name.size());
    }
    return v;
  }();
  if (fzc.find_list == nullptr) return -1;
  const size_t listed = fzc.find_list->size(), more = fzc.find_list == &fzc.files ? fzc.many : 0;
  if (fzc.find_next >= listed + more) return -1;
  const size_t k = fzc.find_next++;
  uint8_t* field = mem_range(seg_lin(cur_dgroup, static_cast<uint16_t>(ffblk + CU_FIND_NAME)), CU_FIND_NAME_CHARS);
  if (k >= listed) {
    std::memcpy(field, &many_names[CU_FIND_NAME_CHARS * (k - listed)], CU_FIND_NAME_CHARS);
    return 0;
  }
  // A base name of at most 8 characters, its extension, zeros.
  static_assert(CU_FIND_NAME_CHARS >= 8 + 4);
  const std::string& base = (*fzc.find_list)[k].name;
  std::memset(field, 0, CU_FIND_NAME_CHARS);
  std::memcpy(field, base.data(), base.size());
  std::memcpy(field + base.size(), ".CMS", 4);
  return 0;
}

int16_t rtl_open(uint16_t path, uint16_t flags, uint16_t) {
  fuzz_check((flags & RTL_O_RDONLY) != 0, "read only");
  const FzcFile* f = fzc_lookup(fzc_str(path, 200));
  if (f == nullptr) return -1;
  fzc.open.push_back(f);
  return static_cast<int16_t>(fzc.open.size() + 4);
}

uint16_t rtl_read(uint16_t handle, uint16_t buf, uint16_t n) {
  const size_t h = handle - 5u;
  fuzz_check(h < fzc.open.size() && fzc.open[h] != nullptr, "a read of an open file");
  fuzz_check(n == CU_TITLE_READ || n == CU_DESC_READ, "27 or 527 bytes are read");
  fuzz_check(buf >= dg_sp && uint32_t{buf} + n <= fzc.sp_top, "into a buffer on the stack");
  const std::string& b = fzc.open[h]->bytes;
  const auto got = static_cast<uint16_t>(std::min<size_t>(n, b.size()));
  std::memcpy(mem_range(seg_lin(cur_dgroup, buf), got), b.data(), got);
  return got;
}

int16_t rtl_close(uint16_t handle) {
  const size_t h = handle - 5u;
  fuzz_check(h < fzc.open.size() && fzc.open[h] != nullptr, "a close of an open file");
  fzc.open[h] = nullptr;
  return 0;
}

void rtl_qsort(uint16_t base, uint16_t count, uint16_t width, far_ptr cmp) {
  fuzz_check(width == 2 && cmp == codeptr_far(FA_CU_NAME_CMP), "name pointers sorted by name_cmp");
  for (uint16_t i = 1; i < count; ++i)
    for (uint16_t j = i; j > 0; --j) {
      const auto a = static_cast<uint16_t>(base + 2 * (j - 1)), b = static_cast<uint16_t>(base + 2 * j);
      if (name_cmp(a, b) <= 0) break;
      const uint16_t t = ds_rd16(a);
      ds_wr16(a, ds_rd16(b));
      ds_wr16(b, t);
    }
}

// ---- The shell around the screen -------------------------------------------------
uint16_t xmalloc(uint16_t n) {
  fuzz_check(n != 0, "no empty block");
  fuzz_check(uint32_t{fzc.brk} + n <= FZC_HEAP_END, "the blocks fit");
  const uint16_t p = fzc.brk;
  fzc.brk = static_cast<uint16_t>(fzc.brk + n);
  fzc.blocks.emplace_back(p, n);
  return p;
}
void xfree(uint16_t p) {
  const auto it = std::find_if(fzc.blocks.begin(), fzc.blocks.end(), [p](const auto& b) { return b.first == p; });
  fuzz_check(it != fzc.blocks.end(), "a live block is freed");
  fzc.blocks.erase(it);
}
void air_open() {}
void air_close() {}
int16_t ac_exists(int16_t id) { return id >= 0 && id < FZC_AC_TYPES ? 1 : 0; }
far_ptr ac_name(int16_t id) {
  fuzz_check(ac_exists(id) != 0, "only an existing type's name is asked");
  return make_far(cur_dgroup, static_cast<uint16_t>(FZC_AC_NAMES + FZC_AC_STRIDE * id));
}
far_ptr scd_string(int16_t i) {
  fuzz_check(i == CU_STR_UNREADABLE, "only the not-readable text");
  return make_far(cur_dgroup, FZC_UNREADABLE);
}
void assert_fail0(far_ptr module, uint16_t line) {
  if (module == LM_MOD_XMEM) {
    fuzz_check(line == LINE_XMALLOC_REFUSED, "only a refused block");
    throw FzcAssert{0};
  }
  fuzz_check(module == LM_CU_MODULE, "the module's own assertion");
  throw FzcAssert{line};
}
void codeptr_register(int, uint32_t, codeptr_fn) {}
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }

void lbox_setup(int16_t, int16_t, int16_t count, int16_t rows, far_ptr row_text, far_ptr row_draw) {
  fuzz_check(rows == CU_ROWS && row_text == 0 && row_draw == codeptr_far(FA_CU_DRAW_ROW), "the list's set-up");
  fzc.count = count;
  fzc.selected = 0;
}
void lbox_bind(far_ptr table, int16_t list_entry, uint8_t up_entry) {
  fuzz_check(table == LM_CU_TABLE && list_entry == 3 && up_entry == 5, "the list's entries");
}
int16_t lbox_selected() { return fzc.selected >= 0 && fzc.selected < fzc.count ? fzc.selected : -1; }
void screen_open(int16_t, far_ptr, uint16_t, uint16_t) {}
void hs_set_table(far_ptr, int16_t) {}
void hs_focus(int16_t) {}
void hs_draw_all() {}
uint16_t hs_dispatch(int16_t, int16_t, uint16_t, int16_t) { return 0; }
void hs_present() {}
int16_t btn_cb() { return 0; }
void menu_set_result(uint16_t) {}
uint16_t menu_get_result() { return 0; }
void realism_run() {}
void draw_side_riveted_panel() {}
void draw_title_bar_for(int16_t, uint16_t, uint16_t) {}
uint16_t lm_loaded_label() { return 0; }
lm_rect lm_cur_rect() { return {10, 10, 250, 50}; }
void text_engrave(uint16_t, uint8_t, uint8_t, uint8_t, int16_t, int16_t) {}
void draw_bevel_box() {}
void lm_fill(uint8_t, int, int, int, int) {}
void lm_font(uint16_t) {}
void screen_clear_panel() {}
void flow_setup(uint16_t, uint16_t, uint8_t) {}
void gfx_text(uint16_t s, int16_t, int16_t) {
  fzc_check_row_text(s);
  ++fzc.row_texts;
}
uint8_t flow_text(far_ptr text, int16_t, far_ptr) {
  const uint16_t t = far_off(text);
  if (t == FZC_UNREADABLE) return 0;
  const uint16_t descs = ds_rd16(LM_CU_DESCS);
  fuzz_check(t >= descs && t < descs + CU_DESC_BYTES * CU_DESC_WINDOW && (t - descs) % CU_DESC_BYTES == 0,
             "a description is a slot of the window");
  fuzz_check(fzc.selected - fzc_rd(LM_CU_DESC_FIRST) == (t - descs) / CU_DESC_BYTES, "the selected row's slot");
  fzc_str(t, CU_DESC_BYTES);
  return 0;
}

uint16_t menu_run(far_ptr frame) {
  fuzz_check(frame == codeptr_far(FA_CU_FRAME), "the screen's frame");
  ++fzc.runs;
  // Every row and every description in the first run when asked, then the
  // steps.
  if (fzc.runs == 1 && fzc.sweep) {
    for (int16_t top = 0; top < fzc.count; top = static_cast<int16_t>(top + CU_ROWS)) fzc_draw_rows(top);
    for (int16_t row = 0; row < fzc.count; ++row) fzc_select(row);
  }
  int16_t button = CU_ACT_CANCEL;
  for (int k = 0; k < FZC_STEPS && fzc.in.n > 0; ++k) {
    const uint8_t op = fzc.in.byte() % 3, arg = fzc.in.byte();
    const auto row = static_cast<int16_t>(fzc.count > 0 ? arg % fzc.count : 0);
    if (op == 0) fzc_draw_rows(row);
    if (op == 1) fzc_select(row);
    if (op == 2) {
      static constexpr int16_t buttons[3] = {CU_ACT_ACCEPT, CU_ACT_REALISM, CU_ACT_CANCEL};
      button = buttons[arg % 3];
      break;
    }
  }
  if (fzc.runs >= FZC_RUNS) button = CU_ACT_CANCEL;
  ds_wr16(LM_CU_ACTION, static_cast<uint16_t>(button));
  return button == CU_ACT_CANCEL ? MENU_RESULT_ESC : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_program([](layout_table& t) { layout_set_var(t, G_Uctype_1, FZC_CTYPE_AT); });
  fzc = FzcState{};
  fzc.in = FuzzReader{data, size};
  fzc_plant_ctype();
  const int n = fzc.in.byte() % (FZC_MAX_FILES + 1);
  const uint8_t change = fzc.in.byte();
  fzc.prefix = (change & 0x10) != 0;
  fzc.sweep = (change & 0x40) != 0;
  for (int i = 0; i < n; ++i) fzc.files.push_back(fzc_read_file(fzc.in));
  // The second search: a file more or fewer at the end.
  fzc.second = fzc.files;
  for (int k = 0; k < (change >> 2 & 3) && !fzc.second.empty(); ++k) fzc.second.pop_back();
  for (int k = 0; k < (change & 3); ++k) fzc.second.push_back({"LATE" + std::to_string(k), true, false, "\1\0LATE\0"});
  const bool many = (change & 0x20) != 0;
  if (many) fzc.many = FZC_MANY;

  fzc_put(FZC_PATTERN, "CMF\\*.CMS");
  fzc_put(FZC_EXT, ".CMS");
  fzc_put(FZC_UNREADABLE, "NOT READABLE");
  for (int16_t id = 0; id < FZC_AC_TYPES; ++id)
    fzc_put(static_cast<uint16_t>(FZC_AC_NAMES + FZC_AC_STRIDE * id),
            std::string(static_cast<size_t>(12 * id + 5), 'a'));
  ds_wr16(LM_CU_PATTERN, FZC_PATTERN);
  ds_wr16(LM_CU_EXT, FZC_EXT);
  fzc_put(LM_CU_TITLE_TPL, "CMS\\TITLE");
  fzc_put(LM_CU_DESC_TPL, "CMS\\DESC");
  fzc_put(layout_var(G_data_prefix), fzc.prefix ? FZC_PREFIX : "");

  const DsGuard guard;
  const uint16_t sp = dg_sp;
  fzc.sp_top = sp == 0 ? 0x10000 : sp;
  bool stopped = false;
  uint16_t result = 0;
  try {
    result = custom_missions();
  } catch (const FzcAssert& a) {
    fuzz_check(a.line == (many ? 0 : CU_LINE_NONE), "the empty list stops, the many files are refused");
    stopped = true;
  }
  const bool none = (fzc.files.empty() && !many) || fzc.second.empty();
  fuzz_check(stopped == (none || many), "the screen stops exactly when a search lists no file or too many");
  if (!stopped) {
    const int16_t count = fzc_rd(LM_CU_COUNT);
    fuzz_check(count == static_cast<int16_t>(std::min(fzc.files.size(), fzc.second.size())),
               "the list holds the files counted, at most");
    std::vector<std::string> names;
    for (int16_t i = 0; i < count; ++i)
      names.push_back(fzc_str(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_CU_SORTED) + 2 * i)), CU_NAME_BYTES));
    fuzz_check(std::is_sorted(names.begin(), names.end()), "the names in strcmp order");
    fuzz_check(fzc.blocks.empty(), "both blocks are freed");
    fuzz_check(result == 0 || (result == LM_CU_RESULT && fzc_rd(LM_CU_ACTION) == CU_ACT_ACCEPT),
               "a name only when accepted");
    if (result != 0) fzc_str(LM_CU_RESULT, CU_NAME_BYTES);
  }
  fuzz_check(dg_sp == sp || stopped, "the stack pointer comes back");
  for (size_t h = 0; h < fzc.open.size(); ++h) fuzz_check(fzc.open[h] == nullptr, "every file is closed");
  guard.check({{LM_CU_RESULT, 0x4F21 - LM_CU_RESULT}, {fzc.sp_top - 0x2000, 0x2000},
               {FZC_HEAP, FZC_HEAP_END - FZC_HEAP}},
              "only the screen's cells, the stack and the blocks are written");
  fzc = FzcState{};  // the files and the handles freed: no block outlives the input
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  // Twenty files (a long title, one that does not open, one naming no
  // type, short ones), scrolled and selected, then accepted.
  std::string in = {20, 0x51};
  for (int i = 0; i < 20; ++i) {
    const std::string name = "M" + std::to_string(i);
    in.push_back(static_cast<char>(name.size() - 1));
    for (char c : name) in.push_back(static_cast<char>(c >= '0' && c <= '9' ? 26 + (c - '0') : c - 'A'));
    in.push_back(static_cast<char>(i == 3 ? 1 : i == 5 ? 2 : 0));
    std::string body;
    body.push_back(static_cast<char>(i == 7 ? 9 : i % 4));
    body.push_back(0);
    body += i == 1 ? std::string(40, 'T') : "TITLE " + name;
    body.push_back(0);
    body += std::string(static_cast<size_t>(i * 30), 'd');
    if (i == 9) body.resize(5);
    in.push_back(static_cast<char>(body.size() & 0xFF));
    in.push_back(static_cast<char>(body.size() >> 8));
    in += body;
  }
  for (const int step : {0, 17, 1, 16, 1, 3, 0, 9, 2, 1, 1, 19, 2, 0})
    in.push_back(static_cast<char>(step));
  fuzz_write_seed(dir, "twenty_scrolled", "", in);
  fuzz_write_seed(dir, "names_past_64k", "", std::string{1, 0x20});
}
