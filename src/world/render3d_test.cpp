// The renderer's developer self-test: maths, shapes, horizon, depth order.
#include "world/render3d_test.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test.h"
#include "dos/dev_test_entries.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/res_font.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/png_write.h"
#include "gfx/vga_drv.h"
#include "world/fixed_math.h"
#include "world/horizon.h"
#include "world/r3d_camera.h"
#include "world/r3d_state.h"
#include "world/render_view.h"
#include "world/set_light.h"
#include "world/shape_access.h"
#include "world/scene.h"
#include "world/shape_table.h"
#include "world/sort_tree.h"
#include "world/ts_draw.h"
#include "world/vec_math.h"

namespace {

// Compares fixed-point helpers with floating point, draws shapes and horizons through the real
// camera into page memory, and checks the depth tree, folding the outcomes into one result code.
// The maths needs no set-up and runs first; the entry then prepares volume, graphics, palette,
// shades, shape slots and a view. Shape and horizon checks share that view by rewriting one eye
// instance in the data segment. A picture follows a fixed path: clear the page, begin the camera
// frame, draw, read the page back, write a PNG. Working blocks come from the stack behind dg_sp,
// which is put back at the end.
constexpr int PAGE_PIXELS = R3D_PAGE_W * R3D_PAGE_H;
constexpr int COLOURS = 256;
constexpr uint8_t SKY_FIRST = 0x70, SKY_LAST = 0x7F, SEA = 0x80;
constexpr double FULL_TURN = 65536.0, DEGREES = 360.0;

// A variable that is set but empty counts as unset, so an empty VRNH_OUT still gives the default
// folder.
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Degrees as a 16-bit angle, to the nearest step.
uint16_t angle16(double degrees) {
  // The cast through int32_t lets negative angles wrap into 16 bits: -20 degrees gives -3640.9,
  // rounds to -3641 and is stored as F1C7h. A full turn of 360 wraps to 0.
  return static_cast<uint16_t>(static_cast<int32_t>(std::lround(FULL_TURN * degrees / DEGREES)));
}

// ---- Maths -----------------------------------------------------------------------

int maths_checks() {
  int mismatches = 0;
  for (uint32_t v = 0; v <= R3D_ISQRT_LAST; v += R3D_ISQRT_STEP) {
    const uint16_t got = r3d_isqrt32(v);
    // Truncating the floating-point root gives the integer root rounded down, which is what the
    // helper must return: for 35 the root 5.92 becomes 5.
    const auto want = static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
    if (got == want) continue;
    if (mismatches < R3D_ISQRT_PRINTED) std::printf("isqrt32(%u) = %u, want %u\n", v, unsigned{got}, want);
    ++mismatches;
  }
  // Tests the top of the range, where the true root is about 65535.5 and must come out as 65535
  // without spilling past 16 bits. A failure here is counted but not printed.
  if (r3d_isqrt32(R3D_ISQRT_TOP) != 0xFFFF) ++mismatches;
  constexpr double PI = 3.14159265358979323846;
  for (int i = 0; i <= R3D_COS_STEPS; ++i) {
    // Sixteen angle units are 1/4096 of a turn, the same angle as i * PI / 2048, so the 1024 steps
    // cover a quarter turn with both ends included.
    const auto angle = static_cast<uint16_t>(16 * i);
    const int16_t got = cos16(angle);
    // A cosine of 1.0 is 16384 and fractions are cut toward zero: i = 512 is 45 degrees, 11585.2,
    // so 11585 is wanted.
    const auto want = static_cast<int16_t>(static_cast<int32_t>(std::trunc(16384.0 * std::cos(i * PI / 2048.0))));
    if (got == want) continue;
    // The counter carries on from the square roots, so ten or more mismatches there already
    // silence the cosine lines. The total still counts them.
    if (mismatches < R3D_COS_PRINTED) std::printf("cos16(%d) = %d, want %d\n", int{angle}, int{got}, int{want});
    ++mismatches;
  }
  // Equal arguments lie at 45 degrees, an eighth of a turn, hence 2000h whatever their common
  // size.
  const int32_t at = atan2_16(1000, 1000);
  if (at != R3D_ATAN_WANT) {
    std::printf("atan2_16(1000,1000) = %04x\n", static_cast<unsigned>(at));
    ++mismatches;
  }
  std::printf("render3d math checks: %d mismatches\n", mismatches);
  return mismatches;
}

// ---- Pictures ----------------------------------------------------------------------

// The colour map of the pictures: grey, or the palette resource widened
// from 6-bit DAC values.
std::vector<uint8_t> colour_map(const std::string& pal_name) {
  std::vector<uint8_t> rgb(size_t{COLOURS} * 3);
  // Starts with a grey ramp, three equal bytes per colour, so the function has a usable map to
  // return when the palette fails to load.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i / 3);
  const uint16_t sp = dg_sp;
  const far_ptr pal = pal_load(lit(pal_name.c_str()));
  // Puts the stack pointer back before the result is tested, so the name's space is given up on
  // both paths.
  dg_sp = sp;
  if (pal == 0) {
    std::printf("SIM.PAL not loaded\n");
    return rgb;
  }
  // Scales 0..63 to 0..255 with integer division: 63 becomes 255 and 32 becomes 129. The mask
  // drops the two high bits, which keeps the result within a byte.
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = static_cast<uint8_t>((lin_rd8(far_lin(pal) + static_cast<uint32_t>(i)) & 0x3F) * 255 / 63);
  pal_free(pal);
  return rgb;
}

// Four neighbouring pixels share one address and the caller picks among them with x & 3. Pixel x =
// 7 is at byte 1 of its row, plane 3.
int32_t page_addr(uint16_t seg, int x, int y) { return vid_addr(seg, VID_ROW_BYTES * y + x / 4); }

// Zero is the "nothing drawn" value that both picture checks depend on: draw_shape counts the
// pixels that differ from it, and horizon_checks finds it outside its sky and sea colours.
void clear_page() {
  const uint16_t seg = drv_rd16(DRV_PAGE_WRITE);
  for (int y = 0; y < R3D_PAGE_H; ++y)
    for (int x = 0; x < R3D_PAGE_W; ++x) vid_wr(page_addr(seg, x, y), x & 3, 0);
}

// Undoes the planar layout into one byte per pixel, row by row, so pixel (x, y) is at y * 320 + x.
// It reads the same write page that clear_page wiped.
std::vector<uint8_t> read_page() {
  std::vector<uint8_t> px(PAGE_PIXELS);
  const uint16_t seg = drv_rd16(DRV_PAGE_WRITE);
  for (int y = 0; y < R3D_PAGE_H; ++y)
    for (int x = 0; x < R3D_PAGE_W; ++x) px[static_cast<size_t>(y * R3D_PAGE_W + x)] = vid_rd(page_addr(seg, x, y), x & 3);
  return px;
}

// The page through the colour map; a file that cannot be created is skipped.
void write_picture(const std::string& path, const std::vector<uint8_t>& px, const std::vector<uint8_t>& map) {
  std::vector<uint8_t> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i)
    for (size_t k = 0; k < 3; ++k) rgb[i * 3 + k] = map[size_t{px[i]} * 3 + k];
  png_write_rgb(path.c_str(), R3D_PAGE_W, R3D_PAGE_H, rgb.data());
}

// ---- Shapes --------------------------------------------------------------------------

std::vector<std::string> shape_names() {
  const std::string list = env_or("VRNH_SHAPES", R3D_SHAPES_DEFAULT).substr(0, R3D_SHAPES_MAX);
  std::vector<std::string> out;
  std::string cur;
  // The added space ends the last name, so no separate step is needed after the loop. Runs of
  // separators yield no empty names.
  for (const char c : list + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// What stays the same across the shapes of one run. The view, eye and object are data segment
// offsets, dist counts shape radii and the lights are in degrees. The map is borrowed and must
// outlive the run.
struct ShapeRun {
  uint16_t view, eye, object;
  double dist, light_a, light_b;
  std::string out;
  const std::vector<uint8_t>* map;
};

// One shape table drawn into the page and written out; false on a failure.
bool draw_shape(const ShapeRun& r, const std::string& name) {
  // Holds the longest name shape_names can yield, 255 characters, plus ".TBL" and the terminator:
  // 260 of 263 bytes.
  char table[R3D_SHAPES_MAX + 8];
  std::snprintf(table, sizeof table, "%s.TBL", name.c_str());
  const uint16_t sp = dg_sp;
  // Each table goes into slot 0, which is freed at the end of the function so that the next name
  // can use it. A failed load returns before there is anything to free.
  const far_ptr loaded = ts_load_table_far(0, lit(table));
  dg_sp = sp;
  if (loaded == 0) {
    std::printf("%s: ts_load_table failed\n", table);
    return false;
  }
  // A table without shapes has no header: all its fields count as 0 and
  // the drawing leaves the page empty, a failure.
  const far_ptr shape = shape_ptr(0);
  const auto field8 = [shape](uint32_t at) { return shape ? lin_rd8(far_lin(shape) + at) : uint8_t{0}; };
  const auto field16 = [shape](uint32_t at) {
    return shape ? static_cast<int16_t>(lin_rd16(far_lin(shape) + at)) : int16_t{0};
  };
  const int shift = field8(SHAPE_SHIFT);
  const double scale = std::ldexp(1.0, shift);
  // Stored sizes are shifted down, so a raw radius of 100 with shift 3 means 800 world units.
  const double radius = field16(SHAPE_RADIUS) * scale;
  double centre[3] = {0, 0, 0};
  // Without the flag the eye aims at the middle of the bounding box: limits of -10 and 30 with
  // shift 1 give 10 * 2 = 20. With the flag set the centre stays at the origin.
  if ((field8(SHAPE_FLAGS) & SHAPE_F_DEPTH_RADIUS) == 0)
    for (uint32_t k = 0; k < 3; ++k)
      centre[k] = (field16(SHAPE_BOX_MIN + 2 * k) + field16(SHAPE_BOX_MAX + 2 * k)) / 2.0 * scale;
  // R3D_EYE_DIR is a unit vector, so the eye ends up exactly d from the centre before rounding. A
  // radius of 800 at 1.5 radii gives d = 1200 and raises the eye by 410.
  const double d = r.dist * radius;
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr32(static_cast<uint16_t>(r.eye + SINST_POS + 4 * k),
            static_cast<uint32_t>(static_cast<int32_t>(std::llround(centre[k] + d * R3D_EYE_DIR[k]))));
  // These angles turn the eye back along R3D_EYE_DIR. Changing the direction or the angles alone
  // would move the shape away from the middle of the picture.
  ds_wr16(static_cast<uint16_t>(r.eye + SINST_ANGLES + ANG_PITCH), R3D_EYE_PITCH);
  ds_wr16(static_cast<uint16_t>(r.eye + SINST_ANGLES + ANG_ROLL), 0);
  ds_wr16(static_cast<uint16_t>(r.eye + SINST_ANGLES + ANG_HEADING), R3D_EYE_HEADING);
  // An all-zero instance stands unrotated at the world origin, so the centre worked out above is
  // also its position in the world.
  for (uint16_t i = 0; i < SINST_SIZE; ++i) ds_wr8(static_cast<uint16_t>(r.object + i), 0);

  clear_page();
  cam_begin_frame(r.view);
  set_light(angle16(r.light_a), angle16(r.light_b));
  // The near limit is changed for this one drawing and reset right after it, so the horizon
  // pictures don't inherit it.
  set_near(static_cast<int16_t>(get_near_n() - R3D_NEAR_CLOSER));
  ts_draw(r.object);
  reset_near();

  const std::vector<uint8_t> px = read_page();
  int drawn = 0;
  for (const uint8_t p : px) drawn += p != 0;
  const std::string path = r.out + "/" + r3d_png_stem(name) + ".png";
  write_picture(path, px, *r.map);
  const uint32_t st = r3d_state();
  std::printf("%s: radius %.0f, shift %d, draw mode %u, app size %u, %d pixels -> %s\n", table, radius, shift,
              unsigned{lin_rd8(st + R3D_DRAW_MODE)}, unsigned{lin_rd16(st + R3D_APP_SIZE)}, drawn, path.c_str());
  ts_free_table(0);
  return drawn > 0;
}

// ---- Horizon ---------------------------------------------------------------------------

// The seven attitudes; false when anything was left unfilled or the sky
// could not be drawn at all.
bool horizon_checks(uint16_t view, uint16_t eye, const std::string& out, const std::vector<uint8_t>& map) {
  bool ok = true;
  // Both needs are tested before returning, so one run can report the two problems together.
  if (sky_alloc() == 0) {
    std::printf("sky_alloc failed\n");
    ok = false;
  }
  if (drv_rd16(DRV_SPAN_SEG) == 0) {
    std::printf("span buffer segment DS:3172 not set\n");
    ok = false;
  }
  if (!ok) return false;
  sky_set_detail(R3D_SKY_DETAIL);
  ds_wr16(SKY_BANDS_ON, 1);
  for (const auto& att : R3D_ATTITUDE_DEG) {
    const int pitch = att[0], roll = att[1];
    ds_wr32(static_cast<uint16_t>(eye + SINST_POS), 0);
    ds_wr32(static_cast<uint16_t>(eye + SINST_POS + 4), 0);
    ds_wr32(static_cast<uint16_t>(eye + SINST_POS + 8), static_cast<uint32_t>(R3D_HORIZON_EYE_Z));
    ds_wr16(static_cast<uint16_t>(eye + SINST_ANGLES + ANG_PITCH), angle16(pitch));
    ds_wr16(static_cast<uint16_t>(eye + SINST_ANGLES + ANG_ROLL), angle16(roll));
    ds_wr16(static_cast<uint16_t>(eye + SINST_ANGLES + ANG_HEADING), 0);
    clear_page();
    cam_begin_frame(view);
    drv_wr8(DRV_CLIP_ON, 1);
    drv_wr16(DRV_CLIP_X1, 0);
    drv_wr16(DRV_CLIP_Y1, 0);
    // The clip edges are inclusive, hence 319 and 199 for a 320 by 200 page.
    drv_wr16(DRV_CLIP_X2, R3D_PAGE_W - 1);
    drv_wr16(DRV_CLIP_Y2, R3D_PAGE_H - 1);
    // The page has just been cleared, so the sky must be drawn in full and not build on what the
    // previous attitude left.
    sky_invalidate();
    const uint32_t st = r3d_state();
    // Pitch and roll come from the camera state and not from the table, so this must follow
    // cam_begin_frame. The final 0 passes no routine for celestial bodies.
    draw_sky(R3D_SKY_COLOUR, R3D_GROUND_COLOUR, static_cast<int16_t>(lin_rd16(st + R3D_EYE_ANGLES + ANG_PITCH)),
             static_cast<int16_t>(lin_rd16(st + R3D_EYE_ANGLES + ANG_ROLL)), 0);
    const std::vector<uint8_t> px = read_page();
    int sky = 0, sea = 0, unfilled = 0;
    for (const uint8_t p : px) {
      // Sorts the page's 64000 pixels into three counts that add up to the whole. Anything outside
      // 70h..80h, including the zeros of the cleared page, is unfilled.
      if (p >= SKY_FIRST && p <= SKY_LAST)
        ++sky;
      else if (p == SEA)
        ++sea;
      else
        ++unfilled;
    }
    char file[64];
    std::snprintf(file, sizeof file, "/horizon_%d_%d.png", pitch, roll);
    const std::string path = out + file;
    write_picture(path, px, map);
    std::printf("horizon pitch %d roll %d: sky %d, sea %d, unfilled %d -> %s\n", pitch, roll, sky, sea, unfilled,
                path.c_str());
    // One gap fails the check, but the loop goes on so that the remaining attitudes still get
    // their pictures and counts.
    if (unfilled > 0) ok = false;
  }
  return ok;
}

// ---- Depth order ------------------------------------------------------------------------

far_ptr dos_block(uint32_t bytes) {
  const far_ptr p = dos_alloc(bytes, 0, 0);
  if (p == 0) host_fatal("render3d_dev_test: no DOS memory for the depth order check");
  for (uint32_t i = 0; i < bytes; ++i) lin_wr8(far_lin(p) + i, 0);
  return p;
}

// Ten records of one draw type through the tree and its flatten walk; each
// neighbouring pair whose first is nearer than the second is one error.
int depth_order_errors() {
  constexpr uint32_t N = R3D_DEPTH_RECORDS;
  const far_ptr records = dos_block(N * R3D_DEPTH_RECORD_BYTES);
  const far_ptr list = dos_block(N * R3D_DEPTH_ENTRY_BYTES);
  const far_ptr flat = dos_block(N * R3D_DEPTH_ENTRY_BYTES);
  for (uint32_t k = 0; k < N; ++k) {
    lin_wr16(far_lin(records) + k * R3D_DEPTH_RECORD_BYTES, 1);
    const uint32_t e = far_lin(list) + k * R3D_DEPTH_ENTRY_BYTES;
    // The records share one segment and differ by offset alone: record 3 lies 66 bytes after the
    // first.
    lin_wr32(e, make_far(far_seg(records), static_cast<uint16_t>(far_off(records) + k * R3D_DEPTH_RECORD_BYTES)));
    lin_wr32(e + 4, static_cast<uint32_t>(R3D_DEPTHS[k]));
  }
  sort_tree tree{};
  tree_build(static_cast<int16_t>(N), list, tree);
  tree_entries_to_objects(tree, static_cast<int16_t>(N));
  // The flattened list is written through this cursor, so it must point at the block before
  // tree_flatten runs. The entries must already have been turned into objects as well.
  ds_wr32(KV_SCENE_FLAT_CURSOR, flat);
  tree_flatten(tree);
  // The depth of each flattened object; a pointer to no record counts as
  // nearer than anything.
  std::vector<int64_t> depth;
  for (uint32_t k = 0; k < N; ++k) {
    const uint32_t obj = far_lin(lin_rd32(far_lin(flat) + k * R3D_DEPTH_ENTRY_BYTES));
    const uint32_t first = far_lin(records);
    // Accepts an address only at the start of a record. An object 44 bytes past the first is
    // record 2, whose depth is 3.
    const bool is_record = obj >= first && obj < first + N * R3D_DEPTH_RECORD_BYTES &&
                           (obj - first) % R3D_DEPTH_RECORD_BYTES == 0;
    depth.push_back(is_record ? R3D_DEPTHS[(obj - first) / R3D_DEPTH_RECORD_BYTES] : INT64_MIN);
  }
  int errors = 0;
  // The order must run from far to near: 900000, 450000, 65536 and so on down to 1. The strict
  // comparison lets the two records at 12000 stand side by side in either order.
  for (size_t k = 0; k + 1 < depth.size(); ++k) errors += depth[k] < depth[k + 1];
  std::printf("render3d depth order check: %d errors\n", errors);
  dos_free(flat);
  dos_free(list);
  dos_free(records);
  return errors;
}

int rt_entry() { return render3d_dev_test(); }

// Exists for the side effect of its initialiser, which stores the entry during static
// initialisation; the comma expression then yields true.
const bool entry_filled = (dev_test_entries.render3d = rt_entry, true);

}  // namespace

std::string r3d_png_stem(const std::string& shape_name) {
  std::string out;
  // The cast matters because isalnum is undefined for negative values, which a plain char above
  // 7Fh can have. "A/B.1" becomes "AB1".
  for (const char c : shape_name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
  return out;
}

int render3d_dev_test() {
  const char* t = std::getenv("VRNH_TEST");
  if (!t || std::strcmp(t, R3D_TEST_NAME) != 0) return R3D_NOT_CHOSEN;
  const std::string out = env_or("VRNH_OUT", R3D_OUT_DEFAULT);
  std::error_code ec;
  // The error code form keeps a failure from throwing. An existing folder is fine.
  std::filesystem::create_directories(out, ec);

  const int mismatches = maths_checks();
  if (prog_current_id() != PROG_KV) {
    std::printf("VRNH_TEST=shapes: run KV (--start 3)\n");
    std::fflush(stdout);
    return R3D_FAILED;
  }

  const uint16_t sp = dg_sp;
  ds_wr16(KV_VOL_EXCLUDE, KV_VOL_EXCLUDE_TEXT);
  vol_init(0, 0, 0);
  gfx_init(R3D_GFX_ADAPTER, R3D_GFX_MODE, lit("vmcode.ovl"));
  if (ds_rd8(layout_var(G_drv_dac_flag)) == 0) ds_wr8(layout_var(G_drv_dac_flag), 1);

  const std::vector<uint8_t> map = colour_map(env_or("VRNH_PAL", R3D_PAL_DEFAULT));

  // The table is zeroed first, so a missing SHADES.DAT leaves defined contents and the test
  // carries on after a message.
  const uint16_t shades = stk_alloc(R3D_SHADES_BYTES);
  for (uint16_t i = 0; i < R3D_SHADES_BYTES; ++i) ds_wr8(static_cast<uint16_t>(shades + i), 0);
  {
    // Saved after the shades were allocated, so restoring it drops the two strings and keeps the
    // table.
    const uint16_t at = dg_sp;
    const uint16_t h = my_fopen(lit("SHADES.DAT"), lit("rb"));
    dg_sp = at;
    if (h != 0) {
      my_fread(shades, R3D_SHADES_BYTES, 1, h);
      my_fclose(h);
    } else {
      std::printf("SHADES.DAT not found\n");
    }
  }

  ts_init(R3D_TS_SLOTS, R3D_TS_SLOTS);
  const uint16_t eye = stk_alloc(R3D_VIEW_REQUEST_BYTES);
  for (uint16_t i = 0; i < R3D_VIEW_REQUEST_BYTES; ++i) ds_wr8(static_cast<uint16_t>(eye + i), 0);
  // The view is tied to this eye block, which is why the checks can move the camera by rewriting
  // the block without making another view.
  const uint16_t view = view_new(eye);
  const uint16_t object = stk_alloc(SINST_SIZE);
  bool failed = mismatches != 0;
  // Without a view the shapes and the horizon are skipped and the run fails, but the depth order
  // check below still runs because it needs no view.
  if (view == 0) {
    failed = true;
  } else {
    ds_wr16(static_cast<uint16_t>(view + VIEW_SHADES), shades);
    ShapeRun run{view, eye, object, R3D_DIST_DEFAULT, R3D_LIGHT_A_DEFAULT, R3D_LIGHT_B_DEFAULT, out, &map};
    if (const char* d = std::getenv("VRNH_DIST")) run.dist = std::strtod(d, nullptr);
    // Fields that don't parse keep their defaults: "30" changes the first angle alone.
    if (const char* l = std::getenv("VRNH_LIGHT")) std::sscanf(l, "%lf,%lf", &run.light_a, &run.light_b);
    for (const std::string& name : shape_names())
      if (!draw_shape(run, name)) failed = true;
    if (!horizon_checks(view, eye, out, map)) failed = true;
  }
  if (depth_order_errors() != 0) failed = true;

  // The view refers to the eye and shades blocks on the dg_sp stack, so it is released before the
  // stack pointer goes back.
  if (view != 0) view_free(view);
  ts_done();
  dg_sp = sp;
  std::fflush(stdout);
  return failed ? R3D_FAILED : R3D_PASSED;
}
