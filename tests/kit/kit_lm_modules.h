// Kit: module files of the mission shell's record tables, written from
// their layout alone (s32 text size, u16 count, the records or elements as
// stored, the text block of NUL-terminated strings), under the names the
// shell opens: the base with the digit 0, the base alone, the base with
// the module digit k. Also the damaged forms the shell must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kit {

// A text block and where each of its strings begins.
struct LmTextBlock {
  std::string bytes;
  std::vector<uint16_t> offsets;
};
LmTextBlock lm_text_block(const std::vector<std::string>& strings);

struct LmModuleFile {
  uint16_t count = 0;
  std::string records;                 // the records or elements as stored
  std::string texts;                   // the text block
  std::optional<int32_t> text_size;    // the stated size; texts.size() when unset
  std::string bytes() const;
};

// The file name of module `module` of base/ext without volumes (the kind
// folder form, "EXT\BASEk.EXT"); module -1 is the base alone.
std::string lm_module_name(const std::string& base, const std::string& ext, int module);
// Writes the file into the game folder; returns its DOS name.
std::string write_lm_module(const TempDir& dir, const std::string& base, const std::string& ext, int module,
                            const std::string& bytes);
void remove_lm_module(const TempDir& dir, const std::string& base, const std::string& ext, int module);

// A test module of 4-byte records {i16 tag, u16 text offset}: record i has
// the tag 100 x module + i and the text "m<module>r<i>", the texts in
// record order. With pad > 0 each text is followed by pad bytes of 'x'.
LmModuleFile lm_tagged_module(int module, uint16_t count, size_t pad = 0);
inline constexpr uint16_t LM_TAGGED_REC_BYTES = 4;
inline int16_t lm_tag(int module, int index) { return static_cast<int16_t>(100 * module + index); }
inline std::string lm_tag_text(int module, int index) {
  return "m" + std::to_string(module) + "r" + std::to_string(index);
}

// Damaged forms of a module file.
enum class LmModuleDamage { HeadCut, TextNegative, TextBeyondFile, RecordsBeyondFile, CountNegative };
std::string lm_damaged_module(LmModuleDamage d);

}  // namespace kit
