// Kit for the programs' main routines: the mains set. Each program of the
// set has the release's layout for every variable the release places (the
// Parts' fixed data-segment places stay free for their texts), the others
// at kit places above 8000h; a builder per program plants the synthetic
// texts and tables that the main routine reads at the Parts' offsets (help
// lines, names, modes, memory lines, control-file names) and the library's
// start-up state. Programs run either entered without an EXE (MainsGame)
// or through the real runner (mains_program), or all three programs, the
// flight program of kit_mains_kv.h with them, as one release in one game
// folder (MainsRelease).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_dev.h"
#include "kit/kit_dos.h"
#include "kit/kit_layout.h"
#include "kit/kit_mains_kv.h"
#include "dos/main_devices.h"
#include "dos/platform.h"
#include "dos/shell_services.h"

namespace kit {

// Kit places: unknown variables from MAINS_VARS_AT every MAINS_VAR_STRIDE
// bytes; the library's arrays that are unknown at fixed places below; the
// near heap from MAINS_HEAP_AT.
inline constexpr uint16_t MAINS_VARS_AT = 0x8000;
inline constexpr uint16_t MAINS_VAR_STRIDE = 0x28;
inline constexpr uint16_t MAINS_CTYPE_AT = 0x7A01;     // 257 bytes from its EOF entry at 7A00h
inline constexpr uint16_t MAINS_DOSERR_AT = 0x7B10;    // 89 bytes
inline constexpr uint16_t MAINS_VOL_FILES_AT = 0x7B70; // 10 slots of 18 bytes
inline constexpr uint16_t MAINS_VPR_CLASS_AT = 0x7C30; // 96 bytes
inline constexpr uint16_t MAINS_CHUNK_AT = 0x7CA0;     // 4 slots of 67 bytes
inline constexpr uint16_t MAINS_KEY_TABLES_AT = 0x7DB0;  // key_state, kbd_ascii, kbd_shifted: 128 bytes each
inline constexpr uint16_t MAINS_DIR_BITS_AT = 0x7F30;  // 16 bytes
inline constexpr uint16_t MAINS_FREE_TEXT_AT = 0x7F40; // texts without a place in the Parts
inline constexpr uint16_t MAINS_HEAP_AT = 0xE000;
// The program files' signature text, clear of the Parts' fixed places.
inline constexpr uint16_t MAINS_SIGNATURE_AT = 0x0F10;

// The layout of program id (PROG_INTRO, PROG_LM) for the set.
LayoutSpec mains_layout(int id);

// The synthetic texts the builders plant (names are 8.3 names of the game
// folder; "DAT" is the folder of the module files' kind).
inline constexpr char MAINS_CTRL_FILE[] = "CTL.DAT";
inline constexpr char MAINS_CTRL_ALT[] = "CTLALT.DAT";
inline constexpr char MAINS_MEM_WORD[] = "NOMEM";
inline constexpr char MAINS_SPECIAL_WORD[] = "TEXT";
inline constexpr char MAINS_MEM_LINE1[] = "mem line one";
inline constexpr char MAINS_MEM_LINE2[] = "mem line two";
inline constexpr char MAINS_GATE_FATAL[] = "bad gate";
inline constexpr char MAINS_REAL_CAREER[] = "RCAR.DAT";
inline constexpr char MAINS_REAL_SINGLE[] = "RONE.DAT";
// Help line i of the intro ("I0\n" ...) and of the shell ("S0\n" ...).
std::string mains_help_line(int id, int i);
// The intro's module file, request file and script names (kind folder form,
// volumes not in use).
std::string intro_module_file(int j);   // DAT\MODj.DAT
std::string intro_request_file(int j);  // DAT\REQj.DAT
std::string intro_script_file(int i, int b);  // TTM\Si[b].TTM

// The library's start-up state for the running program of the set:
// `_dosErrorToSV`, the handle table, the stream records, an empty near heap,
// and (intro) the EMS device name in `ems_signature`, as its initialised
// data holds it. The board stays as it stands: a program the runner starts
// finds it as the start-up and the programs before it left it.
void mains_library_start();
// The builders: the Parts' texts and tables of the running program.
void plant_intro_texts();
void plant_shell_texts();
// Both, for the running program's id.
void plant_mains_texts();

// A program of the set entered without an EXE, in a temporary game folder
// of the host: the gate word and the memory figure as the game's start-up
// writes them, library state and texts planted, `data_prefix` empty; the
// intro on a freshly installed EMS board.
class MainsGame {
 public:
  // dgroup_para: where the data segment lies (the mission shell's far data
  // needs it at 5000h or above).
  explicit MainsGame(int id, uint16_t dgroup_para = 0x0800);
  // The program id as the runner is running it from its file in `running`
  // (the host's folder): the image facts above are planted into it; the
  // gate word, the library's start and the machine are left as they are.
  MainsGame(int id, const TempDir& running);
  ~MainsGame();
  SynthProgram& prog() { return game_->prog(); }
  const TempDir& dir() const { return game_->dir(); }
  uint16_t str(const std::string& s) { return game_->str(s); }
  // The argument vector of a DOS program ("PROG" first): (argc, argv).
  std::pair<int, uint16_t> argv(const std::vector<std::string>& args);
  // Bytes of the data segment.
  std::string bytes_at(uint16_t off, size_t n) const { return game_->bytes_at(off, n); }
  void put_bytes(uint16_t off, const std::string& b) const;
  uint16_t ctrl() const;  // `control_prf`
  MainsGame(const MainsGame&) = delete;
  MainsGame& operator=(const MainsGame&) = delete;

 private:
  std::unique_ptr<DosGame> game_;
};

// Recording fakes of the campaign database's and the mission shell's
// routines (dos/shell_services.h), installed while the object lives: every
// call is recorded by name (screen_show and script_write with their
// arguments, "screen_show 37 0 0"); shell_data_load and shell_data_save
// call the real control_load and control_save; real_apply_preset fills the
// block with the byte 50h + index; main_menu and sim_end run their actions
// when set.
class ShellFakes {
 public:
  ShellFakes();
  ~ShellFakes();
  std::vector<std::string> calls;
  std::function<void()> on_main_menu, on_sim_end, on_sim_in_build_write;
  ShellFakes(const ShellFakes&) = delete;
  ShellFakes& operator=(const ShellFakes&) = delete;

 private:
  // What was installed before: objects may nest, the inner one records.
  shell_services saved_;
  ShellFakes* outer_;
};

// Fakes of the mains' graphics, animation and sound routines (main_devs,
// and the text-mode return and sound shutdown of platform_devs) while the
// object lives. Every call is recorded: "gfx_init 8 255", "gfx_flip 1",
// "snd_init 2 181", "snd_load_resource SX\SND.SX 0", "snd_play 1002",
// "snd_disable -2", "ttm_load TTM\S0.TTM", "ttm_run 3", "ttm_free 0",
// "upd_flush 0", "ttm_init", "ttm_shutdown", "gfx_restore_text",
// "snd_shutdown". gfx_init gives gfx_result (-1: its adapter), snd_init
// snd_result. The animation: a script known by name loads (1, else -1);
// ttm_index(0) gives its frame count; ttm_run(a) writes frame a's delay into
// `ttm_delay` and gives its result, 0 past the end (frame 460 included);
// on_frame runs after each ttm_run.
class MainsDevices {
 public:
  struct Frame {
    int16_t delay;
    int16_t result;
  };
  MainsDevices();
  ~MainsDevices();
  std::vector<std::string> calls;
  std::map<std::string, std::vector<Frame>> scripts;
  int16_t gfx_result = -1;
  int16_t snd_result = 1;
  std::function<void(int16_t)> on_frame;
  // The calls whose text begins with prefix, in order.
  std::vector<std::string> calls_of(const std::string& prefix) const;
  MainsDevices(const MainsDevices&) = delete;
  MainsDevices& operator=(const MainsDevices&) = delete;

 private:
  // What was installed before: objects may nest, the inner one records.
  main_devices saved_devs_;
  platform_devices saved_platform_;
  MainsDevices* outer_;
  std::string outer_loaded_;
};

// A program of the set for the real runner, in the folder: its main plants
// the library state and the texts, then calls the real main routine
// (intro_main, lm_main). The EMS board is the machine's (ems_init, as the
// start-up installs it).
std::unique_ptr<DevProgramFile> mains_program(const TempDir& folder, int id);

// The three programs of the set as one release in the folder, the program
// table theirs while the object lives: the intro and the shell as
// mains_program builds them, the flight program of kit_mains_kv.h (its
// texts, its fakes for flight as given; the EMS board, the gate word and the
// hand-off file are left to the programs before it). The flight program's
// calls are recorded into flight().
class MainsRelease {
 public:
  explicit MainsRelease(const TempDir& folder, const KvMainSpec& flight = {});
  ~MainsRelease();
  const KvMainRun& flight() const { return flight_run_; }
  MainsRelease(const MainsRelease&) = delete;
  MainsRelease& operator=(const MainsRelease&) = delete;

 private:
  std::unique_ptr<layout_table> layouts_[PROG_COUNT];
  program_desc rows_[PROG_COUNT];
  const program_desc* saved_;
  KvMainRun flight_run_;
  std::unique_ptr<KvFakes> fakes_;
};

}  // namespace kit
