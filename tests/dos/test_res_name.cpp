// The flight program's file naming: make_filename and res_name with flat
// data and kind folders, on names planted at the program's own places.
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "dos/res_name.h"
#include "kit/kit_prog.h"

namespace test_dos_res_name {

namespace {

// Each test gets a newly built program image, with both separators planted before its body runs.
// The expected names therefore hold the dot and backslash put there, and a flat setting made by
// one test does not reach the next.
struct ResName : ::testing::Test {
  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_KV}};
  ResName() {
    prog.put_str(KV_EXT_SEPARATOR, ".");
    prog.put_str(KV_KIND_SEPARATOR, "\\");
  }
  void flat(bool on) { ds_wr16(KV_DATA_FLAT, on ? 1 : 0); }
};

// The row "MOON.OLD.X" with "BMP" gives "MOON.BMP", because everything from the first dot on is
// replaced. An empty name and extension still leave the separator.
TEST_F(ResName, MakeFilenameCutsAtTheFirstDot) {
  struct row {
    const char* name;
    const char* ext;
    const char* want;
  } rows[] = {{"PILOT", "DAT", "PILOT.DAT"}, {"MOON.OLD.X", "BMP", "MOON.BMP"}, {".RC", "FNT", ".FNT"}, {"", "", "."}};
  for (const row& r : rows) {
    EXPECT_EQ(make_filename(prog.plant_str(r.name), prog.plant_str(r.ext)), KV_FILENAME_BUF);
    EXPECT_EQ(prog.str_at(KV_FILENAME_BUF), r.want);
  }
}

TEST_F(ResName, FlatDataKeepsTheFileNameElseTheKindFolderLeads) {
  const uint16_t name = prog.plant_str("SKY.PAL"), kind = prog.plant_str("PAL");
  flat(true);
  EXPECT_EQ(res_name(name, kind), KV_FILENAME_BUF);
  EXPECT_EQ(prog.str_at(KV_FILENAME_BUF), "SKY.PAL");
  flat(false);
  // With folders on, the result lies in a second buffer, and the kind serves twice: as the leading
  // folder and as the extension that replaces "OLD".
  EXPECT_EQ(res_name(prog.plant_str("SKY.OLD"), kind), KV_RES_PATH_BUF);
  EXPECT_EQ(prog.str_at(KV_RES_PATH_BUF), "PAL\\SKY.PAL");
}

TEST_F(ResName, ANameFromTheFileNameBufferItself) {
  flat(false);
  // Source and destination overlap here, so the name must survive being rewritten in place.
  prog.put_str(KV_FILENAME_BUF, "DLG.X");
  EXPECT_EQ(res_name(KV_FILENAME_BUF, prog.plant_str("BMP")), KV_RES_PATH_BUF);
  EXPECT_EQ(prog.str_at(KV_RES_PATH_BUF), "BMP\\DLG.BMP");
}

TEST_F(ResName, LongNamesStayInsideTheirBuffers) {
  // Guard bytes at the two end places reveal a write past either buffer.
  ds_wr8(KV_FILENAME_END, 0xA5);
  ds_wr8(KV_RES_PATH_END, 0x5A);
  flat(false);
  const std::string longname(60, 'N');
  res_name(prog.plant_str(longname), prog.plant_str("KINDKIND"));
  EXPECT_EQ(prog.str_at(KV_FILENAME_BUF).size(), 29u);
  // "KINDKIND" and its backslash take 9 characters, so 20 of the name bring the path to 29, the
  // same limit as the bare name; the extension is lost.
  EXPECT_EQ(prog.str_at(KV_RES_PATH_BUF), "KINDKIND\\" + std::string(20, 'N'));
  EXPECT_EQ(ds_rd8(KV_FILENAME_END), 0xA5);
  EXPECT_EQ(ds_rd8(KV_RES_PATH_END), 0x5A);
}

}  // namespace

}  // namespace test_dos_res_name
