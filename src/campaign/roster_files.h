// The mission shell's lasting files: the pilot roster with its pilot-event
// block, and the best-careers and best-missions lists. The readers check a
// file whole before anything of it is copied; the writers go through a
// temporary file beside the old one, which takes its place only when every
// write and the close succeeded.
#pragma once

#include <cstdint>

// Base names and extensions (read / write copies of the name strings).
inline constexpr uint16_t LM_ROSTER_BASE = 0x0C29, LM_ROSTER_EXT = 0x0C30;
inline constexpr uint16_t LM_ROSTER_WBASE = 0x0C37, LM_ROSTER_WEXT = 0x0C3E;
inline constexpr uint16_t LM_TOPACE_BASE = 0x0C45, LM_TOPACE_EXT = 0x0C4C;
inline constexpr uint16_t LM_TOPACE_WBASE = 0x0C62, LM_TOPACE_WEXT = 0x0C69;
inline constexpr uint16_t LM_TOPMISS_BASE = 0x0C53, LM_TOPMISS_EXT = 0x0C5B;
inline constexpr uint16_t LM_TOPMISS_WBASE = 0x0C70, LM_TOPMISS_WEXT = 0x0C78;

// Lines of the reports (module LM_MOD_DATAFILE).
inline constexpr uint16_t ROSTER_LINE_BLOCK_LONG = 318;   // event block above 512 bytes
inline constexpr uint16_t ROSTER_LINE_BLOCK_SHORT = 323;  // fewer block bytes than announced
inline constexpr uint16_t ROSTER_LINE_OPEN = 349;
inline constexpr uint16_t TOPACE_LINE_OPEN = 453;
inline constexpr uint16_t TOPMISS_LINE_COUNT = 474;       // best-missions count above 10
inline constexpr uint16_t TOPMISS_LINE_OPEN = 479;

// The system's messages (file name, then the fault).
inline constexpr const char* ROSTER_MSG_DAMAGED = "The pilot roster %s is damaged (%s); it is left as it is";
inline constexpr const char* ROSTER_MSG_REFUSED = "The pilot roster %s is not saved (%s); the old file is kept";
inline constexpr const char* SHELL_MSG_NOT_SAVED = "%s %s could not be saved; the old file is kept";
// A read of the roster or a best list that failed (the file's kind, then
// its name): never taken for a short or missing file.
inline constexpr const char* SHELL_MSG_NOT_READ = "%s %s could not be read (a read failed); it is left as it is";

// Missing file: an empty roster. A damaged one, or a read that failed,
// stops the shell and the roster in memory is left as it was.
void roster_read();
// Refuses a roster whose counts are out of range (the old file is kept).
void roster_write();
// Missing files give empty lists; a list is cut to what the file holds and
// to ten entries. A read that failed stops the shell, the list in memory
// and the file as they were.
void topace_read();
void topace_write();
void topmiss_read();
// A count of 0 writes nothing: the old file stays.
void topmiss_write();
