// Kit for the mission shell's start-up and services: the DOS program's
// file names of the five fonts, the UI parts and insignia sets and the
// default realism file planted where the shell keeps them, the files
// written loose into a game folder (each in the folder of its extension)
// from kit fonts and frames, and an independent writer of name-list files
// (NUL-terminated names and the newline end entry).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_gfx_data.h"

namespace kit {

class LmGame;
class ShellLook;

// The names planted: fonts "SF0" .. "SF4" (slot 4222h first) with
// extension "FNT", parts "PARTS" and insignia "INSIG" with "BMP", the
// default realism file "REALDEF.DAT", the list pieces ("LST" extension,
// "rb", list 1's suffix "B", parent folder ".."), and the module texts of
// the start-up's and the name lists' reports (4C94:0000, 4DE2:0000).
struct ShellStartFiles {
  std::vector<FontSpec> fonts;  // in load order (slot 4222h first)
  int parts_frames = 8, insignia_frames = 8;
};
void plant_shell_start_names(LmGame& g);
// Writes the files loose: FNT/SF<i>.FNT (font i left out when
// skip_font == i), BMP/PARTS.BMP and BMP/INSIG.BMP (left out with
// skip_parts), REALDEF.DAT holding realism when it is not empty.
ShellStartFiles write_shell_start_files(LmGame& g, int skip_font = -1, bool skip_parts = false,
                                        int parts_frames = 8, const Bytes& realism = {});

// The look's five fonts and its UI parts and insignia sets written loose
// under the start-up's file names (with plant_shell_start_names), each font
// under the name whose slot word takes it: a shell started from these files
// draws what the look's model draws.
void write_shell_look_files(LmGame& g, const ShellLook& look);

// A name-list file: each name and a NUL, then the end entry "\n" and a NUL
// (end = false leaves the end entry out).
Bytes namelist_file(const std::vector<std::string>& names, bool end = true);

}  // namespace kit
