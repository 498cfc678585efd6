// Files and names of the mission shell's start-up for tests.
#include "kit/kit_shell_start.h"

#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_lm.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_stdlib.h"

namespace kit {

namespace {

// Prepares what the shell's start-up loads: the file names planted in its data, and files under
// those names in the game folder. The files hold either generated fonts and frames, which are
// recorded in the returned structure for comparison, or the contents of an existing look. Both
// writers use the same paths, so a test picks one of them and plants the names as well.
void kss_put(LmGame& g, uint16_t off, const std::string& s) { g.put(off, s + '\0'); }

std::string kss_text(const Bytes& b) { return {b.begin(), b.end()}; }

// A font of the start-up: fixed-width, height 6 + i, one glyph per letter.
FontSpec kss_font(int i) {
  FontSpec f;
  f.kind = 0;
  f.first = 32;
  // Covers characters 32 to 95, so capitals and digits but no lower-case letters.
  f.count = 64;
  f.w = 6;
  f.h = static_cast<uint8_t>(6 + i);
  for (int c = 0; c < f.count; ++c) {
    Bytes rows;
    // The space stays blank. The mask keeps the upper six bits, one for each pixel of the width:
    // character 33 in font 0 starts with 29 & FCh = 28.
    for (int r = 0; r < f.h; ++r) rows.push_back(c == 0 ? uint8_t{0} : static_cast<uint8_t>((c * 29 + r * 7 + i) & 0xFC));
    f.glyphs.push_back(rows);
  }
  return f;
}

// Widths cycle through 8, 12 and 16, and heights grow by one, so no two frames have the same size:
// frame 4 is 12 x 9. The seed shifts the pixel values, which keeps parts and insignia of equal
// size apart.
Bytes kss_set(int frames, int seed) {
  std::vector<Size> sizes;
  std::vector<Bytes> px;
  for (int k = 0; k < frames; ++k) {
    const int w = 8 + 4 * (k % 3), h = 5 + k;
    sizes.push_back({w, h});
    Bytes f;
    for (int j = 0; j < w * h; ++j) f.push_back(static_cast<uint8_t>((j + k + seed) % 31));
    px.push_back(f);
  }
  return bmp_plane_file(sizes, frames_pixels(px), HiPlane::Vga);
}

// A plane-form set file of the frames, as the loaders read it back.
Bytes kss_set_of(const std::vector<FrameSpec>& frames) {
  std::vector<Size> sizes;
  std::vector<Bytes> px;
  for (const FrameSpec& f : frames) {
    sizes.push_back({f.w, f.h});
    px.push_back(f.pixels);
  }
  return bmp_plane_file(sizes, frames_pixels(px), HiPlane::Vga);
}

}  // namespace

// The look lists its fonts from 421Ah upwards but the files count down from 4222h, so SF0 holds
// look.fonts[4]. Asking by slot word takes care of the reversal.
void write_shell_look_files(LmGame& g, const ShellLook& look) {
  // File i fills the i-th slot word of the load order (4222h first).
  constexpr uint16_t load_order[5] = {0x4222, 0x4220, 0x421E, 0x421C, 0x421A};
  for (int i = 0; i < 5; ++i)
    g.dir().write("FNT/SF" + std::to_string(i) + ".FNT", kss_text(fnt_file(look.font(load_order[i]))));
  g.dir().write("BMP/PARTS.BMP", kss_text(kss_set_of(look.parts)));
  g.dir().write("BMP/INSIG.BMP", kss_text(kss_set_of(look.insignia)));
}

void plant_shell_start_names(LmGame& g) {
  for (const uint16_t seg : {uint16_t{0x4C94}, uint16_t{0x4DE2}}) put_far_str(make_far(seg, 0), lm_module_text(seg));
  // The strings are packed tightly. The last name has 5 bytes before its extension at 079Dh, and
  // each extension has just 4, so longer texts would run into their neighbours.
  const uint16_t names[5] = {0x0770, 0x077A, 0x0784, 0x078E, 0x0798};
  const uint16_t exts[5] = {0x0776, 0x0780, 0x078A, 0x0794, 0x079D};
  for (int i = 0; i < 5; ++i) {
    kss_put(g, names[i], "SF" + std::to_string(i));
    kss_put(g, exts[i], "FNT");
  }
  kss_put(g, 0x07A1, "PARTS");
  kss_put(g, 0x07A7, "BMP");
  kss_put(g, 0x07AB, "INSIG");
  kss_put(g, 0x07B3, "BMP");
  kss_put(g, 0x07B7, "REALDEF.DAT");
  kss_put(g, 0x0DF8, "LST");
  kss_put(g, 0x0DFC, "rb");
  kss_put(g, 0x0E01, ".");
  kss_put(g, 0x0E03, "/");
  kss_put(g, 0x0E05, "..");
  kss_put(g, 0x0E08, "B");
}

ShellStartFiles write_shell_start_files(LmGame& g, int skip_font, bool skip_parts, int parts_frames,
                                        const Bytes& realism) {
  ShellStartFiles out;
  out.parts_frames = parts_frames;
  for (int i = 0; i < 5; ++i) {
    // A skipped font is still recorded, so fonts[i] always belongs to file SF<i>.
    out.fonts.push_back(kss_font(i));
    if (i != skip_font) g.dir().write("FNT/SF" + std::to_string(i) + ".FNT", kss_text(fnt_file(out.fonts.back())));
  }
  if (!skip_parts) {
    g.dir().write("BMP/PARTS.BMP", kss_text(kss_set(parts_frames, 1)));
    g.dir().write("BMP/INSIG.BMP", kss_text(kss_set(out.insignia_frames, 2)));
  }
  if (!realism.empty()) g.dir().write("REALDEF.DAT", kss_text(realism));
  return out;
}

// The single name "AB" gives the bytes 41 42 00 0A 00.
Bytes namelist_file(const std::vector<std::string>& names, bool end) {
  Bytes b;
  for (const std::string& n : names) {
    b.insert(b.end(), n.begin(), n.end());
    b.push_back(0);
  }
  if (end) {
    b.push_back('\n');
    b.push_back(0);
  }
  return b;
}

}  // namespace kit
