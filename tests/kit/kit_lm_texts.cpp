/*
 * Builds a module text file as a byte string and names its place in the folder. The regular writer
 * computes the offsets and hands over to the raw one, which checks nothing.
 */
#include "kit/kit_lm_texts.h"

namespace kit {

std::string lm_text_file(const std::vector<std::string>& strings) {
  std::vector<uint16_t> offsets;
  std::string chars;
  for (const std::string& s : strings) {
    // Taken before the append and counting each NUL: "ab", "c" get offsets 0 and 3.
    offsets.push_back(static_cast<uint16_t>(chars.size()));
    chars += s;
    chars += '\0';
  }
  return lm_text_file_raw(static_cast<uint16_t>(strings.size()), offsets, chars);
}

std::string lm_text_file_raw(uint16_t count, const std::vector<uint16_t>& offsets, const std::string& chars) {
  std::string b;
  push16(b, count);
  for (uint16_t o : offsets) push16(b, o);
  return b + chars;
}

std::string lm_module_path(const std::string& base, int module, const std::string& ext) {
  return ext + "/" + base + (module >= 0 ? std::to_string(module) : std::string()) + "." + ext;
}

}  // namespace kit
