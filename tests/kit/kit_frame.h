// Kit for the scene effects and the frame rendering: the scene kit's
// flight program and area (kit_scene.h) with the graphics driver started,
// the sky's span buffer, the view window faked as (0, 0, 320, 200) with
// centre line 100, an identity eye at zoom 7, the frame's shell services
// faked, the overlay stubs' far jumps to the scene's, the dots' and the
// sky's routines, the world lists with planes and ships of the caller's
// making, the effect pool, far-dot records, the dots' colour table; and
// a fake enhanced second pass that snapshots all of `mem` when it begins
// and puts it back when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/mem.h"
#include "kit/kit_maths.h"
#include "kit/kit_scene.h"

namespace kit {

class FrameGame {
 public:
  explicit FrameGame(const SceneWorld& w);
  ~FrameGame();
  SceneGame& scene() { return *scene_; }
  SynthFlight& f() { return scene_->f(); }
  // The back page, 320 x 200, row after row.
  std::vector<uint8_t> page() const;

  // The fake shell services.
  static void set_view_number(int16_t v);
  static void set_fullscreen(int16_t on);
  static void set_outside_target(uint16_t obj);
  static int limit_window_calls();

  // The view (437Eh) and its eye instance; the eye's position.
  uint16_t view() const { return view_; }
  uint16_t eye() const { return eye_; }
  void set_eye(V3 pos);
  void set_eye_angles(int16_t pitch, int16_t roll, int16_t heading);

  // A plane (kind 0) or ship (kind 1) record at pos, appended to
  // object_list (planes before ships, as the world keeps them), to
  // plane_list for planes and to movers; its flight record's byte +59 is 0.
  // Planes are of aircraft type 0, whose record's word +129 (the far
  // dot's colour) is 77. The player's plane (3B09h) is a plane of its own
  // outside the lists unless set. Their damage model announces no part.
  uint16_t add_plane(V3 pos, int16_t shape);
  uint16_t add_ship(V3 pos, int16_t shape);
  // Makes the lists from what was added (call after the last add).
  void publish_lists();

  // The depth list: entries (far object, key) written from index first;
  // 36D8h = first + n, 36DAh = first.
  void set_depth_list(int16_t first, const std::vector<far_ptr>& objs);
  // Far DOS memory of n zeroed bytes (records the depth list points to).
  far_ptr far_block(uint16_t n);

  // Every live effect of the pool, newest first.
  std::vector<far_ptr> effects() const;

  FrameGame(const FrameGame&) = delete;
  FrameGame& operator=(const FrameGame&) = delete;

 private:
  std::unique_ptr<SceneGame> scene_;
  uint16_t view_ = 0, eye_ = 0, flight_ = 0, no_damage_ = 0;
  std::vector<uint16_t> planes_, ships_;
};

// The real frame drawing armed on a flight program of the caller's (a
// world with no scene of its own): the graphics driver started (VGA), the
// sky's span buffer, the view window faked as (0, 0, 320, 200) with centre
// line 100, an identity eye at zoom 7, the frame's shell services faked
// (view 0, not full screen), the overlay stubs' far jumps, no celestial
// bodies, far-dot records and the dots' colour table. Undone by
// disarm_frame_drawing. With `game_shell` the frame's shell services and
// the view window stay the game's own (the cockpit's window, the views'
// current view).
void arm_frame_drawing(SynthFlight& f, bool game_shell = false);
void disarm_frame_drawing();

// The image's facts the frame drawing reads and the release leaves open,
// planted synthetic: the far-jump stubs through which the frame reaches
// draw_object, the ground dots and the celestial bodies (the overlay's
// code, whose places are the image's), and the ground dots' 136-byte
// colour table (102Eh), whose contents the system does not know: old
// colour c becomes FRAME_DOT_COLOUR_BASE + c % FRAME_DOT_COLOURS.
inline constexpr int FRAME_DOT_COLOUR_BASE = 200, FRAME_DOT_COLOURS = 50;
void plant_frame_image();

// The fake enhanced second pass: while it lives, enh_pass_begin snapshots
// all of mem, raises the pass flag and answers 1; enh_pass_end puts mem
// back and lowers the flag. Counts both.
class FakeSecondPass {
 public:
  FakeSecondPass();
  ~FakeSecondPass();
  static int begins();
  static int ends();
  FakeSecondPass(const FakeSecondPass&) = delete;
  FakeSecondPass& operator=(const FakeSecondPass&) = delete;
};

// One drawn frame in the flight program's order: fx_update_ref with the
// eye's position, shadows_spawn while there is no overcast, gun_flashes,
// render_scene, palfx_frame (when with_palfx).
void draw_frame(uint16_t eye_pos, bool with_palfx = false);

// A busy scene for the drawing benchmarks: four shapes, 150 static objects
// in a grid (heap at D000h); its traffic of 34 planes and 6 ships in rows
// ahead of the eye (the lists published), and 40 effects spread across.
SceneWorld busy_scene_world();
void add_busy_traffic(FrameGame& g);
void spawn_busy_effects(FrameGame& g);

}  // namespace kit
