// The start and end of the intro's and the mission shell's mains: the
// install folder from the "-n" arguments, the memory check and the page
// repair that shows the text screen again.
#pragma once

#include <cstdint>

// The checks compare the memory figure (MM_MEM_FIGURE, 9C00h on the
// emulated machine) with these.
inline constexpr uint16_t INTRO_MEM_MIN = 0x94BB;
inline constexpr uint16_t INTRO_EMS_PAGES_MIN = 21;  // 20 free pages or fewer fail
inline constexpr uint16_t INTRO_MEM_LINES = 0x0148;  // near offsets up to a 0 word
inline constexpr uint16_t INTRO_MEM_FORMAT = 0x05FC;
inline constexpr uint16_t LM_MEM_MIN = 0x900B;
inline constexpr uint16_t LM_MEM_LINES = 0x00C7;
inline constexpr uint16_t LM_MEM_FORMAT = 0x0278;

// The buffer emptied; the remainder of the last argument from the second on
// that begins with "-n" copied into it; a backslash appended unless the text
// ends with one, and a doubled trailing backslash cut to one.
void main_work_dir(int argc, uint16_t argv, uint16_t buffer);
// The running program's check (intro or shell): unless mem_override is set,
// too little memory (or, in the intro, too little EMS) prints the program's
// lines and ends it with 0.
void mem_check();
// When the graphics driver's front page is not A000h: the back page
// becomes A000h, the read page the front page, the write page the back
// page, and a flip shows the text screen again.
void pages_to_text();
// Argument i of the argument vector (a near offset).
uint16_t main_arg(uint16_t argv, int i);
// Whether the argument is "-?" or "-h", letter case ignored.
bool main_is_help(uint16_t arg);
