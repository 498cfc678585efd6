// The flight program's screenshot: screenshot_name picks the next free file
// name, iff_write writes the front page and the DAC's colours as an IFF
// ILBM file through the run-time library's streams. Every write and the
// close are checked: a shot that cannot be written completely leaves no
// file behind and the message line says so.
#include "flight/screenshot.h"

#include <algorithm>
#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/lib_calls.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pal.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/shell_calls.h"

namespace {

constexpr uint16_t SHOT_W = 320, SHOT_H = 200;
// The byte of the driver block that selects the double-size picture
// (640 x 400, every pixel doubled); nothing in the game sets it.
constexpr uint16_t DRV_SHOT_DOUBLE = DRV_YSHIFT;

// The row buffer's parts: 640 pixels, their 320 planar bytes, and the 640
// widened planar bytes of the double-size form.
constexpr uint16_t ROW_PIXELS = 0, ROW_PLANES = 640, ROW_WIDE = 960;
static_assert(ROW_WIDE + 2 * SHOT_W <= IFF_ROW_BUF_BYTES);

uint16_t near_u16(int v) { return static_cast<uint16_t>(v); }

std::string shot_near_str(uint16_t s, size_t max) {
  std::string out;
  for (uint16_t i = 0; i < max; ++i) {
    const uint8_t c = ds_rd8(near_u16(s + i));
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Plants text with its NUL on the data-segment stack.
uint16_t shot_stack_str(const std::string& text) {
  const uint16_t p = stk_alloc(static_cast<uint32_t>(text.size() + 1));
  for (size_t i = 0; i < text.size(); ++i) ds_wr8(near_u16(p + static_cast<int>(i)), static_cast<uint8_t>(text[i]));
  ds_wr8(near_u16(p + static_cast<int>(text.size())), 0);
  return p;
}

void shot_say(const char* text) {
  host_tracef("screenshot: %s", text);
  const StackMark mark;
  shell_calls().msg_show(make_far(cur_dgroup, shot_stack_str(text)), 1, 0);
}

bool shot_id(uint16_t text, uint16_t stream) { return rtl_fwrite(text, 4, 1, stream) == 1; }

bool shot_u32(uint32_t v, uint16_t stream) {
  const StackMark mark;
  const uint16_t p = stk_alloc(4);
  ds_wr32(p, v);
  return be_write32(p, stream) == 1;
}

// The 20 bytes of the bitmap header, field by field.
bool shot_bmhd(bool twice, uint16_t stream) {
  const StackMark mark;
  const uint16_t w = twice ? 2 * SHOT_W : SHOT_W, h = twice ? 2 * SHOT_H : SHOT_H;
  struct Field {
    uint16_t value, size;
  };
  const Field fields[] = {{w, 2}, {h, 2}, {0, 2}, {0, 2},       // size, origin
                          {C2P_PLANES, 1}, {0, 1}, {0, 1}, {0, 1},  // planes, masking, compression, pad
                          {0, 2}, {1, 1}, {1, 1},                // transparent colour, aspect
                          {SHOT_W, 2}, {SHOT_H, 2}};             // page size
  const uint16_t p = stk_alloc(2);
  uint16_t bytes = 0;
  for (const Field& f : fields) {
    ds_wr16(p, f.value);
    if (be_write(p, 1, f.size, stream) != 1) return false;
    bytes = near_u16(bytes + f.size);
  }
  return bytes == IFF_BMHD_BYTES;
}

bool shot_file_exists(const std::string& name) {
  const StackMark mark;
  uint16_t attr = 0;
  const std::string path = shot_near_str(KV_DATA_PREFIX, IFF_PATH_BYTES) + name;
  return dos_getattr(shot_stack_str(path), &attr) != 0;
}

}  // namespace

uint16_t be_write(uint16_t src, uint16_t count, uint16_t size, uint16_t stream) {
  if (count == 0 || (size != 1 && size != 2 && size != 4)) return 0;
  uint16_t done = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const auto item = near_u16(src + i * size);
    for (uint16_t b = size; b-- > 0;)
      if (rtl_fputc(ds_rd8(near_u16(item + b)), stream) < 0) return done;
    ++done;
  }
  return done;
}

uint16_t be_write32(uint16_t src, uint16_t stream) { return be_write(src, 1, 4, stream); }

void byterun1(uint16_t src, uint16_t bytes, uint16_t dst) {
  for (uint16_t i = 0; i < bytes; ++i) {
    const uint8_t b = ds_rd8(near_u16(src + i));
    uint16_t wide = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit)) wide = static_cast<uint16_t>(wide | (3u << (2 * bit)));
    ds_wr8(near_u16(dst + 2 * i), static_cast<uint8_t>(wide >> 8));
    ds_wr8(near_u16(dst + 2 * i + 1), static_cast<uint8_t>(wide));
  }
}

bool iff_cmap(uint16_t stream) {
  if (!shot_id(KV_IFF_CMAP, stream) || !shot_u32(IFF_CMAP_BYTES, stream)) return false;
  const StackMark mark;
  const uint16_t buf = stk_alloc(IFF_CMAP_BYTES);
  if (drv_rd8(DRV_DAC_FLAG) != 0) {
    dac_read(buf, 0, 256);
    for (uint16_t i = 0; i < IFF_CMAP_BYTES; ++i)
      ds_wr8(near_u16(buf + i), static_cast<uint8_t>(ds_rd8(near_u16(buf + i)) << 2));
  } else {
    for (uint16_t i = 0; i < IFF_CMAP_BYTES; ++i) ds_wr8(near_u16(buf + i), 0);
  }
  return rtl_fwrite(buf, 1, IFF_CMAP_BYTES, stream) == IFF_CMAP_BYTES;
}

bool iff_body(uint16_t stream) {
  drv_wr8(DRV_CLIP_ON, 0);
  const bool twice = drv_rd8(DRV_SHOT_DOUBLE) != 0;
  if (!shot_id(KV_IFF_BODY, stream) || !shot_u32(twice ? IFF_BODY_BYTES_DOUBLE : IFF_BODY_BYTES, stream))
    return false;
  const uint16_t buf = safe_malloc(IFF_ROW_BUF_BYTES);
  if (buf == 0) return false;
  bool ok = true;
  const auto pixels = near_u16(buf + ROW_PIXELS), planes = near_u16(buf + ROW_PLANES),
             wide = near_u16(buf + ROW_WIDE);
  for (int16_t y = 0; ok && y < static_cast<int16_t>(SHOT_H); ++y) {
    if (!twice) {
      for (int16_t x = 0; x < static_cast<int16_t>(SHOT_W); ++x)
        ds_wr8(near_u16(pixels + x), static_cast<uint8_t>(gfx_get_pixel(x, y)));
      c2p_row(pixels, planes);
      ok = rtl_fwrite(planes, 1, SHOT_W, stream) == SHOT_W;
      continue;
    }
    // The 320 x 1 read fills the first half of the buffer; the second
    // output row is converted from a copy of it, so each row is doubled.
    gfx_get_rect(make_far(cur_dgroup, pixels), 0, y, static_cast<int16_t>(SHOT_W), 1);
    for (uint16_t x = 0; x < SHOT_W; ++x) ds_wr8(near_u16(pixels + SHOT_W + x), ds_rd8(near_u16(pixels + x)));
    for (uint16_t half = 0; ok && half < 2; ++half) {
      c2p_row(near_u16(pixels + half * SHOT_W), planes);
      byterun1(planes, SHOT_W, wide);
      ok = rtl_fwrite(wide, 1, 2 * SHOT_W, stream) == 2 * SHOT_W;
    }
  }
  lib_free(buf);
  return ok;
}

void iff_write(uint16_t name) {
  if (name == 0) return;
  const StackMark mark;
  const std::string path = shot_near_str(KV_DATA_PREFIX, IFF_PATH_BYTES) + shot_near_str(name, IFF_PATH_BYTES);
  if (path.size() >= IFF_PATH_BYTES) {
    shot_say(SHOT_MSG_FAILED);
    return;
  }
  const uint16_t p = shot_stack_str(path);
  const uint16_t stream = rtl_fopen(p, KV_IFF_MODE);
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_FRONT));
  if (stream == 0) {
    shot_say(SHOT_MSG_FAILED);
    return;
  }
  const bool twice = drv_rd8(DRV_SHOT_DOUBLE) != 0;
  bool ok = shot_id(KV_IFF_FORM, stream) && shot_u32(twice ? IFF_FORM_BYTES_DOUBLE : IFF_FORM_BYTES, stream) &&
            shot_id(KV_IFF_ILBM, stream) && shot_id(KV_IFF_BMHD, stream) && shot_u32(IFF_BMHD_BYTES, stream) &&
            shot_bmhd(twice, stream) && iff_cmap(stream) && iff_body(stream);
  if (rtl_fclose(stream) != 0) ok = false;
  if (!ok) {
    rtl_unlink(p);
    shot_say(SHOT_MSG_FAILED);
  }
}

uint16_t screenshot_name() {
  const uint16_t aircraft = plane_aircraft_rec(ds_rd16(KV_PLAYER_PLANE));
  const std::string lead =
      (shot_near_str(near_u16(aircraft + AIRCRAFT_NAME), SHOT_NAME_BYTES) + shot_near_str(KV_SHOT_TEXT, 3))
          .substr(0, SHOT_PREFIX_CHARS);
  const std::string tail = shot_near_str(KV_SHOT_SUFFIX, 5);
  int number = static_cast<int16_t>(ds_rd16(KV_SHOT_NUMBER));
  if (number < 0) number = 0;
  std::string name;
  for (;; ++number) {
    if (number > SHOT_NUMBER_MAX) {
      shot_say(SHOT_MSG_FULL);
      return 0;
    }
    // The number and the text after it stay whole: a name that would not
    // fit the buffer with its NUL gives up characters of the aircraft part.
    const std::string digits = std::to_string(number);
    const size_t room = SHOT_NAME_BYTES - 1 - std::min<size_t>(digits.size() + tail.size(), SHOT_NAME_BYTES - 1);
    name = lead.substr(0, room) + digits + tail;
    name.resize(std::min<size_t>(name.size(), SHOT_NAME_BYTES - 1));
    if (!shot_file_exists(name)) break;
  }
  ds_wr16(KV_SHOT_NUMBER, static_cast<uint16_t>(number + 1));
  for (uint16_t i = 0; i < SHOT_NAME_BYTES; ++i)
    ds_wr8(near_u16(KV_SHOT_NAME + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  return KV_SHOT_NAME;
}
