#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_png.h"

namespace test_host_snapshot {

namespace {

constexpr int W = 8, H = 5;
constexpr int UNCHANGED = -1;

// The host, headless on a fake clock at 60 Hz, with the test picture as its
// frame source and snapshots going to a temporary folder.
struct Snapshots {
  kit::TempDir out;
  std::unique_ptr<kit::FakeClock> clock;
  std::unique_ptr<kit::HeadlessHost> host;

  explicit Snapshots(std::initializer_list<std::pair<const char*, const char*>> env) {
    for (const char* v : {"VRNH_SNAPSHOT_DIR", "VRNH_SNAPSHOT_MS", "VRNH_SNAPSHOT_FAST", "VRNH_TRACE"})
      kit::setenv_for_test(v, nullptr);
    kit::setenv_for_test("VRNH_SNAPSHOT_DIR", out.str().c_str());
    for (auto [k, v] : env) kit::setenv_for_test(k, v);
    clock = std::make_unique<kit::FakeClock>();
    host = std::make_unique<kit::HeadlessHost>();
    host_test_set_display_rate([] { return 60; });
    kit::install_test_picture(W, H);
  }
  ~Snapshots() {
    host.reset();
    host_test_set_display_rate(nullptr);
  }
  // One pump at ms after the host started; picture >= 0 changes the frame
  // to that test picture, UNCHANGED leaves it.
  void frame(int ms, int picture) {
    kit::FakeClock::set(1'000'000'000ull + static_cast<uint64_t>(ms) * 1'000'000ull);
    if (picture != UNCHANGED) kit::show_test_picture(static_cast<uint32_t>(picture));
    host_pump();
  }
  // Changed frames every step ms from..to (inclusive); picture = time in ms.
  void changing(int from, int to, int step) {
    for (int t = from; t <= to; t += step) frame(t, t);
  }
  std::vector<std::string> files() const { return kit::list_dir(out.str()); }
  // Each numbered PNG in order must hold the given test picture.
  void expect_pictures(const std::vector<int>& pictures) const {
    std::vector<std::string> want;
    for (size_t i = 0; i < pictures.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "snap%04zu.png", i);
      want.push_back(name);
    }
    ASSERT_EQ(files(), want);
    for (size_t i = 0; i < pictures.size(); ++i) {
      auto img = kit::png_read((out.path() / want[i]).string());
      EXPECT_EQ(img.w, W);
      EXPECT_EQ(img.h, H);
      EXPECT_TRUE(img.rgb == kit::test_picture_rgb(static_cast<uint32_t>(pictures[i]), W, H))
          << want[i] << " should hold picture " << pictures[i];
    }
  }
};

TEST(Snapshot, ChangedFramesAreSavedAtTheInterval) {
  Snapshots s({{"VRNH_SNAPSHOT_MS", "100"}});
  s.changing(0, 300, 20);
  s.expect_pictures({0, 100, 200, 300});
}

TEST(Snapshot, IntervalSetting) {
  const std::vector<int> one_second = {0, 1000};
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"250", {0, 500, 980}}, {"abc", one_second}, {"0", one_second},   {"-5", one_second},
      {"", one_second},       {"12x", one_second}, {"inf", one_second}, {"nan", one_second},
      {nullptr, one_second}};
  for (const auto& [ms, want] : cases) {
    SCOPED_TRACE(ms ? ms : "(unset)");
    Snapshots s({{"VRNH_SNAPSHOT_MS", ms}});
    for (int t : {0, 500, 980, 1000}) s.frame(t, t);
    s.expect_pictures(want);
  }
}

// The fast interval applies while the emulated clock lies inside the window,
// both ends included.
TEST(Snapshot, FastIntervalInsideItsSpan) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"0.5-0.7:200", {0, 500, 700}},
      {"0.5-0.7", {0, 500, 600, 700}},
      {"1.2-1.3:0", {0, 1000, 1200, 1300}},
      {"0.7-0.5:0", {0, 1000}}};
  for (const auto& [fast, want] : cases) {
    SCOPED_TRACE(fast);
    Snapshots s({{"VRNH_SNAPSHOT_MS", "1000"}, {"VRNH_SNAPSHOT_FAST", fast}});
    s.changing(0, 1500, 100);
    s.expect_pictures(want);
  }
}

TEST(Snapshot, MalformedFastSettingIsIgnored) {
  for (const char* fast : {"x", "0.5-", "0.5-0.7:", "0.5-0.7:abc", "0.5-0.7:-5", "0.5:0.7", "0.5-0.7:0x",
                           "nan-inf:0", "-:0"}) {
    SCOPED_TRACE(fast);
    Snapshots s({{"VRNH_SNAPSHOT_MS", "1000"}, {"VRNH_SNAPSHOT_FAST", fast}});
    for (int t : {0, 500, 600}) s.frame(t, t);
    s.expect_pictures({0});
  }
}

TEST(Snapshot, UnchangedPictureIsSavedOnlyAfterOneWasAtThePlainInterval) {
  // The fast window covers everything: it speeds up changed frames only.
  Snapshots s({{"VRNH_SNAPSHOT_MS", "100"}, {"VRNH_SNAPSHOT_FAST", "0-100"}});
  for (int t = 0; t <= 500; t += 20) s.frame(t, UNCHANGED);
  EXPECT_TRUE(s.files().empty());

  s.frame(520, 7);                                              // first snapshot
  for (int t = 540; t <= 740; t += 20) s.frame(t, UNCHANGED);   // 620, 720
  // The unchanged rule reads its settings afresh each time.
  kit::setenv_for_test("VRNH_SNAPSHOT_MS", "300");
  for (int t = 760; t <= 1020; t += 20) s.frame(t, UNCHANGED);  // 1020
  kit::setenv_for_test("VRNH_SNAPSHOT_DIR", nullptr);
  for (int t = 1040; t <= 1600; t += 20) s.frame(t, UNCHANGED);  // none
  // Changed frames keep the settings read at the first one (folder, window).
  s.frame(1620, 9);
  s.frame(1640, 11);
  s.expect_pictures({7, 7, 7, 7, 9, 11});
}

TEST(Snapshot, TaggedSnapshotNowComposesFiltersTheTagAndCounts) {
  Snapshots s({{"VRNH_TRACE", "1"}});
  kit::StderrCapture err;
  s.frame(0, 1);  // snap0000 through the changed-frame rule
  kit::show_test_picture(3);
  EXPECT_EQ(host_snapshot_now("..//x y"), 1);
  EXPECT_EQ(host_snapshot_now(nullptr), 1);
  EXPECT_EQ(host_snapshot_now("A_b-9.z"), 1);
  EXPECT_EQ(host_snapshot_now("../"), 1);
  EXPECT_EQ(host_snapshot_now(std::string(300, 'a').c_str()), 1);
  EXPECT_EQ(host_snapshot_now(""), 1);
  // A tag keeps its separator even when nothing of it is left.
  const std::vector<std::string> want = {"snap0000.png", "snap0001_xy.png", "snap0002.png",
                                         "snap0003_A_b-9z.png", "snap0004_.png",
                                         "snap0005_" + std::string(64, 'a') + ".png", "snap0006_.png"};
  EXPECT_EQ(s.files(), want);
  // The picture was composed by the call itself, without a pump.
  EXPECT_TRUE(kit::png_read((s.out.path() / "snap0001_xy.png").string()).rgb == kit::test_picture_rgb(3, W, H));
  EXPECT_NE(err.text().find("[host] snapshot " + s.out.str() + "/snap0001_xy.png\n"), std::string::npos);

  // A change composed by the snapshot still reaches the window.
  kit::show_test_picture(4);
  ASSERT_EQ(host_snapshot_now("t"), 1);
  const uint64_t shown = host_test_presented();
  s.frame(20, UNCHANGED);
  EXPECT_EQ(host_test_presented(), shown + 1);

  kit::setenv_for_test("VRNH_SNAPSHOT_DIR", nullptr);
  EXPECT_EQ(host_snapshot_now("t"), 0);
  EXPECT_EQ(s.files().size(), want.size() + 1);
}

TEST(Snapshot, BmpWhenThePngCannotBeWritten) {
  Snapshots s({});
  std::filesystem::create_directory(s.out.path() / "snap0000.png");
  s.frame(0, 1);
  s.frame(1000, 2);
  EXPECT_EQ(s.files(), (std::vector<std::string>{"snap0000.bmp", "snap0000.png", "snap0001.png"}));
  const std::string bmp = s.out.read("snap0000.bmp");
  ASSERT_GE(bmp.size(), 26u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  auto le32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
                                static_cast<uint8_t>(bmp[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 3])) << 24);
  };
  EXPECT_EQ(le32(18), W);
  EXPECT_EQ(std::abs(le32(22)), H);
  EXPECT_TRUE(kit::png_read((s.out.path() / "snap0001.png").string()).rgb == kit::test_picture_rgb(2, W, H));
}

// Nothing written is not a snapshot: no number is used up and no success is
// reported; the next try waits for the interval.
TEST(Snapshot, UnwritableFolderIsNotCounted) {
  Snapshots s({{"VRNH_SNAPSHOT_MS", "500"}});
  const auto folder = s.out.path() / "later";
  kit::setenv_for_test("VRNH_SNAPSHOT_DIR", folder.c_str());
  s.frame(0, 1);
  EXPECT_EQ(host_snapshot_now("t"), 0);
  std::filesystem::create_directory(folder);
  s.frame(400, 2);  // within the interval of the failed try
  EXPECT_TRUE(kit::list_dir(folder.string()).empty());
  s.frame(500, 3);
  EXPECT_EQ(kit::list_dir(folder.string()), (std::vector<std::string>{"snap0000.png"}));
}

}  // namespace

}  // namespace test_host_snapshot
