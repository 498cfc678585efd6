// The launcher's settings: defaults, clamps, the settings file itself and
// the stored window position.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <iterator>
#include <map>

#include "kit/kit_launcher.h"
#include "launcher/settings_model.h"
#include "launcher/settings_store.h"

namespace {

// The settings file under a temporary configuration folder.
class SettingsFile : public testing::Test {
 protected:
  // The store keeps settings in memory for the whole process, so it is dropped before and after
  // each test; otherwise one test would read values from another's folder.
  void SetUp() override { ForgetSettingsStore(); }
  void TearDown() override { ForgetSettingsStore(); }
  void Plant(const std::string& ini) { config.write("Varnholt Enhanced/settings.ini", ini); }
  std::string Stored() const { return config.read("Varnholt Enhanced/settings.ini"); }
  kit::TempDir config;
  // This must stay below config, because members are initialised in declaration order and the
  // initialiser reads the folder's path.
  kit::EnvOverride xdg{"XDG_CONFIG_HOME", config.str().c_str()};
};

}  // namespace

TEST(LauncherSettings, MainSettingsDefaultsAndClamps) {
  // An empty table stands for a first start, so each field shows its default.
  const MainSettings d = LoadMainSettings(kit::TableSettings());
  EXPECT_EQ(d.gameFolder, "");
  EXPECT_EQ(d.program, "");
  EXPECT_EQ(d.frameTicks, 16);
  EXPECT_TRUE(d.aspect43);
  EXPECT_EQ(d.scale, 3);
  EXPECT_FALSE(d.fullscreen);
  EXPECT_TRUE(d.sound);

  struct Case {
    const char* ticks;
    const char* scale;
    const char* aspect;
    int wantTicks, wantScale;
    bool want43;
  };
  // Ticks are held to 4..40 and scale to 1..6, so 2 becomes 4 and 99 becomes 40, while scale 9
  // becomes 6. Text that is no number gives the default instead of a limit: "abc" gives scale 3
  // and "x" gives 16 ticks. For the aspect any of the nonzero numbers here, even -1, means true,
  // and an empty text gives the default true.
  const Case cases[] = {
      {"2", "0", "7", 4, 1, true},   {"99", "abc", "0", 40, 3, false}, {"-50", "9", "1", 4, 6, true},
      {"12", "4", "-1", 12, 4, true}, {"x", "", "", 16, 3, true},
  };
  for (const Case& c : cases) {
    const MainSettings s = LoadMainSettings(kit::TableSettings(
        {{"Game/FrameTicks", c.ticks}, {"Game/Scale", c.scale}, {"Game/Aspect43", c.aspect}}));
    EXPECT_EQ(s.frameTicks, c.wantTicks) << c.ticks;
    EXPECT_EQ(s.scale, c.wantScale) << c.scale;
    EXPECT_EQ(s.aspect43, c.want43) << c.aspect;
  }
  // Flags follow the same rule as the aspect: 5 reads as true, 0 as false.
  const MainSettings flags =
      LoadMainSettings(kit::TableSettings({{"Game/Fullscreen", "5"}, {"Game/Sound", "0"}}));
  EXPECT_TRUE(flags.fullscreen);
  EXPECT_FALSE(flags.sound);
}

TEST(LauncherSettings, GroundDotsDefaultsInOptionOrder) {
  const GroundDotSettings d = LoadGroundDots(kit::TableSettings());
  EXPECT_TRUE(d.smooth);
  // The order is that of the command line's dot options, so a swapped pair of defaults shows up at
  // its index.
  const int want[] = {12, 8000, 100, 4096, 25, 40, 2, 60, 3, 60, 35, 8};
  const int got[] = {d.range,      d.altitude,  d.size,  d.fullSizeFrom, d.nearSize,      d.scatter,
                     d.farDensity, d.fade,      d.speckle, d.farBrightness, d.edgeSize, d.maxCoverage};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << i;
  EXPECT_FALSE(LoadGroundDots(kit::TableSettings({{"Graphics/SmoothGroundDots", "0"}})).smooth);
}

TEST(LauncherSettings, EachGroundDotKeyClampsIntoItsOwnField) {
  struct Row {
    const char* key;
    // A pointer to member lets one loop check every row against its own field.
    int GroundDotSettings::*field;
    int min, max;
  };
  const Row rows[] = {
      {"GroundDotsRange", &GroundDotSettings::range, 1, 64},
      {"GroundDotsFade", &GroundDotSettings::fade, 0, 100},
      {"GroundDotsSpeckle", &GroundDotSettings::speckle, 0, 40},
      {"GroundDotsFarBrightness", &GroundDotSettings::farBrightness, 0, 100},
      {"GroundDotsFarDensity", &GroundDotSettings::farDensity, 0, 3},
      {"GroundDotsMaxCoverage", &GroundDotSettings::maxCoverage, 1, 50},
      {"GroundDotsAltitude", &GroundDotSettings::altitude, 0, 30000},
      {"GroundDotsSize", &GroundDotSettings::size, 10, 400},
      {"GroundDotsFullSizeFrom", &GroundDotSettings::fullSizeFrom, 0, 16384},
      {"GroundDotsNearSize", &GroundDotSettings::nearSize, 5, 100},
      {"GroundDotsEdgeSize", &GroundDotSettings::edgeSize, 5, 100},
      {"GroundDotsScatter", &GroundDotSettings::scatter, 0, 100},
  };
  for (const Row& r : rows) {
    // Three probes per row: one above the maximum, one below the minimum and one inside. For the
    // range row, 65 must give 64, 0 must give 1, and 2 must stay 2.
    for (auto [stored, want] : {std::pair{r.max + 1, r.max}, {r.min - 1, r.min}, {r.min + 1, r.min + 1}}) {
      // The expected struct starts with the defaults and changes one field, so comparing whole
      // structs also catches a key that lands in the wrong field.
      GroundDotSettings expected;
      expected.*r.field = want;
      const GroundDotSettings got =
          LoadGroundDots(kit::TableSettings({{std::string("Graphics/") + r.key, std::to_string(stored)}}));
      EXPECT_EQ(got, expected) << r.key << "=" << stored;
    }
  }
  // The example of a hand-edited file: range 100 and size 5.
  const GroundDotSettings d =
      LoadGroundDots(kit::TableSettings({{"Graphics/GroundDotsRange", "100"}, {"Graphics/GroundDotsSize", "5"}}));
  EXPECT_EQ(d.range, 64);
  EXPECT_EQ(d.size, 10);
}

TEST(LauncherSettings, AircraftSizesClamp) {
  EXPECT_EQ(LoadAircraftSizes(kit::TableSettings()), (AircraftSizes{100, 100}));
  EXPECT_EQ(LoadAircraftSizes(kit::TableSettings({{"Aircraft/AircraftSize", "5"}, {"Aircraft/HitBoxSize", "500"}})),
            (AircraftSizes{10, 400}));
  // The two limits differ: the aircraft stops at 100, so 101 is cut, while the hit box may go up
  // to 400. Both start at 10, so 9 is raised.
  EXPECT_EQ(LoadAircraftSizes(kit::TableSettings({{"Aircraft/AircraftSize", "101"}, {"Aircraft/HitBoxSize", "9"}})),
            (AircraftSizes{100, 10}));
  EXPECT_EQ(LoadAircraftSizes(kit::TableSettings({{"Aircraft/AircraftSize", "ten"}})), (AircraftSizes{100, 100}));
}

TEST(LauncherSettings, TypedNumbersAreClampedToTheRow) {
  struct Case {
    const char* text;
    bool ok;
    int want;
  };
  // A row of 10..400.
  const Case cases[] = {
      {"250", true, 250},  {"500", true, 400},      {"5", true, 10},     {"-3", true, 10},
      {" 42 ", true, 42},  {"+7", true, 10},        {"0400", true, 400}, {"99999999999999999999", true, 400},
      {"-99999999999999999999", true, 10},          {"", false, 0},      {"-", false, 0},
      {"abc", false, 0},   {"12a", false, 0},       {"1 2", false, 0},   {"0x20", false, 0},
  };
  // Surrounding blanks, a sign and leading zeros are accepted, and the number is read as decimal:
  // "0400" is 400, not an octal 256. Digits beyond int still count as a number and go to the
  // nearer limit, while a text with anything else in it is refused.
  for (const Case& c : cases) {
    // The value -1 lies outside the row, so finding it afterwards proves that a refused text
    // leaves the output untouched.
    int v = -1;
    EXPECT_EQ(TypedSetting(c.text, 10, 400, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.want : -1) << c.text;
  }
}

TEST(LauncherSettings, WindowPositionText) {
  struct Case {
    const char* text;
    bool ok;
    int x, y;
  };
  // Blanks may stand before either number and text after the second is ignored, but the comma must
  // follow the first number directly, so "100 ,200" fails. A number beyond int is refused here,
  // not clamped, because a clamped position would mean nothing.
  const Case cases[] = {
      {"100,200", true, 100, 200},   {" 100, 200 and more", true, 100, 200}, {"-5,-7", true, -5, -7},
      {"+3,4", true, 3, 4},          {"100", false, 0, 0},                    {"", false, 0, 0},
      {"100 ,200", false, 0, 0},     {"a,b", false, 0, 0},                    {"99999999999,1", false, 0, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(ParseWindowPosition(c.text, &x, &y), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << c.text;
    }
  }
  EXPECT_EQ(FormatWindowPosition(-8, 30), "-8,30");
}

TEST(LauncherSettings, WindowPositionOnADisplay) {
  // One display of 1600 x 1200 at the origin.
  auto on = [](int x, int y) { return x >= 0 && x < 1600 && y >= 0 && y < 1200; };
  // The left corner at 100 and the middle of the top edge at 100 + 250 = 350 are both on the
  // display.
  EXPECT_TRUE(WindowPositionUsable(100, 100, 500, on));
  // The middle of the top edge is off the display, its left corner is on.
  EXPECT_TRUE(WindowPositionUsable(1500, 100, 400, on));
  // The left corner is off, the middle is on.
  EXPECT_TRUE(WindowPositionUsable(-100, 100, 400, on));
  // The corner at 1700 and the middle at 1900 are both beyond the right edge.
  EXPECT_FALSE(WindowPositionUsable(1700, 100, 400, on));
  // The top edge itself is on the display, as 1195 is below 1200, yet just 5 pixels remain under
  // it. The check therefore has to look lower than the window's own y.
  EXPECT_FALSE(WindowPositionUsable(100, 1195, 400, on));
  // Adding half the width to INT_MAX would overflow an int, so the check must cope with the
  // largest values a stored position can hold.
  EXPECT_FALSE(WindowPositionUsable(INT_MAX, INT_MAX, 400, on));
}

TEST_F(SettingsFile, FirstUseMakesTheFolderButNoFile) {
  // A read is enough to create the folder, but the file waits for the first write.
  EXPECT_EQ(ReadInt("Game", "FrameTicks", 16), 16);
  const auto folder = config.path() / "Varnholt Enhanced";
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini"));
  WriteInt("Game", "FrameTicks", 8);
  // The new file holds just the key that was written; defaults that were merely read are not
  // added.
  EXPECT_EQ(Stored(), "[Game]\nFrameTicks=8\n");
}

TEST_F(SettingsFile, BadValuesAreDefaultedOrClamped) {
  Plant(
      "garbage line without equals\n"
      "[Game]\nFrameTicks=abc\nScale=99999999999999999999\nAspect43= 0 \nSound=1x\n"
      "[Graphics]\nGroundDotsRange=4294967296\nGroundDotsFade=-4294967296\nGroundDotsSize=\n"
      "[Keys]\ngear=banana\n");
  // This source reads the planted file, so the same loaders that take a table elsewhere are tested
  // here on real text.
  const StoredSettings in;
  const MainSettings m = LoadMainSettings(in);
  EXPECT_EQ(m.frameTicks, 16);
  EXPECT_EQ(m.scale, 3);  // too large to be a number: the default
  // The blanks around the 0 are trimmed before it is read.
  EXPECT_FALSE(m.aspect43);
  // "1x" is not a number, so the default true applies; the leading 1 is not used.
  EXPECT_TRUE(m.sound);
  const GroundDotSettings d = LoadGroundDots(in);
  EXPECT_EQ(d.range, 64);  // beyond int: as large as can be, then clamped
  // The value is -2^32, which would wrap to 0 in an int as well; the range row above, where
  // wrapping would end at 1 instead of 64, is the one that tells the two apart.
  EXPECT_EQ(d.fade, 0);
  // An empty value counts as missing and gives the default, not 0 raised to the minimum of 10.
  EXPECT_EQ(d.size, 100);
  EXPECT_EQ(LoadAircraftSizes(in), AircraftSizes());  // no Aircraft group
  // The fallback passed by the caller is returned for a value that is no number.
  EXPECT_EQ(ReadInt("Keys", "gear", 0x26), 0x26);
}

TEST_F(SettingsFile, TextsAreStoredAsTheyAre) {
  // The path contains a backslash before n and before t. A store that treated these as escapes
  // would give back a line feed and a tab.
  WriteString("Game", "GameFolder", "C:\\new\\tools");
  WriteString("Game", "Program", "/opt/my games/vrnh-enhanced");
  EXPECT_NE(Stored().find("GameFolder=C:\\new\\tools\n"), std::string::npos) << Stored();
  // Without this the reads below would be answered from memory and say nothing about the file.
  ForgetSettingsStore();
  EXPECT_EQ(ReadString("Game", "GameFolder", ""), "C:\\new\\tools");
  EXPECT_EQ(ReadString("Game", "Program", ""), "/opt/my games/vrnh-enhanced");
  EXPECT_EQ(ReadString("Game", "Missing", "dflt"), "dflt");
}

TEST_F(SettingsFile, ReadAsUtf8WhereABadByteSpoilsOnlyItsValue) {
  // The keys under [Bad] each break UTF-8 in a different way: an overlong form, a surrogate, a
  // code point above U+10FFFF and bytes of a single-byte encoding. The [Windows] value ends in the
  // middle of a character.
  const std::string lines =
      "[Game]\nGameFolder=/spiele/K\xC3\xA4sten\nProgram=/bin/\xE4/vrnh\nFrameTicks=8\xFF\nScale=5\n"
      "[Windows]\nGame=10,20\xC3\n"
      "[Bad]\nOverlong=\xC0\xAF\nSurrogate=\xED\xA0\x80\nBeyond=\xF4\x90\x80\x80\nLatin=gr\xFC\xDF\n";
  Plant("\xEF\xBB\xBF" + lines);  // a byte-order mark is skipped
  EXPECT_EQ(ReadString("Game", "GameFolder", ""), "/spiele/K\xC3\xA4sten");
  EXPECT_EQ(ReadString("Game", "Program", "dflt"), "dflt");
  EXPECT_EQ(ReadInt("Game", "FrameTicks", 16), 16);
  EXPECT_EQ(ReadInt("Game", "Scale", 3), 5);
  // The position before the bad byte would parse on its own, so the whole value has to be dropped,
  // not just its tail.
  EXPECT_EQ(ReadString("Windows", "Game", ""), "");  // not "10,20" followed by anything
  for (const char* key : {"Overlong", "Surrogate", "Beyond", "Latin"})
    EXPECT_EQ(ReadString("Bad", key, "dflt"), "dflt") << key;

  // A write rewrites the file: the other lines keep their bytes, a name in
  // any script is stored in UTF-8.
  const std::string cjk = "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/\xE6\xB8\xB8\xE6\x88\x8F";
  WriteString("Game", "GameFolder", cjk);
  EXPECT_FALSE(SettingsUnsaved());
  // The expected text starts from the lines without the byte-order mark, so a rewrite leaves the
  // mark out.
  std::string want = lines;
  const std::string old = "/spiele/K\xC3\xA4sten";
  want.replace(want.find(old), old.size(), cjk);
  // The undecodable values must come back byte for byte, although reading them gave defaults. The
  // store therefore has to keep the raw lines beside what it decoded.
  EXPECT_EQ(Stored(), want);
  // Reading again from the file shows that the new name was really written and decodes to the same
  // text.
  ForgetSettingsStore();
  EXPECT_EQ(ReadString("Game", "GameFolder", ""), cjk);
}

TEST_F(SettingsFile, UnusableFolderStillGivesDefaultsAndKeepsWrites) {
  // The configuration "folder" is a file: nothing can be created under it.
  const auto blocker = config.write("blocker", "x");
  // This replaces the fixture's folder for the rest of the test with a path that is a plain file.
  kit::setenv_for_test("XDG_CONFIG_HOME", blocker.c_str());
  ForgetSettingsStore();
  EXPECT_EQ(ReadInt("Game", "Scale", 3), 3);
  WriteInt("Game", "Scale", 5);
  // A failed write is reported through this flag, and the value is still kept for later reads.
  EXPECT_TRUE(SettingsUnsaved());
  EXPECT_EQ(ReadInt("Game", "Scale", 3), 5);  // held in memory
  EXPECT_FALSE(std::filesystem::exists(blocker.string() + "/Varnholt Enhanced"));
}

// A settings file whose read fails (here a link to the kernel's memory
// file of this process, whose every read at its start fails) is not an
// empty one: the launcher goes on with the defaults and its writes, said
// unsaved at once, never replace the file.
TEST_F(SettingsFile, AFileWhoseReadFailsIsNeverSavedOver) {
  const auto file = config.path() / "Varnholt Enhanced/settings.ini";
  std::filesystem::create_directories(file.parent_path());
  std::error_code ec;
  std::filesystem::create_symlink("/proc/self/mem", file, ec);
  ASSERT_FALSE(ec) << ec.message();
  ForgetSettingsStore();
  EXPECT_EQ(ReadInt("Game", "Scale", 3), 3);
  // The failed read alone sets the flag, before any write. From here on the file's real content is
  // unknown, so saving over it could destroy settings.
  EXPECT_TRUE(SettingsUnsaved());
  WriteInt("Game", "Scale", 5);
  EXPECT_TRUE(SettingsUnsaved());
  EXPECT_EQ(ReadInt("Game", "Scale", 3), 5);  // held in memory
  ForgetSettingsStore();  // as the launcher closes
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(std::filesystem::read_symlink(file), "/proc/self/mem");
  // Counting the folder's entries also catches a temporary file left next to the link, which the
  // checks on the link itself would miss.
  const auto entries = std::distance(std::filesystem::directory_iterator(file.parent_path()),
                                     std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1);  // nothing written beside it
}

TEST_F(SettingsFile, AWriteThatSavesAfterAFailureSavesEverything) {
  WriteInt("Game", "Scale", 5);
  EXPECT_FALSE(SettingsUnsaved());
  // The file's place taken by a folder: it can't be replaced.
  const auto file = config.path() / "Varnholt Enhanced/settings.ini";
  // The file is removed and an empty folder takes its name. Being empty, it can be removed again
  // below with a plain remove.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  WriteInt("Game", "Sound", 0);
  EXPECT_TRUE(SettingsUnsaved());
  std::filesystem::remove(file);
  // This write succeeds and has to carry more than its own key: Sound failed to reach the disk,
  // and the file that held Scale is gone.
  WriteInt("Game", "Fullscreen", 1);
  EXPECT_FALSE(SettingsUnsaved());
  // Keys stand in the order in which they were first written, so the earlier failure leaves no
  // trace in the layout.
  EXPECT_EQ(Stored(), "[Game]\nScale=5\nSound=0\nFullscreen=1\n");
}

TEST_F(SettingsFile, FolderFollowsTheConfigurationHome) {
  kit::TempDir home;
  kit::EnvOverride homeEnv("HOME", home.str().c_str());
  // A relative or an empty value is ignored and the folder falls back to .config under HOME, as
  // the XDG base directory rules ask.
  for (const char* value : {"relative/config", ""}) {
    kit::setenv_for_test("XDG_CONFIG_HOME", value);
    EXPECT_EQ(SettingsFolder(), home.str() + "/.config/Varnholt Enhanced") << value;
  }
  kit::setenv_for_test("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(SettingsFolder(), home.str() + "/.config/Varnholt Enhanced");
  // Asking for the folder's name also creates it, together with a missing .config above it.
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".config/Varnholt Enhanced"));
}
