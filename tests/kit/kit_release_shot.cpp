// A chain's presented flight frame and its rules (kit_release_shot.h).
#include "kit/kit_release_shot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "flight/flight_camera.h"
#include "flight/messages.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_lm.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_seam.h"
#include "kit/kit_vga.h"

namespace kit {

namespace {

// The sky's colours (5BDBh: 112, its bands and the rest up to 112 + 15)
// and the ground's (5BDDh: 128) as the mission start's palette effects set
// them; the view's zoom shift (view_new: 7).
constexpr int RSH_SKY = 112, RSH_SKY_COLOURS = 16, RSH_GROUND = 128, RSH_ZOOM_SHIFT = 7;
// Rows of the window either side of the horizon line left unjudged, and
// how near (in each 8-bit component) a shown colour must be to the sky's
// or the ground's to count as it.
constexpr double RSH_HORIZON_MARGIN = 1.5;
constexpr int RSH_NEAR = 40;

// The horizon's row at column x of the game's picture for the camera's
// pitch and roll, by the sky fill's rules worked in real numbers: the line
// through the projection centre (the window's middle column, the cockpit's
// centre row) turned by -roll and moved along its normal by
// tan(-pitch) x 2^zoom, the screen's rows running down.
double rsh_horizon_row(int16_t pitch, int16_t roll, double x) {
  const double turn = 2 * 3.14159265358979323846 / 65536;
  const double a = -pitch * turn, b = -roll * turn;
  const double h = std::tan(a) * (1 << RSH_ZOOM_SHIFT);
  const double cx = 160, cy = RCK_WINDOW_CENTRE;
  return cy - h * std::cos(b) + (x - cx - h * std::sin(b)) * std::tan(b);
}

// The text colours of the message boxes: the bottom slot's, the top
// slot's at priority 3, and the top slot's at any other priority.
constexpr uint8_t RSH_TEXT_BOTTOM = 254, RSH_TEXT_PRIO3 = 207, RSH_TEXT_OTHER = 255;
// The width of a box's line: the box's 320 columns less its 4-pixel
// margins.
constexpr int RSH_LINE_W = 316;

// The box a message slot shows, none when it is empty, in the flight's
// message font (the release's, which every font of its volume is): a
// first line for a second text with ":" after it, then a line for the
// slot's text unless that is empty. A text that does not fit one line
// would be wrapped, which this does not model: it stops the test.
std::optional<ReleaseMessageBox> rsh_box(uint16_t slot) {
  const auto prio = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(slot + MSG_PRIO)));
  if (prio == 0) return std::nullopt;
  ReleaseMessageBox box;
  box.font = rf_font_spec();
  box.text = slot == KV_MSG_BOTTOM ? RSH_TEXT_BOTTOM : prio == 3 ? RSH_TEXT_PRIO3 : RSH_TEXT_OTHER;
  if (const far_ptr second = ds_rd32(static_cast<uint16_t>(slot + MSG_TEXT2)); second != 0)
    box.lines.push_back(far_cstr(second, MSG_RING_BYTES) + ":");
  if (std::string text = far_cstr(ds_rd32(static_cast<uint16_t>(slot + MSG_TEXT)), MSG_RING_BYTES); !text.empty())
    box.lines.push_back(text);
  for (const std::string& line : box.lines)
    if (static_cast<int>(line.size()) * box.font.w > RSH_LINE_W)
      throw std::logic_error("release shot: the message \"" + line + "\" is longer than a line");
  return box;
}

}  // namespace

void ReleaseShotTaker::watch(ReleaseMission& m, bool pages) {
  presents_.clear();
  lines_.clear();
  m.rec().on("frame_present", [this, &m, pages] {
    const Present p{blk16(DRV_PAGE_BACK), static_cast<int16_t>(ds_rd16(KV_CAMERA_ANGLES)),
                    static_cast<int16_t>(ds_rd16(KV_CAMERA_ANGLES + 2)), m.questions() > 0,
                    {rsh_box(KV_MSG_TOP), rsh_box(KV_MSG_BOTTOM)}};
    presents_.push_back(p);
    for (const auto* box : {&p.boxes.top, &p.boxes.bottom})
      if (*box)
        for (const std::string& line : (*box)->lines)
          if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
    if (pages && !p.prompt) page_ = {page_pixels(p.page), static_cast<int>(presents_.size()), p.boxes};
  });
}

void ReleaseShotTaker::frame(const uint32_t* px, int w, int h) {
  if (prog_current_id() != PROG_KV || presents_.empty()) return;
  const Present& p = presents_.back();
  if (p.prompt || p.page != vga_shown_seg()) return;
  shot_.px.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h));
  shot_.w = w;
  shot_.h = h;
  shot_.frame = static_cast<int>(presents_.size());
  shot_.boxes = p.boxes;
  shot_.pitch = p.pitch;
  shot_.roll = p.roll;
  for (int c = 0; c < 256; ++c) {
    uint8_t red = 0, green = 0, blue = 0;
    vga_dac_get(static_cast<uint8_t>(c), &red, &green, &blue);
    shot_.rgb[static_cast<size_t>(c)] = vga_rgb(red, green, blue);
  }
}

ReleaseColourAt release_shot_colour_at(const ReleaseShot& s) {
  return [&s](int x, int y, uint8_t c) {
    const int scale = s.w / 320;
    for (int dy = 0; dy < scale; ++dy)
      for (int dx = 0; dx < scale; ++dx)
        if (s.px[static_cast<size_t>((y * scale + dy) * s.w + x * scale + dx)] != s.rgb[c]) return false;
    return true;
  };
}

ReleaseColourAt release_page_colour_at(const std::vector<uint8_t>& page) {
  return [&page](int x, int y, uint8_t c) { return page[static_cast<size_t>(y * 320 + x)] == c; };
}

std::string release_shot_cockpit_differences(const ReleaseShot& s) {
  return release_cockpit_differences(release_shot_colour_at(s), s.boxes.top, s.boxes.bottom);
}

std::string release_page_cockpit_differences(const ReleasePresentedPage& p) {
  return release_cockpit_differences(release_page_colour_at(p.px), p.boxes.top, p.boxes.bottom);
}

std::string release_horizon_differences(const ReleaseShot& s) {
  const int scale = s.w / 320;
  auto near = [](uint32_t a, uint32_t b) {
    for (int k = 0; k < 24; k += 8)
      if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > RSH_NEAR) return false;
    return true;
  };
  long above = 0, sky = 0, below = 0, ground = 0;
  for (int y = RCK_FRAME_TOP; y < RCK_PANEL_TOP; ++y)
    for (int x = RCK_POST_W; x < 320 - RCK_POST_W; ++x) {
      const double line = rsh_horizon_row(s.pitch, s.roll, x + 0.5);
      if (std::abs(y + 0.5 - line) < RSH_HORIZON_MARGIN) continue;
      const uint32_t c = s.px[static_cast<size_t>((y * scale + scale / 2) * s.w + x * scale + scale / 2)];
      bool is_sky = false;
      for (int k = 0; k < RSH_SKY_COLOURS; ++k) is_sky = is_sky || near(c, s.rgb[static_cast<size_t>(RSH_SKY + k)]);
      const bool is_ground = near(c, s.rgb[RSH_GROUND]);
      const std::string at =
          " at " + std::to_string(x) + "," + std::to_string(y) + " (the horizon at row " + std::to_string(line) + ")";
      if (y + 0.5 < line) {
        if (is_ground && !is_sky) return "ground above the horizon" + at;
        ++above;
        sky += is_sky ? 1 : 0;
      } else {
        if (is_sky && !is_ground) return "sky below the horizon" + at;
        ++below;
        ground += is_ground ? 1 : 0;
      }
    }
  if (10 * sky < 9 * above)
    return std::to_string(sky) + " of " + std::to_string(above) + " pixels above the horizon show sky";
  if (10 * ground < 9 * below)
    return std::to_string(ground) + " of " + std::to_string(below) + " pixels below the horizon show ground";
  return "";
}

}  // namespace kit
