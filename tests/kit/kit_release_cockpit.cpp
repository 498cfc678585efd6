// The release mission's cockpit as it is flown (kit_release_cockpit.h).
#include "kit/kit_release_cockpit.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "flight/cockpit.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_cockpit.h"
#include "kit/kit_gauges.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_sliders.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_ttm.h"
#include "kit/kit_types.h"
#include "kit/kit_window_mask.h"
#include "sim/cockpit_calls.h"

namespace kit {

namespace {

// The panel script's scenes: 1 at load, 4 the panel at load, 5 view 0's
// build, 6 after the 3D scene in view 0, 10, 45 and 33 the pictures of
// views 1, 2 and 3 (kept in the view cache), 84 at unload: one past the
// last the cockpit runs.
constexpr int RCK_SCENES = 88;
constexpr uint16_t RCK_OP_COLOURS = 0x2002, RCK_OP_FILL = 0xA104;
// The aircraft record's window heights (+40) and centre rows (+48) of
// views 0-3.
constexpr uint16_t RCK_AC_WINDOW_H = 40, RCK_AC_CENTRE = 48;
constexpr int16_t RCK_WINDOW_H[4] = {RCK_PANEL_TOP, 180, 190, 170};
constexpr int16_t RCK_CENTRE[4] = {RCK_WINDOW_CENTRE, 90, 95, 85};
// The message lines' font slot and display time, and the gauges' font.
constexpr uint16_t RCK_MSG_FONT = 0x3F2E, RCK_MSG_TIME_AT = 0x18CC;
// The views' pictures for the cache (never shown in view 0).
constexpr uint8_t RCK_VIEW_COLOURS[3] = {0x31, 0x32, 0x33};
// The gauge ids: airspeed, vertical speed, bank.
constexpr uint16_t RCK_AIRSPEED = 1, RCK_VSI = 2, RCK_BANK = 3;
constexpr int16_t RCK_NEEDLE = 10;
// The landing signal officer's pictures: their names and kind, the
// figure's size, the colours (below 32, as the plane form keeps them).
const char* const RCK_LSO_NAMES[2] = {"LSOA", "LSOB"};
constexpr const char* RCK_LSO_KIND = "BMP";
constexpr int RCK_LSO_FIGURE_W = 16, RCK_LSO_FIGURE_H = 24;
constexpr uint8_t RCK_LSO_BOX_COLOUR = 20, RCK_LSO_FIGURE_COLOUR = 21;

// A fill of w x h at (x, y) in colour c.
struct RckFill {
  int x, y, w, h;
  uint8_t c;
};

Bytes rck_panel_script() {
  const int post_h = RCK_PANEL_TOP;
  const int mid_x = 160, mid_y = RCK_WINDOW_CENTRE;
  const std::map<int, std::vector<RckFill>> scenes = {
      {4, {{0, RCK_PANEL_TOP, 320, 200 - RCK_PANEL_TOP, RCK_PANEL_COLOUR}}},
      {5,
       {{0, 0, 320, RCK_FRAME_TOP, RCK_FRAME_COLOUR},
        {0, 0, RCK_POST_W, post_h, RCK_FRAME_COLOUR},
        {320 - RCK_POST_W, 0, RCK_POST_W, post_h, RCK_FRAME_COLOUR}}},
      {6, {{mid_x - 6, mid_y, 13, 1, RCK_SIGHT_COLOUR}, {mid_x, mid_y - 6, 1, 13, RCK_SIGHT_COLOUR}}},
      {10, {{0, 0, 320, 200, RCK_VIEW_COLOURS[0]}}},
      {45, {{0, 0, 320, 200, RCK_VIEW_COLOURS[1]}}},
      {33, {{0, 0, 320, 200, RCK_VIEW_COLOURS[2]}}},
  };
  TtmScript s;
  for (int n = 0; n < RCK_SCENES; ++n) {
    const auto it = scenes.find(n);
    if (it != scenes.end())
      for (const RckFill& f : it->second)
        s.op(RCK_OP_COLOURS, {f.c, f.c})
            .op(RCK_OP_FILL, {static_cast<uint16_t>(f.x), static_cast<uint16_t>(f.y), static_cast<uint16_t>(f.w),
                              static_cast<uint16_t>(f.h)});
    s.end_frame();
  }
  return ttm_file(s);
}

// View 0's window: the rows between the canopy's top bar and the panel,
// between its posts; the other views open over the whole screen.
MaskSpec rck_view0_mask() {
  MaskPoly w{RCK_FRAME_TOP, {}};
  for (int y = RCK_FRAME_TOP; y < RCK_PANEL_TOP; ++y) w.rows.emplace_back(RCK_POST_W, 319 - RCK_POST_W);
  MaskSpec m;
  m.windows = {w};
  return m;
}

GaugeLayout rck_layout() {
  GaugeLayout l;
  l.tile_row = 250;  // below the screen: no tiles
  const int16_t centre = RCK_FACE / 2;
  for (const uint16_t id : {RCK_AIRSPEED, RCK_VSI, RCK_BANK}) {
    const auto x = static_cast<int16_t>(RCK_GAUGE_X + RCK_GAUGE_STEP * (id - 1));
    // The bank line runs through (X + 7, Y + 2): its centre on the face's.
    const bool bank = id == RCK_BANK;
    l.gauges.push_back({.id = id, .face = "FACE", .frame = 0, .x = x, .y = static_cast<int16_t>(RCK_GAUGE_Y),
                        .dx = static_cast<int16_t>(bank ? centre - 7 : centre),
                        .dy = static_cast<int16_t>(bank ? centre - 2 : centre), .scale = RCK_NEEDLE});
  }
  return l;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> release_cockpit_files(int player_type) {
  std::vector<std::pair<std::string, Bytes>> out;
  const std::string name = "A" + std::to_string(player_type);
  out.emplace_back(name + ".TTM", rck_panel_script());
  const GaugeLayout layout = rck_layout();
  out.emplace_back(name + ".GAU", gauge_layout_file(layout));
  const Bytes small = slider_set_file(1, 4, 4);
  out.emplace_back(layout.set + ".GAU", small);
  out.emplace_back(layout.tiles + ".GAU", small);
  out.emplace_back("FACE.GAU", slider_set_file(1, RCK_FACE, RCK_FACE));
  out.emplace_back(name + "0.MSK", mask_file(rck_view0_mask()));
  MaskSpec open;
  open.bands = {{0, 199}};
  for (const char* v : {"1", "2", "3"}) out.emplace_back(name + v + ".MSK", mask_file(open));
  // The landing signal officer's pictures of either side: his box and one
  // figure.
  const std::vector<Size> lso = {{LSO_W, LSO_H}, {RCK_LSO_FIGURE_W, RCK_LSO_FIGURE_H}};
  Bytes pixels(static_cast<size_t>(LSO_W * LSO_H), RCK_LSO_BOX_COLOUR);
  pixels.resize(pixels.size() + static_cast<size_t>(RCK_LSO_FIGURE_W * RCK_LSO_FIGURE_H), RCK_LSO_FIGURE_COLOUR);
  for (const char* n : RCK_LSO_NAMES) out.emplace_back(std::string(n) + "." + RCK_LSO_KIND, bmp_plane_file(lso, pixels, HiPlane::None));
  return out;
}

ReleaseCockpit::ReleaseCockpit(MissionGame& g, int player_type, bool in_volume) : g_(g) {
  SynthProgram& p = g.f().prog();
  plant_cockpit_texts(p);
  ttm_ = std::make_unique<TtmVars>(p, PROG_KV);
  const std::string name = "A" + std::to_string(player_type);
  if (!in_volume)
    for (const auto& [file, bytes] : release_cockpit_files(player_type)) g.write(file, bytes);
  std::vector<DatField> fields;
  for (uint16_t v = 0; v < 4; ++v) {
    fields.push_back({static_cast<uint16_t>(RCK_AC_WINDOW_H + 2 * v), 2, static_cast<uint16_t>(RCK_WINDOW_H[v])});
    fields.push_back({static_cast<uint16_t>(RCK_AC_CENTRE + 2 * v), 2, static_cast<uint16_t>(RCK_CENTRE[v])});
  }
  g.write(name + ".DAT", aircraft_dat(fields));
  ds_wr16(RCK_MSG_TIME_AT, RCK_MSG_TIME);
  // The landing signal officer's pictures' names (side 1's, the others')
  // and kind.
  p.put_str(KV_LSO_NAME_SIDE1, RCK_LSO_NAMES[0]);
  p.put_str(KV_LSO_NAME_OTHER, RCK_LSO_NAMES[1]);
  p.put_str(KV_LSO_KIND, RCK_LSO_KIND);
  cockpit_calls() = cockpit_calls_default;
}

std::string release_cockpit_differences(const ReleaseColourAt& is, const std::optional<ReleaseMessageBox>& top,
                                        const std::optional<ReleaseMessageBox>& bottom) {
  const uint8_t needle = RCK_NEEDLE_COLOUR, face = RCK_FACE_COLOUR;
  auto where = [](int x, int y) { return " at " + std::to_string(x) + "," + std::to_string(y); };
  auto box_h = [](const std::optional<ReleaseMessageBox>& b) {
    return b ? b->font.h * static_cast<int>(b->lines.size()) + 2 : 0;
  };
  // The picture of the two boxes over the canopy's top bar.
  std::vector<uint8_t> pic(320 * 200, RCK_FRAME_COLOUR);
  const int top_h = box_h(top), bottom_h = box_h(bottom);
  if (top) model_msg_box(pic, 0, top_h, top->text, top->lines, top->font);
  if (bottom) model_msg_box(pic, 200 - bottom_h, bottom_h, bottom->text, bottom->lines, bottom->font);
  const int first = std::max(top_h, RCK_FRAME_TOP), last = 200 - bottom_h;
  for (int y = 0; y < 200; ++y) {
    if (y == first) y = last;
    if (y >= 200) break;
    for (int x = 0; x < 320; ++x)
      if (!is(x, y, pic[static_cast<size_t>(y * 320 + x)]))
        return (y < top_h || y >= last ? "message box" : "top bar") + where(x, y);
  }
  for (int y = first; y < RCK_PANEL_TOP; ++y)
    for (int x : {0, RCK_POST_W - 1, 320 - RCK_POST_W, 319})
      if (!is(x, y, RCK_FRAME_COLOUR)) return "canopy post" + where(x, y);
  for (int d = -6; d <= 6; ++d) {
    if (!is(160 + d, RCK_WINDOW_CENTRE, RCK_SIGHT_COLOUR)) return "sight" + where(160 + d, RCK_WINDOW_CENTRE);
    if (!is(160, RCK_WINDOW_CENTRE + d, RCK_SIGHT_COLOUR)) return "sight" + where(160, RCK_WINDOW_CENTRE + d);
  }
  for (int g = 0; g < 3; ++g) {
    const int fx = RCK_GAUGE_X + RCK_GAUGE_STEP * g, fy = RCK_GAUGE_Y;
    int needles = 0;
    for (int y = RCK_PANEL_TOP; y < last; ++y)
      for (int x = 0; x < 320; ++x) {
        if (x >= fx && x < fx + RCK_FACE && y >= fy && y < fy + RCK_FACE) needles += is(x, y, needle) ? 1 : 0;
        const bool any_face = y >= fy && y < fy + RCK_FACE && (x - RCK_GAUGE_X) % RCK_GAUGE_STEP < RCK_FACE &&
                              x >= RCK_GAUGE_X && x < RCK_GAUGE_X + 2 * RCK_GAUGE_STEP + RCK_FACE;
        if (any_face ? !is(x, y, face) && !is(x, y, needle) : !is(x, y, RCK_PANEL_COLOUR)) return "panel" + where(x, y);
      }
    if (needles == 0) return "no needle on gauge " + std::to_string(g);
  }
  return "";
}

ReleaseCockpit::~ReleaseCockpit() { cockpit_calls_reset(); }

void ReleaseCockpit::driver_started() {
  const Bytes glyphs = sp_font_glyphs();
  plant_sp_font(SP_MSG_FONT_SLOT, g_.f().plant(glyphs));
  ds_wr16(RCK_MSG_FONT, static_cast<uint16_t>(SP_MSG_FONT_SLOT));
}

}  // namespace kit
