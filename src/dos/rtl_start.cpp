// Start-up and exit step of the DOS programs' run-time library.
#include "dos/rtl_start.h"

// Will reset the DOS handle table, set up the standard streams and copy the
// environment into the near heap. There is no handle table yet: nothing to do.
void rtl_c0_start() {}

// Will shut the program's streams down.
void rtl_c0_exit() {}
