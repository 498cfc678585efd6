// Kit for SNG banks: a bank chunk file written from the format (a bank
// chunk, one chunk per effect sound holding a stored sound resource, an
// optional info chunk of 2 bytes per sound), under synthetic tag paths that
// a test plants at the flight program's three path places.
#pragma once

#include <optional>
#include <vector>

#include "kit/kit_chunk.h"

namespace kit {

// Synthetic tag paths (the program's own texts are data of its image).
inline constexpr const char* SNG_KIT_BANK = "BNK:";
inline constexpr const char* SNG_KIT_SOUND = "BNK:EFF:";
inline constexpr const char* SNG_KIT_INFO = "BNK:INF:";

struct SngBank {
  bool with_bank = true;      // without it, the sounds and info stand at the top
  std::vector<Bytes> sounds;  // sound resources (kit_snd_prog.h sound_resource)
  std::optional<Bytes> info;  // the info chunk's body
};
// The file: BNK: holding the EFF: chunks (each body a stored packed body of
// the resource) and then INF:.
Bytes sng_bank_file(const SngBank& b);
// Writes the three paths at the path places (267Ah, 267Fh, 2688h) of the
// running program's data segment.
void plant_sng_paths();

}  // namespace kit
