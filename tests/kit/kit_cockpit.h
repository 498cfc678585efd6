// Kit for the flight program's cockpit and screenshot: the flight world
// (SynthFlight) with the chunk variables and the graphics driver on a
// headless host (gfx_init (8), 320 x 200), the real cockpit calls in place,
// a player plane whose aircraft record carries the name, the window
// heights and centre rows of views 0-3 and the exhaust flags, and the
// view's answer through the seam recorder (the frame rendering's view
// number too), the cockpit's own view window routines in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "kit/kit_vga.h"

namespace kit {

class ChunkVars;
class GfxDriverVars;
class TtmVars;

struct CockpitSpec {
  std::string aircraft = "HELLCAT";
  int16_t window_h[4] = {121, 180, 190, 170};
  int16_t centre[4] = {60, 90, 95, 85};
  uint8_t exhaust_flags = 0;
  int16_t view = 0;  // what view_get answers
};

// The flight program's image texts a cockpit's loading and view building
// read, as the kit plants them: data kept flat, the panel script's kind
// "TTM", the gauge files' "GAU" and the masks' "MSK", the read modes, the
// view cache "VIEWS.DAT" and its modes, EMS level 0 (the cache file holds
// views 1-3), and the mask name patterns: those the loading sizes the
// arena by ("%s0" to "%s3", the extra view-1 variant's "%sX"), then those
// of the views' building (view 0's "%s0", the extra variant's "%sD" with
// the store-drop marker and "%sX" without, views 1-3's "%s1" to "%s3").
void plant_cockpit_texts(SynthProgram& p);

class CockpitGame {
 public:
  explicit CockpitGame(const CockpitSpec& setup = {});
  ~CockpitGame();
  SynthFlight& f() { return *flight_; }
  SeamRecorder& seam() { return *seam_; }
  Stop run(const std::function<void()>& fn) { return flight_->run(fn); }
  void set_view(int16_t v) { seam_->result("view_get", v); }
  uint16_t str(const std::string& s) { return flight_->str(s); }
  // Files of the game folder (the current directory of the flight program).
  std::string file(const std::string& name) const;
  bool has_file(const std::string& name) const;
  void put_file(const std::string& name, const std::string& bytes) const;
  // A synthetic cockpit "<name>" in the flat data folder: its panel script
  // (scene n fills the rectangle scene_rect(n) with colour n), a gauge
  // layout without gauges, its tile and gauge sprite sets, the kinds, the
  // open modes and the view cache's names planted, EMS level 0.
  void put_cockpit(const std::string& name);
  struct Rect {
    int16_t x, y, w, h;
  };
  static Rect scene_rect(int scene);
  // The scene log: while on, driver slot 27 (where the panel script's
  // rectangle fills go, through the window mask when it is on) notes the
  // fill colour (the scene's number) and then draws as before. A scene
  // whose rectangle is clipped away or hidden by the mask is not noted;
  // calls of one colour in a row are one entry. take_scenes() returns the
  // entries so far and forgets them.
  void log_scenes(bool on);
  std::vector<int> take_scenes();

  uint16_t plane = 0, aircraft = 0, fmd = 0;
  VgaModel model;

  CockpitGame(const CockpitGame&) = delete;
  CockpitGame& operator=(const CockpitGame&) = delete;

 private:
  std::unique_ptr<SynthFlight> flight_;
  std::unique_ptr<ChunkVars> chunks_;
  std::unique_ptr<GfxDriverVars> drv_;
  std::unique_ptr<TtmVars> ttm_;
  std::unique_ptr<SeamRecorder> seam_;
  far_ptr slot27_ = 0;
  bool logging_ = false;
  std::vector<int> scenes_;
};

}  // namespace kit
