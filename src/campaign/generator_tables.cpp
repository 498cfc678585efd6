// The mission generator's weight and altitude tables: seven tables read in
// turn from one file straight into the data segment, as little-endian
// words and double words.
#include "campaign/generator_tables.h"

#include <string>

#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace {

struct table_part {
  uint16_t at;
  uint16_t item_bytes;
  uint16_t items;
};
constexpr table_part GT_PARTS[] = {
    {LM_TIME_WEIGHTS, 2, 10 * 9}, {LM_WEATHER_WEIGHTS, 2, 12 * 4}, {LM_SKILL_WEIGHTS, 2, 5 * 4},
    {LM_QUOTA_DEFAULTS, 2, 10 * 6}, {LM_GEN_ROWS, 2, 5 * 12},     {LM_BAND_ALTITUDES, 4, 5 * 2},
    {LM_CLASS_ALTITUDES, 4, 4},
};

}  // namespace

void tables_load() {
  const uint16_t name = make_name(LM_GT_BASE, -1, LM_GT_EXT);
  const std::string text = dos_path_copy(name);
  const uint16_t file = my_fopen(name, LM_GT_MODE);
  if (file == 0) host_fatal("tables_load: %s is missing (the module name and line are not ported)", text.c_str());
  int part = 0;
  for (const table_part& t : GT_PARTS) {
    ++part;
    if (my_fread(t.at, t.item_bytes, t.items, file) != t.items) {
      my_fclose(file);
      host_fatal("tables_load: %s ends inside its table %d", text.c_str(), part);
    }
  }
  my_fclose(file);
}
