// The game-folder check on planted folders, and the path texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/gamever.h"
#include "core/name_match.h"
#include "kit/kit_launcher.h"
#include "launcher/game_folder.h"

namespace fs = std::filesystem;

namespace {

// The short diagnosis of the shared release check for these sizes.
std::string Diagnosis(kit::ReleaseSizes s) {
  // The sizes must stand in the order INTRO, LM, KV. The check is expected to refuse them, so
  // passing a supported release here fails the calling test.
  const long sizes[3] = {s.intro, s.lm, s.kv};
  char msg[512];
  EXPECT_FALSE(gamever_check(sizes, 1, msg, sizeof msg));
  return msg;
}

// Googletest builds a fresh fixture for each test, so folders with the same name in two tests
// don't meet. dir must stay declared before program, whose initialiser plants into it.
class GameFolder : public testing::Test {
 protected:
  kit::TempDir dir;
  std::string program = kit::plant_stand_in_game(dir, "bin/vrnh-enhanced");
};

}  // namespace

TEST(LauncherPaths, TextsAreMadeAbsolute) {
  // An empty text stays empty instead of becoming the base folder. Trailing slashes go, except for
  // the root itself, and ".." is kept in the text, not folded away.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Game", "/home/u/Game"},
      {"my games/vrnh/", "/home/u/my games/vrnh"},
      {"/opt/vrnh//", "/opt/vrnh"},
      {"/", "/"},
      {"../x", "/home/u/../x"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(ResolvePathText(text, "/home/u"), want) << text;
  // A "." step and a trailing slash make no difference to the comparison, but letter case does.
  EXPECT_TRUE(SamePath("/a/./b/", "/a/b"));
  EXPECT_FALSE(SamePath("/a/B", "/a/b"));
  EXPECT_TRUE(HasControlChar("/games/a\nb"));
  EXPECT_TRUE(HasControlChar("tab\there"));
  EXPECT_FALSE(HasControlChar("/games/Varnholt 1.2 (CD)"));
}

TEST_F(GameFolder, SupportedReleaseInAnySpelling) {
  const std::string upper = kit::plant_game_folder(dir, "upper", kit::kCdRom12);
  // The last argument plants the files under lower-case names, so the checks below must find them
  // without an exact match.
  const std::string lower = kit::plant_game_folder(dir, "lower", kit::kCdRom12, true);
  for (const std::string& folder : {upper, lower}) {
    EXPECT_EQ(MissingGameFile(folder), "") << folder;
    EXPECT_EQ(ReleaseProblem(folder), "") << folder;
    const FolderStatus st = CheckFolder(folder, program);
    EXPECT_EQ(st.text, "Found the game's files.");
    EXPECT_FALSE(st.iconShown);
    EXPECT_TRUE(st.playEnabled);
  }
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(FindGameFile(lower, "KV.EXE"), lower + "/kv.exe");
}

TEST_F(GameFolder, OtherReleasesAreRefusedWithTheShortDiagnosis) {
  struct Case {
    const char* names;  // what the diagnosis must name
    kit::ReleaseSizes sizes;
  };
  std::vector<Case> cases;
  for (const kit::NamedRelease& r : kit::kOtherReleases) cases.push_back({r.name, r.sizes});
  // A mixed folder: INTRO.EXE has the floppy size while the other two match the supported release,
  // so one odd file is enough for a refusal.
  cases.push_back({"the floppy version 1.0", {kit::kFloppy10.intro, kit::kCdRom12.lm, kit::kCdRom12.kv}});
  cases.push_back({"LM.EXE is 2 bytes", {1, 2, 3}});  // an unknown release
  // An INTRO.EXE of 0 bytes is there, from an unknown version.
  cases.push_back({"INTRO.EXE is from an unknown version, LM.EXE is from the CD-ROM version 1.2, KV.EXE is from an "
                   "unknown version.",
                   {0, kit::kCdRom12.lm, 3}});
  // The counter gives each case its own folder (g0, g1, ...), so no files are left over from the
  // case before.
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = kit::plant_game_folder(dir, "g" + std::to_string(n++), c.sizes, true);
    // The wanted text comes from the shared check itself. The next two lines pin its wording; the
    // ones after them show that the launcher passes it on unchanged.
    const std::string want = Diagnosis(c.sizes);
    EXPECT_NE(want.find(c.names), std::string::npos) << want;
    EXPECT_TRUE(want.ends_with(" The CD-ROM version 1.2 is needed.")) << want;
    EXPECT_EQ(ReleaseProblem(folder), want);
    const FolderStatus st = CheckFolder(folder, "/nowhere/vrnh-enhanced");  // the folder's problem comes first
    EXPECT_EQ(st.text, want);
    EXPECT_TRUE(st.folderProblem);
    EXPECT_TRUE(st.iconShown);
    EXPECT_FALSE(st.playEnabled);
  }
}

TEST_F(GameFolder, FirstMissingFileIsNamed) {
  struct Case {
    std::vector<std::string> skip;
    const char* missing;
  };
  // The answer follows the checker's own order, not that of the skip list: with SIM2.KSV and
  // INTRO.EXE both gone, INTRO.EXE is named.
  const Case cases[] = {
      {{"SIM2.KSV"}, "SIM2.KSV"},
      {{"SIM2.KSV", "INTRO.EXE"}, "INTRO.EXE"},
      {{"COMMON1.KSV", "SHELL1.KSV"}, "COMMON1.KSV"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = kit::plant_game_folder(dir, "m" + std::to_string(n++), kit::kCdRom12, false, c.skip);
    EXPECT_EQ(MissingGameFile(folder), c.missing);
    const FolderStatus st = CheckFolder(folder, program);
    EXPECT_EQ(st.text, std::string("This folder needs the game's files: ") + c.missing + " is missing.");
    EXPECT_TRUE(st.folderProblem);
    EXPECT_FALSE(st.playEnabled);
  }
  // An empty text and a folder that doesn't exist have no message of their own; they read as a
  // folder where the first file looked for is missing.
  EXPECT_EQ(MissingGameFile(""), "INTRO.EXE");
  EXPECT_EQ(CheckFolder("", program).text, "This folder needs the game's files: INTRO.EXE is missing.");
  EXPECT_EQ(MissingGameFile(dir.str() + "/no such folder"), "INTRO.EXE");
}

TEST_F(GameFolder, MissingProgramOnlyAfterAGoodFolder) {
  const std::string folder = kit::plant_game_folder(dir, "game", kit::kCdRom12);
  const FolderStatus st = CheckFolder(folder, dir.str() + "/nowhere/vrnh-enhanced");
  EXPECT_EQ(st.text, "vrnh-enhanced isn't there.");
  // folderProblem is false although the icon shows and play is off: it tells a fault of the folder
  // from one of the program.
  EXPECT_FALSE(st.folderProblem);
  EXPECT_TRUE(st.iconShown);
  EXPECT_FALSE(st.playEnabled);
  // A folder is not a program.
  EXPECT_EQ(CheckFolder(folder, dir.str() + "/bin").text, "bin isn't there.");
  // An empty box names no file: the state of a missing program, in words.
  const FolderStatus empty = CheckFolder(folder, "");
  EXPECT_EQ(empty.text, "The Program box is empty: choose vrnh-enhanced.");
  EXPECT_FALSE(empty.folderProblem);
  EXPECT_TRUE(empty.iconShown);
  EXPECT_FALSE(empty.playEnabled);
}

TEST_F(GameFolder, TextsWithControlCharactersAreRefused) {
  const std::string folder = kit::plant_game_folder(dir, "game", kit::kCdRom12);
  // No folder of this name exists, so the control character must be looked for before the files;
  // otherwise the text would say that INTRO.EXE is missing.
  FolderStatus st = CheckFolder(folder + "\n[Keys]", program);
  EXPECT_EQ(st.text, "The folder's name contains a control character (such as a line break); it can't be used.");
  EXPECT_FALSE(st.playEnabled);
  st = CheckFolder(folder, program + "\n");
  EXPECT_EQ(st.text, "The program's name contains a control character (such as a line break); it can't be used.");
  EXPECT_TRUE(st.iconShown);
  EXPECT_FALSE(st.playEnabled);
}

TEST_F(GameFolder, RelativeTextsAreTakenFromTheWorkingFolder) {
  kit::plant_game_folder(dir, "rel/game", kit::kCdRom12);
  // The working folder belongs to the whole process. Both statuses are computed while it is
  // changed, because relative texts depend on it at the time of the call, and it is put back
  // before later tests run.
  const fs::path old = fs::current_path();
  fs::current_path(dir.path() / "rel");
  // From rel, "../bin" leads to the program that the fixture planted.
  const FolderStatus good = CheckFolder("game/", "../bin/vrnh-enhanced");
  const FolderStatus bad = CheckFolder("gam", "../bin/vrnh-enhanced");
  fs::current_path(old);
  EXPECT_EQ(good.text, "Found the game's files.");
  EXPECT_TRUE(good.playEnabled);
  EXPECT_EQ(bad.text, "This folder needs the game's files: INTRO.EXE is missing.");
}

TEST_F(GameFolder, FilesAreFoundAsTheGameFindsThem) {
  // Two spellings of INTRO.EXE but not the exact one: the byte-wise smallest
  // ("Intro.exe" before "intro.exe") is the one the game reads.
  for (bool rightOneFirst : {true, false}) {
    const std::string sub = rightOneFirst ? "a" : "b";
    const std::string folder = kit::plant_game_folder(dir, sub, kit::kCdRom12, false, {"INTRO.EXE"});
    // The two files swap sizes between the rounds: first Intro.exe has the right size and
    // intro.exe has 5 bytes, then the other way round.
    kit::plant_sized_file(dir, sub + "/Intro.exe", rightOneFirst ? kit::kCdRom12.intro : 5);
    kit::plant_sized_file(dir, sub + "/intro.exe", rightOneFirst ? 5 : kit::kCdRom12.intro);
    EXPECT_EQ(FindGameFile(folder, "INTRO.EXE"), *name_match_find(folder, "INTRO.EXE"));
    EXPECT_EQ(FindGameFile(folder, "INTRO.EXE"), folder + "/Intro.exe");
    // In the second round a file of the right size is there as intro.exe, yet the folder is
    // refused, since the 5-byte Intro.exe is the one judged.
    EXPECT_EQ(ReleaseProblem(folder).empty(), rightOneFirst);
  }
  // The exact spelling wins over every other.
  const std::string folder = kit::plant_game_folder(dir, "c", kit::kCdRom12, false);
  kit::plant_sized_file(dir, "c/Intro.exe", 5);
  EXPECT_EQ(ReleaseProblem(folder), "");
}
