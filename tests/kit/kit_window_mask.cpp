// The window mask kit's plain parts: writer, reader, model, comparison.
#include "kit/kit_window_mask.h"

#include <sstream>

namespace kit {

namespace {

// Takes 4 bytes for first row and row count, then 4 for each row.
void kwm_push_poly(Bytes& b, const MaskPoly& p) {
  push16(b, static_cast<uint32_t>(p.first));
  push16(b, static_cast<uint32_t>(p.rows.size()));
  for (const auto& [x1, x2] : p.rows) {
    push16(b, static_cast<uint32_t>(x1));
    push16(b, static_cast<uint32_t>(x2));
  }
}

constexpr int KWM_W = 320, KWM_H = 200;

}  // namespace

Bytes span_list_bytes(const MaskPoly& p) {
  Bytes b;
  kwm_push_poly(b, p);
  return b;
}

// One band, one window of two rows and no overlay make 2 + 4 + 2 + 12 + 2 = 22 bytes. An empty
// section still writes its count.
Bytes mask_file(const MaskSpec& m) {
  Bytes b;
  push16(b, static_cast<uint32_t>(m.bands.size()));
  for (const auto& [first, last] : m.bands) {
    push16(b, static_cast<uint32_t>(first));
    push16(b, static_cast<uint32_t>(last));
  }
  push16(b, static_cast<uint32_t>(m.windows.size()));
  for (const MaskPoly& p : m.windows) kwm_push_poly(b, p);
  push16(b, static_cast<uint32_t>(m.overlays.size()));
  for (const MaskPoly& p : m.overlays) kwm_push_poly(b, p);
  return b;
}

// Count words of the three sections take no arena space: one band and one window of two rows need
// 4 + (8 + 4 + 8) = 24 bytes.
uint32_t mask_need(const MaskSpec& m) {
  uint32_t n = 4 * static_cast<uint32_t>(m.bands.size());
  for (const MaskPoly& p : m.windows) n += 8 + 4 + 4 * static_cast<uint32_t>(p.rows.size());
  for (const MaskPoly& p : m.overlays) n += 4 + 4 + 4 * static_cast<uint32_t>(p.rows.size());
  return n;
}

bool mask_in_band(const MaskSpec& m, int y) {
  for (const auto& [first, last] : m.bands)
    if (y >= first && y <= last) return true;
  return false;
}

bool mask_in_window(const MaskSpec& m, int x, int y) {
  for (const MaskPoly& p : m.windows) {
    // Row within the polygon: with first 50 and three rows, y 52 gives 2 and y 53 gives 3, which
    // is past the end.
    const int k = y - p.first;
    if (k < 0 || k >= static_cast<int>(p.rows.size())) continue;
    // A miss goes on to the next polygon, as several windows may share a row.
    if (x >= p.rows[static_cast<size_t>(k)].first && x <= p.rows[static_cast<size_t>(k)].second) return true;
  }
  return false;
}

bool mask_visible(const MaskSpec& m, int x, int y) { return mask_in_band(m, y) || mask_in_window(m, x, y); }

// Reads front to back and gives up at the first word that is missing or out of range. Bytes after
// the last overlay are ignored.
std::optional<MaskSpec> mask_parse(const Bytes& b) {
  size_t at = 0;
  auto word = [&](int& v) {
    if (at + 2 > b.size()) return false;
    // Words are signed, so FFh FFh reads as -1, which the checks below refuse as a count, row or
    // x.
    v = static_cast<int16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    return true;
  };
  auto on_screen = [](int row) { return row >= 0 && row <= 199; };
  MaskSpec m;
  int n = 0;
  if (!word(n) || n < 0) return std::nullopt;
  for (int i = 0; i < n; ++i) {
    int first = 0, last = 0;
    // Each end is checked by itself; a band with first above last is accepted and matches no row
    // in mask_in_band.
    if (!word(first) || !word(last) || !on_screen(first) || !on_screen(last)) return std::nullopt;
    m.bands.emplace_back(first, last);
  }
  // Windows and overlays share one format and follow each other in this order, so one loop reads
  // both.
  for (std::vector<MaskPoly>* polys : {&m.windows, &m.overlays}) {
    if (!word(n) || n < 0) return std::nullopt;
    for (int i = 0; i < n; ++i) {
      MaskPoly p;
      int rows = 0;
      if (!word(p.first) || !word(rows) || rows < 0) return std::nullopt;
      // First 190 with 10 rows ends at 199 and passes; 11 rows reach 200 and fail. Zero rows
      // always pass the second test.
      if (!on_screen(p.first) || p.first + rows - 1 > 199) return std::nullopt;
      for (int k = 0; k < rows; ++k) {
        int x1 = 0, x2 = 0;
        if (!word(x1) || !word(x2) || x1 < 0 || x2 < 0) return std::nullopt;
        p.rows.emplace_back(x1, x2);
      }
      polys->push_back(p);
    }
  }
  return m;
}

std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& drawn, const PageShot& got) {
  return mask_diff(m, before, drawn, drawn, got);
}

std::string mask_diff(const MaskSpec& m, const PageShot& before, const PageShot& in_bands, const PageShot& in_windows,
                      const PageShot& got) {
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < KWM_H; ++y)
    for (int x = 0; x < KWM_W; ++x) {
      // Pages are packed, 320 entries a row: (10, 2) is 650. Every snapshot needs 64000 pixels and
      // as many tags.
      const auto i = static_cast<size_t>(KWM_W * y + x);
      const bool win = mask_in_window(m, x, y), band = mask_in_band(m, y);
      const PageShot& want_shot = win ? in_windows : band ? in_bands : before;
      const uint8_t want = want_shot.pixels[i], want_tag = want_shot.tags[i];
      if (got.pixels[i] == want && got.tags[i] == want_tag) continue;
      // Only the first mismatch is described, later ones are just counted. int{} makes the bytes
      // print as numbers instead of characters.
      if (bad++ == 0)
        first << "(" << x << "," << y << ") " << (win ? "window" : band ? "band" : "hidden") << ": got "
              << int{got.pixels[i]} << "/" << int{got.tags[i]} << ", want " << int{want} << "/" << int{want_tag};
    }
  if (bad == 0) return "";
  return std::to_string(bad) + " pixels differ, first " + first.str();
}

}  // namespace kit
