// The DOS programs' own call sites of their C library: forwards, the
// allocation that refuses blocks reaching the stack, huge reads from a DOS
// handle and the diskette motor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/lib_calls.h"
#include "dos/rtl_file.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"

namespace test_dos_lib_calls {

namespace {

// The reserve written to G_Ustklen. An allocation may stay only if the end of its block plus this
// figure still fits in 16 bits.
constexpr uint16_t STKLEN = 0x4000;

// For the tests that work on the heap or on DOS handles alone; EachCopyReachesItsRoutine, which
// opens streams, takes the default set-up.
kit::StdioSpec no_setup() { return {.setupio = false}; }

// The sizes in the table's notes are decimal: 100 is 64h, so the last case gives C000h + 64h +
// 4000h = 10064h, one bit too many. Both routes have to draw the line at the same place.
TEST(LibCalls, AllocationsThatWouldReachTheStackAreGivenBack) {
  const struct {
    const char* what;
    uint16_t brk;  // the block's data lands 4 bytes above
    bool kept;
  } cases[] = {
      {"8000h", 0x7FFC, true},   // 8000h + 100 + 4000h fits
      {"BF00h", 0xBEFC, true},   // BF00h + 100 + 4000h = FF64h
      {"C000h", 0xBFFC, false},  // carries past FFFFh
  };
  for (const auto& c : cases) {
    kit::StdioGame g(no_setup());
    ds_wr16(g.prog().var(G_Ustklen), STKLEN);
    for (int calloc_too = 0; calloc_too < 2; ++calloc_too) {
      // The break is put back for each route, so the second one meets the same heap as the first
      // and its block lands on the same address.
      kit::heap_reset(c.brk);
      // 10 x 10 is the 100 bytes that lib_realloc asks for, so one table serves both.
      const uint16_t p = calloc_too ? lm_lib_calloc(10, 10) : lib_realloc(100);
      SCOPED_TRACE(std::string(c.what) + (calloc_too ? " lm_lib_calloc" : " lib_realloc"));
      if (c.kept) {
        EXPECT_EQ(p, c.brk + 4);
      } else {
        EXPECT_EQ(p, 0);
        // A refusal must undo the allocation and not just return 0: the break is where it was and
        // no block stays behind.
        EXPECT_EQ(kit::heap_brk(), c.brk);  // the heap as before
        EXPECT_TRUE(kit::heap_blocks().empty());
      }
      EXPECT_EQ(kit::heap_check(), "");
    }
  }
  kit::StdioGame g(no_setup());
  kit::heap_reset(0x8000);
  ds_wr16(g.prog().var(G_Ustklen), STKLEN);
  EXPECT_EQ(lib_realloc(0), 0);  // the heap's own refusal
  // Counts whose product needs more than 16 bits (or 31): the heap refuses.
  for (const auto& [count, size] : {std::pair<uint16_t, uint16_t>{0xFFFF, 0xFFFF}, {0x8000, 0x8000}, {0x100, 0x100}}) {
    // The products are FFFE0001h, 40000000h and 10000h. Cut to 16 bits they would be 1, 0 and 0,
    // and the first would pass as a request for one byte.
    EXPECT_EQ(lm_lib_calloc(count, size), 0) << count << " x " << size;
    EXPECT_EQ(kit::heap_brk(), 0x8000);
  }
}

// 256 KB is more than one segment can address, so the read has to go in pieces, with the far
// pointer moved on between them.
TEST(LibCalls, HreadReadsPiecesIntoTheRightPlaces) {
  kit::StdioGame g(no_setup());
  std::string bytes(0x40000, '\0');
  // The mix of all three index bytes makes misplaced pieces show: offsets 0, 100h and 10000h hold
  // 0, 1 and 3, where the bare low byte would be 0 at each.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i ^ (i >> 8) ^ (i >> 16) * 3);
  g.dir().write("BIG.DAT", bytes);
  const auto h = static_cast<uint16_t>(rtl_open(g.str("BIG.DAT"), RTL_O_RDONLY | RTL_O_BINARY, 0));
  // An odd start: without re-normalising, the second piece would land at
  // offset 8002h and the third wrap inside the segment.
  const far_ptr dst = make_far(0x2000, 0x0003);
  EXPECT_EQ(lib_hread(dst, 0x40000, h), 0x40000u);
  EXPECT_EQ(std::memcmp(bytes.data(), mem_range(far_lin(dst), 0x40000), 0x40000), 0);
  EXPECT_EQ(fp_rd8(0x2000, 0x0002), 0);  // nothing below the start
  EXPECT_EQ(lin_rd8(far_lin(dst) + 0x40000), 0);  // nor past the end

  // A file that ends early still gives the count; a failing read gives 0.
  rtl_lseek(h, 0x3FFF0, 0);
  // Only 10h bytes are left before the end of the file, yet the full 9000h comes back: the result
  // can't be used to detect a short file.
  EXPECT_EQ(hread_far(make_far(0x7000, 0), 0x9000, h), 0x9000u);
  // Handle 19 was not opened here, which makes the read fail.
  EXPECT_EQ(lib_hread(make_far(0x7000, 0), 0x10, 19), 0u);
}

// Only the two low bits of the motor byte count: 01h and 02h give 0 and set the timeout to 1,
// while FCh, with every other bit set, behaves like 00h. The BIOS timer tick counts the timeout
// down and stops the motor at zero, so 1 means at the next tick.
TEST(LibCalls, FloppyMotorOff) {
  const struct {
    uint8_t motors;
    uint16_t result;
    uint8_t timeout;  // 0440h afterwards (planted 55h)
  } cases[] = {{0x00, 0xEFFF, 0x55}, {0x01, 0, 1}, {0x02, 0, 1}, {0xFC, 0xEFFF, 0x55}};
  for (const auto& c : cases) {
    mem_init_machine();
    lin_wr8(MM_FLOPPY_MOTOR, c.motors);
    lin_wr8(MM_FLOPPY_TIMEOUT, 0x55);
    EXPECT_EQ(floppy_motor_off(), c.result) << int{c.motors};
    EXPECT_EQ(lin_rd8(MM_FLOPPY_TIMEOUT), c.timeout) << int{c.motors};
  }
}

TEST(LibCalls, EachCopyReachesItsRoutine) {
  kit::StdioGame g;
  g.dir().write("D.DAT", "hello");
  const uint16_t path = g.str("D.DAT");
  const uint16_t flags = RTL_O_RDONLY | RTL_O_BINARY;
  using open2 = int16_t (*)(uint16_t, uint16_t);
  using open3 = int16_t (*)(uint16_t, uint16_t, uint16_t);
  using read3 = uint16_t (*)(uint16_t, uint16_t, uint16_t);
  using close1 = int16_t (*)(uint16_t);
  const open2 opens2[] = {lib_open_intro_kv_0000_02c8, kv_lib_open_0000_16f9, lm_lib_open_0000_0352};
  const open3 opens3[] = {lib_open_intro_kv_0000_02db, kv_lib_open_0000_170c, lm_lib_open_0000_0366};
  // Whatever their names say, these four take a handle, a near buffer and a byte count, and return
  // the number of bytes read.
  const read3 reads[] = {intro_lib_remove, lm_lib_remove, kv_lib_remove_0000_032f, kv_lib_remove_0000_1731};
  const close1 closes[] = {lib_close, kv_lib_close, lm_lib_close};
  const uint16_t buf = g.data(std::string(8, 0));
  int k = 0;
  // Six passes reach each of the six opens once; the reads, seeks and closes are fewer and are
  // used in rotation.
  for (int i = 0; i < 6; ++i) {
    const int16_t h = i < 3 ? opens2[i](path, flags) : opens3[i - 3](path, flags, 0);
    // DOS keeps handles 0 to 4 for the standard devices, so a file gets 5 or higher.
    ASSERT_GE(h, 5) << i;
    const auto uh = static_cast<uint16_t>(h);
    // Starting at offset 1 of "hello", three bytes are "ell"; a seek without effect would give
    // "hel".
    EXPECT_EQ((i % 2 ? kv_lib_lseek : lm_lib_lseek)(uh, 1, 0), 1);
    EXPECT_EQ(reads[k++ % 4](uh, buf, 3), 3);
    EXPECT_EQ(g.bytes_at(buf, 3), "ell");
    EXPECT_EQ(closes[i % 3](uh), 0);
  }

  // One stream passes through the copies of both programs, so each must leave the position and
  // buffer as the next expects them.
  const uint16_t fp = kv_lib_fopen(g.str("S.DAT"), g.str("w+b"));
  EXPECT_EQ(intro_lib_fwrite(g.data("ab"), 1, 2, fp), 2);
  EXPECT_EQ(kv_lib_fwrite(g.data("c"), 1, 1, fp), 1);
  EXPECT_EQ(intro_lib_fputc('d', fp), 'd');
  EXPECT_EQ(kv_lib_fputc('e', fp), 'e');
  EXPECT_EQ(intro_lib_ftell(fp), 5);
  kv_lib_rewind(fp);
  EXPECT_EQ(intro_lib_fgetc(fp), 'a');
  EXPECT_EQ(kv_lib_fgetc(fp), 'b');
  EXPECT_EQ(kv_lib_ftell(fp), 2);
  EXPECT_EQ(lib_fseek(fp, 3, 0), 0);
  EXPECT_EQ(intro_lib_fread(buf, 1, 1, fp), 1);
  // After "d" only "e" is left: five items are asked for and one is counted.
  EXPECT_EQ(kv_lib_fread(static_cast<uint16_t>(buf + 1), 1, 5, fp), 1);
  EXPECT_EQ(g.bytes_at(buf, 2), "de");
  intro_lib_rewind(fp);
  EXPECT_EQ(kv_lib_fclose(fp), 0);
  // The stream is already closed, so a second close reports -1.
  EXPECT_EQ(intro_lib_fclose(fp), -1);
  EXPECT_EQ(g.file("S.DAT"), "abcde");
  EXPECT_EQ(intro_lib_fopen(g.str("NONE.DAT"), g.str("r")), 0);

  using alloc1 = uint16_t (*)(uint16_t);
  using alloc2 = uint16_t (*)(uint16_t, uint16_t);
  using free1 = void (*)(uint16_t);
  using str2 = uint16_t (*)(uint16_t, uint16_t);
  using chr2 = uint16_t (*)(uint16_t, int16_t);
  const alloc1 mallocs[] = {intro_lib_malloc, kv_lib_malloc};
  const alloc2 callocs[] = {intro_lib_calloc, kv_lib_calloc};
  const free1 frees[] = {intro_lib_free, kv_lib_free, lib_free};
  const str2 cpys[] = {intro_lib_strcpy, lm_lib_strcpy, kv_lib_strcpy_0000_03f2, kv_lib_strcpy_0000_1816};
  const str2 cats[] = {intro_lib_strcat, lm_lib_strcat, kv_lib_strcat_0000_03bc, kv_lib_strcat_0000_1803};
  const chr2 chrs[] = {intro_lib_strchr, lm_lib_strchr, kv_lib_strchr_0000_0420, kv_lib_strchr_0000_1829};
  const uint16_t brk = kit::heap_brk();
  for (int i = 0; i < 4; ++i) {
    // Each route asks for 16 bytes, room for "abcd" and its closing zero.
    const uint16_t p = i < 2 ? mallocs[i](16) : callocs[i - 2](4, 4);
    ASSERT_NE(p, 0) << i;
    EXPECT_EQ(cpys[i](p, g.str("ab")), p);
    EXPECT_EQ(cats[i](p, g.str("cd")), p);
    EXPECT_EQ(g.prog().str_at(p), "abcd");
    EXPECT_EQ(chrs[i](p, 'c'), p + 2);
    frees[i % 3](p);
    // The freed block was the topmost, so the break returns to its starting point and each pass
    // begins on the same heap.
    EXPECT_EQ(kit::heap_brk(), brk) << i;
  }
}

}  // namespace

}  // namespace test_dos_lib_calls
