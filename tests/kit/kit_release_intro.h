// The intro's own graphics driver and animation player on the synthetic
// release: room for their variables and the tables they read planted in
// the running intro, and the intro's scripts and palette written as TTM
// and palette files into a volume of the game folder. Each script draws filled rectangles on black through the
// release's palette, so a test computes every shown page from the rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_bytes.h"

namespace kit {

class MainsGame;
class SynthProgram;
class GfxDriverVars;
class TtmVars;

// Planted into the intro the runner is running from its file in `running`
// (from ReleaseGame::on_intro_start): the driver block and the engine's
// arrays given room, the palette tables, the DAC flag, the flush pairs
// (the page just shown to the page drawn next) and text slot 0.
class ReleaseIntro {
 public:
  explicit ReleaseIntro(const TempDir& running);
  ~ReleaseIntro();
  SynthProgram& prog();
  ReleaseIntro(const ReleaseIntro&) = delete;
  ReleaseIntro& operator=(const ReleaseIntro&) = delete;

 private:
  std::unique_ptr<MainsGame> game_;
  std::unique_ptr<GfxDriverVars> drv_;
  std::unique_ptr<TtmVars> ttm_;
};

// The intro's volume: the intro and the shell both admit program bit
// 4000h (set 1); the flight program does not open it.
inline constexpr char RELEASE_INTRO_VOLUME[] = "INTRO.KSV";
inline constexpr uint16_t RELEASE_INTRO_VOLUME_FLAGS = 0x4001;

// The five scripts: script i's frame f fills release_intro_rect(i, f) in
// colour release_intro_colour(i, f) and holds release_intro_delay(f) ticks
// (the last frame long); script 0 first loads the palette file.
inline constexpr int RELEASE_INTRO_FRAMES = 4;
struct ReleaseRect {
  int x, y, w, h;
};
ReleaseRect release_intro_rect(int script, int frame);
uint8_t release_intro_colour(int script, int frame);
uint16_t release_intro_delay(int frame);
Bytes release_intro_palette();  // 768 bytes of 6-bit colours
// The page after frames 0 .. frame of script 0 (from a black page).
std::vector<uint8_t> release_intro_page(int frame);

// Writes the scripts (under the intro's names without the folder of their
// kind) and the palette into RELEASE_INTRO_VOLUME, and `more` files after
// them (name, bytes).
void release_write_intro_volume(const TempDir& dir, const std::vector<std::pair<std::string, Bytes>>& more = {});

}  // namespace kit
