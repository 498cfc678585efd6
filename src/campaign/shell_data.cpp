// The mission shell's data load and save, the string steps and the
// service list.
#include "campaign/shell_data.h"

#include <string>

#include "campaign/generator_tables.h"
#include "campaign/record_table.h"
#include "campaign/roster_files.h"
#include "campaign/string_tables.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/control_file.h"
#include "dos/dos_path.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"

void lm_strings_load_1193() {
  lm_strings_load_24e3(make_name(LM_STRING_FILE_BASE, -1, LM_STRING_FILE_EXT));
  // The kept strings are copied out while the loaded file is still in memory, so both copy steps
  // come before strings_free.
  strings_dup_far(LM_KEPT_GROUP2, KEPT_GROUP2_COUNT, KEPT_GROUP2);
  strings_dup_ranks();
  strings_free();
}

void service_load() {
  // Every slot starts as 0xFFFF, so a table of 8 records leaves slots 8 to 10 marked unused.
  for (int i = 0; i < SERVICE_ID_COUNT; ++i) ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i), 0xFFFF);
  const uint16_t h = table_load(LM_SERVICE_TABLE_BASE, LM_SERVICE_TABLE_EXT, 2, 0, TL_NEAR | TL_ALL, TC_RAW, 0, 0, 0);
  const int16_t n = table_count(h);
  // The list has room for eleven.
  if (n > SERVICE_ID_COUNT) {
    const std::string name = dos_path_copy(make_name(LM_SERVICE_TABLE_BASE, -1, LM_SERVICE_TABLE_EXT));
    std::string msg = SERVICE_MSG_TOO_MANY;
    // Each replace takes the first %s still left, so the file name must go in before the count.
    msg.replace(msg.find("%s"), 2, name);
    msg.replace(msg.find("%s"), 2, std::to_string(n));
    host_fatal("%s", msg.c_str());
  }
  // Only the first word of each record is kept, which lets the table be freed right after.
  for (int16_t i = 0; i < n; ++i)
    ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i), far_rd16(table_rec(h, i)));
  table_free(h);
}

void lm_shell_data_load() {
  // Comes first, so a damaged roster stops the shell before the other data is loaded.
  roster_read();
  control_load();
  lm_strings_load_1193();
  tables_load();
  service_load();
  topace_read();
  topmiss_read();
}

void lm_shell_data_save() {
  roster_write();
  control_save();
  topace_write();
  topmiss_write();
}

namespace {

// Runs during static initialisation: takes the current service table out, fills in two entries and
// puts it back, so entries set by other modules survive.
[[maybe_unused]] const bool shell_data_services = [] {
  shell_services t = shell_services_set({});
  t.shell_data_load = lm_shell_data_load;
  t.shell_data_save = lm_shell_data_save;
  shell_services_set(t);
  return true;
}();

}  // namespace
