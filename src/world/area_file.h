// The area of a mission in the flight program: its class table of detail
// rules, its world file of statics and groups, and the ground-target
// copies that the mission's attack positions pick out of it.
#pragma once

#include <cstdint>

// Once at flight-program start: the class table for 20 classes and the
// distance array, then the macros and their record arena.
void area_init();
// The class table and distance array for count classes (0: nothing).
void ob_init(int16_t count);
// Frees both blocks; at flight-program end.
void ob_done();
// Reads the area named at near offset name: its world file, detail file
// and target lists. positions: near offset of n lvecs (the mission's
// attack positions); counts: near offset of n i16 that receive, per
// position, the number of ground targets matched. Returns the far pointer
// of the ground-target copies (0 when there are none).
uint32_t area_load(uint16_t name, uint16_t positions, uint16_t counts, int16_t n);
// At mission start: clears the running state of every ordinary group.
void area_free();
// At mission end: frees the area's far blocks and clears their counts.
void area_free2();
