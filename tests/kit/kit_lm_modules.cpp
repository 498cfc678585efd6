/*
 * Builds module files in memory as a header, records and a text block, and writes them to or
 * removes them from the game folder. Records refer to their texts by offset, so the text block is
 * laid out first and its offsets go into the records. Damaged files start from a good tagged
 * module and have one property spoiled.
 */
#include "kit/kit_lm_modules.h"

#include <filesystem>

#include "kit/kit_bytes.h"

namespace kit {

// An offset is the block's length before its string is added: "ab" and "c" start at 0 and 3, the
// NUL included.
LmTextBlock lm_text_block(const std::vector<std::string>& strings) {
  LmTextBlock b;
  for (const std::string& s : strings) {
    b.offsets.push_back(static_cast<uint16_t>(b.bytes.size()));
    b.bytes += s;
    b.bytes += '\0';
  }
  return b;
}

std::string LmModuleFile::bytes() const {
  std::string b;
  // A set text_size replaces only the stated size; the texts themselves are still written in full.
  push32(b, static_cast<uint32_t>(text_size.value_or(static_cast<int32_t>(texts.size()))));
  push16(b, count);
  return b + records + texts;
}

std::string lm_module_name(const std::string& base, const std::string& ext, int module) {
  return ext + "\\" + base + (module >= 0 ? std::to_string(module) : "") + "." + ext;
}

namespace {
// Same name as lm_module_name but with a forward slash, for the host's file system.
std::string lmmod_host_rel(const std::string& base, const std::string& ext, int module) {
  return ext + "/" + base + (module >= 0 ? std::to_string(module) : "") + "." + ext;
}
}  // namespace

std::string write_lm_module(const TempDir& dir, const std::string& base, const std::string& ext, int module,
                            const std::string& bytes) {
  dir.write(lmmod_host_rel(base, ext, module), bytes);
  return lm_module_name(base, ext, module);
}

void remove_lm_module(const TempDir& dir, const std::string& base, const std::string& ext, int module) {
  std::filesystem::remove(dir.path() / lmmod_host_rel(base, ext, module));
}

LmModuleFile lm_tagged_module(int module, uint16_t count, size_t pad) {
  LmModuleFile f;
  f.count = count;
  std::vector<std::string> strings;
  for (int i = 0; i < count; ++i) strings.push_back(lm_tag_text(module, i) + std::string(pad, 'x'));
  const LmTextBlock t = lm_text_block(strings);
  for (int i = 0; i < count; ++i) {
    push16(f.records, static_cast<uint16_t>(lm_tag(module, i)));
    push16(f.records, t.offsets[static_cast<size_t>(i)]);
  }
  f.texts = t.bytes;
  return f;
}

std::string lm_damaged_module(LmModuleDamage d) {
  LmModuleFile f = lm_tagged_module(0, 2);
  switch (d) {
    case LmModuleDamage::HeadCut:
      // The head is 4 + 2 bytes, so 5 bytes cut the count in half.
      return f.bytes().substr(0, 5);
    case LmModuleDamage::TextNegative:
      f.text_size = -1;
      break;
    case LmModuleDamage::TextBeyondFile:
      // Two records take 8 bytes and their texts 10, so the stated 19 is one more than all that
      // follows the head.
      f.text_size = static_cast<int32_t>(f.texts.size() + f.records.size() + 1);
      break;
    case LmModuleDamage::RecordsBeyondFile:
      f.count = 3;  // one record more than the file holds before its texts
      break;
    case LmModuleDamage::CountNegative:
      // Read as a signed word this is -32768.
      f.count = 0x8000;
      break;
  }
  return f.bytes();
}

}  // namespace kit
