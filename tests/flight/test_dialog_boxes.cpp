// The dialogs' box and link files: rectangles and links read into the
// items (files written by the kit), a missing link file leaving the links,
// a missing box file stopping with the box loader's report, and short
// files stopping with a message naming the file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "kit/kit_dialogs.h"

namespace test_flight_dialog_boxes {

namespace {

using Rect = std::array<int16_t, 4>;
using Links = std::array<uint8_t, 4>;

const std::vector<Rect> BOX_RECTS = {{10, 20, 30, 40}, {-1, 2, 300, 7}, {5, 6, 7, 8}};
const std::vector<Links> BOX_LINKS = {{0, 2, 0, 1}, {1, 0, 2, 0}, {9, 8, 7, 6}};

struct DialogBoxes : ::testing::Test {
  kit::DialogGame g;
  // Four items, all fields 0 but item 3's x and every link 55, so that
  // what the loader leaves untouched shows.
  far_ptr items = kit::dlg_items({{.links = {55, 55, 55, 55}},
                                  {.links = {55, 55, 55, 55}},
                                  {.links = {55, 55, 55, 55}},
                                  {.x = 77, .links = {55, 55, 55, 55}}});
  std::string link_name(const std::string& base) const { return base + "." + kit::DLG_LINK_EXT; }
};

TEST_F(DialogBoxes, RectanglesThenLinksIntoTheItems) {
  g.put_file("PREFS.BOX", kit::dlg_box_file(BOX_RECTS));
  g.put_file(link_name("PREFS"), kit::dlg_link_file(BOX_LINKS));
  box_load(items, g.str("PREFS.BOX"), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kit::dlg_rect(items, i), BOX_RECTS[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(kit::dlg_links(items, i), BOX_LINKS[static_cast<size_t>(i)]) << i;
  }
  // The item past the count keeps what it had.
  EXPECT_EQ(kit::dlg_rect(items, 3), (Rect{77, 0, 0, 0}));
  EXPECT_EQ(kit::dlg_links(items, 3), (Links{55, 55, 55, 55}));
}

TEST_F(DialogBoxes, WithoutALinkFileTheLinksStay) {
  g.put_file("ALERT.BOX", kit::dlg_box_file(BOX_RECTS));
  box_load(items, g.str("ALERT.BOX"), 2);
  EXPECT_EQ(kit::dlg_rect(items, 1), BOX_RECTS[1]);
  EXPECT_EQ(kit::dlg_links(items, 1), (Links{55, 55, 55, 55}));
  EXPECT_EQ(kit::dlg_rect(items, 2), (Rect{0, 0, 0, 0}));
  // A count below 1 reads nothing.
  box_load(items, g.str("ALERT.BOX"), 0);
  EXPECT_EQ(kit::dlg_rect(items, 0), BOX_RECTS[0]);
}

TEST_F(DialogBoxes, MissingBoxFileEndsWithLine44NamingIt) {
  const kit::Stop s = g.run([&] { box_load(items, g.str("NONE.BOX"), 3); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, std::string(kit::DLG_BOX_MODULE) + ":44 NONE.BOX\n");
}

TEST_F(DialogBoxes, ShortFilesStopNamingTheFile) {
  struct Case {
    size_t box_bytes, link_bytes;  // how much of each file is written (link: SIZE_MAX none)
    std::string fatal;
  };
  const Case cases[] = {
      {23, SIZE_MAX, "box_load: SHORT.BOX holds fewer than 3 records of 8 bytes"},
      {0, SIZE_MAX, "box_load: SHORT.BOX holds fewer than 3 records of 8 bytes"},
      {24, 11, "box_load: SHORT.LNK holds fewer than 3 records of 4 bytes"},
      {24, 12, ""},
  };
  for (const Case& c : cases) {
    kit::Bytes box = kit::dlg_box_file(BOX_RECTS);
    box.resize(c.box_bytes);
    g.put_file("SHORT.BOX", box);
    std::remove((g.f().dir().path() / link_name("SHORT")).c_str());
    if (c.link_bytes != SIZE_MAX) {
      kit::Bytes links = kit::dlg_link_file(BOX_LINKS);
      links.resize(c.link_bytes);
      g.put_file(link_name("SHORT"), links);
    }
    const kit::Stop s = g.run([&] { box_load(items, g.str("SHORT.BOX"), 3); });
    EXPECT_EQ(s.fatal, c.fatal) << c.box_bytes << "/" << c.link_bytes;
  }
}

}  // namespace

}  // namespace test_flight_dialog_boxes
