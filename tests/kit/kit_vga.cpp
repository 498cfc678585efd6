/*
 * Drives the emulated VGA card while keeping a model of what it should hold, and compares the two.
 * The drawing methods make each change on the card and in the model; vram_diff() then compares the
 * memories, while the expected pictures are read out of the model by the display's addressing
 * rules, for comparison with a frame from the host or a stored PNG. The retrace functions set the
 * fake host clock, read the status port and search for the moments when the retrace bit changes.
 */
#include "kit/kit_vga.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"

namespace kit {

// ---- The picture model ------------------------------------------------------

namespace {
// The top two bits are repeated at the bottom so that full brightness reaches 255: 63 gives 252 +
// 3, and 32 gives 128 + 2.
uint32_t widen6(uint8_t c) { return uint32_t{c} << 2 | uint32_t{c} >> 4; }

// Walks the picture as the display does; get fetches either the colour or the tag, so both
// pictures follow the same addressing. Outside mode 13h the result stays all 0.
template <class T, class F>
std::vector<T> shown(const VgaModel& m, F&& get) {
  std::vector<T> out(320 * 200, 0);
  if (!m.mode13) return out;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int px = x + m.pan;
      // Pan shifts the plane and carries into the address every four pixels: pan 3 and x 1 make
      // pixel 4, which is plane 0 of the next address. The sum wraps at 64 KiB, so a start near
      // the end goes on at address 0.
      const uint32_t address = (uint32_t{m.start} + static_cast<uint32_t>(y * m.pitch) + static_cast<uint32_t>(px / 4)) & 0xFFFF;
      out[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = get(px % 4, address);
    }
  }
  return out;
}
}  // namespace

uint32_t vga_rgb(uint8_t r6, uint8_t g6, uint8_t b6) { return widen6(r6) << 16 | widen6(g6) << 8 | widen6(b6); }

std::vector<uint32_t> frame_through_palette(const std::vector<uint8_t>& page, const std::vector<uint8_t>& pal) {
  std::vector<uint32_t> f(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    const size_t c = 3u * page[i];
    f[i] = vga_rgb(pal[c], pal[c + 1], pal[c + 2]);
  }
  return f;
}

std::vector<uint8_t> distinct_palette() {
  std::vector<uint8_t> pal(768);
  for (size_t i = 0; i < 256; ++i) {
    pal[3 * i] = static_cast<uint8_t>((i * 23) % 64);
    pal[3 * i + 1] = static_cast<uint8_t>((i * 41) % 64);
    pal[3 * i + 2] = static_cast<uint8_t>((i * 59) % 64);
  }
  return pal;
}

std::vector<uint32_t> vga_expected_palette(const VgaModel& m) {
  std::vector<uint32_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[static_cast<size_t>(i)] = vga_rgb(m.dac[i][0], m.dac[i][1], m.dac[i][2]);
  return pal;
}

std::vector<uint32_t> vga_expected_frame(const VgaModel& m) {
  const std::vector<uint32_t> pal = vga_expected_palette(m);
  return shown<uint32_t>(m, [&](int plane, uint32_t a) { return pal[m.pixel(plane, a)]; });
}

std::vector<uint8_t> vga_expected_tags(const VgaModel& m) {
  return shown<uint8_t>(m, [&](int plane, uint32_t a) { return m.tag(plane, a); });
}

namespace {

// The count of differing pixels and the first one, its values as 32-bit
// colours in hexadecimal or as colour indices.
template <class Pixel>
std::string pixels_diff(const std::vector<Pixel>& got, const std::vector<Pixel>& want, int width, bool hex) {
  if (got.size() != want.size())
    return "sizes differ: " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  size_t n = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && n++ == 0) first = i;
  if (n == 0) return "";
  char values[48];
  if (hex)
    std::snprintf(values, sizeof values, "%08X != %08X", unsigned{got[first]}, unsigned{want[first]});
  else
    std::snprintf(values, sizeof values, "%u != %u", unsigned{got[first]}, unsigned{want[first]});
  return std::to_string(n) + " pixels differ, first (" + std::to_string(first % static_cast<size_t>(width)) + "," +
         std::to_string(first / static_cast<size_t>(width)) + "): " + values;
}

}  // namespace

std::string frame_diff(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
  return pixels_diff(got, want, width, true);
}

std::string page_diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width) {
  return pixels_diff(got, want, width, false);
}

namespace {
std::vector<uint8_t> rgb_bytes(const std::vector<uint32_t>& frame) {
  std::vector<uint8_t> out;
  for (uint32_t p : frame)
    for (int sh : {16, 8, 0}) out.push_back(static_cast<uint8_t>(p >> sh));
  return out;
}
}  // namespace

bool golden_write(const std::string& path, const std::vector<uint32_t>& frame, int width) {
  if (width <= 0 || frame.empty() || frame.size() % static_cast<size_t>(width) != 0) return false;
  // Compressed by the PNG library: the product's own writer stores its
  // blocks, which makes a large golden needlessly heavy.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(frame.size() / static_cast<size_t>(width));
  img.format = PNG_FORMAT_RGB;
  const std::vector<uint8_t> rgb = rgb_bytes(frame);
  return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::vector<uint32_t> golden_read(const std::string& path) {
  const Image golden = png_read(path);
  std::vector<uint32_t> frame;
  // Rebuilds the 00RRGGBB words that vga_rgb() makes, so a frame with anything in its top byte
  // cannot match.
  for (size_t i = 0; i + 2 < golden.rgb.size(); i += 3)
    frame.push_back(uint32_t{golden.rgb[i]} << 16 | uint32_t{golden.rgb[i + 1]} << 8 | golden.rgb[i + 2]);
  return frame;
}

std::string golden_check(const std::string& path, const std::vector<uint32_t>& frame, int width) {
  if (std::getenv("VRNH_WRITE_GOLDEN") && !golden_write(path, frame, width)) return "could not write " + path;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is taken; a/b/sky.png
  // ends as sky.
  const std::string file = path.substr(path.rfind('/') + 1);
  return golden_diff(path, frame, file.substr(0, file.rfind('.')), width);
}

std::string golden_diff(const std::string& path, const std::vector<uint32_t>& got, const std::string& name,
                        int width) {
  const std::vector<uint32_t> want = golden_read(path);
  const std::string diff = frame_diff(got, want, width);
  if (diff.empty()) return diff;
  const std::string base = ::testing::TempDir() + name;
  golden_write(base + "_got.png", got, width);
  std::string saved = base + "_got.png";
  // The mask compares the pictures index by index, so when the sizes differ only the frame
  // received is saved.
  if (want.size() == got.size()) {
    std::vector<uint32_t> mask(got.size(), 0);
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) mask[i] = 0xFFFFFF;
    golden_write(base + "_want.png", want, width);
    golden_write(base + "_mask.png", mask, width);
    saved += ", " + base + "_want.png and " + base + "_mask.png";
  }
  return diff + " (saved " + saved + ")";
}

namespace {
// The video address of (x, y) on the page at seg, or -1.
int64_t model_addr(uint16_t seg, int x, int y) {
  if (seg < 0xA000 || seg > 0xAFFF) return -1;
  // Rounds towards minus infinity, where plain division rounds towards 0: x -1 gives -1 and x -5
  // gives -2, which fits plane 3 from model_plane() in both cases.
  const int64_t xq = x >= 0 ? x / 4 : -((-static_cast<int64_t>(x) + 3) / 4);
  const int64_t a = (static_cast<int64_t>(seg) - 0xA000) * 16 + 80 * static_cast<int64_t>(y) + xq;
  return a < 0 || a > 0xFFFF ? -1 : a;
}
int model_plane(int x) { return ((x % 4) + 4) % 4; }
}  // namespace

// A pixel whose address falls outside video memory is dropped. One left of the page's edge can
// still land: x -1, y 1 on segment A000h is address 79, plane 3, the last pixel of row 0.
void model_put(VgaModel& m, uint16_t seg, int x, int y, uint8_t colour, uint8_t tag) {
  const int64_t a = model_addr(seg, x, y);
  if (a < 0) return;
  m.pixel(model_plane(x), static_cast<uint32_t>(a)) = colour;
  m.tag(model_plane(x), static_cast<uint32_t>(a)) = tag;
}

uint8_t model_at(const VgaModel& m, uint16_t seg, int x, int y) {
  const int64_t a = model_addr(seg, x, y);
  return a < 0 ? 0 : m.pixel(model_plane(x), static_cast<uint32_t>(a));
}

uint8_t model_tag_at(const VgaModel& m, uint16_t seg, int x, int y) {
  const int64_t a = model_addr(seg, x, y);
  return a < 0 ? 0 : m.tag(model_plane(x), static_cast<uint32_t>(a));
}

std::string vram_diff(const VgaModel& m) {
  const uint8_t* v = vga_vram();
  size_t n = 0;
  std::string first;
  for (uint32_t a = 0; a < 0x10000; ++a)
    for (int p = 0; p < 4; ++p) {
      // The card's memory holds the four planes of an address side by side, so address 2, plane 1
      // is byte 9. Tags are compared only when the tag array exists.
      const uint32_t i = a * 4 + static_cast<uint32_t>(p);
      const bool pix = v[i] != m.pixel(p, a);
      const bool tag = enh_vtag && enh_vtag[i] != m.tag(p, a);
      if (!pix && !tag) continue;
      if (n++ == 0) {
        char b[160];
        std::snprintf(b, sizeof b, "address %04X plane %d: colour %u tag %u, model colour %u tag %u", a, p, v[i],
                      enh_vtag ? enh_vtag[i] : 0, m.pixel(p, a), m.tag(p, a));
        first = b;
      }
    }
  return n == 0 ? "" : std::to_string(n) + " bytes differ, first " + first;
}

// ---- The synthetic drawing program -----------------------------------------

VgaProgram::VgaProgram(SynthProgram& prog) : prog_(prog) {}

void VgaProgram::set_mode13() {
  vga_set_mode(0x13);
  // The first 64 KiB of video memory are addresses 0-3FFFh of each plane;
  // every tag goes.
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < 0x4000; ++a) model.pixel(p, a) = 0;
  std::fill(model.tags.begin(), model.tags.end(), 0);
  model.dac = {};
  model.start = 0;
  model.pan = 0;
  model.pitch = 80;
  model.mode13 = true;
}

// Clears all four planes in full but leaves the model's palette, start, pan, pitch and mode flag
// alone, so set_mode13() has to come first for a picture to be expected.
void VgaProgram::set_unchained() {
  vga_set_unchained();
  std::fill(model.planes.begin(), model.planes.end(), 0);
  std::fill(model.tags.begin(), model.tags.end(), 0);
}

// The offset's low two bits choose the plane and the rest the address: offset 5 is plane 1,
// address 1.
void VgaProgram::put_chained(uint16_t offset, uint8_t colour) {
  uint8_t* page = vga_page(0xA000);
  page[offset] = colour;
  if (enh_vtag) enh_vtag[page - vga_vram() + offset] = vclass;
  model.pixel(offset & 3, offset >> 2) = colour;
  if (enh_vtag) model.tag(offset & 3, offset >> 2) = vclass;
}

// The card's page is indexed by pixel, four bytes to an address: on segment A400h, x 6, y 1 is
// byte 326 of the page and, in the model, plane 2 of address 4051h. x must not be negative, as the
// division and remainder here round towards 0.
void VgaProgram::put_planar(uint16_t seg, int x, int y, uint8_t colour) {
  const uint32_t address = uint32_t{static_cast<uint16_t>(seg - 0xA000)} * 16 + static_cast<uint32_t>(80 * y + x / 4);
  const int plane = x % 4;
  uint8_t* page = vga_page(seg);
  const size_t at = static_cast<size_t>((80 * y + x / 4) * 4 + plane);
  page[at] = colour;
  if (enh_vtag) enh_vtag[static_cast<size_t>(page - vga_vram()) + at] = vclass;
  model.pixel(plane, address) = colour;
  if (enh_vtag) model.tag(plane, address) = vclass;
}

// After the first index the card takes three data writes for each colour and moves on by itself.
// The model follows in whole triples, keeps 6 bits and wraps the index: with first at 255, the
// second triple goes to entry 0.
void VgaProgram::load_dac(uint8_t first, const std::vector<uint8_t>& components) {
  const uint16_t at = prog_.plant(components.data(), components.size());
  vga_out(0x3C8, first);
  for (size_t i = 0; i < components.size(); ++i) vga_out(0x3C9, ds_rd8(static_cast<uint16_t>(at + i)));
  for (size_t i = 0; i + 2 < components.size(); i += 3) {
    auto& e = model.dac[static_cast<uint8_t>(first + i / 3)];
    for (size_t k = 0; k < 3; ++k) e[k] = components[i + k] & 0x3F;
  }
}

// Each word carries the register number in its low byte and the data in its high byte: address
// 1234h goes out as 120Ch and 340Dh.
void VgaProgram::set_start(uint16_t address) {
  const uint16_t port = lin_rd16(MM_CRTC_BASE);
  rtl_outport(port, static_cast<uint16_t>((address & 0xFF00) | 0x0C));
  rtl_outport(port, static_cast<uint16_t>((address & 0x00FF) << 8 | 0x0D));
  model.start = address;
}

void VgaProgram::set_pan(int pixels) {
  vga_in(0x3DA);        // the attribute flip-flop to "index"
  vga_out(0x3C0, 0x33);  // register 13h with the palette-address bit
  // The register counts half pixels in this mode, so the number is doubled: a pan of 3 is sent as
  // 6.
  vga_out(0x3C0, static_cast<uint8_t>(pixels << 1));
  model.pan = pixels & 3;
}

void VgaProgram::set_offset(uint8_t v) {
  // The offset register counts in words, so 40 gives a pitch of 80 addresses.
  rtl_outport(lin_rd16(MM_CRTC_BASE), static_cast<uint16_t>(v << 8 | 0x13));
  model.pitch = 2 * v;
}

// ---- The card on a headless host --------------------------------------------

VgaCard::EnhSetup::EnhSetup(bool on, bool wide, int res_scale) { enh_start(on, wide, res_scale); }
VgaCard::CardReset::CardReset() { vga_init(); }
VgaCard::VgaCard(bool enhanced, bool wide, int res_scale) : enh_(enhanced, wide, res_scale) {}

// ---- Through the host -------------------------------------------------------

bool vga_pump_frame() {
  const uint64_t before = host_test_presented();
  // 20 ms is longer than one frame of about 14.27 ms, so the clock passes a frame boundary on each
  // call.
  FakeClock::advance(20'000'000);
  host_pump();
  return host_test_presented() > before;
}

std::vector<uint32_t> host_frame(int* width, int* height) {
  int w = 0, h = 0;
  const uint32_t* f = host_test_frame(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
  return std::vector<uint32_t>(f, f + static_cast<size_t>(w) * static_cast<size_t>(h));
}

// ---- Retrace timing from the rules ------------------------------------------

namespace {
// A frame is 359200e9 / 25175000 = 14368000000 / 1007 ns.
constexpr uint64_t FRAME_NUM = 14'368'000'000;
// Kept as a fraction because a frame rounded to 14268123 ns would lose about 0.14 ns each time;
// 1007 frames last exactly 14368000000 ns.
constexpr uint64_t FRAME_DEN = 1007;
}  // namespace

uint64_t vga_frame_start(uint64_t n) {
  // Whole groups of 1007 frames are taken out first, so the remainder's product with FRAME_NUM
  // fits easily in 64 bits. The result is still the exact start rounded down.
  return n / FRAME_DEN * FRAME_NUM + n % FRAME_DEN * FRAME_NUM / FRAME_DEN;
}

uint64_t vga_frame_of(uint64_t t) {
  return t / FRAME_NUM * FRAME_DEN + t % FRAME_NUM * FRAME_DEN / FRAME_NUM;
}

uint64_t vga_phase(uint64_t t) { return t - vga_frame_start(vga_frame_of(t)); }

void set_host_ns(uint64_t t) {
  // base is the clock reading that stands for host time 0. t may lie before the current time,
  // which the halving search for an edge needs.
  const uint64_t base = FakeClock::now() - host_ns();
  FakeClock::set(base + t);
}

std::vector<Window> vga_retrace_windows(uint64_t from, uint64_t to) {
  auto on = [](uint64_t t) {
    set_host_ns(t);
    return (vga_in(0x3DA) & 0x08) != 0;
  };
  // First time in (lo, hi] at which the port shows `state`, given that lo does not.
  auto edge = [&](uint64_t lo, uint64_t hi, bool state) {
    // lo stays without the state and hi with it until they are 1 ns apart; a step of 50000 ns
    // takes about 16 halvings.
    while (hi - lo > 1) {
      const uint64_t mid = lo + (hi - lo) / 2;
      (on(mid) == state ? hi : lo) = mid;
    }
    return hi;
  };
  // Only the ends of a step are sampled, so a window shorter than the step could pass unseen.
  constexpr uint64_t STEP = 50'000;
  std::vector<Window> out;
  bool was = on(from);
  // A retrace already on at the start gets from as its beginning; one still on at the end is not
  // returned.
  uint64_t begin = from;
  for (uint64_t t = from; t < to;) {
    const uint64_t next = to - t > STEP ? t + STEP : to;
    const bool now = on(next);
    if (now != was) {
      const uint64_t at = edge(t, next, now);
      if (now)
        begin = at;
      else
        out.push_back({begin, at});
      was = now;
    }
    t = next;
  }
  return out;
}

}  // namespace kit
