// Kit for the flight program's data files: the game of kit_types.h with
// the further image texts of the loaders planted (module file pattern and
// its open mode, the parent folder, the shade table's name), its standard
// streams started, and writers of name-list chunk bodies and of the add-on
// modules' description files (text lists: kit_types.h's text_list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_types.h"

namespace kit {

// The texts planted at the image's places.
inline constexpr const char* MODULE_PATTERN = "M0.DSC";  // the 0 is replaced by the module digit
inline constexpr const char* PARENT_FOLDER = "..";
inline constexpr const char* SHADE_NAME = "SHADE";       // kind KIND_DAT

// The game of kit_types.h (data flat) with the texts above planted and the
// run-time library's streams started.
class DataFilesGame : public TypesGame {
 public:
  DataFilesGame();
  // The file of the game folder at a DOS path ("DAT\\X.DAT" makes the folder).
  void write_path(const std::string& dos_path, const std::string& bytes);
  void make_folder(const std::string& name);
  // Installs add-on module 1-8: its description file under MODULE_PATTERN's
  // name with the module digit, holding module_desc_file(description).
  void write_module(int module, const std::string& description);
};

// The name of add-on module 1-8's description file (MODULE_PATTERN with
// its second character replaced by the module digit).
std::string module_desc_name(int module);
// A description file: the description, zero-padded to the 40 bytes that a
// tape's module block keeps of it, then a line that no reader takes.
inline constexpr size_t MODULE_DESC_BYTES = 40;
std::string module_desc_file(const std::string& description);

// A name-list chunk body: u16 count (the entries' number unless given),
// then each entry's u16 identifier and its zero-ended name.
// Inline: the fuzz targets write their seeds with it without the game.
inline std::string namelist_body(const std::vector<std::pair<uint16_t, std::string>>& entries, int count = -1) {
  const auto n = static_cast<uint16_t>(count < 0 ? entries.size() : static_cast<size_t>(count));
  std::string b;
  b += static_cast<char>(n & 0xFF);
  b += static_cast<char>(n >> 8);
  for (const auto& [id, name] : entries) {
    b += static_cast<char>(id & 0xFF);
    b += static_cast<char>(id >> 8);
    b += name;
    b += '\0';
  }
  return b;
}

}  // namespace kit
