// Kit for running the VQT decoders in a synthetic program: the shared
// routines that the decoder's far code pointers name, registered at the
// running layout's addresses; vqt_bits_fn and vqt_rect_fn as the programs'
// initialised data holds them; coded frames in DOS memory. Plain code: the
// fuzz targets and the benchmarks use it too.
#pragma once

#include <cstdint>

#include "kit/kit_mz.h"  // Bytes

namespace kit {

// Registers vqt_bits, vqt_tab_read, the three walkers, gfx_put_pixel and
// gfx_rect for the running program at its layout's addresses, plants
// vqt_bits_fn and vqt_rect_fn, and frees the decoder (vqt_busy 0).
void vqt_install();
// A frame header (near heap) of type -1 whose pixel pointer is a DOS block
// holding the coded bytes (normalised); the block is the frame's segment.
uint16_t vqt_coded_frame(const Bytes& coded, int w, int h);
// Frees what vqt_coded_frame allocated.
void vqt_free_frame(uint16_t frame);

}  // namespace kit
