// The configuration readers of the intro and the mission shell: the intro's
// three stubs (dead code in the DOS program: each stops the game) and the
// shell's resource-configuration reader (complete, but never called).
#pragma once

#include <cstdint>

inline constexpr char CFG_MSG_LOOKUP[] = "cfg_lookup: dead code";
inline constexpr char CFG_MSG_READ[] = "config_read: dead code (RESOURCE.CFG is never read)";
inline constexpr char CFG_MSG_WRITE[] = "config_write: dead code";

[[noreturn]] void cfg_lookup();
[[noreturn]] void config_read();
[[noreturn]] void config_write();

// The shell's line count and the near pointers of its copies.
inline constexpr uint16_t LM_RCFG_COUNT = 0x21E4;
inline constexpr uint16_t LM_RCFG_LINES = 0x25E6;
inline constexpr uint16_t RCFG_MAX_LINES = 50;
inline constexpr uint16_t RCFG_MAX_CHARS = 50;

// Reads up to 50 lines of at most 50 characters (the line end dropped) of
// the file opened with mode into near-heap copies; the line count.
int16_t rcfg_load(uint16_t name, uint16_t mode);
// The line after the first one that contains text; 0 when there is none.
uint16_t rcfg_find(uint16_t text);
// Frees the copies; the count becomes 0.
void rcfg_free();
