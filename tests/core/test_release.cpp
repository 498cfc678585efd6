/*
 * Checks how the runner judges a game folder: whether its three executables are the CD-ROM build,
 * and what the user reads when they are not. Some tests call the check in-process, with a
 * RunnerFolder set up first and kit::fatal_message catching the text it stops with. Others run the
 * whole game through kit::run_game and compare exit status, output and error text. The files are
 * synthetic, written to temporary folders, so relocation and overlay counts in the expected text
 * come from the kit's own description of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/prog.h"
#include "core/release.h"
#include "kit/kit.h"
#include "kit/kit_prog.h"
#include "kit/kit_release.h"

namespace test_core_release {

namespace {

// Follows each size-based diagnosis and comes before the "Game folder:" line. It starts with its
// own blank line, so a diagnosis is joined to it without a separator.
const std::string LONG_TAIL =
    "\n\nThis port runs only the CD-ROM version 1.2, which includes Brannock. The floppy releases are separate "
    "builds of the game and can't be used: install the game from the CD-ROM (to C:\\KESTROM\\VRNH) and use that "
    "folder.";

// Pads to five upper-case digits, so 0x1234 gives "01234", the form in which the report prints
// image lengths.
std::string hex5(unsigned v) {
  char b[32];
  std::snprintf(b, sizeof b, "%05X", v);
  return b;
}

// The report lines the check prints for the synthetic release.
std::string report_lines(const kit::ReleaseFiles& f) {
  // Addresses and lengths are spelled out in the text below, while the counts follow the synthetic
  // files. Each "at" value is the DGROUP segment plus load segment 0200: 17E0 + 0200 = 19E0 for
  // INTRO.EXE.
  const kit::MzExpected intro = kit::mz_expect(f.intro, false), lm = kit::mz_expect(f.lm, false);
  return "INTRO.EXE ok: image 1B310 bytes, " + std::to_string(intro.reloc_count) +
         " relocations, DGROUP 17E0 (at 19E0), BSS DS:242C-348B\n"
         "LM.EXE    ok: image 54930 bytes, " + std::to_string(lm.reloc_count) +
         " relocations, DGROUP 4D08 (at 4F08), BSS DS:40CA-782D\n"
         "KV.EXE    ok: image 728F0 bytes, " + std::to_string(f.kv_flat.reloc_count) +
         " relocations, DGROUP 3EA4 (at 40A4), BSS DS:3AF4-71F7, " + std::to_string(f.kv_flat.overlay_segments) +
         " overlay segments (" + std::to_string(f.kv_flat.stub_entries) + " entries) flattened from " +
         hex5(f.kv_flat.orig_len) + "\n";
}

}  // namespace

TEST(Release, SyntheticCdFolderChecksOut) {
  kit::RunnerFolder folder(progs_release);
  kit::write_cd_release(folder.dir(), /*lower_case=*/true);
  EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }), "(no fatal)");
}

TEST(Release, CheckReportPrintsThreeLinesAndThePacing) {
  kit::TempDir dir;
  const kit::ReleaseFiles f = kit::write_cd_release(dir);
  auto r = kit::run_game({"--check", "--game-dir", dir.str()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, report_lines(f) + "load segment 0200, frame pacing 16 ticks\n");
}

TEST(Release, CheckReportComparesTheFlattenedFlightProgram) {
  kit::TempDir dir, refs;
  const kit::ReleaseFiles f = kit::write_cd_release(dir);
  kit::Bytes ref = kit::flat_reference(f.kv_flat);
  const std::string same = refs.write("same.bin", kit::as_string(ref)).string();
  auto r = kit::run_game({"--check", same, "--game-dir", dir.str(), "--frame-ticks", "9"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string relocs = std::to_string(f.kv_flat.reloc_count);
  EXPECT_EQ(r.out, report_lines(f) + "          vs " + same + ": same size, 0 byte differences, 0 relocation " +
                       "differences (" + relocs + " relocs)\nload segment 0200, frame pacing 9 ticks\n");

  // One byte of the flattened code differs: the check fails.
  const kit::MzFile built = kit::mz_build([&] {
    // Rebuilds the reference from the flattened image and its relocation map, so that the flipped
    // byte is the sole difference and the relocation count stays equal.
    kit::MzProgram s;
    s.image = f.kv_flat.image;
    // XOR with FF changes the byte whatever its value was. The offset lies inside the 728F0-byte
    // image.
    s.image[0x50000] ^= 0xFF;
    // A nonzero map entry marks a relocation at flat offset p, split here into offset and segment:
    // p = 12345h becomes 1234:0005.
    for (uint32_t p = 0; p < f.kv_flat.map.size(); ++p)
      if (f.kv_flat.map[p]) s.relocs.push_back({static_cast<uint16_t>(p & 0xF), static_cast<uint16_t>(p >> 4)});
    return s;
  }());
  const std::string other = refs.write("other.bin", kit::as_string(built.bytes)).string();
  auto bad = kit::run_game({"--check", other, "--game-dir", dir.str()});
  EXPECT_EQ(bad.status, 1);
  // After a failed comparison the report ends here, without the load segment and pacing line that
  // a passing check prints.
  EXPECT_EQ(bad.out, report_lines(f) + "          vs " + other + ": same size, 1 byte differences, 0 relocation " +
                         "differences (" + relocs + " relocs)\n");
  EXPECT_EQ(bad.err, "KV flattening differs from " + other + "\n");

  // A reference of another length.
  kit::MzProgram small;
  small.image.assign(64, 0x90);
  const std::string shorter = refs.write("short.bin", kit::as_string(kit::mz_build(small).bytes)).string();
  auto sized = kit::run_game({"--check", shorter, "--game-dir", dir.str()});
  EXPECT_EQ(sized.status, 1);
  // When the lengths differ, both difference counts are expected to stay 0, although the contents
  // are different too.
  EXPECT_NE(sized.out.find("vs " + shorter + ": SIZE DIFFERS, 0 byte differences, 0 relocation differences (0 relocs)\n"),
            std::string::npos);
}

// An empty argument after --check names the reference: it cannot be read,
// and the check fails as for any reference that cannot be read.
TEST(Release, CheckReportWithAnEmptyReferenceFailsToReadIt) {
  kit::TempDir dir, refs;
  const kit::ReleaseFiles f = kit::write_cd_release(dir);
  const std::string missing = (refs.path() / "missing.bin").string();
  auto gone = kit::run_game({"--check", missing, "--game-dir", dir.str()});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.out, report_lines(f));
  // Has to stop the test on failure: without the path in the message, the erase below would get
  // npos and throw.
  ASSERT_NE(gone.err.find(missing), std::string::npos) << gone.err;

  auto empty = kit::run_game({"--check", "", "--game-dir", dir.str()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, report_lines(f));
  // The expected text is the missing file's message with the path cut out, so this test doesn't
  // depend on the system's wording of the error.
  std::string want = gone.err;
  want.erase(want.find(missing), missing.size());
  EXPECT_EQ(empty.err, want);
}

TEST(Release, OtherReleasesAreNamed) {
  struct Case {
    long intro, lm, kv;
    const char* diagnosis;
  };
  // Sizes alone select the diagnosis. Three sizes of one known release name that release, three
  // unknown ones give the size of LM.EXE, and a mixture lists each file.
  const Case cases[] = {
      {62493, 167056, 486480, "These are the files of the floppy version 1.0 of Varnholt."},
      {62780, 175438, 488000, "These are the files of the Brannock expansion disk of Varnholt."},
      {1000, 2000, 3000,
       "These are the files of a version of Varnholt this port doesn't know (LM.EXE is 2000 bytes, the CD-ROM "
       "version's is 377136)."},
      // An INTRO.EXE of 0 bytes is there (from an unknown version); the
      // known LM.EXE makes the folder mixed.
      {0, 377136, 3,
       "The folder mixes files of differerent versions: INTRO.EXE is from an unknown version, LM.EXE is from the "
       "CD-ROM version 1.2, KV.EXE is from an unknown version."},
  };
  for (const Case& c : cases) {
    kit::RunnerFolder folder(progs_release);
    kit::write_sized(folder.dir(), "INTRO.EXE", c.intro);
    // Written in lower case, yet the messages still call it LM.EXE.
    kit::write_sized(folder.dir(), "lm.exe", c.lm);
    kit::write_sized(folder.dir(), "KV.EXE", c.kv);
    EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }),
              std::string(c.diagnosis) + LONG_TAIL + "\n\nGame folder: " + folder.dir().str());
  }
}

TEST(Release, MixedFolderNamesEachFile) {
  kit::RunnerFolder folder(progs_release);
  kit::write_cd_release(folder.dir());
  // Replaces two files of the complete CD-ROM set with files of floppy 1.01 size; INTRO.EXE keeps
  // its CD-ROM size.
  kit::write_sized(folder.dir(), "LM.EXE", 167201);
  kit::write_sized(folder.dir(), "KV.EXE", 486768);
  EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }),
            "The folder mixes files of differerent versions: INTRO.EXE is from the CD-ROM version 1.2, LM.EXE is "
            "from the floppy version 1.01, KV.EXE is from the floppy version 1.01." + LONG_TAIL +
                "\n\nGame folder: " + folder.dir().str());
}

TEST(Release, MissingFileIsReportedBeforeAnyDiagnosis) {
  kit::RunnerFolder folder(progs_release);
  // Both sizes belong to floppy version 1.0, as in the table above, but without KV.EXE no release
  // is named and the reader's complaint about INTRO.EXE stands alone.
  kit::write_sized(folder.dir(), "INTRO.EXE", 62493);
  kit::write_sized(folder.dir(), "LM.EXE", 167056);
  EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }),
            (folder.dir().path() / "INTRO.EXE").string() + " is not a DOS executable");

  // Takes over as the game folder although the earlier one is still in scope, as the path in the
  // message shows.
  kit::RunnerFolder empty(progs_release);
  EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }),
            "INTRO.EXE not found in the game folder " + empty.dir().str());
  // prog_check_all returns false and leaves the same text in the caller's buffer, where
  // prog_check_release stops the program.
  char msg[1024] = "";
  EXPECT_FALSE(prog_check_all(nullptr, msg, sizeof msg));
  EXPECT_EQ(std::string(msg), "INTRO.EXE not found in the game folder " + empty.dir().str());
}

TEST(Release, SameSizeButWrongSignatureKeepsTheReadersMessage) {
  kit::RunnerFolder folder(progs_release);
  kit::ReleaseFiles f = kit::cd_release();
  // 4D080 is DGROUP segment 4D08 times 16, so this overwrites the byte at DS:2036, where the
  // version text is looked for. The length stays that of the CD-ROM release, so no diagnosis by
  // size replaces the message.
  kit::mz_put(f.lm, 0x4D080 + 0x2036, {'X'});
  folder.dir().write("INTRO.EXE", kit::as_string(kit::mz_build(f.intro).bytes));
  folder.dir().write("LM.EXE", kit::as_string(kit::mz_build(f.lm).bytes));
  folder.dir().write("KV.EXE", kit::as_string(kit::mz_build(f.kv).bytes));
  EXPECT_EQ(kit::fatal_message([] { prog_check_release(); }),
            "LM.EXE is not the expected build (\"Varnholt ver. 1.2\" not at DS:2036)");
}

TEST(Release, GameStartsOnASyntheticCdFolderAndStopsAtTheFirstMissingPiece) {
  kit::TempDir dir;
  kit::write_cd_release(dir);
  auto r = kit::run_game({"--game-dir", dir.str()});
  // A fatal stop exits with 3, unlike the 1 of a failed --check.
  EXPECT_EQ(r.status, 3);
  // The run-time start is the first to touch what the port does not know yet.
  EXPECT_EQ(r.err, "fatal: shared global __last of intro is not ported (its offset is unknown)\n");
}

}  // namespace test_core_release
