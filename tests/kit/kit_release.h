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
