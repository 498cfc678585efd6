// DOS directory searches: which names are listed, in which order, with
// which record, and the round robin of the eight search slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "kit/kit_dos.h"

namespace test_dos_dos_find {

namespace {

namespace fs = std::filesystem;

std::string rec_name(kit::DosGame& g, uint16_t rec) { return g.prog().str_at(static_cast<uint16_t>(rec + FIND_NAME)); }

// Every name of one search, or the DOS error of findfirst as "error N".
std::vector<std::string> search(kit::DosGame& g, const std::string& pattern) {
  const uint16_t rec = g.buf(FIND_REC_SIZE);
  uint16_t r = 0;
  if (!dos_findfirst(g.str(pattern), 0, rec, &r)) return {"error " + std::to_string(r)};
  std::vector<std::string> names{rec_name(g, rec)};
  while (dos_findnext(rec, &r)) names.push_back(rec_name(g, rec));
  EXPECT_EQ(r, DOSERR_NO_MORE_FILES);
  return names;
}

using V = std::vector<std::string>;

TEST(DosFindMatch, PatternsMatchBaseAndExtensionApart) {
  const V names = {"A", "AB", "A.DAT", "AB.DAT", "ABC.D", "B.TXT", "README"};
  const struct {
    const char* pattern;
    V want;
  } cases[] = {
      {"*.*", names},
      {"*", names},  // a base ending in '*' takes any extension
      {"A?", {"A", "AB"}},
      {"A", {"A"}},
      {"A.", {"A"}},
      {"*.", {"A", "AB", "README"}},
      {"?.*", {"A", "A.DAT", "B.TXT"}},
      {"*.DAT", {"A.DAT", "AB.DAT"}},
      {"A?.DAT", {"A.DAT", "AB.DAT"}},
      {"A*.*", {"A", "AB", "A.DAT", "AB.DAT", "ABC.D"}},
      {"*.D?", {"ABC.D"}},
      {"*.?", {"A", "AB", "ABC.D", "README"}},  // '?' matches nothing at the end
      {"?B*.*", {"AB", "AB.DAT", "ABC.D"}},
      {"A?C.D", {"ABC.D"}},
      {"AC.D", {}},
  };
  for (const auto& c : cases) {
    V got;
    for (const auto& n : names)
      if (find_match(c.pattern, n.c_str())) got.push_back(n);
    EXPECT_EQ(got, c.want) << c.pattern;
  }
}

TEST(DosFind, ListsOnly83RegularFilesSortedWithTheirRecord) {
  kit::FakeLocalTime clock(0, 2 * 3600);
  kit::DosGame g;
  g.dir().write("zeta.dat", "12345");
  g.dir().write("Alpha", "");
  g.dir().write("B.TXT", "b");
  g.dir().write("longname.text", "x");
  g.dir().write("two.dots.x", "x");
  g.dir().write("ninechars.x", "x");
  g.dir().write("sp ace.x", "x");
  fs::create_directory(g.dir().path() / "DIR.DAT");
  fs::create_directory(g.dir().path() / "SUB");
  const dos_local_tm when{2001, 2, 3, 4, 5, 7};
  kit::set_mtime(g.dir().path() / "zeta.dat", kit::utc_of_local(when, 2 * 3600));

  EXPECT_EQ(search(g, "*.*"), (V{"ALPHA", "B.TXT", "ZETA.DAT"}));

  // The record: marker, slot, archive attribute, time, date, size, name.
  const uint16_t rec = g.buf(FIND_REC_SIZE + 2, 0xEE);
  uint16_t r = 0;
  ASSERT_EQ(dos_findfirst(g.str("zeta.*"), 0x16, rec, &r), 1);
  EXPECT_EQ(ds_rd8(rec + FIND_MARKER), FIND_MARK);
  EXPECT_LT(ds_rd8(rec + FIND_SLOT), DOS_FIND_SLOTS);
  EXPECT_EQ(ds_rd8(rec + 2), 0xEE);  // the rest of the reserved bytes is left alone
  EXPECT_EQ(ds_rd8(rec + FIND_ATTRIB), DOS_ATTR_ARCHIVE);
  EXPECT_EQ(ds_rd16(rec + FIND_TIME), 4 << 11 | 5 << 5 | 3);
  EXPECT_EQ(ds_rd16(rec + FIND_DATE), 21 << 9 | 2 << 5 | 3);
  EXPECT_EQ(ds_rd32(rec + FIND_SIZE), 5u);
  EXPECT_EQ(g.bytes_at(rec + FIND_NAME, FIND_NAME_LEN + 1), std::string("ZETA.DAT\0\0\0\0\0\xEE", 14));

  // A time without a local conversion, or without a DOS date, gives 0.
  kit::FakeLocalTime::fail(true);
  ASSERT_EQ(dos_findfirst(g.str("zeta.*"), 0, rec, &r), 1);
  EXPECT_EQ(ds_rd16(rec + FIND_TIME), 0);
  EXPECT_EQ(ds_rd16(rec + FIND_DATE), 0);
  kit::FakeLocalTime::fail(false);
  kit::set_mtime(g.dir().path() / "zeta.dat", kit::utc_of_local({1979, 12, 31, 23, 0, 0}, 2 * 3600));
  ASSERT_EQ(dos_findfirst(g.str("zeta.*"), 0, rec, &r), 1);
  EXPECT_EQ(ds_rd16(rec + FIND_DATE), 0);
}

TEST(DosFind, FoldersOfThePattern) {
  kit::DosGame g;
  g.dir().write("ROOT.DAT", "");
  g.dir().write("Sub/In.Dat", "");
  g.dir().write("NOTDIR", "");
  const V root = {"NOTDIR", "ROOT.DAT"};
  EXPECT_EQ(search(g, "*.*"), root);
  EXPECT_EQ(search(g, "\\*.*"), root);
  EXPECT_EQ(search(g, "C:*.*"), root);
  EXPECT_EQ(search(g, "C:\\*.*"), root);
  EXPECT_EQ(search(g, "C:\\KESTROM\\VRNH\\*.*"), root);
  EXPECT_EQ(search(g, "sub\\*.dat"), V{"IN.DAT"});
  EXPECT_EQ(search(g, "C:/kestrom/vrnh/sub/*.*"), V{"IN.DAT"});
  EXPECT_EQ(search(g, "nosub\\*.*"), V{"error 3"});
  EXPECT_EQ(search(g, "notdir\\*.*"), V{"error 3"});
  EXPECT_EQ(search(g, "..\\..\\*.*"), root);
  EXPECT_EQ(search(g, "*.XYZ"), V{"error 18"});
}

TEST(DosFind, NamesDifferingOnlyInCaseAreListedOnce) {
  kit::DosGame g;
  g.dir().write("a.dat", "1");
  g.dir().write("A.DAT", "22");
  g.dir().write("b.Dat", "333");
  g.dir().write("B.dat", "4444");
  const uint16_t rec = g.buf(FIND_REC_SIZE);
  uint16_t r = 0;
  ASSERT_EQ(dos_findfirst(g.str("*.*"), 0, rec, &r), 1);
  EXPECT_EQ(rec_name(g, rec), "A.DAT");
  EXPECT_EQ(ds_rd32(rec + FIND_SIZE), 2u);  // the exact spelling, which opening it takes
  ASSERT_EQ(dos_findnext(rec, &r), 1);
  EXPECT_EQ(rec_name(g, rec), "B.DAT");
  EXPECT_EQ(ds_rd32(rec + FIND_SIZE), 4u);  // else the byte-wise smallest spelling
  EXPECT_EQ(dos_findnext(rec, &r), 0);
}

TEST(DosFind, LinksToFilesAreListedLinksToNothingAreNot) {
  kit::TempDir outside;
  outside.write("T.DAT", "target");
  kit::DosGame g;
  fs::create_symlink(outside.path() / "T.DAT", g.dir().path() / "LINK.DAT");
  fs::create_symlink(outside.path() / "none", g.dir().path() / "DANGLE.DAT");
  EXPECT_EQ(search(g, "*.*"), V{"LINK.DAT"});
}

TEST(DosFind, NineSearchesTheNinthReusesTheFirstSlot) {
  kit::DosGame g;
  for (const char* n : {"A1", "A2", "B1", "B2"}) g.dir().write(n, "");
  uint16_t recs[9], r = 0;
  for (int i = 0; i < 9; ++i) {
    recs[i] = g.buf(FIND_REC_SIZE);
    ASSERT_EQ(dos_findfirst(g.str(i == 8 ? "B*" : "A*"), 0, recs[i], &r), 1);
  }
  EXPECT_EQ(ds_rd8(recs[8] + FIND_SLOT), ds_rd8(recs[0] + FIND_SLOT));
  // The first record now continues the ninth search.
  ASSERT_EQ(dos_findnext(recs[0], &r), 1);
  EXPECT_EQ(rec_name(g, recs[0]), "B2");
  EXPECT_EQ(dos_findnext(recs[8], &r), 0);  // and ran it out, freeing the slot
  EXPECT_EQ(r, DOSERR_NO_MORE_FILES);
  // The second search is untouched.
  ASSERT_EQ(dos_findnext(recs[1], &r), 1);
  EXPECT_EQ(rec_name(g, recs[1]), "A2");

  // Records that name no live search.
  const uint16_t bad = g.buf(FIND_REC_SIZE);
  EXPECT_EQ(dos_findnext(bad, &r), 0);
  EXPECT_EQ(r, DOSERR_NO_MORE_FILES);
  ds_wr8(bad + FIND_MARKER, FIND_MARK);
  ds_wr8(bad + FIND_SLOT, DOS_FIND_SLOTS);
  EXPECT_EQ(dos_findnext(bad, &r), 0);
}

}  // namespace

}  // namespace test_dos_dos_find
