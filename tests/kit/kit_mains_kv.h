// Kit for the flight program's main routine: a program file in a temporary
// game folder whose main plants synthetic texts and tables of the flight
// program at their data-segment places (the names of its files, its open
// modes, the debug word, its report texts and formats, the control
// defaults) and then calls the real kv_main through the real runner; the
// EMS board set to a number of free pages; the gate word; the hand-off
// record; and recording fakes for the flight's services above the DOS
// folder (set-up, session, shutdown, control options, view preferences and
// the exit's screen steps).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_mz.h"

namespace kit {

// The synthetic texts, each fitting the room before the next known text.
inline constexpr const char* KVK_DEBUG_WORD = "kdbg";
inline constexpr const char* KVK_MEM_FORMAT = "%lu\n";
inline constexpr const char* KVK_VOL_EXCLUDE = "ZZ";
inline constexpr const char* KVK_SIM_IN = "SIM.IN";
inline constexpr const char* KVK_SCRIPT_MISSING = "no %s";
inline constexpr const char* KVK_EMS_TEXT = "ems short";
inline constexpr const char* KVK_MEM_LOW = "far short";
inline constexpr const char* KVK_PREFS = "xPREF.DAT";  // the first letter is set by the program
inline constexpr const char* KVK_CONTROL = "CTL.DAT";  // the control file of the whole mains set
inline constexpr const char* KVK_SCRIPT = "SCRIPT.DAT";
// KV's far data that the program reads and writes in place (module texts
// from 3A38:0000 up to the module names at 3D31:0000, dialogs up to
// 3BA4:0015 with at most 40 items, alert lists: file-relative addresses,
// SEG_LOAD above at run time; the key bindings at linear 3B230h, the ground
// word at linear 3B949h, the random table at linear 3C0D0h, its seeds at
// 3C600h, the macro expansion buffer up to 3D310h, the sound effects'
// comparison stub at 3F6E:0070) lies between these segments of the file.
// The synthetic program's data segment starts at the end, so its program
// block holds all of it, as the flight program's own block does, and
// nothing written there lands in the data segment.
inline constexpr uint16_t KVK_FAR_DATA_FIRST = 0x3A38;
inline constexpr uint16_t KVK_FAR_DATA_END = 0x3D80;
// The control defaults: byte i is 40h + i.
Bytes kvk_control_defaults();

// A text with its NUL at a data-segment offset, and at a file-relative far
// address (a module text), of the running program.
void put_kv_text(uint16_t off, const std::string& s);
void put_kv_far_text(uint32_t file_addr, const std::string& s);

// The texts above (and "\\", the open modes, the script's name pointer and
// the control defaults) at their places in the running flight program.
void plant_kv_main_texts();

// The run-time library's stream table of the running program as its image
// holds it (20 streams, the five standard ones open), then the library's
// start-up of the streams (rtl_setupio), so that files open.
void kv_stdio_start();

struct KvMainSpec {
  bool ems = true;                          // the device name in ems_signature
  uint16_t ems_free_pages = 40;             // pages left free on the board
  uint16_t gate = 0x5346;                   // first start
  std::optional<Bytes> sim_in = Bytes(13, 0);  // the hand-off file, none when empty
  uint16_t save_at_exit = 1;                // what the fake set-up leaves in DS:4010h
  // The game's own set-up, session, shutdown and view preferences' save
  // instead of recording fakes (the exit's screen steps stay fakes).
  bool real_flight = false;
  // With real_flight: the exit's screen steps, the control options'
  // application and the text mode's return real too (for a flight whose
  // graphics driver starts for real).
  bool real_devices = false;
  std::function<void()> before;             // in the program, just before kv_main
  std::function<void()> during_flight;      // in the fake session
  // In the fake set-up, just before and just after the real prefs_load.
  std::function<void()> before_prefs, after_prefs;
  // The arguments kv_main gets after the program path, instead of the
  // runner's (which always end with the install folder's "-n").
  std::optional<std::vector<std::string>> args;
  // Further (variable index, offset) places of the layout, after the
  // release's: room for arrays the synthetic stride would overlap.
  std::vector<std::pair<int, uint16_t>> var_at;
};

// One recorded call of a fake ("sim_init", "vcr_session 2", "gfx_flip 1" ...).
struct KvMainRun {
  int code = -1;                  // prog_run's result, -1 when it stopped
  std::string fatal;              // host_fatal's message
  std::vector<std::string> calls;
  std::vector<uint16_t> options;  // the control-option words as controls_apply saw them
  std::string console;            // what the emulated console printed
};

// The flight program for a program table: its layout (the release's known
// entries, the others at the synthetic flight program's places), its row
// (its main plants the texts above, then calls kv_main; its data segment at
// KVK_FAR_DATA_END) and its file in a game folder.
std::unique_ptr<layout_table> kv_mains_layout(const std::vector<std::pair<int, uint16_t>>& var_at = {});
program_desc kv_mains_row(const layout_table* layout);
void kv_mains_file_write(const TempDir& dir, const program_desc& row);

// The flight's fakes for setup while the object lives (its services above
// the DOS folder and the text-mode return), recording into the run given to
// record(), none at first. setup's EMS, gate and hand-off file are KvMain's.
class KvFakes {
 public:
  explicit KvFakes(const KvMainSpec& setup);
  ~KvFakes();
  void record(KvMainRun* run);
  KvFakes(const KvFakes&) = delete;
  KvFakes& operator=(const KvFakes&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The game folder, the program file and the fakes; the previous program
// table and flight services come back at the end.
class KvMain {
 public:
  explicit KvMain(const KvMainSpec& setup = {});
  ~KvMain();
  const TempDir& dir() const;
  // A file of the game folder.
  void put_file(const std::string& name, const Bytes& bytes) const;
  std::optional<Bytes> file(const std::string& name) const;
  KvMainRun run(const std::string& tail = "");
  KvMain(const KvMain&) = delete;
  KvMain& operator=(const KvMain&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kit
