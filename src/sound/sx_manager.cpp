// The flight program's sound-effects manager.
#include "sound/sx_manager.h"

// The effects cannot be started yet, so there is nothing to stop. Will stop
// the effect nodes and close the driver.
void sx_shutdown() {}
