// The video self-tests ("pictures" and "ttm") and their PNG pictures.
#include "gfx/video_test.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test.h"
#include "dos/dev_test_entries.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "dos/timer.h"
#include "dos/vga.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/png_write.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"

namespace {

constexpr int SCREEN_W = 320, SCREEN_H = 200;
constexpr size_t REPORT_LINE_MAX = 255;
constexpr int PAL_COLOURS = 256;

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string out_dir() { return env_or("VRNH_OUT", VIDEO_OUT_DEFAULT); }

// Scales 6 bits to 8 so that full intensity stays full: 63 gives 255 and 32 gives 129. The two
// upper bits are ignored.
uint8_t dac8(uint8_t v6) { return static_cast<uint8_t>((v6 & 0x3F) * 255 / 63); }

// Works out the row itself instead of asking drv_row, so the tests read pixels independently of
// the driver's row table.
int32_t page_addr(uint16_t seg, int x, int y) { return vid_addr(seg, VID_ROW_BYTES * y + x / 4); }

// Run before each picture, so that pixels a drawing skips as transparent come out as 0 and not as
// the picture before.
void clear_write_page() {
  const uint16_t seg = drv_rd16(DRV_PAGE_WRITE);
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x) vid_wr(page_addr(seg, x, y), x & 3, 0);
}

// 256 RGB triples: grey, or the named palette resource widened to 8 bits.
std::vector<uint8_t> picture_palette(const char* pal_name) {
  std::vector<uint8_t> rgb(PAL_COLOURS * 3);
  // The grey ramp gives entry k the triple k, k, k. It stays in place when no palette is named or
  // the palette cannot be loaded.
  for (int i = 0; i < PAL_COLOURS * 3; ++i) rgb[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
  if (!pal_name || !*pal_name) return rgb;
  const uint16_t saved = dg_sp;
  const far_ptr pal = pal_load(lit(pal_name));
  // dg_sp goes back once the loader has finished with the name; the callers of lit in this file
  // follow the same save and restore.
  dg_sp = saved;
  if (pal == 0) return rgb;
  for (int i = 0; i < PAL_COLOURS * 3; ++i) rgb[static_cast<size_t>(i)] = dac8(lin_rd8(far_lin(pal) + static_cast<uint32_t>(i)));
  pal_free(pal);
  return rgb;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A file that cannot be opened is passed over silently and does not count as a failure.
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// failed counts bitmaps for which bmp_load gave 0. Screens have no such check and are counted as
// drawn.
struct picture_totals {
  int bmps = 0, frames = 0, scrs = 0, failed = 0;
};

// Palette indices of one frame, w * h of them, row by row without padding.
struct grabbed {
  int w, h;
  std::vector<uint8_t> px;
};

// Draws each frame alone at the top left of the write page and grabs it, then lays the grabs out
// on one sheet. The .png holds the sheet in colour, the .idx the raw indices of the frames one
// after another, without gaps.
void draw_bitmap(uint16_t name, const char* resource, const std::string& out, const std::vector<uint8_t>& pal,
                 picture_totals* t) {
  const uint16_t set = bmp_load(name);
  if (set == 0) {
    std::fprintf(stderr, "pictures: %s: bmp_load failed\n", resource);
    ++t->failed;
    return;
  }
  std::vector<grabbed> frames;
  for (uint16_t i = 0;; ++i) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    if (frame == 0) break;
    // Negative sizes become 0, so such a frame keeps its place in the list but adds no pixels.
    const int w = std::max<int>(0, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W))));
    const int h = std::max<int>(0, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H))));
    clear_write_page();
    bmp_draw(frame, 0, 0, 0);
    // The grab has to come before the next round clears the page.
    frames.push_back({w, h, grab(w, h)});
  }
  // Left to right, 2 pixels after each frame; a frame that would pass the
  // screen's right edge starts a new row below the tallest of the row above.
  struct place {
    int x, y;
  };
  std::vector<place> at;
  int x = 0, y = 0, row_h = 0, sheet_w = 1;
  for (const grabbed& g : frames) {
    // Testing x > 0 keeps a frame wider than the screen on the row it starts, instead of leaving
    // an empty row above it. After a frame 200 wide, x is 202 and one 150 wide would end at 352,
    // so it moves down.
    if (x > 0 && x + g.w > SCREEN_W) {
      y += row_h + SHEET_GAP;
      x = 0;
      row_h = 0;
    }
    at.push_back({x, y});
    x += g.w + SHEET_GAP;
    row_h = std::max(row_h, g.h);
    sheet_w = std::max(sheet_w, x);
  }
  // A set without frames still gives a sheet of 1 x 1, so the PNG has a valid size.
  const int sheet_h = frames.empty() ? 1 : y + row_h + SHEET_GAP;
  std::vector<uint8_t> rgb(static_cast<size_t>(sheet_w) * static_cast<size_t>(sheet_h) * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = SHEET_FILL[i % 3];
  std::vector<uint8_t> idx;
  for (size_t f = 0; f < frames.size(); ++f) {
    const grabbed& g = frames[f];
    for (int r = 0; r < g.h; ++r)
      for (int c = 0; c < g.w; ++c) {
        const uint8_t v = g.px[static_cast<size_t>(r * g.w + c)];
        const size_t o = (static_cast<size_t>(at[f].y + r) * static_cast<size_t>(sheet_w) + static_cast<size_t>(at[f].x + c)) * 3;
        std::copy_n(pal.begin() + v * 3, 3, rgb.begin() + static_cast<std::ptrdiff_t>(o));
      }
    idx.insert(idx.end(), g.px.begin(), g.px.end());
  }
  const std::string base = out_dir() + "/" + out;
  png_write_rgb((base + ".png").c_str(), sheet_w, sheet_h, rgb.data());
  write_file(base + ".idx", idx);
  bmp_free_w(set);
  ++t->bmps;
  t->frames += static_cast<int>(frames.size());
}

// Loads one full screen and saves it like a bitmap sheet, as a coloured .png and an .idx of 64000
// indices.
void draw_screen(uint16_t name, const std::string& out, const std::vector<uint8_t>& pal, picture_totals* t) {
  clear_write_page();
  scr_load(name, 0);
  const std::vector<uint8_t> px = grab(SCREEN_W, SCREEN_H);
  // The extra gap on the right and at the bottom keeps the fill colour, which gives a screen the
  // same border as a sheet with one frame.
  constexpr int W = SCREEN_W + SHEET_GAP, H = SCREEN_H + SHEET_GAP;
  std::vector<uint8_t> rgb(size_t{W} * H * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = SHEET_FILL[i % 3];
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      std::copy_n(pal.begin() + px[static_cast<size_t>(y * SCREEN_W + x)] * 3, 3,
                  rgb.begin() + static_cast<std::ptrdiff_t>((y * W + x) * 3));
  const std::string base = out_dir() + "/" + out;
  png_write_rgb((base + ".png").c_str(), W, H, rgb.data());
  write_file(base + ".idx", px);
  ++t->scrs;
}

// Plays one script frame by frame and saves what is on show after each. Returns 0 at the end and 4
// if the script cannot be loaded or indexed.
int test_ttm() {
  const std::string script = env_or("VRNH_TTM", VIDEO_TTM_DEFAULT);
  video_setup();
  // Each of these two programs has its own tick callback, and it must be running before the script
  // starts. Any other program gets no timer here.
  if (prog_current_id() == PROG_INTRO) {
    timer_add(codeptr_far(INTRO_TICK_CB), VIDEO_TICK_RATE);
  } else if (prog_current_id() == PROG_LM) {
    timer_add(codeptr_far(LM_TICK_CB), VIDEO_TICK_RATE);
    ds_wr32(LM_TTM_TICKS, 0);
  }
  ttm_init();
  const uint16_t saved = dg_sp;
  const int16_t loaded = ttm_load(lit(script.c_str()));
  dg_sp = saved;
  if (loaded != 1) {
    std::fprintf(stderr, "VRNH_TEST=ttm: ttm_load(%s) = %d\n", script.c_str(), loaded);
    return 4;
  }
  if (ttm_index(0) != 1) {
    std::fprintf(stderr, "VRNH_TEST=ttm: ttm_index failed\n");
    return 4;
  }
  int frames = 0;
  // Stops when ttm_run returns 0 or at the frame limit. The break comes before the snapshot, so
  // frames ends up as the number of pictures, numbered from 0.
  for (; frames < VIDEO_TTM_FRAMES_MAX; ++frames) {
    ds_wr16(layout_var(G_ttm_delay), 0xFFFF);
    if (ttm_run(static_cast<int16_t>(frames)) == 0) break;
    gfx_flip(1);
    upd_flush(0);
    // snap_front reads the page on show, so it has to follow the flip.
    snap_front(frames);
  }
  ttm_shutdown();
  std::printf("VRNH_TEST=ttm: %s: %d frames -> %s/ttm_*.png\n", script.c_str(), frames, out_dir().c_str());
  return 0;
}

}  // namespace

std::string video_out_name(const std::string& resource) {
  std::string out = resource.substr(0, VIDEO_OUT_NAME_MAX);
  // Makes the name fit for a file, dots and path separators included: A.B becomes A_B. The cast
  // matters because isalnum is undefined for negative char values.
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  return out;
}

// The result is w * h bytes even when the request is larger than the screen: with width 400 the
// rows are 400 apart and columns 320 to 399 stay 0.
std::vector<uint8_t> grab(int width, int height) {
  const int w = std::max(0, width), h = std::max(0, height);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  const uint16_t seg = drv_rd16(DRV_PAGE_WRITE);
  for (int y = 0; y < std::min(h, SCREEN_H); ++y)
    for (int x = 0; x < std::min(w, SCREEN_W); ++x)
      px[static_cast<size_t>(y * w + x)] = vid_rd(page_addr(seg, x, y), x & 3);
  return px;
}

// Takes the colours from the DAC as it stands, so a fade in progress shows in the picture, whereas
// the picture test colours its sheets from a palette resource.
void snap_front(int n) {
  uint8_t dac[PAL_COLOURS][3];
  for (int i = 0; i < PAL_COLOURS; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    vga_dac_get(static_cast<uint8_t>(i), &r, &g, &b);
    dac[i][0] = dac8(r);
    dac[i][1] = dac8(g);
    dac[i][2] = dac8(b);
  }
  const uint16_t seg = vga_shown_seg();
  std::vector<uint8_t> rgb(size_t{SCREEN_W} * SCREEN_H * 3);
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      std::copy_n(dac[vid_rd(page_addr(seg, x, y), x & 3)], 3, rgb.begin() + static_cast<std::ptrdiff_t>((y * SCREEN_W + x) * 3));
  char name[32];
  std::snprintf(name, sizeof name, "/ttm_%03d.png", n);
  png_write_rgb((out_dir() + name).c_str(), SCREEN_W, SCREEN_H, rgb.data());
}

void video_setup() {
  // A front page of 0 is taken to mean that the driver is not set up yet, so a second call does
  // not initialise it again.
  if (drv_rd16(DRV_PAGE_FRONT) == 0) gfx_init(ADAPTER_VGA, 255, 0);
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_X2, SCREEN_W - 1);
  drv_wr16(DRV_CLIP_Y1, 0);
  drv_wr16(DRV_CLIP_Y2, SCREEN_H - 1);
  // Reading and writing both use the back page, so grab, which follows the write page, sees what
  // the drawing routines have just produced.
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK));
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
}

// Goes through the report line by line and draws each bitmap or screen it names once. Returns 4 if
// the report is missing or a bitmap failed to load, else 0.
int test_pictures() {
  const std::string report = env_or("VRNH_IMG_REPORT", VIDEO_REPORT_DEFAULT);
  std::FILE* f = std::fopen(report.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "VRNH_TEST=pictures: %s not found (run python tools/ksvimg.py all)\n", report.c_str());
    return 4;
  }
  video_setup();
  picture_totals t;
  std::set<std::string> seen;
  char line[REPORT_LINE_MAX + 1];
  while (std::fgets(line, sizeof line, f)) {
    char unused1[32], name[32], kind[8], unused2[16];
    // The second field is the name and the third the kind; lines with fewer than four fields are
    // skipped. The widths leave room for the closing zero in each buffer.
    if (std::sscanf(line, "%31s %31s %7s %15s", unused1, name, kind, unused2) != 4) continue;
    const bool bmp = std::strcmp(kind, "bmp") == 0, scr = std::strcmp(kind, "scr") == 0;
    if (!bmp && !scr) continue;
    // Only the first VIDEO_NAME_KEY characters tell names apart, so later lines that agree in them
    // are skipped as duplicates.
    const std::string key = std::string(name).substr(0, VIDEO_NAME_KEY);
    if (seen.count(key) || seen.size() >= VIDEO_NAMES_MAX) continue;
    seen.insert(key);
    char pal_name[32] = "";
    // The palette name follows the five characters of the marker. Without the marker pal_name
    // stays empty and the picture comes out grey.
    if (const char* p = std::strstr(line, " pal ")) std::sscanf(p + 5, "%31s", pal_name);
    const std::vector<uint8_t> pal = picture_palette(pal_name);
    const std::string out = video_out_name(name);
    const uint16_t saved = dg_sp;
    const uint16_t ds_name = lit(name);
    if (bmp)
      draw_bitmap(ds_name, name, out, pal, &t);
    else
      draw_screen(ds_name, out, pal, &t);
    // Restored after the drawing, because the loaders still read the name through ds_name until
    // then.
    dg_sp = saved;
  }
  std::fclose(f);
  std::printf("VRNH_TEST=pictures: %d BMP (%d frames), %d SCR drawn, %d failed -> %s\n", t.bmps, t.frames, t.scrs,
              t.failed, out_dir().c_str());
  return t.failed ? 4 : 0;
}

// Returns -1 when VRNH_TEST names neither of the two tests, which sets that case apart from their
// results 0 and 4.
int video_dev_test() {
  const char* t = std::getenv("VRNH_TEST");
  if (!t || (std::strcmp(t, "pictures") != 0 && std::strcmp(t, "ttm") != 0)) return -1;
  std::error_code ec;
  // The overload with an error code does not throw if the directory cannot be made.
  std::filesystem::create_directories(out_dir(), ec);
  // Comes before either test, since both load their resources by name.
  vol_init(0, 0x4000, 1);
  return std::strcmp(t, "pictures") == 0 ? test_pictures() : test_ttm();
}

namespace {
// The comma expression runs during static initialisation and fills in the two hooks; the constant
// itself just gives it a place to run.
const bool entries_filled = (dev_test_entries.video = video_dev_test, dev_test_gfx_init = gfx_init, true);
}  // namespace
