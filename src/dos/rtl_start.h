// Start-up and exit step of the DOS programs' run-time library.
#pragma once

// The library's start-up for the running program (after the runner has
// built its data segment, before its main routine).
void rtl_c0_start();
// The library's exit step, the last thing prog_exit does before leaving.
void rtl_c0_exit();
