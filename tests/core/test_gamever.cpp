/*
 * Checks which sets of byte sizes for INTRO.EXE, LM.EXE and KV.EXE gamever_check accepts, and the
 * exact text it writes for the others. Each test goes through check(), which packs the three sizes
 * into an array, lends a buffer and returns the verdict with the text. An expected text is a
 * diagnosis followed by the long or the short tail, as the short-form flag asks. Spelled-out cases
 * come first; loops over the kit's list of releases then generate the mixed folders. The sizes are
 * plain numbers, so no game files are needed.
 */
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "core/gamever.h"
#include "kit/kit_release.h"

namespace test_core_gamever {

namespace {

// Follows the diagnosis directly, so it brings its own separator: a blank line here, a single
// space in the short form. Both are compared in full, so a change to the wording has to be made
// here too.
const std::string LONG_TAIL =
    "\n\nThis port runs only the CD-ROM version 1.2, which includes Brannock. The floppy releases are separate "
    "builds of the game and can't be used: install the game from the CD-ROM (to C:\\KESTROM\\VRNH) and use that "
    "folder.";
const std::string SHORT_TAIL = " The CD-ROM version 1.2 is needed.";

// `text` stays empty after a pass, because check() then doesn't look at the buffer.
struct Result {
  bool ok;
  std::string text;
};
Result check(long intro, long lm, long kv, bool short_form, size_t size = 1024) {
  long sizes[3] = {intro, lm, kv};
  // The fill is not 0, so the text ends early only where gamever_check itself wrote a terminator.
  std::string buf(size, '\x7F');
  bool ok = gamever_check(sizes, short_form ? 1 : 0, buf.data(), size);
  return {ok, ok ? "" : std::string(buf.c_str())};
}

}  // namespace

// Both forms are tried because the flag may change only the text, never the verdict.
TEST(GameVersion, OnlyTheCdRelease12Passes) {
  EXPECT_TRUE(check(117008, 377136, 494032, false).ok);
  EXPECT_TRUE(check(117008, 377136, 494032, true).ok);
}

TEST(GameVersion, NamesTheReleaseAFolderHolds) {
  struct Case {
    long intro, lm, kv;
    const char* name;
  };
  for (Case c : {Case{62493, 167056, 486480, "the floppy version 1.0"},
                 Case{62525, 167201, 486768, "the floppy version 1.01"},
                 Case{62239, 169732, 488672, "the floppy version 1.2 (or Patch B)"},
                 Case{62780, 175438, 488000, "the Brannock expansion disk"}}) {
    std::string diag = std::string("These are the files of ") + c.name + " of Varnholt.";
    EXPECT_EQ(check(c.intro, c.lm, c.kv, false).text, diag + LONG_TAIL);
    EXPECT_EQ(check(c.intro, c.lm, c.kv, true).text, diag + SHORT_TAIL);
  }
}

TEST(GameVersion, UnknownAndMixedFolders) {
  // None of the three sizes belongs to a release, so the folder counts as unknown, not mixed. The
  // size quoted is the second argument, here 2.
  EXPECT_EQ(check(1, 2, 3, true).text,
            "These are the files of a version of Varnholt this port doesn't know (LM.EXE is 2 bytes, the CD-ROM "
            "version's is 377136)." + SHORT_TAIL);
  EXPECT_EQ(check(-1, -1, -1, true).text,
            "These are the files of a version of Varnholt this port doesn't know (LM.EXE is -1 bytes, the CD-ROM "
            "version's is 377136)." + SHORT_TAIL);
  // Two programs that agree on 1.01 don't outvote the third: one odd file makes the folder mixed.
  EXPECT_EQ(check(117008, 167201, 486768, false).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from the CD-ROM version 1.2, LM.EXE is "
            "from the floppy version 1.01, KV.EXE is from the floppy version 1.01." + LONG_TAIL);
  // A known KV.EXE with unknown or missing companions is mixed too.
  EXPECT_EQ(check(5, -1, 494032, true).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from an unknown version, LM.EXE is from "
            "nowhere (missing), KV.EXE is from the CD-ROM version 1.2." + SHORT_TAIL);
  // An unknown KV.EXE with a known companion.
  EXPECT_EQ(check(62493, 9, 9, true).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from the floppy version 1.0, LM.EXE is "
            "from an unknown version, KV.EXE is from an unknown version." + SHORT_TAIL);
  // A known LM.EXE alone among unknown files: mixed, not an unknown release.
  EXPECT_EQ(check(1, 377136, 3, true).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from an unknown version, LM.EXE is from "
            "the CD-ROM version 1.2, KV.EXE is from an unknown version." + SHORT_TAIL);
  // A file of 0 bytes is there: from an unknown version, not missing.
  EXPECT_EQ(check(0, 377136, 494032, true).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from an unknown version, LM.EXE is from "
            "the CD-ROM version 1.2, KV.EXE is from the CD-ROM version 1.2." + SHORT_TAIL);
  // The supported INTRO.EXE and KV.EXE with a floppy LM.EXE.
  EXPECT_EQ(check(117008, 167201, 494032, true).text,
            "The folder mixes files of differerent versions: INTRO.EXE is from the CD-ROM version 1.2, LM.EXE is "
            "from the floppy version 1.01, KV.EXE is from the CD-ROM version 1.2." + SHORT_TAIL);

  // Each program alone from another release, for every pair of releases,
  // and each program of the supported release one byte longer or shorter
  // (sizes match exactly): mixed, every file named with its own release.
  std::vector<kit::NamedRelease> releases = {{"the CD-ROM version 1.2", kit::kCdRom12}};
  // The supported release stays at index 0, which the last loop relies on for its name.
  releases.insert(releases.end(), std::begin(kit::kOtherReleases), std::end(kit::kOtherReleases));
  // Keeps the order of `files`, so index f means the same program in both.
  auto sizes_of = [](const kit::ReleaseSizes& r) { return std::array<long, 3>{r.intro, r.lm, r.kv}; };
  const char* const files[] = {"INTRO.EXE", "LM.EXE", "KV.EXE"};
  // `f` is the index of the one program that differs. With f = 1 the text says INTRO.EXE is from
  // `base`, LM.EXE from `odd` and KV.EXE from `base`.
  auto expect_mixed = [&](std::array<long, 3> s, int f, const char* base, const char* odd) {
    std::string want = "The folder mixes files of differerent versions:";
    for (int g = 0; g < 3; ++g)
      want += std::string(g == 0 ? " " : ", ") + files[g] + " is from " + (g == f ? odd : base);
    EXPECT_EQ(check(s[0], s[1], s[2], true).text, want + "." + SHORT_TAIL)
        << files[f] << " from " << odd << " among " << base;
  };
  for (const auto& base : releases) {
    for (const auto& other : releases) {
      // Compared by address: a release paired with itself would be a pure folder. Both orders of a
      // pair are tried, so each release is once the majority and once the odd file.
      if (&base == &other) continue;
      for (int f = 0; f < 3; ++f) {
        auto s = sizes_of(base.sizes);
        s[f] = sizes_of(other.sizes)[f];
        expect_mixed(s, f, base.name, other.name);
      }
    }
  }
  for (int f = 0; f < 3; ++f) {
    for (long off : {-1L, 1L}) {
      auto s = sizes_of(kit::kCdRom12);
      s[f] += off;
      expect_mixed(s, f, releases[0].name, "an unknown version");
    }
    // Each program there with 0 bytes.
    auto s = sizes_of(kit::kCdRom12);
    s[f] = 0;
    expect_mixed(s, f, releases[0].name, "an unknown version");
  }
}

TEST(GameVersion, DiagnosisIsCutToTheBuffer) {
  // A buffer of 20 bytes holds 19 characters and the terminator, and "These are the files" is
  // exactly 19 long. Without the terminator the text would come back with 20 characters.
  Result r = check(62493, 167056, 486480, true, 20);
  EXPECT_EQ(r.text, std::string("These are the files").substr(0, 19));
}

}  // namespace test_core_gamever
