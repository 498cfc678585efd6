// Loading and saving the mission shell's data at its start and end, in a
// fixed order: the roster, the control record, the shell's strings, the
// generator's tables, the service list and the best lists. The DOS layer
// reaches the two routines through its shell services.
#pragma once

#include <cstdint>

inline constexpr uint16_t LM_STRING_FILE_BASE = 0x0C93, LM_STRING_FILE_EXT = 0x0C9C;
inline constexpr uint16_t LM_SERVICE_TABLE_BASE = 0x0BEC, LM_SERVICE_TABLE_EXT = 0x0BF4;
inline constexpr uint16_t LM_SERVICE_IDS = 0x49CE;  // 11 x u16, -1 unused
inline constexpr int16_t SERVICE_ID_COUNT = 11;
inline constexpr uint16_t LM_MODULE_FLAG_BYTES = 0x0B6E;  // 9 x u8: flag byte of each data module
inline constexpr int16_t KEPT_GROUP2_COUNT = 3;           // group 2's first strings kept in far copies
inline constexpr int16_t KEPT_GROUP2 = 2;

// The system's message for a service table larger than the list.
inline constexpr const char* SERVICE_MSG_TOO_MANY = "The service table %s holds %s services, more than 11";

// (The DOS layer names these shell_data_load and shell_data_save: its
// dispatchers of those names call them.)
void lm_shell_data_load();
void lm_shell_data_save();
// The string steps of the load alone.
void lm_strings_load_1193();
void service_load();
