// Single values and strings read and written a byte at a time, the string
// ring and the string copies between far and near memory.
#include <gtest/gtest.h>

#include <string>

#include "campaign/counted_stream.h"
#include "campaign/shell_util.h"
#include "campaign/value_io.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit_lm.h"
#include "kit/kit_stdlib.h"

namespace test_campaign_value_io {

namespace {

class ValueIo : public ::testing::Test {
 protected:
  kit::LmGame g;
  uint16_t open(const std::string& name, const std::string& bytes) {
    g.dir().write(name, bytes);
    const uint16_t h = my_fopen(g.str(name), LM_EMD_MODE);
    EXPECT_NE(h, 0);
    return h;
  }
};

TEST_F(ValueIo, ValuesAreReadLowByteFirst) {
  const uint16_t h = open("V.BIN", std::string("\x34\x12\xFE\xFF\xFF\xFF\x78\x56\x34\x12", 10));
  EXPECT_EQ(rd_u16(h), 0x1234);
  EXPECT_EQ(rd_s32(h), -2);
  EXPECT_EQ(rd_s32(h), 0x12345678);
  my_fclose(h);
}

TEST_F(ValueIo, CStringsEndAtTheirNulAndAtMostTheBufferIsStored) {
  const std::string longer(300, 'L');
  const uint16_t h = open("S.BIN", std::string("AB\0\0", 4) + longer + std::string(1, '\0') + "CD" +
                                       std::string(1, '\0') + "XYZ");
  far_ptr s = rd_cstring(h);
  ASSERT_EQ(s, make_far(cur_dgroup, LM_CSTRING_BUFFER));
  EXPECT_EQ(kit::far_cstr(s), "AB");
  EXPECT_EQ(rd_cstring(h), 0u);  // the empty string
  s = rd_cstring(h);
  EXPECT_EQ(kit::far_cstr(s), std::string(255, 'L'));  // cut to the buffer with its NUL
  EXPECT_EQ(ds_rd16(LM_CSTRING_CURSOR), LM_CSTRING_BUFFER + 256);
  EXPECT_EQ(kit::far_cstr(rd_cstring(h)), "CD");  // the rest of the long string was passed over
  EXPECT_EQ(rd_cstring(h), 0u);                   // the file ends before the NUL
  my_fclose(h);
}

TEST_F(ValueIo, WritesPutLowBytesFirstAndReportAFailedByte) {
  g.dir().write("W.BIN", "");
  uint16_t h = my_fopen(g.str("W.BIN"), g.str("wb"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(wr_u16(0xBEEF, h), 1);
  EXPECT_EQ(wr_u32(0x01020304, h), 1);
  EXPECT_EQ(wr_cstring(g.str("hi"), h), 1);
  EXPECT_EQ(wr_cstring(0, h), 1);
  my_fclose(h);
  EXPECT_EQ(g.dir().read("W.BIN"), std::string("\xEF\xBE\x04\x03\x02\x01hi\0\0", 10));

  h = my_fopen(g.str("W.BIN"), LM_EMD_MODE);  // read only: every byte fails
  EXPECT_EQ(wr_u16(1, h), 0);
  EXPECT_EQ(wr_u32(1, h), 0);
  EXPECT_EQ(wr_cstring(g.str("x"), h), 0);
  my_fclose(h);
}

TEST_F(ValueIo, StringRingWrapsAndCutsWhatDoesNotFit) {
  const far_ptr src = xfarmalloc(700);
  const auto copy = [&](const std::string& s) {
    kit::put_far_str(src, s);
    return strpool_copy(src);
  };
  const struct {
    uint16_t cursor;
    size_t length;
    uint16_t at;      // where the copy goes
    size_t kept;      // characters copied
  } cases[] = {
      {0x5700, 10, 0x5700, 10},
      {0x5770, 40, 0x5592, 40},    // 5770h + 41 passes the ring's end
      {0x575C, 40, 0x575C, 40},    // ends exactly at the ring's last byte
      {0x5600, 600, 0x5592, 498},  // longer than the ring
      {0x0000, 5, 0x5592, 5},      // a cursor outside the ring
  };
  for (const auto& c : cases) {
    // Bytes around the ring show whether a copy strays out of it.
    ds_wr8(LM_STR_RING - 1, 0xA5);
    ds_wr8(LM_STR_RING_END, 0x5A);
    ds_wr16(LM_STR_RING_CURSOR, c.cursor);
    const far_ptr r = copy(std::string(c.length, 'q'));
    EXPECT_EQ(r, make_far(cur_dgroup, c.at)) << c.length;
    EXPECT_EQ(kit::far_cstr(r), std::string(c.kept, 'q'));
    EXPECT_EQ(ds_rd16(LM_STR_RING_CURSOR), c.at + c.kept + 1);
    EXPECT_EQ(ds_rd8(LM_STR_RING - 1), 0xA5);
    EXPECT_EQ(ds_rd8(LM_STR_RING_END), 0x5A);
  }
}

TEST_F(ValueIo, CopiesBetweenFarAndNear) {
  const far_ptr far_buf = xfarmalloc(32);
  const uint16_t near_buf = g.str(std::string(31, '.'));

  EXPECT_EQ(fstrcpy_near_src(far_buf, g.str("near")), far_buf);
  EXPECT_EQ(kit::far_cstr(far_buf), "near");

  EXPECT_EQ(strcpy_far_src(near_buf, far_buf), make_far(cur_dgroup, near_buf));
  EXPECT_EQ(g.prog().str_at(near_buf), "near");

  kit::put_far_str(far_buf, "-far");
  EXPECT_EQ(strcat_far_src(near_buf, far_buf), make_far(cur_dgroup, near_buf + 4));
  EXPECT_EQ(g.prog().str_at(near_buf), "near-far");
}

}  // namespace

}  // namespace test_campaign_value_io
