// The emulated programmable interval timer and the programs' timer routine.
//
// The programs run the interval timer at 13 times the BIOS rate: their
// routine counts down a countdown word, drives up to 16 periodic callbacks
// and passes every 13th tick on to the BIOS tick count. The routine works in
// place on the running program's timer variables; between programs (or
// before a program installs its routine) the plain BIOS tick runs at 1/13
// of the emulated rate. The host calls timer_host_tick at 1193182/5041 Hz.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The only rate the emulated timer runs at: divisor 65535 / 13 = 5041.
inline constexpr uint16_t TIMER_RATE = 13;
inline constexpr uint16_t TIMER_DIVISOR = 5041;
inline constexpr int TIMER_SLOTS = 16;
// The last BIOS tick of a day; the next one wraps to 0 and sets the
// midnight flag.
inline constexpr uint32_t BIOS_TICKS_PER_DAY_LAST = 1573039;
inline constexpr uint32_t MM_BIOS_MIDNIGHT = 0x470;

// Installs the program's timer routine: 1 when installed, 0 when it was
// installed already or the rate is refused. Only rate 13 is modelled.
int timer_install(uint16_t rate);
// Removes the program's timer routine: 1 when it was installed, else 0.
int timer_restore();
// Takes the lowest free slot for the callback fn (a far code pointer as the
// program stores it) with a period of rate ticks; returns the slot 1-16, or
// 0 when the routine is not installed or every slot is taken.
int timer_add(far_ptr fn, uint16_t rate);
// Frees slot 1-16 (only the low byte is looked at): 1, or 0 outside 1-16.
int timer_remove(uint16_t slot);
// One tick of the program's routine.
void timer_isr();
// One BIOS tick: the count at 046Ch, wrapping at midnight.
void bios_tick();
// The host's tick callback.
void timer_host_tick();
// Forgets the installed routine on the host side (program start and end).
void timer_unhook();
// Whether a program's routine is installed.
bool timer_hooked();
// The program's Tandy-machine flag (signed), set first when the machine
// identifies as a Tandy.
int8_t is_tandy();
