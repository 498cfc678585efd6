// The loaders self-test: every palette, font, bitmap and screen resource
// that the file layer delivers unchanged is loaded by the program's own
// loaders and what they built is reported.
#include <cctype>
#include <cstdio>
#include <string>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dev_test.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_screen.h"
#include "dos/volume.h"

// Starts null and has to be assigned before dev_test_loaders runs, which otherwise stops through
// host_fatal.
dev_gfx_init_fn dev_test_gfx_init = nullptr;

namespace {

// Offsets in a bitmap frame header.
constexpr uint16_t FRAME_KIND = 4, FRAME_W = 6, FRAME_H = 8;
constexpr uint8_t GFX_ADAPTER_VGA = 8;
constexpr uint16_t GFX_MODE = 255;

// The last four characters in upper case: "title.pal" gives ".PAL". A name under four characters
// gives an empty kind, which dev_test_loaders skips.
std::string kind_of(const std::string& name) {
  std::string k = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

// Each font field is a byte array in the data segment with one byte per slot, so the address is
// the array's base plus the slot, cut to 16 bits.
uint8_t font_field(int index, int16_t slot) { return ds_rd8(static_cast<uint16_t>(layout_var(index) + slot)); }

struct loader_totals {
  int pal = 0, pal_failed = 0, fnt = 0, fnt_failed = 0, bmp = 0, bmp_failed = 0, scr = 0;
};

void load_entry(const std::string& name, const std::string& kind, loader_totals* t) {
  const uint16_t file = lit(name.c_str());
  const char* n = name.c_str();
  if (kind == ".PAL") {
    ++t->pal;
    const far_ptr pal = pal_load(file);
    if (pal == 0) {
      std::printf("PAL %s: failed\n", n);
      ++t->pal_failed;
      return;
    }
    // The size comes from a global rather than from pal_load's result, so it is read after the
    // load; the CRC must be taken before pal_free.
    const uint16_t size = ds_rd16(layout_var(G_pal_size));
    std::printf("PAL %s: %08x crc %08x\n", n, pal, dev_crc32(0, mem_range(far_lin(pal), size), size));
    pal_free(pal);
  } else if (kind == ".FNT") {
    ++t->fnt;
    const int16_t slot = font_load(file);
    if (slot == 0) {
      std::printf("FNT %s: failed\n", n);
      ++t->fnt_failed;
      return;
    }
    std::printf("FNT %s: slot %u kind %u w %u h %u first %u count %u\n", n, static_cast<unsigned>(slot),
                unsigned{font_field(G_font_kind, slot)}, unsigned{font_field(G_font_w, slot)},
                unsigned{font_field(G_font_h, slot)}, unsigned{font_field(G_font_first, slot)},
                unsigned{font_field(G_font_count, slot)});
    font_free(slot);
  } else if (kind == ".BMP") {
    ++t->bmp;
    const uint16_t set = bmp_load(file);
    if (set == 0) {
      std::printf("BMP %s: failed\n", n);
      ++t->bmp_failed;
      return;
    }
    // The set's first word is the offset of the first frame's header. When it is 0, field gives 0
    // for kind, width and height instead of reading near offset 0.
    const uint16_t first = ds_rd16(set);
    const int16_t count = bmp_count(set);
    const auto field = [&](uint16_t at) { return first ? ds_rd16(static_cast<uint16_t>(first + at)) : uint16_t{0}; };
    std::printf("BMP %s: %d frames, kind %d, %ux%u\n", n, count, static_cast<int16_t>(field(FRAME_KIND)),
                unsigned{field(FRAME_W)}, unsigned{field(FRAME_H)});
    bmp_free(set);
  } else if (kind == ".SCR") {
    ++t->scr;
    // No result is checked here, so screens have a total but no failed count.
    scr_load(file, 0);
    std::printf("SCR %s: loaded\n", n);
  }
}

}  // namespace

int dev_test_loaders() {
  if (!dev_test_gfx_init) host_fatal("gfx_init is not ported");
  {
    const uint16_t saved = dg_sp;
    std::printf("gfx_init: %d\n", dev_test_gfx_init(GFX_ADAPTER_VGA, GFX_MODE, lit("vmcode.ovl")));
    dg_sp = saved;
  }
  loader_totals t;
  for (const dev_vol_entry& e : dev_volume_listing()) {
    const std::string kind = kind_of(e.name);
    if (kind != ".PAL" && kind != ".FNT" && kind != ".BMP" && kind != ".SCR") continue;
    uint16_t h = 0;
    // The handle is closed before the answer is looked at, so a skipped entry leaves no file open
    // either. The loaders get the name, not this handle.
    const bool same = open_same(e, &h);
    if (h != 0) my_fclose(h);
    if (!same) continue;
    // Restored after each entry, so that stack space taken for one does not add up over the
    // listing.
    const uint16_t saved = dg_sp;
    load_entry(e.name, kind, &t);
    dg_sp = saved;
  }
  std::printf("loaders: PAL %d (%d failed), FNT %d (%d failed), BMP %d (%d failed), SCR %d\n", t.pal, t.pal_failed,
              t.fnt, t.fnt_failed, t.bmp, t.bmp_failed, t.scr);
  // One failed palette, font or bitmap is enough for 1; skipped entries and screens never change
  // the result.
  return t.pal_failed || t.fnt_failed || t.bmp_failed ? 1 : 0;
}
