// A data module's end day: read from its file once and cached, read again
// on demand; a missing or short file stops the shell naming the file.
#include <gtest/gtest.h>

#include <string>

#include "campaign/data_files.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_stdio.h"

namespace test_campaign_enddate {

namespace {

struct EndDate : ::testing::Test {
  kit::LmGame g;
  EndDate() {
    kit::plant_free_streams();  // the shell game has only the console streams
    kit::plant_lm_enddate_names();
    ds_wr16(LM_MODULE_END_DAY, 0);
  }
};

TEST_F(EndDate, TheCacheAnswersUntilForced) {
  kit::write_lm_enddate_file(g, 3, 0x1234);
  kit::write_lm_enddate_file(g, 5, 0x0777);
  EXPECT_EQ(enddate_get(3, 0), 0x1234);
  EXPECT_EQ(ds_rd16(LM_MODULE_END_DAY), 0x1234);
  kit::write_lm_enddate_file(g, 3, 0x2222);
  EXPECT_EQ(enddate_get(3, 0), 0x1234);
  // The cache does not know its module: another module's call answers it.
  EXPECT_EQ(enddate_get(5, 0), 0x1234);
  EXPECT_EQ(enddate_get(5, 1), 0x0777);
  EXPECT_EQ(enddate_get(3, 1), 0x2222);
}

TEST_F(EndDate, MissingOrShortFilesStopNamingTheFile) {
  const kit::LmStop missing = kit::lm_stop([] { enddate_get(4, 1); });
  EXPECT_EQ(missing.module + ":" + std::to_string(missing.line), "M4DE1.C:115");
  EXPECT_NE(missing.note.find("END4.DAT"), std::string::npos) << missing.note;
  ds_wr16(LM_MODULE_END_DAY, 99);
  g.dir().write(kit::lm_enddate_file(2), "\x05");
  const kit::LmStop shrt = kit::lm_stop([] { enddate_get(2, 1); });
  EXPECT_EQ(shrt.line, 115);
  EXPECT_NE(shrt.note.find("END2.DAT"), std::string::npos) << shrt.note;
  EXPECT_EQ(ds_rd16(LM_MODULE_END_DAY), 99);
}

}  // namespace

}  // namespace test_campaign_enddate
