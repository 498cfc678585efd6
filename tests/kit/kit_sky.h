// Kit for the sky clock and the effect pool: the sky's image data planted
// at the flight program's offsets in one call; a star-file writer; a
// calendar oracle on std::chrono civil dates; a moon bitmap set (one plane
// BMP file per phase digit, each of its own size); and a flight program on
// SynthFlight with chunk files, the graphics driver, fake view-window
// routines and a recorder of the moon's two sprite calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"
#include "kit/kit_synth.h"

namespace kit {

// ---- Image data ------------------------------------------------------------------

struct SkyImage {
  std::array<uint16_t, 4> start_angles = {0x8000, 0x6000, 0xA000, 0x0000};
  std::array<uint16_t, 3> default_light = {0x1111, 0x2222, 0x3333};
  // The glare test's sample points around the sun's screen point.
  std::array<std::pair<int8_t, int8_t>, 9> glare_points = {
      {{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-3, -3}, {3, 3}, {-3, 3}, {3, -3}}};
  int32_t epoch = 0;  // day 0 of the calendar: 1 January of year byte 44
  std::string moon_name = "MOON#";  // 6 bytes with the NUL; character 4 is the digit
  std::string moon_kind = "MBM";
  std::string star_name = "STARS";
  std::string star_kind = "STR";
};
// Plants every table of the image (start angles 1132h, default light
// 1144h, glare points 114Dh, epoch 070Eh, both month tables 0712h and
// 0215h and the days before each month 0722h by the civil calendar, the
// names and kinds) and the file naming texts (data flat, "." before the
// extension, read mode "rb" at 05EBh).
void plant_sky_image(const SkyImage& image = {});

// ---- Files -----------------------------------------------------------------------

struct StarRec {
  uint16_t flags = 0;
  int16_t offset = 0;
  int16_t decl = 0;
};
// The records, 6 bytes each, and `tail` bytes more (an odd end).
std::string star_file(const std::vector<StarRec>& stars, size_t tail = 0);
// The moon set: frame size of phase digit d (1-9).
std::pair<int, int> moon_frame_size(int digit);
// A plane BMP of one frame of that size, every pixel the digit.
Bytes moon_bmp(int digit);

// ---- Calendar oracle ------------------------------------------------------------

// The civil date f days after 1 January 1944 (year byte 44): month 0-11,
// day of month and year - 1900.
struct CivilDate {
  int month0 = 0, day = 0, year_byte = 0;
  bool operator==(const CivilDate&) const = default;
};
CivilDate civil_date(int32_t f);
// Days from 1 January to the start of month m0 in a common year.
int days_before_month(int m0);

// ---- The game ----------------------------------------------------------------------

// SynthFlight (the flight program's fixed offsets, maths tables) with the
// chunk variables, the graphics driver on a headless host (gfx_init (8),
// 320 x 200), the sky image planted, the view window faked as (0, 0, 320,
// 200) with centre line 100 unless set, and the renderer's eye matrix the
// identity with zoom 7 and roll 0. Files go to the game folder.
class SkyGame {
 public:
  explicit SkyGame(const SkyImage& image = {});
  ~SkyGame();
  SynthFlight& f() { return *flight_; }
  void put_file(const std::string& name, const std::string& bytes) const;
  // The nine moon bitmaps "<name with digit>.<kind>".
  void put_moon_set() const;
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }

  // The fake view window and how often clip_to_view ran.
  static void set_window(int16_t x, int16_t y, int16_t w, int16_t h, int16_t centre);
  static int clip_to_view_calls();

  // The renderer's camera fields.
  static void set_eye_roll(uint16_t roll);
  static void set_zoom(int16_t zoom);

  SkyGame(const SkyGame&) = delete;
  SkyGame& operator=(const SkyGame&) = delete;

 private:
  SkyImage image_;
  std::unique_ptr<SynthFlight> flight_;
  std::unique_ptr<ChunkVars> chunks_;
  std::unique_ptr<GfxDriverVars> drv_;
};

// Replaces driver slot 29 (gfx_sprite_flip) and the rotated-sprite pointer
// rot_fn with recorders while it lives.
class SpriteCalls {
 public:
  struct Call {
    bool rotated = false;
    std::vector<int16_t> args;  // flip: frame, x, y, flags; rotated: frame, x, y, angle, w, h, px, py
  };
  SpriteCalls();
  ~SpriteCalls();
  const std::vector<Call>& calls() const;
  SpriteCalls(const SpriteCalls&) = delete;
  SpriteCalls& operator=(const SpriteCalls&) = delete;

 private:
  uint32_t slot_before_ = 0, rot_before_ = 0;
};

}  // namespace kit
