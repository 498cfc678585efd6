/*
 * Tells which release a game folder holds by looking up each program's byte size in a fixed table.
 * The three lookups are then compared: full agreement names one release, three failures mean an
 * unknown version, and anything else is reported file by file as a mixture. Only agreement on the
 * supported row succeeds; the other outcomes build a diagnosis that is wrapped in the short or
 * long advice.
 */
#include "core/gamever.h"

#include <cstdio>
#include <cstring>

const char* const gamever_file_names[GAMEVER_FILES] = {"INTRO.EXE", "LM.EXE", "KV.EXE"};

namespace {

struct release {
  const char* name;
  long sizes[GAMEVER_FILES];
};
constexpr int SUPPORTED = 0;
// A row's index is its release number, so SUPPORTED must keep pointing at the CD-ROM row. Sizes
// stand in the order of gamever_file_names, and no size repeats within a column, so a match is
// unique.
constexpr release RELEASES[] = {
    {"the CD-ROM version 1.2", {117008, 377136, 494032}},
    {"the floppy version 1.0", {62493, 167056, 486480}},
    {"the floppy version 1.01", {62525, 167201, 486768}},
    {"the floppy version 1.2 (or Patch B)", {62239, 169732, 488672}},
    {"the Brannock expansion disk", {62780, 175438, 488000}},
};
constexpr int RELEASE_COUNT = static_cast<int>(sizeof RELEASES / sizeof RELEASES[0]);
constexpr size_t DIAGNOSIS_MAX = 256;

// The release whose file number f has this size, or -1.
int release_of(int f, long size) {
  if (size < 0) return -1;
  for (int r = 0; r < RELEASE_COUNT; ++r)
    if (RELEASES[r].sizes[f] == size) return r;
  return -1;
}

// Appends text to a diagnosis of at most DIAGNOSIS_MAX - 1 characters;
// false once it is full.
bool append(char* d, const char* text) {
  size_t used = std::strlen(d);
  if (used + 1 >= DIAGNOSIS_MAX) return false;
  int n = std::snprintf(d + used, DIAGNOSIS_MAX - used, "%s", text);
  // A text that reaches 255 characters counts as full even if nothing was cut.
  return n >= 0 && used + static_cast<size_t>(n) < DIAGNOSIS_MAX - 1;
}

}  // namespace

bool gamever_check(const long sizes[GAMEVER_FILES], int short_form, char* msg, size_t msg_size) {
  int rel[GAMEVER_FILES];
  for (int f = 0; f < GAMEVER_FILES; ++f) rel[f] = release_of(f, sizes[f]);
  const int kv = rel[2];

  char d[DIAGNOSIS_MAX] = "";
  // Sizes 117008, 377136 and 486480 give releases 0, 0 and 1, which fails here and ends in the
  // mixed branch.
  if (kv >= 0 && rel[0] == kv && rel[1] == kv) {
    // Success leaves msg untouched.
    if (kv == SUPPORTED) return true;
    std::snprintf(d, sizeof d, "These are the files of %s of Varnholt.", RELEASES[kv].name);
  } else if (kv < 0 && rel[0] < 0 && rel[1] < 0) {
    std::snprintf(d, sizeof d,
                  "These are the files of a version of Varnholt this port doesn't know (LM.EXE is %ld bytes, "
                  "the CD-ROM version's is %ld).",
                  sizes[1], RELEASES[SUPPORTED].sizes[1]);
  } else {
    std::snprintf(d, sizeof d, "The folder mixes files of differerent versions:");
    bool room = true;
    for (int f = 0; f < GAMEVER_FILES && room; ++f) {
      const char* from = sizes[f] < 0 ? "nowhere (missing)" : rel[f] >= 0 ? RELEASES[rel[f]].name : "an unknown version";
      char part[DIAGNOSIS_MAX];
      std::snprintf(part, sizeof part, "%s %s is from %s", f == 0 ? "" : ",", gamever_file_names[f], from);
      room = append(d, part);
    }
    if (room) append(d, ".");
  }
  if (short_form)
    std::snprintf(msg, msg_size, "%s The CD-ROM version 1.2 is needed.", d);
  else
    std::snprintf(msg, msg_size,
                  "%s\n\nThis port runs only the CD-ROM version 1.2, which includes Brannock. The floppy releases "
                  "are separate builds of the game and can't be used: install the game from the CD-ROM (to "
                  "C:\\KESTROM\\VRNH) and use that folder.",
                  d);
  return false;
}
