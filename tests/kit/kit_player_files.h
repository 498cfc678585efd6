// Kit for the player's files and their table: the image texts that the two
// ILBM picture writers and the view cache need (the IFF identifiers, the
// open modes, the screenshot's name parts, the cache's names), and the
// files of a game folder as a set of relative paths, to tell whether a
// failed write left anything behind.
#pragma once

#include <map>
#include <set>
#include <string>

#include "kit/kit.h"
#include "kit/kit_prog.h"

namespace kit {

// The mission shell's snapshot: "FORM", "ILBM", "BMHD", "CMAP", "BODY" and
// the open mode "wb" at their places of the running shell.
void plant_lm_snap_texts(SynthProgram& p);
// The flight program's screenshot: the same identifiers and mode at its
// places, no install folder, the name's text "SS", its suffix ".LBM" and
// the next number 7.
void plant_kv_shot_texts(SynthProgram& p);
// The view cache: the cockpit kit's texts (its file "VIEWS.DAT" and
// modes among them) and the cockpit "HELLCAT".
void plant_view_cache_texts(SynthProgram& p);

// Every file below the folder, by its path relative to it ("DAT/ROSTER.DAT").
std::set<std::string> files_in(const TempDir& dir);
// Every file below the folder with its bytes, by the same paths: what a
// failure must leave byte for byte.
std::map<std::string, std::string> folder_bytes(const TempDir& dir);

}  // namespace kit
