// snap_save and put_be32: the ILBM screenshot writer.
#include "gfx/snap_ilbm.h"

#include <cstdio>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pal.h"

namespace {

constexpr uint16_t SNAP_W = 320, SNAP_H = 200;

bool put_id(uint16_t text, uint16_t stream) { return rtl_fwrite(text, 4, 1, stream) == 1; }

// A snapshot that was not saved is said, and the shell goes on.
void snap_say(uint16_t name, const char* what) {
  const std::string n = dos_path_copy(name);
  host_tracef("[snapshot] %s: not saved (%s)\n", n.c_str(), what);
  std::fprintf(stderr, SNAP_MSG_FAILED, n.c_str(), what);
  std::fputc('\n', stderr);
}

// The bitmap header: size, origin, planes, masking, compression, pad,
// transparent colour, aspect and page size, big-endian.
bool put_bmhd(uint16_t stream) {
  const uint8_t hdr[SNAP_BMHD_BYTES] = {
      SNAP_W >> 8, SNAP_W & 0xFF,  // width
      SNAP_H >> 8, SNAP_H & 0xFF,  // height
      0, 0, 0, 0,                  // x and y origin
      C2P_PLANES, 0, 0, 0,         // planes, masking, compression (none), pad
      0, 0,                        // transparent colour
      1, 1,                        // x and y aspect
      SNAP_W >> 8, SNAP_W & 0xFF,  // page width
      SNAP_H >> 8, SNAP_H & 0xFF,  // page height
  };
  const uint16_t sp = dg_sp;
  const uint16_t buf = stk_alloc(SNAP_BMHD_BYTES);
  for (uint16_t i = 0; i < SNAP_BMHD_BYTES; ++i) ds_wr8(static_cast<uint16_t>(buf + i), hdr[i]);
  const bool ok = rtl_fwrite(buf, 1, SNAP_BMHD_BYTES, stream) == SNAP_BMHD_BYTES;
  dg_sp = sp;
  return ok;
}

// The 256 DAC colours, each 6-bit component shifted left by 2.
bool put_cmap(uint16_t stream) {
  const uint16_t sp = dg_sp;
  const uint16_t buf = stk_alloc(SNAP_CMAP_BYTES);
  dac_get_regs(buf, 0, 256);
  for (uint16_t i = 0; i < SNAP_CMAP_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(buf + i), static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(buf + i)) << 2));
  const bool ok = rtl_fwrite(buf, 1, SNAP_CMAP_BYTES, stream) == SNAP_CMAP_BYTES;
  dg_sp = sp;
  return ok;
}

}  // namespace

bool put_be32(uint32_t value, uint16_t stream) {
  const uint16_t sp = dg_sp;
  const uint16_t buf = stk_alloc(4);
  for (uint16_t i = 0; i < 4; ++i) ds_wr8(static_cast<uint16_t>(buf + i), static_cast<uint8_t>(value >> (24 - 8 * i)));
  bool whole = true;
  for (uint16_t i = 0; i < 4; ++i) whole = rtl_fwrite(static_cast<uint16_t>(buf + i), 1, 1, stream) == 1 && whole;
  dg_sp = sp;
  return whole;
}

void snap_save(uint16_t name) {
  const uint16_t page_write = drv_rd16(DRV_PAGE_WRITE);
  const uint8_t clip_on = drv_rd8(DRV_CLIP_ON);
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_READ));
  // The row buffer is taken before the file is opened: without it there
  // is no screenshot (and no empty file), and nothing outside it is written.
  // The picture goes to a temporary beside the file that takes its place
  // only once whole: the DOS shell checked no write, so a full disk left a
  // cut picture (over an earlier one of the name) with nothing said.
  const uint16_t row = rtl_malloc(SNAP_ROW_BUF_BYTES);
  file_replace_out out;
  if (row == 0) {
    snap_say(name, SNAP_CAUSE_NO_ROW);
  } else if (!file_replace_open_at(name, LM_SNAP_MODE, &out)) {
    snap_say(name, SNAP_CAUSE_NOT_OPENED);
  } else {
    const uint16_t stream = out.stream;
    bool ok = put_id(LM_SNAP_FORM, stream) && put_be32(SNAP_FORM_BYTES, stream) && put_id(LM_SNAP_ILBM, stream) &&
              put_id(LM_SNAP_BMHD, stream) && put_be32(SNAP_BMHD_BYTES, stream) && put_bmhd(stream) &&
              put_id(LM_SNAP_CMAP, stream) && put_be32(SNAP_CMAP_BYTES, stream) && put_cmap(stream) &&
              put_id(LM_SNAP_BODY, stream) && put_be32(SNAP_BODY_BYTES, stream);
    const auto planar = static_cast<uint16_t>(row + SNAP_W);
    for (int16_t y = 0; ok && y < static_cast<int16_t>(SNAP_H); ++y) {
      for (int16_t x = 0; x < static_cast<int16_t>(SNAP_W); ++x)
        ds_wr8(static_cast<uint16_t>(row + x), static_cast<uint8_t>(gfx_get_pixel(x, y)));
      c2p_row(row, planar);
      ok = rtl_fwrite(planar, 1, SNAP_W, stream) == SNAP_W;
    }
    const char* what = "a write failed";
    if (!ok)
      file_replace_drop(&out);
    else if (file_replace_commit(&out, &what) == file_replace_result::done)
      what = nullptr;
    if (what != nullptr) snap_say(name, what);
  }
  if (row) rtl_free(row);
  drv_wr16(DRV_PAGE_WRITE, page_write);
  drv_wr8(DRV_CLIP_ON, clip_on);
}
