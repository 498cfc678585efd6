// The SCN sprite encoder: bmp_to_scn and its code writers.
#include "dos/scn_encode.h"

#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"

namespace {

// bitmap_frame fields (10 bytes at a near address).
constexpr uint16_t FRAME_SEG = 0, FRAME_OFF = 2, FRAME_TYPE = 4, SE_FRAME_W = 6, SE_FRAME_H = 8;
constexpr int16_t TYPE_VQT = -1;

// Where the code writers put their bytes: DOS memory at scn_dst, or only a
// count (the sizing pass that decides where the output goes).
struct sink_state {
  bool counting = false;
  uint32_t count = 0;
  const std::vector<uint8_t>* raw = nullptr;  // the copy of the raw pixels
  uint32_t raw_lin = 0;                       // linear address the copy came from
};
sink_state sink;

void put(uint8_t b) {
  if (sink.counting) {
    ++sink.count;
    return;
  }
  const uint16_t var = layout_var(G_scn_dst);
  const far_ptr dst = ds_rd32(var);
  fp_wr8(far_seg(dst), far_off(dst), b);
  ds_wr32(var, huge_add(dst, 1));
}

uint16_t mask() { return ds_rd16(layout_var(G_scn_mask)); }

uint16_t tmp_alloc() {
  switch (prog_current_id()) {
    case PROG_INTRO: return rtl_malloc(SCN_TMP_BYTES);
    case PROG_LM: return lib_realloc(SCN_TMP_BYTES);
    default: return safe_malloc(SCN_TMP_BYTES);
  }
}

struct frame_info {
  uint16_t hdr;
  uint32_t lin;
  int16_t w, h;
};

// The frames when the set can be converted: raw, at most 511 wide, one
// after another from the first frame's pixels. Empty when it cannot.
std::vector<frame_info> raw_frames(uint16_t set) {
  std::vector<frame_info> out;
  uint32_t next = 0;
  for (uint16_t i = 0; i < 0x7FFF; ++i) {
    const uint16_t hdr = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    if (hdr == 0) break;
    auto rd = [hdr](uint16_t f) { return ds_rd16(static_cast<uint16_t>(hdr + f)); };
    const auto type = static_cast<int16_t>(rd(FRAME_TYPE));
    const auto w = static_cast<int16_t>(rd(SE_FRAME_W));
    const auto h = static_cast<int16_t>(rd(SE_FRAME_H));
    const uint32_t lin = seg_lin(rd(FRAME_SEG), rd(FRAME_OFF));
    if (type == TYPE_VQT || type == BMF_TYPE_SCN || w < 0 || h < 0 || w > SCN_MAX_WIDTH) return {};
    if (i > 0 && lin != next) return {};
    next = lin + static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    out.push_back({hdr, lin, w, h});
  }
  if (next > MEM_SIZE) return {};
  return out;
}

// Step 3 of the conversion for one frame; returns the frame's new pixel
// pointer.
far_ptr encode_frame(const frame_info& f) {
  const uint16_t v_dst = layout_var(G_scn_dst);
  const uint16_t v_pending = layout_var(G_scn_pending_nl);
  const uint16_t v_src = layout_var(G_scn_src);
  const uint16_t tmp = ds_rd16(layout_var(G_scn_tmp));
  const uint16_t m = mask();
  if (!sink.counting) ds_wr32(v_dst, huge_norm(ds_rd32(v_dst)));
  ds_wr16(v_pending, 0);
  ds_wr32(v_src, huge_norm(make_far(static_cast<uint16_t>(f.lin >> 4), static_cast<uint16_t>(f.lin & 15))));
  const std::vector<uint8_t>& raw = *sink.raw;
  const uint32_t base = f.lin - sink.raw_lin;
  const uint32_t n_pix = static_cast<uint32_t>(f.w) * static_cast<uint32_t>(f.h);

  uint8_t b = 1;
  if (m == 15 && ds_rd8(layout_var(G_drv_dac_flag)) != 0) {
    b = 255;
    for (uint32_t i = 0; i < n_pix; ++i) {
      const uint8_t p = raw[base + i];
      if (p != 0 && p < b) b = p;
    }
  }
  const far_ptr start = ds_rd32(v_dst);
  put(0);  // reserved for b

  int32_t sum = 0;
  for (int16_t row = 0; row < f.h; ++row) {
    const uint32_t at = base + static_cast<uint32_t>(row) * static_cast<uint32_t>(f.w);
    int16_t l = 0;
    for (int16_t x = 0; x < f.w; ++x) {
      const uint8_t p = raw[at + static_cast<uint32_t>(x)];
      if (p == 0) {
        if (l > 0) {
          scn_lit_flush(tmp, l);
          l = 0;
        }
        ++sum;
        continue;
      }
      ds_wr8(static_cast<uint16_t>(tmp + l), static_cast<uint8_t>((p - b) & m));
      if (l == 0) {
        if (sum != 0) {
          scn_emit_skip(static_cast<int16_t>(sum));
        } else {
          for (uint16_t k = ds_rd16(v_pending); k > 0; --k) put(SCN_ROW);
          ds_wr16(v_pending, 0);
        }
        sum = 0;
      }
      ++l;
    }
    if (l > 0) scn_lit_flush(tmp, l);
    ds_wr16(v_pending, static_cast<uint16_t>(ds_rd16(v_pending) + 1));
    sum -= f.w;
  }
  ds_wr32(v_src, huge_add(ds_rd32(v_src), n_pix));
  scn_emit_skip(0);
  if (!sink.counting) fp_wr8(far_seg(start), far_off(start), b);
  return start;
}

// Encodes every frame from scn_dst on (or only counts the bytes).
void encode_all(const std::vector<frame_info>& frames, bool write) {
  sink.counting = !write;
  sink.count = 0;
  for (const frame_info& f : frames) {
    const far_ptr p = encode_frame(f);
    if (!write) continue;
    ds_wr16(static_cast<uint16_t>(f.hdr + FRAME_SEG), far_seg(p));
    ds_wr16(static_cast<uint16_t>(f.hdr + FRAME_OFF), far_off(p));
    ds_wr16(static_cast<uint16_t>(f.hdr + FRAME_TYPE), static_cast<uint16_t>(BMF_TYPE_SCN));
  }
  sink.counting = false;
}

}  // namespace

void scn_lit_out(int16_t n, uint16_t values) {
  put(static_cast<uint8_t>(SCN_LIT + n));
  const uint16_t m = mask();
  if (m != 15) {
    // One value a byte (no program converts with another mask).
    for (int16_t i = 0; i < n; ++i) put(ds_rd8(static_cast<uint16_t>(values + i)));
    return;
  }
  for (int16_t i = 0; i < n; i += 2) {
    const uint8_t hi = ds_rd8(static_cast<uint16_t>(values + i));
    const uint8_t lo = i + 1 < n ? ds_rd8(static_cast<uint16_t>(values + i + 1)) : 0;
    put(static_cast<uint8_t>((hi << 4) | (lo & 15)));
  }
}

void scn_lit_flush(uint16_t values, int16_t n) {
  // The literal buffer: up to 63 values gathered in a local copy and
  // written through a near buffer, as the codes take them.
  uint8_t lit[SCN_LIT_MAX];
  int16_t nlit = 0;
  const uint16_t lit_buf = values;  // literals are written back over the values already split
  auto out_lit = [&] {
    for (int16_t k = 0; k < nlit; ++k) ds_wr8(static_cast<uint16_t>(lit_buf + k), lit[k]);
    scn_lit_out(nlit, lit_buf);
    nlit = 0;
  };
  const auto run_min = static_cast<int16_t>(ds_rd16(layout_var(G_scn_run_min)));
  int16_t i = 0;
  while (i < n) {
    const uint8_t v = ds_rd8(static_cast<uint16_t>(values + i));
    int16_t len = 1;
    while (i + len < n && ds_rd8(static_cast<uint16_t>(values + i + len)) == v) ++len;
    // The length is counted in 8 bits: a run of 256 reads as 0 and goes
    // into the literal buffer (the rest follows as a shorter run).
    const auto g = static_cast<uint8_t>(len);
    if (g == 0 || g < run_min) {
      lit[nlit++] = v;
      if (nlit == SCN_LIT_MAX) out_lit();
      ++i;
      continue;
    }
    if (nlit > 0) out_lit();
    int16_t rest = g;
    while (rest >= 64) {
      put(static_cast<uint8_t>(SCN_RUN + SCN_RUN_MAX));
      put(v);
      rest = static_cast<int16_t>(rest - SCN_RUN_MAX);
    }
    put(static_cast<uint8_t>(SCN_RUN + rest));
    put(v);
    i = static_cast<int16_t>(i + g);
  }
  if (nlit > 0) out_lit();
}

void scn_emit_skip(int16_t n) {
  const uint16_t v_pending = layout_var(G_scn_pending_nl);
  const uint16_t pending = ds_rd16(v_pending);
  if (pending > 0) {
    ds_wr16(v_pending, 0);
    if (n < 0) {
      const int32_t back = -int32_t{n};
      put(static_cast<uint8_t>(back & 63));
      const auto high = static_cast<uint8_t>((back >> 6) & 7);
      if (high != 0) put(high);
      for (uint16_t k = 1; k < pending; ++k) put(SCN_ROW);
      return;
    }
    for (uint16_t k = 0; k < pending; ++k) put(SCN_ROW);
  }
  int32_t rest = n;
  while (rest >= 64) {
    put(static_cast<uint8_t>(SCN_SKIP + SCN_RUN_MAX));
    rest -= SCN_RUN_MAX;
  }
  put(static_cast<uint8_t>(SCN_SKIP + rest));
}

void bmp_to_scn(uint16_t set, int16_t colours) {
  if (set == 0) return;
  const std::vector<frame_info> frames = raw_frames(set);
  if (frames.empty()) return;
  ds_wr16(layout_var(G_scn_mask), static_cast<uint16_t>(colours - 1));
  const uint16_t v_tmp = layout_var(G_scn_tmp);
  const uint16_t tmp = tmp_alloc();
  if (tmp == 0) return;
  ds_wr16(v_tmp, tmp);

  // The raw pixels are read from a copy, so that no output overwrites
  // pixels not yet read.
  const frame_info& first = frames.front();
  const frame_info& last = frames.back();
  const uint32_t raw_bytes = last.lin + static_cast<uint32_t>(last.w) * static_cast<uint32_t>(last.h) - first.lin;
  std::vector<uint8_t> raw(raw_bytes);
  for (uint32_t i = 0; i < raw_bytes; ++i) raw[i] = lin_rd8(first.lin + i);
  sink.raw = &raw;
  sink.raw_lin = first.lin;

  encode_all(frames, false);
  const uint32_t scn_bytes = sink.count;
  const far_ptr old_block = make_far(static_cast<uint16_t>(first.lin >> 4), static_cast<uint16_t>(first.lin & 15));
  far_ptr block = old_block;
  if (scn_bytes > raw_bytes) {
    block = dos_alloc(scn_bytes, 0, 0);
    if (!block) {
      sink.raw = nullptr;
      rtl_free(tmp);
      return;
    }
  }
  ds_wr32(layout_var(G_scn_block), block);
  ds_wr32(layout_var(G_scn_dst), block);
  encode_all(frames, true);
  sink.raw = nullptr;

  const uint32_t used = far_lin(ds_rd32(layout_var(G_scn_dst))) - far_lin(block);
  const auto paras = static_cast<uint16_t>((used + 15) / 16);
  ds_wr16(layout_var(G_scn_size_par), paras);
  uint16_t got = 0;
  if (block != old_block) {
    dos_free(make_far(far_seg(old_block), 0));
  } else {
    dos_mem_resize(far_seg(block), paras, &got);
  }
  rtl_free(tmp);
}
