// Kit for the mission shell's text files: an independent writer of module
// text files {u16 count, u16 offsets[count] relative to the file's own
// characters, the characters} and of their damaged forms, and the place in
// the game folder where the shell looks for a module's file when no volume
// is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_bytes.h"

namespace kit {

// A text file of these strings, each with its NUL, one after another.
std::string lm_text_file(const std::vector<std::string>& strings);
// A text file exactly as given: the count word, the offsets (as many as
// given, whatever the count says) and the characters. Damaged forms:
// offsets beyond the characters, fewer offsets than the count, characters
// without a final NUL.
std::string lm_text_file_raw(uint16_t count, const std::vector<uint16_t>& offsets, const std::string& chars);

// The game-folder path of module `module` of base/ext as the shell names
// it with no volume open (module -1: the base name alone):
// EXT/BASE<module>.EXT.
std::string lm_module_path(const std::string& base, int module, const std::string& ext);
// Writes a module's file there (inline: the fuzz targets use this kit
// without the temporary folders).
inline void lm_write_module(const TempDir& dir, const std::string& base, int module, const std::string& ext,
                            const std::string& bytes) {
  dir.write(lm_module_path(base, module, ext), bytes);
}

}  // namespace kit
