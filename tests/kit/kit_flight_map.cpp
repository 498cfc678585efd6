// The in-flight map's kit (kit_flight_map.h).
#include "kit/kit_flight_map.h"

#include <cstdio>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "kit/kit.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_view_input.h"
#include "kit/kit_waypoints.h"

namespace kit {

namespace {

// The map's data, as its description places it.
constexpr uint16_t FMK_NAME = 0x11A0, FMK_THOUSANDS = 0x11A7, FMK_ALT = 0x11AB, FMK_BEARING = 0x11C1,
                   FMK_DIST = 0x11D0, FMK_DIST_TEXT = 0x11DE, FMK_MILE_ONE = 0x11E7, FMK_MILE_MANY = 0x11E8,
                   FMK_AREA_FMT = 0x11EA;
constexpr uint16_t FMK_PAL_KIND = 0x05CC, FMK_BMP_KIND = 0x05B4, FMK_PIC_KIND = 0x0606;
constexpr uint16_t FMK_DATA_FLAT = 0x06F8, FMK_EXT_SEPARATOR = 0x3723;
constexpr uint16_t FMK_MISSION_TYPE = 0x477C, FMK_AREA = 0x477D;
constexpr uint16_t FMK_PLAYER_PLANE = 0x3B09, FMK_FLIGHTS = 0x4753, FMK_FLIGHT_COUNT = 0x476B, FMK_PLACES = 0x4755,
                   FMK_PLACE_COUNT = 0x476E, FMK_WORLD_POS = 0x5146, FMK_LABEL = 0x5B44, FMK_BASE_PALETTE = 0x408A;
constexpr far_ptr FMK_ITEMS = make_far(0x3B9A, 0x0014);
constexpr uint32_t FMK_CB_A = 0x6EDC'0000, FMK_CB_B = 0x6EDC'003E, FMK_FRAMED_PANEL = 0x47A8'09D0;
constexpr uint16_t FMK_FLIGHT_BYTES = 86, FMK_PLACE_BYTES = 32, FMK_WPOS_BYTES = 22;
// These limits size the tables once: 16 flights of 86 bytes take 1376 bytes, 16 places take 512
// and their world positions 352. The player's own flight uses one of the 16 flight entries.
constexpr int FMK_MAX_FLIGHTS = 16, FMK_MAX_PLACES = 16;
// Raw input fields.
constexpr uint16_t FMK_RAW_SCAN = 27, FMK_DIALOG_PTR_X = 0x0B22, FMK_DIALOG_PTR_Y = 0x0B24;

// Writes the terminating zero too, and nothing checks the room. "%d," takes four bytes from 11A7h
// to 11AAh, ending just before the altitude format at 11ABh, so a longer text there would run into
// its neighbour.
void fmk_put_text(uint16_t at, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// A position is three 32-bit values in 12 bytes: x at +0, y at +4, altitude at +8.
void fmk_put_lvec(uint16_t at, int32_t x, int32_t y, int32_t alt) {
  ds_wr32(at, static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(at + 4), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(at + 8), static_cast<uint32_t>(alt));
}

// Width depends on k % 4 and height on k / 4, so no two icons share a size. Each also has its own
// band of four colours beside 0: icon 0 is 4 x 3 with 100-103, icon 28 is 4 x 10 with 212-215.
FrameSpec fmk_icon(int k) {
  FrameSpec fr;
  fr.w = 4 * (1 + k % 4);
  fr.h = 3 + k / 4;
  for (int y = 0; y < fr.h; ++y)
    for (int x = 0; x < fr.w; ++x)
      fr.pixels.push_back((x + y + k) % 3 == 0 ? uint8_t{0} : static_cast<uint8_t>(100 + 4 * k + (x + y) % 4));
  return fr;
}

// Fills one 22-byte dialog entry, with the rectangle as four words at the front. Item 3 starts 66
// bytes into the table. The last four bytes are zeroed because the far memory is not cleared
// beforehand here.
void fmk_item(int i, uint32_t callback, uint8_t mask, uint8_t flags, uint16_t param, uint16_t extra) {
  const far_ptr at = far_add(FMK_ITEMS, static_cast<uint32_t>(22 * i));
  const FmItem& r = FM_ITEMS[i];
  const int16_t words[4] = {r.x, r.y, r.w, r.h};
  for (uint32_t k = 0; k < 4; ++k) far_wr16(far_add(at, 2 * k), static_cast<uint16_t>(words[k]));
  far_wr32(far_add(at, 8), codeptr_far(callback));
  far_wr8(far_add(at, 12), mask);
  far_wr8(far_add(at, 13), flags);
  far_wr16(far_add(at, 14), param);
  far_wr16(far_add(at, 16), extra);
  far_wr32(far_add(at, 18), 0);
}

}  // namespace

// Throws when the heap gives 0, so callers can use the offset unchecked. The fill matters: callers
// leave fields they don't write at zero.
uint16_t FlightMapGame::block(uint16_t n, uint8_t fill) {
  const uint16_t at = rtl_malloc(n);
  if (at == 0) throw std::length_error("FlightMapGame: the near heap is full");
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(at + i), fill);
  return at;
}

// Both divisions truncate toward zero and their order decides the pixel. For x = 10564000, 500 *
// 147 / 1200 gives 61, so the column is 160; the same y gives row 28, since y grows upwards on the
// map. Dividing first also keeps the product within 32 bits.
int fm_map_x(int32_t x) { return x / 21128 * 147 / 1200 + 99; }
int fm_map_y(int32_t y) { return 89 - y / 21128 * 147 / 1200; }

void FlightMapGame::write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen((f().dir().path() / name).c_str(), "wb");
  if (!out) throw std::runtime_error("FlightMapGame: cannot write " + name);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

FlightMapGame::FlightMapGame(const FlightSpec& setup) : game_(std::make_unique<DialogKitGame>(setup)) {
  // Names and formats.
  ds_wr16(FMK_DATA_FLAT, 1);
  fmk_put_text(FMK_EXT_SEPARATOR, ".");
  fmk_put_text(FMK_NAME, FM_MAP_NAME);
  fmk_put_text(FMK_PAL_KIND, "PAL");
  fmk_put_text(FMK_BMP_KIND, "BMP");
  fmk_put_text(FMK_PIC_KIND, "SCR");
  fmk_put_text(FMK_THOUSANDS, FM_THOUSANDS_FMT);
  fmk_put_text(FMK_ALT, FM_ALT_FMT);
  fmk_put_text(FMK_BEARING, FM_BEARING_FMT);
  fmk_put_text(FMK_DIST, FM_DIST_FMT);
  fmk_put_text(FMK_DIST_TEXT, FM_DIST_TEXT);
  fmk_put_text(FMK_MILE_ONE, "");
  fmk_put_text(FMK_MILE_MANY, FM_MILES_TEXT);
  fmk_put_text(FMK_AREA_FMT, FM_AREA_FMT);
  fmk_put_text(FMK_LABEL, FM_LABEL);
  ds_wr8(FMK_AREA, AREA);
  // Entry 8 of a table of words; 768 is 256 colours of three components.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * 8), 768);

  // Files: palette, map picture, icon set, area picture.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) palette_.push_back(static_cast<uint8_t>((i * (c + 1) * 7) % 64));
  // Components stay within 0-63; colour 10 is 6, 12, 18. The pattern repeats every 64 colours, so
  // colours 10 and 74 look the same and only their indices tell them apart.
  write_file("MAP.PAL", pal_file(palette_, {}));
  picture_.resize(320 * 200);
  // Picture pixels use 20-79, the area picture 90-96 and the icons 100-215, so a pixel's value
  // shows which picture it came from. Pixel (10, 5) is 20 + 85 % 60 = 45.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) picture_[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(20 + (x * 7 + y * 3) % 60);
  write_file("MAP.SCR", scr_plane_file(320, 200, picture_, HiPlane::Vga));
  std::vector<Size> sizes;
  std::vector<Bytes> frames;
  for (int k = 0; k < 29; ++k) {
    icons_.push_back(fmk_icon(k));
    sizes.emplace_back(icons_.back().w, icons_.back().h);
    frames.push_back(icons_.back().pixels);
  }
  write_file("MAP.BMP", bmp_plane_file(sizes, frames_pixels(frames), HiPlane::Vga));
  area_.w = 96;
  area_.h = 60;
  for (int y = 0; y < area_.h; ++y)
    for (int x = 0; x < area_.w; ++x)
      area_.pixels.push_back((x * y) % 5 == 0 ? uint8_t{0} : static_cast<uint8_t>(90 + (x + y) % 7));
  // The name must match what the planted area format makes of the planted area byte: "A%d" with 3
  // gives A3.
  write_file("A" + std::to_string(AREA) + ".BMP", bmp_plane_file({{area_.w, area_.h}}, area_.pixels, HiPlane::Vga));

  // The dialog: the frame, three labels, the route and done buttons.
  fmk_item(0, FMK_FRAMED_PANEL, 0x40, 0x01, 0, 0);
  fmk_item(1, FMK_CB_A, 0x40, 0, f().str("D SETS"), 0);
  fmk_item(2, FMK_CB_A, 0x40, 0, 0, 0);
  fmk_item(3, FMK_CB_B, 0x7C, 0x02, f().str("ROUTE"), 200);
  fmk_item(4, FMK_CB_B, 0x7C, 0x02, f().str("DONE"), 9);
  fmk_item(5, FMK_CB_A, 0x40, 0, f().str("KEYS"), 0);

  // The world: the player's plane and flight, the tables.
  player_ = block(200);
  // The tables are allocated at full size, so adding flights or places never moves them and the
  // pointers planted below stay valid.
  flights_ = block(FMK_FLIGHT_BYTES * FMK_MAX_FLIGHTS);
  places_ = block(FMK_PLACE_BYTES * FMK_MAX_PLACES);
  world_pos_ = make_far(cur_dgroup, block(FMK_WPOS_BYTES * FMK_MAX_PLACES));
  home_ = block(32);
  ds_wr16(FMK_PLAYER_PLANE, player_);
  // The plane leads to its flight at +52 and the flight to its home at +4; the player's flight is
  // entry 0 of the table.
  ds_wr16(static_cast<uint16_t>(player_ + 52), flights_);
  ds_wr16(static_cast<uint16_t>(flights_ + 4), home_);
  ds_wr16(FMK_FLIGHTS, flights_);
  ds_wr16(FMK_FLIGHT_COUNT, 1);
  ds_wr16(FMK_PLACES, places_);
  ds_wr16(FMK_PLACE_COUNT, 0);
  ds_wr32(FMK_WORLD_POS, world_pos_);
  ds_wr32(FMK_BASE_PALETTE, 0x1234'5678);
  set_mission_type(2);
  text174_ = make_far(cur_dgroup, f().str("|YOUR PLANE"));
  text175_ = make_far(cur_dgroup, f().str("|THE TARGET"));

  // The seam: the loaders and copies run for real, the rest is logged.
  rec_ = std::make_unique<SeamRecorder>();
  for (const char* name : {"pal_load", "res_name", "scr_load_planes", "bmp_load_planes", "dlg_force_redraw", "gfx_copy_rect"})
    rec_->pass(name);
  rec_->on("str", [this] {
    const int64_t index = seam_last_arg(*rec_, "str", 1);
    // Only the two known texts get an address; any other index answers 0.
    rec_->result("str", static_cast<int64_t>(index == 174 ? text174_ : index == 175 ? text175_ : 0));
  });
  vi_run_timer(true);
  rec_->on("input_poll", [this] {
    const auto raw = static_cast<uint16_t>(seam_last_arg(*rec_, "input_poll", 0));
    // Runs before the script is looked at, so the callback may even replace the script for this
    // same poll.
    if (on_poll) on_poll();
    MapPoll p;
    // Past the script, polls alternate between after_script and an empty poll, starting with
    // after_script. The empty one lets the key go, so the next one counts as a new press.
    if (next_ < polls_.size())
      p = polls_[next_++];
    else if (after_toggle_++ % 2 == 0)
      p = after_script;
    RawIn r;
    r.scan = p.scan;
    r.flags35 = p.button ? RAW35_BUTTON0 : 0;
    write_raw(raw, r);
    ds_wr8(static_cast<uint16_t>(raw + FMK_RAW_SCAN), p.scan);
    ds_wr16(FMK_DIALOG_PTR_X, static_cast<uint16_t>(p.x));
    ds_wr16(FMK_DIALOG_PTR_Y, static_cast<uint16_t>(p.y));
    const uint16_t cd = layout_var(G_timer_countdown);
    const int left = ds_rd16(cd) - countdown_step;
    // Stops at 0 because the cell is unsigned: with a step of 400, 1000 goes to 600, 200, 0, where
    // plain subtraction would wrap to 65336.
    ds_wr16(cd, static_cast<uint16_t>(left > 0 ? left : 0));
  });
  plant_view_input_data();
}

// Stops the timer started in the constructor while the game and recorder still exist, as members
// are destroyed after this body.
FlightMapGame::~FlightMapGame() { vi_run_timer(false); }

void FlightMapGame::set_mission_type(uint8_t type) { ds_wr8(FMK_MISSION_TYPE, type); }

void FlightMapGame::set_player(int32_t x, int32_t y, int32_t alt, uint8_t dir, uint8_t side) {
  fmk_put_lvec(static_cast<uint16_t>(player_ + 4), x, y, alt);
  ds_wr8(static_cast<uint16_t>(player_ + 38), side);
  // The direction belongs to the flight entry, whereas position and side are in the plane record.
  ds_wr8(static_cast<uint16_t>(flights_ + 28), dir);
}

void FlightMapGame::set_home(uint8_t carrier, int32_t x, int32_t y) {
  ds_wr8(static_cast<uint16_t>(flights_ + 3), carrier);
  fmk_put_lvec(static_cast<uint16_t>(home_ + 4), x, y, 0);
}

uint16_t FlightMapGame::add_flight(uint8_t kind, uint8_t task, uint8_t flag, uint8_t dir, int32_t x, int32_t y) {
  if (nflights_ >= FMK_MAX_FLIGHTS) throw std::length_error("FlightMapGame: too many flights");
  // The count starts at 1 for the player, so the first flight added lands at table offset 86 and
  // at most 15 can be added.
  const auto fl = static_cast<uint16_t>(flights_ + FMK_FLIGHT_BYTES * nflights_++);
  ds_wr8(fl, kind);
  ds_wr8(static_cast<uint16_t>(fl + 2), task);
  ds_wr8(static_cast<uint16_t>(fl + 28), dir);
  ds_wr8(static_cast<uint16_t>(fl + 66), flag);
  const uint16_t member = block(16);
  fmk_put_lvec(static_cast<uint16_t>(member + 4), x, y, 1000);
  const uint16_t list = block(4);
  ds_wr16(list, member);
  // The position is reached through two pointers: the flight's +8 gives the list, whose first word
  // gives the member. The list's second word stays zero.
  ds_wr16(static_cast<uint16_t>(fl + 8), list);
  ds_wr16(FMK_FLIGHT_COUNT, static_cast<uint16_t>(nflights_));
  return fl;
}

void FlightMapGame::add_place(uint8_t nation, int32_t x, int32_t y) {
  if (nplaces_ >= FMK_MAX_PLACES) throw std::length_error("FlightMapGame: too many places");
  const int i = nplaces_++;
  const auto p = static_cast<uint16_t>(places_ + FMK_PLACE_BYTES * i);
  // The world-position entries run backwards, so the index is not i.
  const int index = FMK_MAX_PLACES - 1 - i;
  ds_wr16(static_cast<uint16_t>(p + 24), static_cast<uint16_t>(index));
  ds_wr8(static_cast<uint16_t>(p + 29), nation);
  fmk_put_lvec(static_cast<uint16_t>(far_off(world_pos_) + FMK_WPOS_BYTES * index + 4), x, y, 0);
  ds_wr16(FMK_PLACE_COUNT, static_cast<uint16_t>(nplaces_));
}

void FlightMapGame::set_route(const std::vector<std::array<int32_t, 4>>& points) {
  // Fixed waypoints (kind 0, message, lvec) and the cursor at flight +22:
  // index, count, the list of record pointers.
  wp_buffers_ready();
  const auto n = static_cast<uint16_t>(points.size());
  // One word more than the points need, left at zero after the last pointer; an empty route still
  // gets a valid list.
  const uint16_t list = block(static_cast<uint16_t>(2 * n + 2));
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t wp = block(14);
    // Only the message byte is written here; the kind at +0 stays 0 from the block's fill.
    ds_wr8(static_cast<uint16_t>(wp + 1), static_cast<uint8_t>(points[i][3]));
    fmk_put_lvec(static_cast<uint16_t>(wp + 2), points[i][0], points[i][1], points[i][2]);
    ds_wr16(static_cast<uint16_t>(list + 2 * i), wp);
  }
  // Each call starts the route again at its first point and plants new blocks, so repeated calls
  // use up more of the near heap.
  ds_wr16(static_cast<uint16_t>(flights_ + 22), 0);
  ds_wr16(static_cast<uint16_t>(flights_ + 24), n);
  ds_wr16(static_cast<uint16_t>(flights_ + 26), list);
}

std::vector<far_ptr> FlightMapGame::set_messages(const std::vector<std::string>& texts) {
  return plant_messages(f(), texts);
}

}  // namespace kit
