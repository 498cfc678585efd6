// Kit for the mission shell's data layer: the shell (program id 2) entered
// without an EXE with its data segment at LM_DGROUP_PARA, so that the
// program block holds below it the far data the shell names (best lists,
// roster, module texts, the random generator's seed table, ...) at their
// own addresses; the library, the near heap and the software stack as the
// mains set has them, and a temporary game folder. Also the capture of the
// shell's stops (its assertion report, or a host_fatal) and the planting of
// the image facts that every shell test needs: module texts, mode strings
// and the record-table loaders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_mains.h"

namespace kit {

inline constexpr uint16_t LM_DGROUP_PARA = 0x5000;
// The shell's near heap starts here (the planting area ends below it): room
// for a table's nine open files and its resident blocks above, and below it
// room for the fixtures of a whole career (screens, events, progress and
// the return from a flight planted together).
inline constexpr uint16_t LM_HEAP_AT = 0xCC00;
// The shell's module texts: 4DE1:0000 and 4E83:0000 ... 4EA5:0000.
inline constexpr uint16_t LM_MODULE_SEGS_FIRST = 0x4E83, LM_MODULE_SEGS_LAST = 0x4EA5;
inline constexpr uint16_t LM_MODULE_SEG_DATAFILE = 0x4DE1;

// The synthetic module text planted at seg:0000 ("M4E84.C").
std::string lm_module_text(uint16_t seg);

// The NUL-terminated string at a far address.
std::string far_cstr(far_ptr p);
// The same, at most max bytes of it (a text in a buffer of that size).
std::string far_cstr(far_ptr p, size_t max);

// A stop of the shell: its assertion report taken apart, or the message of
// a host_fatal.
struct LmStop {
  bool asserted = false;  // left through the shell's assertion report
  std::string module;     // the module text
  long line = -1;
  std::string note;       // the report's text ("-" for none)
  std::string state;      // the state lines, one "k=value" each
  std::string fatal;      // host_fatal's message, empty when none
  std::string err;        // all that was written on standard error
  bool stopped() const { return asserted || !fatal.empty(); }
};
// Runs f and reports how it stopped (nothing when it returned). The
// software stack and the console streams are as before afterwards, so that
// a test may take several stops in one game.
LmStop lm_stop(const std::function<void()>& f);
// "module:line" of an assertion, the fatal message, or "(no stop)".
std::string lm_stop_text(const std::function<void()>& f);

// The shell entered without an EXE in a temporary game folder: library
// state and the mains set's texts, the assertion report's formats, the
// module texts, the mode strings of the record tables and the counted
// stream ("rb"), and the record-table loaders in the slots the shell's
// data gives them. `installed_modules` and `latest_module` are 0.
class LmGame {
 public:
  LmGame();
  // The same planted into the shell the runner is running from its file in
  // `running` (the host's folder), e.g. from a start-up hook before its main
  // routine.
  explicit LmGame(const TempDir& running);
  ~LmGame();
  MainsGame& mains() { return *game_; }
  SynthProgram& prog() { return game_->prog(); }
  const TempDir& dir() const { return game_->dir(); }
  // Plants a string in the data segment; returns its offset.
  uint16_t str(const std::string& s) { return game_->str(s); }
  // Writes bytes at a data-segment offset.
  void put(uint16_t off, const std::string& bytes) const { game_->put_bytes(off, bytes); }
  // Sets the installed-module mask and the latest module (the control
  // record's bytes 4 and 5) and forgets the cached highest module.
  void modules(uint8_t installed_mask, uint8_t latest) const;
  LmGame(const LmGame&) = delete;
  LmGame& operator=(const LmGame&) = delete;

 private:
  void plant();
  std::unique_ptr<MainsGame> game_;
};

// Image facts (each planted where the shell's data has it).
void plant_lm_module_texts();
void plant_lm_assert_formats();
void plant_lm_table_modes();    // the ten mode strings 1B02h-1B1Dh
void plant_lm_table_loaders();  // slots 0-5: one near, one far, fail, all near, all far, fail

}  // namespace kit
