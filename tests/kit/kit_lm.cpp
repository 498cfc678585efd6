#include "kit/kit_lm.h"

#include <cstdio>
#include <sstream>

#include "campaign/counted_stream.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_enh.h"
#include "kit/kit_heap.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdio.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

// The report's line: a marker, then module, line and text apart by '|'.
constexpr char ASSERT_LINE_FORMAT[] = "@%s|%u|%s\n";
// The state lines, one key each.
constexpr const char* STATE_FORMATS[] = {"seed=%u\n", "mode=%d\n", "type=%d\n", "day=%u\n",
                                         "area=%u\n", "squad=%d\n", "enemy=%d\n"};

void put_ds_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

LmStop parse_report(const std::string& text) {
  LmStop r;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l[0] == '@') {
      const size_t a = l.find('|'), b = l.find('|', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      r.asserted = true;
      r.module = l.substr(1, a - 1);
      r.line = std::stol(l.substr(a + 1, b - a - 1));
      r.note = l.substr(b + 1);
    } else if (r.asserted && l.find('=') != std::string::npos) {
      r.state += l + "\n";
    }
  }
  return r;
}

}  // namespace

std::string lm_module_text(uint16_t seg) {
  char b[16];
  std::snprintf(b, sizeof b, "M%04X.C", seg);
  return b;
}

std::string far_cstr(far_ptr p) { return far_cstr(p, 0x10000); }

std::string far_cstr(far_ptr p, size_t max) {
  std::string s;
  for (uint32_t a = far_lin(p); s.size() < max && lin_rd8(a) != 0; ++a) s += static_cast<char>(lin_rd8(a));
  return s;
}

LmStop lm_stop(const std::function<void()>& f) {
  // The exit closes the console streams and the DOS handles: keep the
  // streams' records and the handle table, and give the handles back.
  const uint16_t streams = layout_var(G_Ustreams);
  const uint16_t openfd = layout_var(G_Uopenfd);
  std::vector<uint8_t> saved_streams(STREAM_FIRST_FREE * STREAM_REC_SIZE), saved_fd(40);
  for (size_t i = 0; i < saved_streams.size(); ++i) saved_streams[i] = ds_rd8(static_cast<uint16_t>(streams + i));
  for (size_t i = 0; i < saved_fd.size(); ++i) saved_fd[i] = ds_rd8(static_cast<uint16_t>(openfd + i));
  const uint16_t sp = dg_sp;
  LmStop r;
  std::string text;
  {
    StderrCapture err;
    try {
      exit_code_of(f);
    } catch (const Fatal& e) {
      r.fatal = e.what();
    }
    text = err.text();
  }
  dg_sp = sp;
  for (size_t i = 0; i < saved_streams.size(); ++i) ds_wr8(static_cast<uint16_t>(streams + i), saved_streams[i]);
  for (size_t i = 0; i < saved_fd.size(); ++i) ds_wr8(static_cast<uint16_t>(openfd + i), saved_fd[i]);
  // An exit inside f (an error exit, or a program's own exit that f's
  // caller caught, as fly_mission's leaving for the flight) closed every
  // DOS handle with the console's: open them again so that a later stop
  // in the same rig still reaches the captured console.
  if (error_exit_taken() || dos_handle_at(2) == nullptr) dos_prog_start();
  error_exit_clear();
  LmStop out = r.fatal.empty() ? parse_report(text) : r;
  out.err = text;
  return out;
}

std::string lm_stop_text(const std::function<void()>& f) {
  const LmStop s = lm_stop(f);
  if (s.asserted) return s.module + ":" + std::to_string(s.line);
  if (!s.fatal.empty()) return s.fatal;
  return "(no stop)";
}

void plant_lm_module_texts() {
  put_far_str(make_far(LM_MODULE_SEG_DATAFILE, 0), lm_module_text(LM_MODULE_SEG_DATAFILE));
  for (uint16_t seg = LM_MODULE_SEGS_FIRST; seg <= LM_MODULE_SEGS_LAST; ++seg)
    put_far_str(make_far(seg, 0), lm_module_text(seg));
}

void plant_lm_assert_formats() {
  put_ds_str(LM_ASSERT_HEAD, "");
  put_ds_str(LM_ASSERT_LINE, ASSERT_LINE_FORMAT);
  put_ds_str(LM_ASSERT_DEFAULT, "-");
  for (size_t i = 0; i < std::size(LM_ASSERT_STATE); ++i) put_ds_str(LM_ASSERT_STATE[i].format, STATE_FORMATS[i]);
}

void plant_lm_table_modes() {
  for (uint16_t at = LM_TABLE_MODES; at + 3 <= LM_TABLE_MODES_END; at = static_cast<uint16_t>(at + 3))
    put_ds_str(at, "rb");
  put_ds_str(LM_EMD_MODE, "rb");
}

void plant_lm_table_loaders() {
  const uint32_t slots[6] = {FA_LOAD_ONE_NEAR, FA_LOAD_ONE_FAR, FA_LOAD_FAIL,
                             FA_LOAD_ALL_NEAR, FA_LOAD_ALL_FAR, FA_LOAD_FAIL};
  for (int i = 0; i < 6; ++i) ds_wr32(static_cast<uint16_t>(LM_TABLE_LOADERS + 4 * i), codeptr_far(slots[i]));
}

LmGame::LmGame() : game_(std::make_unique<MainsGame>(PROG_LM, LM_DGROUP_PARA)) { plant(); }

LmGame::LmGame(const TempDir& running) : game_(std::make_unique<MainsGame>(PROG_LM, running)) { plant(); }

void LmGame::plant() {
  prog().limit_planting(LM_HEAP_AT);
  heap_reset(LM_HEAP_AT);
  plant_std_streams();  // unbuffered console streams for the assertion report
  plant_free_streams();  // and the records after them free again, for fopen
  plant_lm_module_texts();
  plant_lm_assert_formats();
  plant_lm_table_modes();
  plant_lm_table_loaders();
  modules(0, 0);
}

LmGame::~LmGame() = default;

void LmGame::modules(uint8_t installed_mask, uint8_t latest) const {
  ds_wr8(LM_INSTALLED_MODULES, installed_mask);
  ds_wr8(LM_LATEST_MODULE, latest);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  ds_wr8(LM_MODULE_ITER_POS, 0);
}

}  // namespace kit
