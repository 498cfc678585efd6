// The counted stream: every read checked against the bytes left and what
// the file gave, far transfers through the 128-byte buffer, and the closes
// that hand back or refuse what is left.
#include <gtest/gtest.h>

#include <string>

#include "campaign/counted_stream.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_lists.h"

namespace test_campaign_counted_stream {

namespace {

kit::Bytes counting(size_t n) {
  kit::Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

// A far block below the data segment that no allocator hands out in these
// tests (the far data region of the kit's shell).
constexpr far_ptr SCRATCH = make_far(0x4C08, 0x0000);

TEST(CountedStream, ReadsNearAndFarAndHandsBackTheRest) {
  kit::LmGame g;
  const kit::Bytes data = counting(400);
  const uint16_t name = kit::lm_list_file(g, "STREAM.DAT", data);
  EXPECT_EQ(emd_open(name), 400u);
  EXPECT_EQ(ds_rd16(LM_EMD_REMAINING), 400);

  StackMark mark;
  const uint16_t near = stk_alloc(8);
  emd_read(near, 2, 3);  // 6 bytes
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(near + i)), data[i]);
  EXPECT_EQ(emd_read_u8(), data[6]);

  // 300 bytes cross the 128-byte buffer three times.
  EXPECT_EQ(emd_read_far(SCRATCH, 100, 3), 400 - 7 - 300);
  for (uint16_t i = 0; i < 300; ++i) ASSERT_EQ(far_rd8(SCRATCH + i), data[7 + i]) << i;

  const far_ptr rest = emd_close_rest_far();
  ASSERT_NE(rest, 0u);
  for (uint16_t i = 0; i < 93; ++i) ASSERT_EQ(far_rd8(make_far(far_seg(rest), static_cast<uint16_t>(far_off(rest) + i))), data[307 + i]);
  EXPECT_EQ(ds_rd16(LM_EMD_REMAINING), 0);
}

TEST(CountedStream, ClosesKeepTheRestNearOrGiveNothingAtTheEnd) {
  kit::LmGame g;
  const kit::Bytes data = counting(10);
  const uint16_t name = kit::lm_list_file(g, "KEEP.DAT", data);
  emd_open(name);
  emd_read_u8();
  const far_ptr kept = emd_close(1);
  ASSERT_EQ(far_seg(kept), cur_dgroup);  // a near block
  for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(far_off(kept) + i)), data[1 + i]);

  emd_open(name);
  emd_read_far(SCRATCH, 1, 10);
  EXPECT_EQ(emd_close(1), 0u);
  emd_open(name);
  emd_read_far(SCRATCH, 10, 1);
  EXPECT_EQ(emd_close_rest_far(), 0u);
}

TEST(CountedStream, StringsKeepAtMost127CharactersAndTheStreamStaysInStep) {
  kit::LmGame g;
  std::string s = "ABC";
  s += '\0';
  s += std::string(200, 'x');
  s += '\0';
  s += 'Z';
  const uint16_t name = kit::lm_list_file(g, "STR.DAT", kit::Bytes(s.begin(), s.end()));
  emd_open(name);
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, emd_read_string())), "ABC");
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, emd_read_string())), std::string(127, 'x'));
  EXPECT_EQ(emd_read_u8(), 'Z');
  EXPECT_EQ(emd_close(0), 0u);
}

TEST(CountedStream, WritesFarDataThroughTheBuffer) {
  kit::LmGame g;
  const kit::Bytes data = counting(300);
  for (uint16_t i = 0; i < 300; ++i) far_wr8(SCRATCH + i, data[i]);
  const uint16_t h = my_fopen(g.str("OUT.DAT"), g.str("wb"));
  ASSERT_NE(h, 0);
  emd_set_stream(h);
  StackMark mark;
  const uint16_t near = stk_alloc(2);
  ds_wr16(near, 0xBEEF);
  emd_write(near, 2, 1);
  emd_write_far(SCRATCH, 3, 100);
  my_fclose(h);
  const std::string out = g.dir().read("OUT.DAT");
  ASSERT_EQ(out.size(), 302u);
  EXPECT_EQ(kit::get16(out, 0), 0xBEEF);
  EXPECT_EQ(kit::Bytes(out.begin() + 2, out.end()), data);
}

// Every stop of the stream, each on a small file of its own.
struct StopCase {
  const char* what;
  size_t file_bytes;
  void (*act)(kit::LmGame& g, uint16_t name);
  long line;
};

const StopCase STOP_CASES[] = {
    {"no handle", 4, [](kit::LmGame&, uint16_t) { emd_set_stream(0); }, 16},
    {"read past the length", 3, [](kit::LmGame&, uint16_t n) { emd_open(n); StackMark m; emd_read(stk_alloc(4), 4, 1); }, 32},
    {"byte at the end", 1, [](kit::LmGame&, uint16_t n) { emd_open(n); emd_read_u8(); emd_read_u8(); }, 32},
    // 100h x 101h bytes would wrap to 100h in 16 bits.
    {"wide product", 300, [](kit::LmGame&, uint16_t n) { emd_open(n); emd_read_far(SCRATCH, 0x100, 0x101); }, 32},
    {"string without its NUL", 5, [](kit::LmGame&, uint16_t n) { emd_open(n); emd_read_string(); }, 32},
    // The length counts from the start; the file stands at byte 2.
    {"short read", 8, [](kit::LmGame& g, uint16_t n) {
       const uint16_t h = my_fopen(n, g.str("rb"));
       my_fseek(h, 2, 0);
       emd_set_stream(h);
       emd_read_far(SCRATCH, 8, 1);
     }, 34},
    {"bytes left at close", 4, [](kit::LmGame&, uint16_t n) { emd_open(n); emd_read_u8(); emd_close(0); }, 116},
    // Beyond the 16-bit count: the last byte can never be read.
    {"file over 64 KiB kept", 0x10001, [](kit::LmGame&, uint16_t n) {
       emd_open(n);
       for (int i = 0; i < 15; ++i) emd_read_far(SCRATCH, 0x1000, 1);
       emd_read_far(SCRATCH, 0xFFF, 1);
       emd_close(1);
     }, 116},
    {"file over 64 KiB far", 0x10001, [](kit::LmGame&, uint16_t n) { emd_open(n); emd_close_rest_far(); }, 138},
};

TEST(CountedStream, Stops) {
  for (const StopCase& c : STOP_CASES) {
    SCOPED_TRACE(c.what);
    kit::LmGame g;
    const uint16_t name = kit::lm_list_file(g, "STOP.DAT", counting(c.file_bytes));
    const kit::LmStop s = kit::lm_stop([&] { c.act(g, name); });
    EXPECT_TRUE(s.asserted);
    EXPECT_EQ(s.module, kit::lm_module_text(0x4E9C));
    EXPECT_EQ(s.line, c.line);
  }
}

TEST(CountedStream, MissingFileStopsWithItsName) {
  kit::LmGame g;
  const uint16_t name = g.str("NOFILE.DAT");
  const kit::LmStop s = kit::lm_stop([&] { emd_open(name); });
  EXPECT_EQ(s.module, kit::lm_module_text(0x4E9C));
  EXPECT_EQ(s.line, 24);
  EXPECT_EQ(s.note, "NOFILE.DAT");
}

}  // namespace

}  // namespace test_campaign_counted_stream
