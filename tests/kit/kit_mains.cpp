// The mains set: layouts, the library's start-up state, the Parts' texts,
// the recording fakes of the shell's services and the programs for the
// runner.
#include "kit/kit_mains.h"

#include <cstring>
#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/intro_main.h"
#include "dos/lm_main.h"
#include "dos/main_devices.h"
#include "dos/main_start.h"
#include "dos/platform.h"
#include "dos/mains.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "kit/kit_ems.h"
#include "kit/kit_heap.h"
#include "kit/kit_printf.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdio.h"

namespace kit {

namespace {

// Every id other than PROG_INTRO gets the shell's layout.
const layout_table& release_of(int id) { return id == PROG_INTRO ? layout_intro : layout_lm; }

// The loop runs one step past the characters to write the terminating NUL.
void put_mains_text(uint16_t off, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Texts without a place of their own in the Parts.
uint16_t g_free_text = 0;
// Returns the text's offset and moves the free place past its NUL to an even address: five
// characters put at 100h end with the NUL at 105h, and the next text starts at 106h. The caller
// must have set g_free_text first.
uint16_t put_free_text(const std::string& s) {
  const uint16_t at = g_free_text;
  put_mains_text(at, s);
  g_free_text = static_cast<uint16_t>((at + s.size() + 2) & ~size_t{1});
  return at;
}

// The table has an entry for -1, the value of EOF, in the byte just before t. Letters and white
// space get their class bits; all other characters, digits among them, get 0.
void plant_ctype() {
  const uint16_t t = layout_var(G_Uctype_1);
  for (int c = -1; c < 256; ++c) {
    uint8_t v = 0;
    if (c >= 'A' && c <= 'Z') v = CTYPE_UPPER;
    if (c >= 'a' && c <= 'z') v = CTYPE_LOWER;
    if (c == ' ' || (c >= '\t' && c <= '\r')) v = CTYPE_SPACE;
    ds_wr8(static_cast<uint16_t>(t + c), v);
  }
}

}  // namespace

// Takes over what the release's layout knows: a placed variable keeps its offset and an absent one
// is listed as absent. A variable the release does not know is passed over here, which leaves it
// to the base and the stride, or to the array list below.
LayoutSpec mains_layout(int id) {
  const layout_table& rel = release_of(id);
  LayoutSpec l;
  l.name = id == PROG_INTRO ? "mains-intro" : "mains-lm";
  l.var_base = MAINS_VARS_AT;
  l.var_stride = MAINS_VAR_STRIDE;
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
    if (!rel.var_known[i]) continue;
    if (rel.var_off[i] == LAYOUT_VAR_ABSENT)
      l.absent_vars.push_back(i);
    else
      l.var_at.emplace_back(i, rel.var_off[i]);
  }
  // The library's arrays that the release does not place yet.
  const std::pair<int, uint16_t> arrays[] = {{G_Uctype_1, MAINS_CTYPE_AT},
                                             {G_UdosErrorToSV, MAINS_DOSERR_AT},
                                             {G_vol_files, MAINS_VOL_FILES_AT},
                                             {G_chunk_slots, MAINS_CHUNK_AT},
                                             {G_Uvpr_class, MAINS_VPR_CLASS_AT},
                                             {G_key_state, MAINS_KEY_TABLES_AT},
                                             {G_kbd_ascii, MAINS_KEY_TABLES_AT + 0x80},
                                             {G_kbd_shifted, MAINS_KEY_TABLES_AT + 0x100},
                                             {G_dir_bits_tab, MAINS_DIR_BITS_AT}};
  // An array the release already knows, placed or absent, is left as it is, so the fixed places
  // only fill gaps.
  for (auto [i, at] : arrays)
    if (!rel.var_known[i]) l.var_at.emplace_back(i, at);
  return l;
}

std::string mains_help_line(int id, int i) { return std::string(id == PROG_INTRO ? "I" : "S") + std::to_string(i) + "\n"; }
std::string intro_module_file(int j) { return "DAT\\MOD" + std::to_string(j) + ".DAT"; }
std::string intro_request_file(int j) { return "DAT\\REQ" + std::to_string(j) + ".DAT"; }
// A negative b leaves the second number out: i = 3 gives TTM\S3.TTM, and with b = 1 TTM\S31.TTM.
std::string intro_script_file(int i, int b) {
  return "TTM\\S" + std::to_string(i) + (b >= 0 ? std::to_string(b) : "") + ".TTM";
}

// Puts the library's variables in the state a program's main expects to find. It needs the program
// entered, because the addresses come from its layout and the last step depends on its id. It also
// resets the heap, so it must come before anything is allocated there.
void mains_library_start() {
  for (uint16_t code = 0; code <= 88; ++code)
    ds_wr8(static_cast<uint16_t>(layout_var(G_UdosErrorToSV) + code), static_cast<uint8_t>(dos_sv(code)));
  ds_wr16(layout_var(G_Unfile), 20);
  for (uint16_t h = 0; h < 20; ++h) ds_wr16(static_cast<uint16_t>(layout_var(G_Uopenfd) + 2 * h), 0);
  ds_wr16(layout_var(G_Ufmode), 0x8000);
  ds_wr16(layout_var(G_UnotUmask), 0xFFFF);
  const uint16_t streams = layout_var(G_Ustreams);
  // Each predefined stream is cleared first, then gets its own number as descriptor and its own
  // offset as token. The records from STREAM_FIRST_FREE on are left to plant_free_streams.
  for (uint16_t i = 0; i < STREAM_FIRST_FREE; ++i) {
    const auto fp = static_cast<uint16_t>(streams + i * STREAM_REC_SIZE);
    for (uint16_t b = 0; b < STREAM_REC_SIZE; ++b) ds_wr8(static_cast<uint16_t>(fp + b), 0);
    ds_wr8(static_cast<uint16_t>(fp + STREAM_FD), static_cast<uint8_t>(i));
    ds_wr16(static_cast<uint16_t>(fp + STREAM_TOKEN), fp);
  }
  plant_free_streams();
  ds_wr8(layout_var(G_Ufputc_cr), 0x0D);
  ds_wr32(layout_var(G_Uexitbuf), 0);
  ds_wr32(layout_var(G_Uexitfopen), 0);
  heap_reset(MAINS_HEAP_AT);
  plant_ctype();
  if (prog_current_id() == PROG_INTRO) ems_plant_device_name();
}

// Most texts go to the fixed offsets where the intro looks for them; only the two memory lines
// need the free area. Its start is set anew at each call, so a repeated planting lands on the same
// places.
void plant_intro_texts() {
  g_free_text = MAINS_FREE_TEXT_AT;
  put_mains_text(INTRO_GFX_NAME, "KITGFX");
  const uint16_t l1 = put_free_text(MAINS_MEM_LINE1), l2 = put_free_text(MAINS_MEM_LINE2);
  ds_wr16(INTRO_MEM_LINES, l1);
  ds_wr16(INTRO_MEM_LINES + 2, l2);
  // The list of line offsets ends with a zero word.
  ds_wr16(INTRO_MEM_LINES + 4, 0);
  put_mains_text(INTRO_HOME_DIR, "..");
  put_mains_text(INTRO_EXT_SEP, ".");
  put_mains_text(INTRO_DIR_SEP, "\\");
  put_mains_text(INTRO_CTRL_NAME, MAINS_CTRL_FILE);
  put_mains_text(INTRO_CTRL_MODE, "rb");
  put_mains_text(INTRO_CTRL_NAME_ALT, MAINS_CTRL_ALT);
  put_mains_text(INTRO_CTRL_MODE_ALT, "rb");
  put_mains_text(INTRO_CTRL_SAVE_NAME, MAINS_CTRL_FILE);
  put_mains_text(INTRO_CTRL_SAVE_MODE, "wb");
  put_mains_text(INTRO_MOD_BASE, "MOD");
  put_mains_text(INTRO_MOD_EXT, "DAT");
  put_mains_text(INTRO_MOD_MODE, "rb");
  put_mains_text(INTRO_REQ_BASE, "REQ");
  put_mains_text(INTRO_REQ_EXT, "DAT");
  put_mains_text(INTRO_REQW_BASE, "REQ");
  put_mains_text(INTRO_REQW_EXT, "DAT");
  put_mains_text(INTRO_REQW_MODE, "wb");
  put_mains_text(INTRO_GFX_FAIL, "no gfx\n");
  put_mains_text(INTRO_SND_FAIL, "no snd\n");
  put_mains_text(INTRO_SND_DIR, "SND");
  put_mains_text(INTRO_SND_RES, "KIT.SND");
  put_mains_text(INTRO_MEM_FORMAT, "%s\n");
  // The names agree with intro_script_file without its second number: script 2 is S2 with the
  // extension TTM.
  for (int i = 0; i < 5; ++i) {
    put_mains_text(INTRO_SCRIPT_NAMES[i][0], "S" + std::to_string(i));
    put_mains_text(INTRO_SCRIPT_NAMES[i][1], "TTM");
  }
  for (int i = 0; i < 10; ++i) put_mains_text(INTRO_HELP_LINES[i], mains_help_line(PROG_INTRO, i));
  put_mains_text(INTRO_MEM_WORD, MAINS_MEM_WORD);
  put_mains_text(INTRO_TTM_DIR, "TTM");
}

// The shell's counterpart of plant_intro_texts, using the same free area. Only one of the two sets
// can be in place, so the caller picks by the running program.
void plant_shell_texts() {
  g_free_text = MAINS_FREE_TEXT_AT;
  put_mains_text(LM_GFX_NAME, "KITGFX");
  const uint16_t l1 = put_free_text(MAINS_MEM_LINE1), l2 = put_free_text(MAINS_MEM_LINE2);
  ds_wr16(LM_MEM_LINES, l1);
  ds_wr16(LM_MEM_LINES + 2, l2);
  ds_wr16(LM_MEM_LINES + 4, 0);
  // Unlike the intro's two failure texts, these end without a newline.
  put_mains_text(LM_GFX_FAIL, "no gfx");
  put_mains_text(LM_SND_FAIL, "no snd");
  put_mains_text(LM_SND_RES_BASE, "SND");
  put_mains_text(LM_SND_RES_EXT, "SX");
  put_mains_text(LM_MEM_FORMAT, "%s\n");
  for (int i = 0; i < 15; ++i) put_mains_text(LM_HELP_LINES[i], mains_help_line(PROG_LM, i));
  put_mains_text(LM_SPECIAL_WORD, MAINS_SPECIAL_WORD);
  put_mains_text(LM_MEM_WORD, MAINS_MEM_WORD);
  put_mains_text(LM_GATE_FATAL, MAINS_GATE_FATAL);
  put_mains_text(LM_READ_MODE, "rb");
  put_mains_text(LM_WRITE_MODE, "wb");
  put_mains_text(LM_CTRL_NAME, MAINS_CTRL_FILE);
  put_mains_text(LM_CTRL_SAVE_NAME, MAINS_CTRL_FILE);
  put_mains_text(LM_REAL_CAREER_NAME, MAINS_REAL_CAREER);
  put_mains_text(LM_REAL_SINGLE_NAME, MAINS_REAL_SINGLE);
  put_mains_text(LM_EXT_SEP, ".");
  put_mains_text(LM_DIR_SEP, "\\");
}

void plant_mains_texts() {
  if (prog_current_id() == PROG_INTRO)
    plant_intro_texts();
  else
    plant_shell_texts();
}

// ---- Entered without an EXE ---------------------------------------------------

namespace {

DosGameSpec mains_spec(int id, uint16_t dgroup_para) {
  DosGameSpec g;
  g.prog.id = id;
  g.prog.dgroup_para = dgroup_para;
  g.prog.paragraphs = 0x1000;
  g.prog.layout = mains_layout(id);
  return g;
}

}  // namespace

// The game object comes first, since everything after it writes into the memory and the layout
// that it sets up. The texts follow the library's state, and the data prefix ends up empty.
MainsGame::MainsGame(int id, uint16_t dgroup_para) : game_(std::make_unique<DosGame>(mains_spec(id, dgroup_para))) {
  // One 32-bit write fills two neighbouring words: the gate in the low one and the memory figure
  // in the high one.
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);  // as the game's start-up
  mains_library_start();
  if (id == PROG_INTRO) ems_install();  // a board of its own
  plant_vpr_class(prog());
  plant_ctype_std(prog());
  plant_mains_texts();
  ds_wr8(prog().var(G_data_prefix), 0);
}

// Attaches instead of entering afresh. The gate, the library's state and the texts are not
// planted, because that would reset the heap and the streams as the program has them.
MainsGame::MainsGame(int id, const TempDir& running) {
  DosGameSpec setup = mains_spec(id, 0);
  setup.prog.attach = true;
  setup.running_dir = &running;
  game_ = std::make_unique<DosGame>(setup);
  plant_vpr_class(prog());
  plant_ctype_std(prog());
  ds_wr8(prog().var(G_data_prefix), 0);
}

MainsGame::~MainsGame() = default;

// Plants the argument strings and an array of their near offsets, low byte first. The program's
// name is argument 0 and is counted: for two arguments the result is 3 and the offset of a
// six-byte array.
std::pair<int, uint16_t> MainsGame::argv(const std::vector<std::string>& args) {
  std::vector<uint16_t> offs{str("PROG")};
  for (const std::string& a : args) offs.push_back(str(a));
  std::vector<uint8_t> bytes;
  for (uint16_t o : offs) {
    bytes.push_back(static_cast<uint8_t>(o));
    bytes.push_back(static_cast<uint8_t>(o >> 8));
  }
  const uint16_t at = prog().plant(bytes.data(), bytes.size());
  return {static_cast<int>(offs.size()), at};
}

// Writes exactly the bytes given, without a NUL after them, so it also suits binary data.
void MainsGame::put_bytes(uint16_t off, const std::string& b) const {
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(b[i]));
}

uint16_t MainsGame::ctrl() const { return game_->prog().var(G_control_prf); }

// ---- Recording fakes ----------------------------------------------------------

namespace {

// The fakes are functions without captures, so they find the object to record into through this
// pointer.
ShellFakes* g_mains_fakes = nullptr;

// With no ShellFakes alive the call goes unrecorded.
void rec_mains(const std::string& name) {
  if (g_mains_fakes) g_mains_fakes->calls.push_back(name);
}
// The name is a template argument, so each instance is a separate plain function that fits a
// service's pointer. A string literal cannot be such an argument, which is why the names below are
// arrays.
template <const char* N>
void record_mains() {
  rec_mains(N);
}

constexpr char N_SIM_IN[] = "sim_in_build_write", N_AIR[] = "air_close", N_ACE[] = "ace_close",
               N_STATION[] = "station_close", N_ORD[] = "ord_close", N_SCREENS[] = "screens_load",
               N_FONTS[] = "lm_fonts_load", N_PARTS[] = "parts_load", N_SCR[] = "scr_init",
               N_PREF[] = "pref_apply_all", N_PLATE_A[] = "plate_buf_alloc", N_PLATE_F[] = "plate_buf_free",
               N_DIALOGS[] = "dialogs_init", N_BEST[] = "best_career_insert", N_PILOT[] = "pilot_store",
               N_WAIT[] = "please_wait";

}  // namespace

// Objects may nest: each keeps the one before it and the services it replaced, so they must be
// destroyed in reverse order.
ShellFakes::ShellFakes() : outer_(g_mains_fakes) {
  g_mains_fakes = this;
  shell_services t;
  t.shell_data_load = [] {
    rec_mains("shell_data_load");
    // Loading and saving do the real control-file work after recording, while the other services
    // only record, run a test's hook or fill bytes.
    control_load();
  };
  t.shell_data_save = [] {
    rec_mains("shell_data_save");
    control_save();
  };
  t.sim_in_build_write = [] {
    rec_mains(N_SIM_IN);
    if (g_mains_fakes && g_mains_fakes->on_sim_in_build_write) g_mains_fakes->on_sim_in_build_write();
  };
  t.script_write = [](uint16_t flag) { rec_mains("script_write " + std::to_string(flag)); };
  t.air_close = record_mains<N_AIR>;
  t.ace_close = record_mains<N_ACE>;
  t.station_close = record_mains<N_STATION>;
  t.ord_close = record_mains<N_ORD>;
  t.main_menu = [] {
    rec_mains("main_menu");
    if (g_mains_fakes && g_mains_fakes->on_main_menu) g_mains_fakes->on_main_menu();
  };
  t.sim_end = [] {
    rec_mains("sim_end");
    if (g_mains_fakes && g_mains_fakes->on_sim_end) g_mains_fakes->on_sim_end();
  };
  t.screens_load = record_mains<N_SCREENS>;
  t.lm_fonts_load = record_mains<N_FONTS>;
  t.parts_load = record_mains<N_PARTS>;
  t.scr_init = record_mains<N_SCR>;
  t.pref_apply_all = record_mains<N_PREF>;
  t.plate_buf_alloc = record_mains<N_PLATE_A>;
  t.plate_buf_free = record_mains<N_PLATE_F>;
  t.dialogs_init = record_mains<N_DIALOGS>;
  t.best_career_insert = record_mains<N_BEST>;
  t.pilot_store = record_mains<N_PILOT>;
  t.please_wait = record_mains<N_WAIT>;
  t.screen_show = [](int16_t n, int16_t a, int16_t b) {
    rec_mains("screen_show " + std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b));
  };
  // Fills the whole realism block with one byte that tells the preset: index 2 gives bytes of 52h.
  // The destination is not part of the recorded call.
  t.real_apply_preset = [](uint16_t dst, int16_t index) {
    rec_mains("real_apply_preset " + std::to_string(index));
    for (uint16_t i = 0; i < REALISM_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(dst + i), static_cast<uint8_t>(0x50 + index));
  };
  saved_ = shell_services_set(t);
}

ShellFakes::~ShellFakes() {
  shell_services_set(saved_);
  g_mains_fakes = outer_;
}

// ---- Fakes of the graphics, animation and sound routines ----------------------------

namespace {

MainsDevices* g_devs = nullptr;
std::string g_loaded;  // the script ttm_load took

void dev_rec(const std::string& s) {
  if (g_devs) g_devs->calls.push_back(s);
}
std::string mains_ds_text(uint16_t off) {
  // The limit of 100h characters ends the loop even where no NUL follows.
  std::string t;
  for (uint16_t i = 0; i < 0x100 && ds_rd8(static_cast<uint16_t>(off + i)) != 0; ++i)
    t += static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
  return t;
}
// Gives the frames of the script last asked for, or null when no devices object lives or the test
// has no script under that name. The name must match what the program passed to ttm_load exactly.
const std::vector<MainsDevices::Frame>* script() {
  if (!g_devs) return nullptr;
  auto it = g_devs->scripts.find(g_loaded);
  return it == g_devs->scripts.end() ? nullptr : &it->second;
}

}  // namespace

// Saves the loaded script's name along with the outer object, so a nested set of devices starts
// with none loaded and the outer one gets its own back.
MainsDevices::MainsDevices() : outer_(g_devs), outer_loaded_(g_loaded) {
  g_devs = this;
  g_loaded.clear();
  main_devices t;
  t.gfx_init = [](uint8_t adapter, uint16_t mode, uint16_t) -> int16_t {
    dev_rec("gfx_init " + std::to_string(adapter) + " " + std::to_string(mode));
    // A gfx_result of -1 means the adapter asked for is granted, so adapter 4 returns 4; any other
    // value is returned as it is.
    return g_devs->gfx_result == -1 ? int16_t{adapter} : g_devs->gfx_result;
  };
  t.gfx_flip = [](uint16_t w) { dev_rec("gfx_flip " + std::to_string(w)); };
  t.ttm_init = [] { dev_rec("ttm_init"); };
  t.ttm_load = [](uint16_t name) -> int16_t {
    // The name is kept before the lookup, so after a failed load the later calls find no script
    // either, rather than the previous one.
    g_loaded = mains_ds_text(name);
    dev_rec("ttm_load " + g_loaded);
    return script() ? 1 : -1;
  };
  t.ttm_index = [](uint16_t id) -> int16_t {
    dev_rec("ttm_index " + std::to_string(id));
    // The number of frames of the loaded script, whatever id is passed; 0 without a script.
    return script() ? static_cast<int16_t>(script()->size()) : 0;
  };
  t.ttm_free = [](uint16_t id) -> int16_t {
    dev_rec("ttm_free " + std::to_string(id));
    return 1;
  };
  t.ttm_shutdown = [] { dev_rec("ttm_shutdown"); };
  t.ttm_run = [](int16_t a) -> int16_t {
    dev_rec("ttm_run " + std::to_string(a));
    int16_t r = 0;
    const auto* s = script();
    // An index outside the script returns 0 and leaves the delay variable as it was.
    if (s && a >= 0 && static_cast<size_t>(a) < s->size()) {
      ds_wr16(layout_var(G_ttm_delay), static_cast<uint16_t>((*s)[static_cast<size_t>(a)].delay));
      r = (*s)[static_cast<size_t>(a)].result;
    }
    // The hook runs after the delay is stored and the result is read, so it can see or change the
    // delay but cannot alter this call's result.
    if (g_devs->on_frame) g_devs->on_frame(a);
    return r;
  };
  t.upd_flush = [](int16_t one) { dev_rec("upd_flush " + std::to_string(one)); };
  t.snd_init = [](int16_t drv, uint16_t file) -> int16_t {
    // The file is recorded as a number here, while snd_load_resource records the text found at
    // that offset.
    dev_rec("snd_init " + std::to_string(drv) + " " + std::to_string(file));
    return g_devs->snd_result;
  };
  t.snd_load_resource = [](uint16_t file, int16_t id) -> int16_t {
    dev_rec("snd_load_resource " + mains_ds_text(file) + " " + std::to_string(id));
    return 1;
  };
  t.snd_play = [](int16_t id) -> int16_t {
    dev_rec("snd_play " + std::to_string(id));
    return 1;
  };
  t.snd_disable = [](int16_t sel) -> int16_t {
    dev_rec("snd_disable " + std::to_string(sel));
    return 1;
  };
  saved_devs_ = main_devs;
  // This table is replaced as a whole, while in platform_devs just three entries change and the
  // rest keep working as before.
  main_devs = t;
  saved_platform_ = platform_devs;
  platform_devs.gfx_restore_text = [] {
    dev_rec("gfx_restore_text");
    return 1;
  };
  platform_devs.snd_shutdown = [] { dev_rec("snd_shutdown"); };
  // Does nothing and leaves no record, so unloading never appears among the calls.
  platform_devs.snd_unload = [](int16_t) {};
}

MainsDevices::~MainsDevices() {
  main_devs = saved_devs_;
  platform_devs = saved_platform_;
  g_devs = outer_;
  g_loaded = outer_loaded_;
}

// Matches by the start of the recorded text and keeps the order of the calls. The prefix "ttm_run"
// finds every frame, and "ttm_run 1" finds frame 12 as well as frame 1.
std::vector<std::string> MainsDevices::calls_of(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// ---- Programs for the runner ---------------------------------------------------

namespace {

// The planting comes first because intro_main reads the library's variables and the texts from the
// data segment.
int intro_program_main(int argc, uint16_t argv) {
  mains_library_start();
  plant_intro_texts();
  return intro_main(argc, argv);
}

int shell_program_main(int argc, uint16_t argv) {
  mains_library_start();
  plant_shell_texts();
  return lm_main(argc, argv);
}

}  // namespace

// Any id but the intro's and the shell's throws, since there is no main here to give such a file.
std::unique_ptr<DevProgramFile> mains_program(const TempDir& folder, int id) {
  if (id != PROG_INTRO && id != PROG_LM)
    throw std::invalid_argument("mains_program builds the intro and the shell; MainsRelease holds all three");
  return std::make_unique<DevProgramFile>(folder, id, id == PROG_INTRO ? intro_program_main : shell_program_main,
                                          mains_layout(id), MAINS_SIGNATURE_AT);
}

// Builds a row and a file for each program and copies the old program table before anything
// changes. Programs are numbered from 1, so id - 1 is the index. The rows point to layouts that
// layouts_ owns, so the table may be in use only while this object lives.
MainsRelease::MainsRelease(const TempDir& folder, const KvMainSpec& flight) : saved_(progs) {
  for (int id : {PROG_INTRO, PROG_LM}) {
    layouts_[id - 1] = make_layout(mains_layout(id));
    rows_[id - 1] = dev_program_row(id, id == PROG_INTRO ? intro_program_main : shell_program_main,
                                    layouts_[id - 1].get(), MAINS_SIGNATURE_AT);
    prog_file_write(folder, prog_file_spec(rows_[id - 1]), rows_[id - 1]);
  }
  layouts_[PROG_KV - 1] = kv_mains_layout();
  rows_[PROG_KV - 1] = kv_mains_row(layouts_[PROG_KV - 1].get());
  kv_mains_file_write(folder, rows_[PROG_KV - 1]);
  // Installed once all three rows are complete, so the table never holds a half-built set.
  progs = rows_;
  fakes_ = std::make_unique<KvFakes>(flight);
  fakes_->record(&flight_run_);
}

MainsRelease::~MainsRelease() {
  // The running program is left first, while its row and layout still exist; only then do the
  // fakes go and the old table return.
  prog_leave();
  fakes_.reset();
  progs = saved_;
}

}  // namespace kit
