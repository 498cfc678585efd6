// The renderer's self-test run through the self-test dispatcher inside a
// synthetic flight program on synthetic shape tables, palette and shade
// file: its lines, the shape and horizon pictures read back through the
// colour map, the depth order, and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_png.h"
#include "kit/kit_r3d.h"
#include "kit/kit_r3d_selftest.h"
#include "world/render3d_test.h"

namespace test_world_render3d_selftest {

namespace {

using namespace kit;

// The newline is part of the expected text, because lines_of keeps it on each line; an output line
// that lost its newline would fail the comparison.
constexpr const char* MATHS_LINE = "render3d math checks: 0 mismatches\n";
constexpr const char* DEPTH_LINE = "render3d depth order check: 0 errors\n";
constexpr int PAGE_PIXELS = 320 * 200;

// The cube's faces in colours 20 and 30 (outline and fill, both forms).
ShapeDef test_cube(int16_t h, uint8_t shift) {
  CubeFaces faces;
  // Both values must be non-zero: the tests count a pixel as drawn when its colour is not 0, and
  // without a palette they expect 20 and 30 again as grey levels.
  faces.colours = {20, 30, 20, 30};
  return cube_shape(h, shift, faces);
}

// Each test calls game() before it touches g, which is null until then. Variables that a test
// changes after SetUp hold for its later runs, so a test can adjust them between game() and run().
struct SelfTest : ::testing::Test {
  TempDir out;
  std::unique_ptr<R3dTestGame> g;
  void SetUp() override {
    // Set afresh for each test, so a shape list, distance or light left in the environment by an
    // earlier test cannot change this one's output.
    setenv_for_test("VRNH_OUT", out.str().c_str());
    setenv_for_test("VRNH_PAL", "TEST.PAL");
    setenv_for_test("VRNH_SHAPES", nullptr);
    setenv_for_test("VRNH_DIST", nullptr);
    setenv_for_test("VRNH_LIGHT", nullptr);
  }
  // Builds the synthetic game for one program with its palette, shades and two tables. The files
  // exist when it returns, so a test can still remove or add some before run().
  void game(int id = PROG_KV) {
    // The new game is constructed before the old one is released. Tests that loop over several
    // games therefore reset g at the end of each round, so that two are not alive at once.
    g = std::make_unique<R3dTestGame>(id);
    g->put_palette("TEST.PAL", r3d_test_dac());
    Bytes shades(256);
    for (size_t i = 0; i < shades.size(); ++i) shades[i] = static_cast<uint8_t>(i & 7);
    g->put_shades(shades);
    g->put_table("CUBE", {test_cube(100, 0)});
    // The self-test prints the radius with the shift applied: 87 << 2 = 348, the value the tests
    // look for in the BIG line.
    g->put_table("BIG", {test_cube(50, 2)});  // radius 87 << 2
  }
  std::string png(const std::string& name) const { return out.str() + "/" + name + ".png"; }
};

// The colour indices of a written picture, checked to be 320 x 200 and
// made only of the colour map's colours.
std::vector<int> picture(const std::string& path) {
  const Image img = png_read(path);
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a wrong size
  // the colours are still returned and counted by the caller.
  EXPECT_EQ(img.w, 320) << path;
  EXPECT_EQ(img.h, 200) << path;
  const std::vector<int> c = colours_of(img.rgb, r3d_test_dac());
  for (const int v : c) {
    EXPECT_GE(v, 0) << path << ": a pixel of no colour of the map";
    // One bad pixel is enough: without the break a wrong palette could report a failure for all
    // 64000 pixels.
    if (v < 0) break;
  }
  return c;
}

// Splits after each newline and keeps it: "a\nb" gives "a\n" and "b". A last line without a
// newline is kept as it is, so it cannot pass for a complete one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', at)) {
    out.push_back(text.substr(at, nl - at + 1));
    at = nl + 1;
  }
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// Pitch and roll in the order the self-test prints them, also used in the picture names. Entries 5
// and 6 must stay the steep climb and dive, which are checked by position below. A larger
// R3D_ATTITUDES would leave null pointers at the end.
const char* const HORIZONS[R3D_ATTITUDES] = {"0_0", "-10_20", "15_-35", "5_70", "-20_120", "70_0", "-70_0"};

// The seven horizon lines with nothing unfilled and their pictures: sky
// colours 70h..7Fh and sea 80h as printed.
void expect_horizons(const std::vector<std::string>& lines, size_t first, const std::string& dir) {
  ASSERT_GE(lines.size(), first + R3D_ATTITUDES);
  const std::regex line(R"(horizon pitch (-?\d+) roll (-?\d+): sky (\d+), sea (\d+), unfilled 0 -> (.*)\n)");
  for (int k = 0; k < R3D_ATTITUDES; ++k) {
    std::smatch m;
    const std::string& l = lines[first + static_cast<size_t>(k)];
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    EXPECT_EQ(m[1].str() + "_" + m[2].str(), HORIZONS[k]);
    const std::string path = dir + "/horizon_" + HORIZONS[k] + ".png";
    EXPECT_EQ(m[5].str(), path);
    const int sky = std::stoi(m[3].str()), sea = std::stoi(m[4].str());
    // With unfilled fixed at 0 in the pattern, the two counts must cover the page; the loop below
    // then counts the picture itself, so the printed numbers and the file are checked against each
    // other.
    EXPECT_EQ(sky + sea, PAGE_PIXELS) << l;
    int pic_sky = 0, pic_sea = 0;
    for (const int c : picture(path)) {
      pic_sky += c >= 0x70 && c <= 0x7F;
      pic_sea += c == 0x80;
    }
    EXPECT_EQ(pic_sky, sky) << l;
    EXPECT_EQ(pic_sea, sea) << l;
  }
  // Level: about half each; 70 degrees up all sky, down all sea.
  EXPECT_NEAR(std::stoi(std::regex_replace(lines[first], std::regex(R"(.*sky (\d+),.*\n)"), "$1")), PAGE_PIXELS / 2, 320);
  EXPECT_NE(lines[first + 5].find("sky 64000, sea 0,"), std::string::npos) << lines[first + 5];
  EXPECT_NE(lines[first + 6].find("sky 0, sea 64000,"), std::string::npos) << lines[first + 6];
}

TEST_F(SelfTest, EveryCheckPassesOnSyntheticTables) {
  game();
  setenv_for_test("VRNH_SHAPES", "CUBE,BIG");
  const R3dTestRun r = g->run();
  EXPECT_EQ(r.fatal, "");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = lines_of(r.out);
  // One maths line, two shape lines, seven horizons and the depth line make 11. It is an ASSERT
  // because the lines are indexed below.
  ASSERT_EQ(lines.size(), 1u + 2u + R3D_ATTITUDES + 1u) << r.out;
  EXPECT_EQ(lines[0], MATHS_LINE);
  const std::pair<const char*, const char*> shapes[] = {{"CUBE", "radius 175, shift 0"}, {"BIG", "radius 348, shift 2"}};
  for (size_t k = 0; k < 2; ++k) {
    const std::string name = shapes[k].first;
    // Draw mode and apparent size may be any number; only the pixel count is captured, to be
    // compared with the picture.
    const std::regex line(name + R"(\.TBL: )" + shapes[k].second + R"(, draw mode \d+, app size \d+, (\d+) pixels -> )" +
                          png(name) + "\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1 + k], m, line)) << lines[1 + k];
    const int printed = std::stoi(m[1].str());
    EXPECT_GT(printed, 0);
    int drawn = 0;
    std::set<int> colours;
    // Colour 0 is the background. The set keeps each drawn colour once, so a wrong colour is
    // reported once and not for every pixel.
    for (const int c : picture(png(name)))
      if (c != 0) {
        ++drawn;
        colours.insert(c);
      }
    EXPECT_EQ(drawn, printed) << name;
    for (const int c : colours) EXPECT_TRUE(c == 20 || c == 30) << name << ": colour " << c;
  }
  expect_horizons(lines, 3, out.str());
  EXPECT_EQ(lines.back(), DEPTH_LINE);
  EXPECT_EQ(list_dir(out.str()).size(), 2u + R3D_ATTITUDES);
}

TEST_F(SelfTest, AMissingTableIsPrintedAndTheOthersStillRender) {
  game();
  // The double blank must not yield an empty name, or an extra line would stand between NOPE and
  // BIG.
  setenv_for_test("VRNH_SHAPES", "CUBE NOPE  BIG");
  const R3dTestRun r = g->run();
  // One table that fails to load is enough for status 4, though the remaining shapes, the horizon
  // and the depth check still run.
  EXPECT_EQ(r.status, 4) << r.out;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1].rfind("CUBE.TBL: radius 175,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "NOPE.TBL: ts_load_table failed\n");
  EXPECT_EQ(lines[3].rfind("BIG.TBL: radius 348,", 0), 0u) << lines[3];
  EXPECT_TRUE(std::filesystem::exists(png("CUBE")));
  EXPECT_TRUE(std::filesystem::exists(png("BIG")));
  EXPECT_FALSE(std::filesystem::exists(png("NOPE")));
  EXPECT_EQ(lines.back(), DEPTH_LINE);
}

TEST_F(SelfTest, BlanksAndCommasNameNoShapeButTheHorizonAndDepthChecksRun) {
  game();
  setenv_for_test("VRNH_SHAPES", " ,, ,\t, ");
  const R3dTestRun r = g->run();
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u + R3D_ATTITUDES + 1u) << r.out;
  EXPECT_EQ(lines[0], MATHS_LINE);
  expect_horizons(lines, 1, out.str());
  EXPECT_EQ(lines.back(), DEPTH_LINE);
  EXPECT_EQ(list_dir(out.str()).size(), size_t{R3D_ATTITUDES});
}

TEST_F(SelfTest, MissingPaletteAndShadeFileArePrintedAndThePicturesAreGrey) {
  game();
  setenv_for_test("VRNH_PAL", "NONE.PAL");
  setenv_for_test("VRNH_SHAPES", "CUBE");
  // game() has just written this file, so it can only be removed here, between game() and run().
  std::filesystem::remove(std::filesystem::path(g->dir()) / "SHADES.DAT");
  const R3dTestRun r = g->run();
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = lines_of(r.out);
  // The palette message reads SIM.PAL, not the NONE.PAL set in VRNH_PAL. Neither missing file
  // changes the status, unlike a missing table.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "SIM.PAL not loaded\n");
  EXPECT_EQ(lines[2], "SHADES.DAT not found\n");
  const Image img = png_read(png("CUBE"));
  // Without a palette the colour index itself becomes the grey level, so index 20 is written as
  // (20, 20, 20). The bound i + 2 keeps the reads within whole pixels.
  for (size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
    ASSERT_EQ(img.rgb[i], img.rgb[i + 1]);
    ASSERT_EQ(img.rgb[i], img.rgb[i + 2]);
    ASSERT_TRUE(img.rgb[i] == 0 || img.rgb[i] == 20 || img.rgb[i] == 30) << int{img.rgb[i]};
  }
}

TEST_F(SelfTest, OutsideTheFlightProgramOnlyTheMathsAndTheRunHint) {
  for (const int id : {PROG_INTRO, PROG_LM}) {
    game(id);
    const R3dTestRun r = g->run();
    EXPECT_TRUE(r.exited) << id;
    EXPECT_EQ(r.status, 4) << id;
    // The whole output is compared, so no shape, horizon or depth line may appear in these
    // programs.
    EXPECT_EQ(r.out, std::string(MATHS_LINE) + "VRNH_TEST=shapes: run KV (--start 3)\n") << id;
    EXPECT_TRUE(list_dir(out.str()).empty());
    g.reset();
  }
}

TEST_F(SelfTest, HostileShapeNamesWriteNothingOutsideTheOutputFolder) {
  game();
  TempDir parent;
  const std::string inner = parent.str() + "/out";
  setenv_for_test("VRNH_OUT", inner.c_str());
  // "a/b" names a table in a folder of the game folder: it loads and its
  // picture is "ab.png" in the output folder. "../x" and ".." load nothing.
  std::filesystem::create_directories(std::filesystem::path(g->dir()) / "A");
  g->put_table("A/B", {test_cube(100, 0)});
  setenv_for_test("VRNH_SHAPES", "a/b ../x ..");
  const R3dTestRun r = g->run();
  // The output folder lies one level down in parent, so a picture written through "../x" would
  // show up here beside "out".
  EXPECT_EQ(list_dir(parent.str()), std::vector<std::string>{"out"});
  std::set<std::string> written;
  for (const std::string& f : list_dir(inner))
    if (f.rfind("horizon_", 0) != 0) written.insert(f);
  EXPECT_NE(r.out.find("a/b.TBL: radius 175,"), std::string::npos) << r.out;
  EXPECT_EQ(written, std::set<std::string>{"ab.png"}) << r.out;
  EXPECT_NE(r.out.find("../x.TBL: ts_load_table failed\n"), std::string::npos) << r.out;
  // The name ".." followed by ".TBL" gives the three dots.
  EXPECT_NE(r.out.find("...TBL: ts_load_table failed\n"), std::string::npos) << r.out;
}

TEST_F(SelfTest, AFartherViewDrawsFewerPixels) {
  game();
  setenv_for_test("VRNH_SHAPES", "CUBE");
  const std::regex pixels(R"(CUBE\.TBL: .*, (\d+) pixels -> )");
  std::vector<int> counts;
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile. The unset distance comes first because the default view is expected to be nearer than
  // 3.
  for (const char* dist : {static_cast<const char*>(nullptr), "3", "6.0"}) {
    setenv_for_test("VRNH_DIST", dist);
    const R3dTestRun r = g->run();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, pixels)) << r.out;
    counts.push_back(std::stoi(m[1].str()));
  }
  EXPECT_GT(counts[0], counts[1]);
  EXPECT_GT(counts[1], counts[2]);
  EXPECT_GT(counts[2], 0);
}

TEST_F(SelfTest, PicturesThatCannotBeCreatedAreSkipped) {
  game();
  // The output folder's place is taken by a file.
  const std::string blocked = out.str() + "/file";
  out.write("file", "x");
  setenv_for_test("VRNH_OUT", blocked.c_str());
  setenv_for_test("VRNH_SHAPES", "CUBE");
  const R3dTestRun r = g->run();
  // A picture that cannot be written is no failure: the line still names its path and the status
  // stays 0.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" pixels -> " + blocked + "/CUBE.png\n"), std::string::npos) << r.out;
  EXPECT_EQ(lines_of(r.out).back(), DEPTH_LINE);
  EXPECT_EQ(list_dir(out.str()), std::vector<std::string>{"file"});
}

// Short of DOS memory: the free memory taken down to one block of a given
// size before the self-test starts. The sizes were found for this fixture
// (the driver's span buffer, the volume and shape tables and the palette
// come out of the same memory in the self-test's own order); what each
// failure prints and that the horizon is then skipped follow the rules.
TEST_F(SelfTest, ShortOfDosMemoryTheHorizonIsSkippedWithItsReason) {
  struct Case {
    uint32_t room;
    const char* shapes;
    bool sky_fails, span_missing;
  } cases[] = {{11500, "CUBE", true, false}, {3000, "", false, true}, {1500, "", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    game();
    setenv_for_test("VRNH_SHAPES", c.shapes);
    // Only this test passes a size to run(); the others leave the free memory as it is.
    const R3dTestRun r = g->run(c.room);
    EXPECT_EQ(r.fatal, "");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 4) << r.out;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines.front(), MATHS_LINE);
    EXPECT_EQ(lines.back(), DEPTH_LINE);
    // A line that is absent gives end(). The last check therefore puts begin() in place of a
    // failure not expected, and the later of the two must be followed by the depth line alone.
    // With 1500 bytes the lines are maths, sky, span, depth, so span + 2 is the end.
    const auto sky = std::find(lines.begin(), lines.end(), "sky_alloc failed\n");
    const auto span = std::find(lines.begin(), lines.end(), "span buffer segment DS:3172 not set\n");
    EXPECT_EQ(sky != lines.end(), c.sky_fails) << r.out;
    EXPECT_EQ(span != lines.end(), c.span_missing) << r.out;
    if (c.sky_fails && c.span_missing) {
      EXPECT_EQ(span, sky + 1) << r.out;
    }
    // Either failure is the horizon's last line: no attitude is drawn.
    EXPECT_EQ(std::max(c.sky_fails ? sky : lines.begin(), c.span_missing ? span : lines.begin()) + 2, lines.end())
        << r.out;
    for (const std::string& f : list_dir(out.str())) EXPECT_NE(f.rfind("horizon_", 0), 0u) << f;
    if (*c.shapes != 0) {
      EXPECT_EQ(lines[1].rfind("CUBE.TBL: radius 175,", 0), 0u) << lines[1];
      EXPECT_TRUE(std::filesystem::exists(png("CUBE")));
    }
    g.reset();
  }
}

// Other characters are dropped, not replaced, so "a/b" becomes "ab" and no separator, drive colon
// or dot can reach the picture's file name.
TEST(Render3dPngStem, KeepsOnlyLettersDigitsUnderscoresAndDashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"F4U", "F4U"}, {"ZERO_52", "ZERO_52"}, {"a-b", "a-b"}, {"../x", "x"}, {"a/b", "ab"}, {"C:\\W.X", "CWX"}, {"..", ""}};
  for (const auto& [in, want] : cases) EXPECT_EQ(r3d_png_stem(in), want) << in;
}

// The result -1 is distinct from the statuses 0 and 4 of a run. The name must match in full:
// "shape" does not select the test called "shapes".
TEST(Render3dSelfTest, NotChosenReturnsMinusOne) {
  for (const char* t : {static_cast<const char*>(nullptr), "", "shape", "fm"}) {
    setenv_for_test("VRNH_TEST", t);
    EXPECT_EQ(render3d_dev_test(), -1) << (t ? t : "(unset)");
  }
}

}  // namespace

}  // namespace test_world_render3d_selftest
