// Packed streams: a resource body that starts with a 5-byte header (method,
// unpacked size) and holds the bytes stored, run-length coded or LZW coded
// (compress-style, 12-bit codes, block mode, no header of its own). A stream
// is opened at a file's current position, decoded on demand into far
// memory, skipped forward or restarted, and closed.
//
// All state lies in the running program's data segment: the selected
// stream's variables (`pk_*`), the table of stream records `pk_streams`
// (records in the near heap), one LZW decoder state per program (`lzw_*`),
// and the method table `pk_methods` of the program's own initialised data.
// The LZW tables lie in a DOS block. Reading only. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem.h"

// The header at the start of a packed body.
inline constexpr uint8_t PK_STORED = 0;
inline constexpr uint8_t PK_RLE = 1;
inline constexpr uint8_t PK_LZW = 2;
inline constexpr int32_t PK_HDR_BYTES = 5;

inline constexpr int PK_STREAMS = 100;

// A stream record, 33 bytes in the near heap.
#pragma pack(push, 1)
struct pk_stream_rec {
  uint16_t ring;         // near pointer to the ring buffer
  uint32_t scratch;      // far pointer to the LZW tables, 0 for none
  uint16_t file;         // file layer handle
  uint16_t src_seg;      // 0: reads from a file
  int32_t consumed;      // bytes of the body read so far (5 after the header)
  int32_t packed_len;    // the whole body's size, header included
  uint32_t unpacked;     // from the header
  int32_t position;      // unpacked bytes delivered or skipped
  uint8_t ring_wr;
  uint8_t ring_rd;
  int32_t start;         // file offset of the header
  uint8_t mode;          // bits 0-4 method; 20h file source; 40h opened for reading
};
#pragma pack(pop)
static_assert(sizeof(pk_stream_rec) == 33);
inline constexpr uint16_t PK_REC_BYTES = sizeof(pk_stream_rec);
inline constexpr uint16_t PKR_RING = offsetof(pk_stream_rec, ring);
inline constexpr uint16_t PKR_SCRATCH = offsetof(pk_stream_rec, scratch);
inline constexpr uint16_t PKR_FILE = offsetof(pk_stream_rec, file);
inline constexpr uint16_t PKR_SRC_SEG = offsetof(pk_stream_rec, src_seg);
inline constexpr uint16_t PKR_CONSUMED = offsetof(pk_stream_rec, consumed);
inline constexpr uint16_t PKR_PACKED_LEN = offsetof(pk_stream_rec, packed_len);
inline constexpr uint16_t PKR_UNPACKED = offsetof(pk_stream_rec, unpacked);
inline constexpr uint16_t PKR_POSITION = offsetof(pk_stream_rec, position);
inline constexpr uint16_t PKR_RING_WR = offsetof(pk_stream_rec, ring_wr);
inline constexpr uint16_t PKR_RING_RD = offsetof(pk_stream_rec, ring_rd);
inline constexpr uint16_t PKR_START = offsetof(pk_stream_rec, start);
inline constexpr uint16_t PKR_MODE = offsetof(pk_stream_rec, mode);
inline constexpr uint8_t PK_MODE_METHOD = 0x1F;
inline constexpr uint8_t PK_MODE_FILE = 0x20;
inline constexpr uint8_t PK_MODE_READ = 0x40;
// pk_io: 20h file source; 40h while the decoded bytes are stored.
inline constexpr uint8_t PK_IO_FILE = 0x20;
inline constexpr uint8_t PK_IO_STORE = 0x40;

// A method descriptor of the program's `pk_methods` table (methods 0..2).
inline constexpr uint16_t PK_METHOD_BYTES = 14;
inline constexpr uint16_t PKM_RING = 0;          // u16 ring size
inline constexpr uint16_t PKM_SCRATCH_READ = 2;  // u16 scratch size for reading
inline constexpr uint16_t PKM_SCRATCH_WRITE = 4;
inline constexpr uint16_t PKM_LZW_INIT = 12;     // u16 nonzero: initialise the LZW tables
inline constexpr uint16_t PK_LITBUF_BYTES = 50;
inline constexpr uint16_t PK_SKIP_PIECE = 32000;

// The LZW scratch block (paragraph-aligned): prefix table (u16 per code),
// suffix table (a byte per code), then the decode stack.
inline constexpr uint16_t LZW_PREFIX = 0;
inline constexpr uint16_t LZW_SUFFIX = 10016;
inline constexpr uint16_t LZW_STACK = 14112;
inline constexpr uint16_t LZW_SCRATCH_MIN = 15009;
inline constexpr int LZW_CODES = 4096;
inline constexpr int16_t LZW_CLEAR_CODE = 256;

// The program's texts for the writer and the memory source, which this
// system does not carry out.
inline constexpr const char* PK_MSG_WRITE = "pk_write: the packed-stream writer is not ported (dead code)";
inline constexpr const char* PK_MSG_OPEN_MEM = "pk_open_mem: memory-mode packed streams are not ported (dead code)";
inline constexpr const char* PK_MSG_OPEN_WRITER = "pk_open: the packed-stream writer is not ported";
inline constexpr const char* PK_MSG_CLOSE_WRITER = "pk_close: the packed-stream writer is not ported";
inline constexpr const char* PK_MSG_RLE_MEM = "rle_read_mem: memory-mode packed streams are not ported";
inline constexpr const char* PK_MSG_METHOD = "pk: method %d";

// Opens a stream on the packed body at file's current position; mode is a
// data-segment mode string holding 'r'; packed_length is the whole body's
// size. The first argument is not used. The stream number, or -1.
int16_t pk_open(int16_t ignored, uint16_t file, uint16_t mode, int32_t packed_length);
// Decodes up to n bytes into far_dest: the count delivered (0 at the end),
// -1 for a stream that is not open.
int16_t pk_read(int16_t stream, far_ptr far_dest, uint16_t n);
// The unpacked size; -1 for a stream that is not open.
int32_t pk_size(int16_t stream);
// Moves the unpacked position (whence 0 start, 1 current, 2 end); 0, or -1
// for a stream that is not open.
int16_t pk_seek(int16_t stream, int32_t offset, int16_t whence);
// Frees the stream: 0, or -1 for a stream that is not open.
int16_t pk_close(int16_t stream);

// Entry points of the DOS library that are not carried out.
[[noreturn]] void pk_write(int16_t stream, far_ptr src, uint16_t n);
[[noreturn]] int16_t pk_open_mem(int16_t ignored, far_ptr src, uint16_t mode, int32_t length);
void pk_nop1();
void pk_nop2();

// ---- Internal steps (exposed for tests) ----------------------------------
// Loads stream's record into the selection variables: 1, or 0 for a number
// above 99 or a free entry.
int16_t pk_select(int16_t stream);
// Decodes up to n bytes for the selected stream; the count delivered.
uint16_t pk_fill(uint16_t n);
void pk_from_ring();
int16_t pk_put1(uint8_t b);
int16_t pk_getbyte();
void pk_copy_file(far_ptr far_dest, uint16_t n);
void pk_free(int16_t stream);
void lzw_read_init();
int16_t lzw_getcode();
int16_t lzw_emit(uint16_t top);
