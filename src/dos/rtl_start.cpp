// Start-up and exit step of the DOS programs' run-time library.
#include "dos/rtl_start.h"

#include "dos/dos_file.h"

// The DOS handle table starts afresh for every program, so that host files
// a program left open are closed. Will also set up the standard streams and
// copy the environment into the near heap.
void rtl_c0_start() { dos_prog_start(); }

// Will shut the program's streams down.
void rtl_c0_exit() {}
