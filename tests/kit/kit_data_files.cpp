// The game of kit_data_files.h and the name-list chunk writer.
#include "kit/kit_data_files.h"

#include <filesystem>
#include <stdexcept>

#include "core/mem.h"
#include "kit/kit_mains_kv.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint16_t DFK_PATTERN_AT = 0x06FA, DFK_PARENT_AT = 0x0706, DFK_OPEN_MODE_AT = 0x070B;
constexpr uint16_t DFK_SHADE_NAME_AT = 0x0624;

}  // namespace

DataFilesGame::DataFilesGame() {
  SynthProgram& p = f().prog();
  p.put_str(DFK_PATTERN_AT, MODULE_PATTERN);
  p.put_str(DFK_PARENT_AT, PARENT_FOLDER);
  p.put_str(DFK_OPEN_MODE_AT, "rb");
  p.put_str(DFK_SHADE_NAME_AT, SHADE_NAME);
  kv_stdio_start();
}

void DataFilesGame::write_path(const std::string& dos_path, const std::string& bytes) {
  std::string rel = dos_path;
  // Only the separators change: DAT\X.DAT becomes DAT/X.DAT, which the host takes as a folder and
  // a file.
  for (char& c : rel) c = c == '\\' ? '/' : c;
  f().dir().write(rel, bytes);
}

// A folder that already exists is no error, so this may be called repeatedly.
void DataFilesGame::make_folder(const std::string& name) { std::filesystem::create_directories(f().dir().path() / name); }

void DataFilesGame::write_module(int module, const std::string& description) {
  write(module_desc_name(module), module_desc_file(description));
}

std::string module_desc_name(int module) {
  if (module < 1 || module > 8) throw std::invalid_argument("module outside 1-8");
  std::string name = MODULE_PATTERN;
  // Index 1 is the 0 of M0.DSC, so module 3 gives M3.DSC.
  name[1] = static_cast<char>('0' + module);
  return name;
}

std::string module_desc_file(const std::string& description) {
  // Checked here because the resize below would cut a longer text without notice.
  if (description.size() > MODULE_DESC_BYTES) throw std::invalid_argument("description longer than 40 bytes");
  std::string b = description;
  b.resize(MODULE_DESC_BYTES, '\0');
  // The extra line starts at byte 40 whatever the description's length, so a reader that takes too
  // much shows it in its text.
  return b + "not kept\r\n";
}

}  // namespace kit
