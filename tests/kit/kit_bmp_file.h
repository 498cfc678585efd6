// Kit for BMP and SCR picture resources: independent writers of every
// stored form over chunk_file and packed_body. Frames are given as their
// pixels (row major) or their coded bytes; the plane forms split pixels
// into the BIN: low nibbles, the VGA: high nibbles and the AMG: bit 4.
// Plain code: the fuzz targets and the benchmarks use it too.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/kit_chunk.h"

namespace kit {

using Size = std::pair<int, int>;  // width, height

// ---- Chunk bodies --------------------------------------------------------------
// "INF:": u16 n, the n widths, the n heights.
Bytes bmp_inf(const std::vector<Size>& sizes);
// KV's one-size form: u16 n, one width, one height.
Bytes bmp_inf_one(int n, Size size);
// "OFF:": a u32 per frame.
Bytes bmp_off(const std::vector<uint32_t>& offsets);
// "MTX:": u16 columns, u16 rows, the cells column by column (map[r][c]).
Bytes bmp_mtx(const std::vector<std::vector<uint16_t>>& map);
// Planes of pixels: the low (or high) nibbles two per byte, first pixel in
// the high nibble; bit 4 of eight pixels per byte, first pixel in bit 7.
Bytes nibble_plane(const Bytes& pixels, bool high);
Bytes bit4_plane(const Bytes& pixels);
// A packed stream of raw (method 0 stored, 1 run-length, 2 LZW).
Bytes packed(const Bytes& raw, uint8_t method);

// ---- Files ---------------------------------------------------------------------
// A "BMP:" container of the chunks in order.
Bytes bmp_file(const std::vector<Chunk>& kids);
// A "SCR:" container of the chunks in order.
Bytes scr_file(const std::vector<Chunk>& kids);

// The coded forms: INF:, SCN: (or VQT:) holding the frames back to back,
// OFF: with their offsets. For VQT, keep = false writes an OFF: whose
// first word is 1 (the unpacking form reads no offsets).
Bytes bmp_scn_file(const std::vector<Size>& sizes, const std::vector<Bytes>& coded, bool rle = false,
                   bool scl = false);
Bytes bmp_vqt_file(const std::vector<Size>& sizes, const std::vector<Bytes>& coded, bool keep, bool rle = false,
                   bool scl = false);
// The plane form: pixels of all frames in order (each below 32); the high
// part none, as VGA: nibbles or as the AMG: bit.
enum class HiPlane { None, Vga, Amg };
Bytes bmp_plane_file(const std::vector<Size>& sizes, const Bytes& pixels, HiPlane hi, uint8_t method = 0);
// Pixels of frames with the sizes, frame after frame (w x h each).
Bytes frames_pixels(const std::vector<Bytes>& frames);

// SCR: a VQT-coded 320 x 200 picture, or planes with a DIM: chunk when the
// size is not 320 x 200 (or dim is set).
Bytes scr_vqt_file(const Bytes& coded);
Bytes scr_plane_file(int w, int h, const Bytes& pixels, HiPlane hi, uint8_t method = 0, bool dim = false);

}  // namespace kit
