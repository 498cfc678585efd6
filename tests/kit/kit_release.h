// Synthetic game folders: the supported release's three programs with their
// exact file sizes, image sizes and signature texts (the flight program with
// overlays in the places the system relies on), and files of the sizes of
// the other releases.
#pragma once

#include <string>

#include "kit/kit.h"
#include "kit/kit_mz.h"

namespace kit {

// The file sizes of the supported release.
inline constexpr long CD_INTRO_SIZE = 117008, CD_LM_SIZE = 377136, CD_KV_SIZE = 494032;

// Sizes of INTRO.EXE, LM.EXE and KV.EXE in this order.
struct ReleaseSizes {
  long intro, lm, kv;
};
// The supported release (the CD-ROM version 1.2) and the other releases.
inline constexpr ReleaseSizes kCdRom12{CD_INTRO_SIZE, CD_LM_SIZE, CD_KV_SIZE};
inline constexpr ReleaseSizes kFloppy10{62493, 167056, 486480};
struct NamedRelease {
  const char* name;  // as the diagnosis names it
  ReleaseSizes sizes;
};
inline constexpr NamedRelease kOtherReleases[] = {
    {"the floppy version 1.0", kFloppy10},
    {"the floppy version 1.01", {62525, 167201, 486768}},
    {"the floppy version 1.2 (or Patch B)", {62239, 169732, 488672}},
    {"the Brannock expansion disk", {62780, 175438, 488000}},
};

struct ReleaseFiles {
  MzProgram intro, lm, kv;
  MzExpected kv_flat;  // the flight program flattened, computed from the rules
};

// Builds the three programs of the supported release (from the real
// program table's rows) without writing them.
ReleaseFiles cd_release();
// Writes them into dir under the rows' file names (or lower-case names).
ReleaseFiles write_cd_release(const TempDir& dir, bool lower_case = false);
// An MZ file whose load image and relocations are the flattened flight
// program: what a reference for the check report looks like.
Bytes flat_reference(const MzExpected& flat);
// A file of exactly size bytes (contents do not matter for the size check).
void write_sized(const TempDir& dir, const std::string& name, long size);

}  // namespace kit
