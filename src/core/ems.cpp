// EMS emulation is not ported yet; the board stays empty.
#include "core/ems.h"

void ems_init() {}
