// A flight frame as it was presented, and the rules it is checked by: the
// last flight frame the host showed before the end prompt opened, with the
// camera's angles it was drawn with, the colour the host showed for each
// palette entry then and the message lines' boxes as their slots stood at
// its present; the cockpit's layers read through those colours (every
// output pixel of a game pixel's block), and the sky and the ground either
// side of the horizon row the camera's pitch and roll give. A flight
// without a host to show its frames keeps the page each present flipped to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_release_cockpit.h"
#include "kit/kit_release_flight.h"

namespace kit {

class ReleaseMission;

// The message lines' boxes on a presented frame: a slot shows its box from
// the frame that draws its message until the frame that erases it (its
// priority 0 again), its lines the slot's texts in the release's font (an
// empty text no line at all).
struct ReleaseShownBoxes {
  std::optional<ReleaseMessageBox> top, bottom;
};

struct ReleaseShot {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  int frame = 0;  // the flight frame it is (frames presented by the flight so far)
  int16_t pitch = 0, roll = 0;
  std::array<uint32_t, 256> rgb{};
  ReleaseShownBoxes boxes;
};

// The page the last present before the end prompt flipped to: the game's
// 320 x 200 pixels in palette colours, the flight frame it is and its boxes.
struct ReleasePresentedPage {
  std::vector<uint8_t> px;
  int frame = 0;
  ReleaseShownBoxes boxes;
};

// Takes the shot along a flight: watch() on each start's mission kit
// (ReleaseChainFlight::prepare, or a standalone mission's `before`) notes
// each present of the flight as it flips its page (with `pages`, the page's
// pixels too: for a flight no host shows); frame() with each frame the
// host presented (ReleaseGame::at_frame) keeps it when the flight program
// runs and the page on show is the one the last present, made before any
// end prompt, flipped to. Lives as long as the flight runs.
class ReleaseShotTaker {
 public:
  void watch(ReleaseMission& m, bool pages = false);
  void frame(const uint32_t* px, int w, int h);
  const ReleaseShot& shot() const { return shot_; }
  const ReleasePresentedPage& page() const { return page_; }
  // Every line the message boxes showed at the flight's presents (end
  // prompts' included), each once, in the order it first showed.
  const std::vector<std::string>& lines_shown() const { return lines_; }

 private:
  struct Present {
    uint16_t page = 0;
    int16_t pitch = 0, roll = 0;
    bool prompt = false;
    ReleaseShownBoxes boxes;
  };
  std::vector<Present> presents_;
  std::vector<std::string> lines_;
  ReleaseShot shot_;
  ReleasePresentedPage page_;
};

// The shot's pixel at (x, y) of the game's 320 x 200 shows palette colour c
// (every output pixel of its block, whatever the scale).
ReleaseColourAt release_shot_colour_at(const ReleaseShot& s);
// A page's pixel at (x, y) is colour c.
ReleaseColourAt release_page_colour_at(const std::vector<uint8_t>& page);

// The cockpit's layers (release_cockpit_differences) on the shot or the
// page, under the message boxes it showed. "" when all agree.
std::string release_shot_cockpit_differences(const ReleaseShot& s);
std::string release_page_cockpit_differences(const ReleasePresentedPage& p);

// The 3D window of the shot against the horizon its camera gives: every
// pixel of the window (between the canopy's posts, from the top bar to the
// panel) clear of the line shows no ground above it and no sky below it,
// and nine in ten of them show sky above and ground below (other planes,
// the sight and what stands on the ground take the rest). A shown colour
// counts as sky or ground when it lies near one of theirs. "" when all
// agree, else the first difference.
std::string release_horizon_differences(const ReleaseShot& s);

}  // namespace kit
