// Kit for the near heap room of the synthetic flight program that flies a
// release mission. On a real machine the flight program's start-up finds
// its near heap empty, from the end of the program's data (its row's
// bss_end) up to the stack its run-time library keeps at the top of the
// data segment. The synthetic program's near heap begins higher, above the
// kit's own variables and planted image data, and by the time the main
// routine runs the kit's set-up has taken blocks of it that the real
// start-up makes anew: the synthetic mission arena, and the scan kit's
// shape slots and class tables (it runs those module initialisers itself
// for the scan fixtures that have no start-up). Its stack length word is 0,
// so nothing kept the heap's blocks out of the stack's way.
//
// release_room_make, run inside the program just before the main routine,
// gives those blocks back, starts the near heap at the end of what is
// planted (the flight on its real start-up plants nothing once it runs:
// its frame drawing is its own) and gives the program a stack length as
// the kit's runner-started
// flight program has: the heap then holds only what the library's start,
// the flight program's start-up and its flight put in it, below the stack.
// The synthetic room stays smaller than the real one by the kit's own data
// above the real heap's start (release_room_real_bytes tells the real
// figure).
#pragma once

#include <cstdint>

#include "kit/kit_prog.h"

namespace kit {

// The stack length (_stklen) of the synthetic program once made room for:
// the near heap's blocks end below 10000h minus it.
inline constexpr uint16_t RELEASE_ROOM_STACK = 0x800;

// How the synthetic program's near heap stands once made room for.
struct ReleaseRoom {
  uint16_t heap_start = 0;  // the heap's first break (the planting area's end)
  uint32_t bytes = 0;       // from there up to the stack length's reserve
};

// Gives back the kit's set-up blocks (the start-up makes its own mission
// arena), starts the near heap at the end of the planting area (no later
// planting) and sets the stack length. The standard streams keep
// their buffering, their buffers taken anew from the emptied heap. Throws
// std::logic_error when a block the kit does not know of is still in use
// or a stream holds buffered bytes.
ReleaseRoom release_room_make(SynthProgram& p);

// The real flight program's near heap room with the same stack length:
// from its row's bss_end in the release table up to the stack's reserve.
uint32_t release_room_real_bytes();

}  // namespace kit
