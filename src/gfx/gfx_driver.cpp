// The graphics driver reached through the DOS programs' driver jump table.
#include "gfx/gfx_driver.h"

// Will set the saved text mode through the BIOS call once after graphics
// start-up; graphics cannot be started yet, so there is nothing to restore.
int gfx_restore_text() { return 0xFF; }
