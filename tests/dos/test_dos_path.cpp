// The DOS path mapping: components, case-insensitive matching, and the
// guarantee that no DOS name reaches a host file outside the game folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "kit/kit_dos.h"

namespace test_dos_dos_path {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> components(const std::string& path, int* n_out = nullptr) {
  std::string comps[DOS_MAX_COMPONENTS];
  const int n = dos_components(path.c_str(), comps);
  if (n_out) *n_out = n;
  return n < 0 ? std::vector<std::string>{} : std::vector<std::string>(comps, comps + n);
}

using V = std::vector<std::string>;

TEST(DosComponents, SplitsInsideTheGameFolder) {
  const std::string c70(70, 'c');
  struct Case {
    std::string path;
    V want;
  };
  const Case cases[] = {
      {"c:/kestrom/vrnh/Pilots/a.plt", {"Pilots", "a.plt"}},
      {"\\PILOTS\\A.PLT", {"PILOTS", "A.PLT"}},
      {"pilots\\..\\pilots\\.\\a.plt", {"pilots", "a.plt"}},
      {"\\\\a\\\\\\b\\", {"a", "b"}},  // runs of '\' count as one
      {"..\\..\\x", {"x"}},             // ".." at the top does nothing
      {"C:\\..\\x", {"x"}},
      {"\\KESTROM\\VRNH\\..\\..\\x", {"x"}},
      {"\\KESTROM\\VRNHX\\a", {"KESTROM", "VRNHX", "a"}},  // the prefix needs '\' or the end
      {"d:\\kestrom\\vrnh", {}},
      {"/etc/passwd", {"etc", "passwd"}},
      {"x:y\\z", {"y", "z"}},  // a leading drive only
      {"a\\x:y", {"a", "x:y"}},
      {"1:x", {"1:x"}},  // not a drive letter
      {c70, {c70.substr(0, 63)}},
      {"a\\b\\c\\d\\e\\f\\g\\h", {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"a\\b\\c\\d\\e\\f\\g\\h\\..\\i", {"a", "b", "c", "d", "e", "f", "g", "i"}},
  };
  for (const Case& c : cases) {
    int n = 0;
    EXPECT_EQ(components(c.path, &n), c.want) << c.path;
    EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.path;
  }
  int n = 0;
  components("a\\b\\c\\d\\e\\f\\g\\h\\i", &n);
  EXPECT_EQ(n, -1);
  // Only the first 255 characters count: a ninth component past them is not seen.
  components(std::string(250, 'a') + "\\b\\c\\d\\e\\f\\g\\h\\i", &n);
  EXPECT_EQ(n, 3);
}

TEST(DosHostPath, ThreeSpellingsNameOneFileInItsOwnSpelling) {
  kit::DosGame g;
  g.dir().write("Pilots/A.plt", "pilot");
  const std::string want = (g.dir().path() / "Pilots" / "A.plt").string();
  for (const char* p : {"c:/kestrom/vrnh/Pilots/a.plt", "\\PILOTS\\A.PLT", "pilots\\..\\pilots\\.\\a.plt"})
    EXPECT_EQ(dos_host_path(p, false).value_or("none"), want) << p;
  EXPECT_FALSE(dos_host_path("\\", false));
  EXPECT_FALSE(dos_host_path("C:\\KESTROM\\VRNH", false));
  EXPECT_FALSE(dos_host_path("pilots\\missing.plt", false));
  EXPECT_FALSE(dos_host_path("a\\b\\c\\d\\e\\f\\g\\h\\i", true));
}

TEST(DosHostPath, EntriesDifferingOnlyInCaseResolveTheSameWayEveryTime) {
  kit::DosGame g;
  g.dir().write("data.DAT", "1");
  g.dir().write("Data.dat", "2");
  g.dir().write("DATA.dat", "3");
  const auto at = [&](const char* n) { return (g.dir().path() / n).string(); };
  EXPECT_EQ(*dos_host_path("Data.dat", false), at("Data.dat"));  // the exact spelling
  EXPECT_EQ(*dos_host_path("DATA.DAT", false), at("DATA.dat"));  // else the byte-wise smallest
  EXPECT_EQ(*dos_host_path("data.dat", true), at("DATA.dat"));
}

TEST(DosHostPath, CreateAppendsTheMissingLastNameInUpperCase) {
  kit::DosGame g;
  fs::create_directory(g.dir().path() / "Sub");
  const std::string c70(70, 'c');
  EXPECT_EQ(*dos_host_path("sub\\new.dat", true), (g.dir().path() / "Sub" / "NEW.DAT").string());
  EXPECT_EQ(*dos_host_path(c70.c_str(), true), (g.dir().path() / std::string(63, 'C')).string());
  EXPECT_FALSE(dos_host_path("nosub\\new.dat", true));  // the folder must exist
  g.dir().write("FILE", "");
  EXPECT_FALSE(dos_host_path("file\\new.dat", true));  // ... and be a folder
}

// A folder's listing is kept between look-ups while the folder's time is
// unchanged and settled: a new entry moves the time and is found; a file
// system that does not move it still sees what this program creates,
// renames or removes; a folder changed within the last moments is read
// again every time.
TEST(DosHostPath, KeptFolderListingsNeverHideAChange) {
  kit::DosGame g;
  const fs::path sub = g.dir().path() / "Sub";
  fs::create_directory(sub);
  g.dir().write("Sub/Old.dat", "old");
  const auto settle = [&sub] { fs::last_write_time(sub, fs::file_time_type::clock::now() - std::chrono::hours(1)); };
  settle();
  EXPECT_FALSE(dos_host_path("sub\\new.dat", false));  // read and kept
  EXPECT_EQ(*dos_host_path("sub\\OLD.DAT", false), (sub / "Old.dat").string());

  // A new entry moves the folder's time.
  g.dir().write("Sub/New.dat", "new");
  EXPECT_EQ(*dos_host_path("sub\\new.dat", false), (sub / "New.dat").string());

  // A folder whose time stays put: an entry made by someone else is not
  // seen while the listing is kept ...
  settle();
  EXPECT_FALSE(dos_host_path("sub\\other.dat", false));
  const auto kept_time = fs::last_write_time(sub);
  g.dir().write("Sub/Other.dat", "x");
  fs::last_write_time(sub, kept_time);
  EXPECT_FALSE(dos_host_path("sub\\other.dat", false));
  // ... but every file this program makes drops the kept listings.
  EXPECT_EQ(*dos_host_path("sub\\made.dat", true), (sub / "MADE.DAT").string());
  fs::last_write_time(sub, kept_time);
  EXPECT_EQ(*dos_host_path("sub\\other.dat", false), (sub / "Other.dat").string());
  uint16_t r = 0;
  ASSERT_EQ(dos_unlink(g.str("sub\\old.dat"), &r), 1);
  fs::last_write_time(sub, kept_time);
  EXPECT_FALSE(dos_host_path("sub\\OLD.DAT", false));
}

// Every way a DOS name could point outside the game folder either stays
// inside it or fails with a DOS error; the folder beside it is never touched.
TEST(DosPathAttack, NoNameReachesOutsideTheGameFolder) {
  kit::TempDir outside;
  outside.write("x", "secret");
  outside.write("sub/x", "secret");
  kit::DosGame g;
  const std::string before = kit::folder_listing(outside.path());
  const std::string out_leaf = outside.path().filename().string();
  std::string out_abs = outside.str();
  std::string out_back = out_abs;
  for (char& c : out_back)
    if (c == '/') c = '\\';

  // The path; what dos_creat does: the name it makes in the game folder, or its DOS error.
  struct Case {
    std::string path;
    std::string made;
    uint16_t error;
  };
  const Case cases[] = {
      {"..\\..\\x", "X", 0},
      {"C:\\..\\x", "X", 0},
      {"\\KESTROM\\VRNH\\..\\..\\x", "X", 0},
      {"..\\" + out_leaf + "\\x", "", 3},
      {"..\\" + out_leaf + "\\sub\\..\\x", "", 3},
      {out_abs + "/x", "", 3},
      {out_back + "\\x", "", 3},
      {"\\\\?\\" + out_back + "\\x", "", 3},
      {"x:y", "Y", 0},  // a drive
      {"ab:c", "", 3},
      {"sub\\x:y", "", 3},
      {"a\x01" "b", "", 3},
      {"tab\tname", "", 3},
      {"a*", "", 3},
      {"a?b", "", 3},
      {"a\"b", "", 3},
      {"a<b", "", 3},
      {"a>b", "", 3},
      {"a|b", "", 3},
      {"trail.", "", 3},
      {"trail ", "", 3},
      {"...", "", 3},
      {"COM1", "", 5},
      {"com9.txt", "", 5},
      {"LPT1", "", 5},
      {"lpt5.dat", "", 5},
      {"COM1 .TXT", "", 5},
      {"CLOCK$", "", 5},
      {"clock$.dat", "", 5},
      {"conout$", "", 5},
      {"COM10", "COM10", 0},
      {"LPT", "LPT", 0},
  };
  for (const Case& c : cases) {
    const uint16_t p = g.str(c.path);
    uint16_t r = 0;
    const int ok = dos_creat(p, 0, &r);
    if (c.error == 0) {
      ASSERT_EQ(ok, 1) << c.path;
      EXPECT_TRUE(fs::exists(g.dir().path() / c.made)) << c.path;
      uint16_t ignored = 0;
      dos_close(r, &ignored);
    } else {
      EXPECT_EQ(ok, 0) << c.path;
      EXPECT_EQ(r, c.error) << c.path;
    }
    // Nothing else may reach outside either.
    dos_open(p, 2, &r);
    dos_getattr(p, &r);
    dos_unlink(p, &r);
    dos_chdir(p, &r);
    const uint16_t keep = g.str("KEEP");
    g.dir().write("KEEP", "k");
    dos_rename(keep, p, &r);
  }
  EXPECT_EQ(kit::folder_listing(outside.path()), before);
  // Every name the mapping made is a plain entry of the game folder.
  for (const auto& e : fs::recursive_directory_iterator(g.dir().path()))
    EXPECT_EQ(e.path().parent_path(), g.dir().path()) << e.path();
}

TEST(DosPathLinks, LinksInsideTheFolderAreFollowedNeverCreated) {
  kit::TempDir outside;
  outside.write("shared/F.TXT", "far");
  outside.write("T.DAT", "target");
  kit::DosGame g;
  fs::create_directory_symlink(outside.path() / "shared", g.dir().path() / "LINKDIR");
  fs::create_symlink(outside.path() / "T.DAT", g.dir().path() / "LINK.DAT");
  fs::create_symlink(outside.path() / "nothing.dat", g.dir().path() / "DANGLE.DAT");

  // Reading through both links.
  const uint16_t buf = g.buf(16);
  uint16_t h = 0, n = 0;
  ASSERT_EQ(dos_open(g.str("linkdir\\f.txt"), 0, &h), 1);
  ASSERT_EQ(dos_read(h, make_far(cur_dgroup, buf), 16, &n), 1);
  EXPECT_EQ(g.bytes_at(buf, n), "far");
  ASSERT_EQ(dos_open(g.str("link.dat"), 0, &h), 1);
  ASSERT_EQ(dos_read(h, make_far(cur_dgroup, buf), 16, &n), 1);
  EXPECT_EQ(g.bytes_at(buf, n), "target");

  // A link to nothing is not created through.
  uint16_t r = 0;
  EXPECT_EQ(dos_creat(g.str("dangle.dat"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(outside.path() / "nothing.dat"));
  // Renaming onto a name makes a plain file, not a link.
  g.dir().write("A.DAT", "a");
  ASSERT_EQ(dos_rename(g.str("a.dat"), g.str("b.dat"), &r), 1);
  EXPECT_FALSE(fs::is_symlink(g.dir().path() / "B.DAT"));
}

}  // namespace

}  // namespace test_dos_dos_path
