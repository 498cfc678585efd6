// The flight program's whole-file loader: exactly size x count bytes into
// near memory, and its stops for a file that does not open (line 41) or
// gives fewer bytes (line 43); kv_main's read of the hand-off record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/file_load.h"
#include "dos/kv_main.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_synth.h"

namespace test_dos_file_load {

namespace {

void game_file(const std::string& name, const std::string& bytes) {
  std::ofstream(std::string(host_game_dir()) + "/" + name, std::ios::binary) << bytes;
}

TEST(FileLoad, ReadsExactlySizeTimesCount) {
  kit::SynthFlight f;
  f.prog().put_str(KV_READ_MODE, "rb");
  kit::kv_stdio_start();
  game_file("DATA.BIN", "0123456789");
  const uint16_t buf = f.plant(std::vector<uint8_t>(10, 0xEE));
  const kit::Stop s = f.run([&] { file_load(buf, 3, 2, f.str("DATA.BIN")); });
  EXPECT_EQ(s.fatal, "");
  EXPECT_EQ(f.prog().str_at(buf).substr(0, 6), "012345");
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(buf + 6)), 0xEE);
  // Nothing to read reads nothing, but the file must still open.
  EXPECT_EQ(f.run([&] { file_load(buf, 0, 5, f.str("DATA.BIN")); }).fatal, "");
}

TEST(FileLoad, MissingOrShortFileStops) {
  kit::SynthFlight f;
  f.prog().put_str(KV_READ_MODE, "rb");
  kit::kv_stdio_start();
  game_file("SHORT.BIN", "abc");
  const uint16_t buf = f.plant(std::vector<uint8_t>(8, 0));
  EXPECT_EQ(f.run([&] { file_load(buf, 4, 1, f.str("NONE.BIN")); }).fatal,
            "file_load: assertion at line 41 for NONE.BIN (the module name is not ported)");
  EXPECT_EQ(f.run([&] { file_load(buf, 2, 2, f.str("SHORT.BIN")); }).fatal,
            "file_load: assertion at line 43 for SHORT.BIN (the module name is not ported)");
}

TEST(FileLoad, HandOffRecordOfTheFlightProgram) {
  {  // 13 bytes: byte 1 is the launch mode; the rest lands in sim_in as it is
    kit::KvMainSpec setup;
    setup.sim_in = kit::Bytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};  // one byte too many
    kit::KvMain k(setup);
    const kit::KvMainRun r = k.run();
    ASSERT_EQ(r.code, 2);
    EXPECT_EQ(r.calls.at(2), "vcr_session 1");
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(0x439A + 12)), 12);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(0x439A + 13)), 0);
  }
  {
    kit::KvMainSpec setup;
    setup.sim_in = std::nullopt;
    kit::KvMain k(setup);
    EXPECT_NE(k.run().fatal.find("line 41 for SIM.IN"), std::string::npos);
  }
  {
    kit::KvMainSpec setup;
    setup.sim_in = kit::Bytes(12, 0);
    kit::KvMain k(setup);
    const kit::KvMainRun r = k.run();
    EXPECT_NE(r.fatal.find("line 43 for SIM.IN"), std::string::npos) << r.fatal;
    EXPECT_TRUE(r.calls.empty());
  }
}

}  // namespace

}  // namespace test_dos_file_load
