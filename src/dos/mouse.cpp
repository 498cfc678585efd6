// The emulated INT 33h mouse driver and the programs' mouse library.
#include "dos/mouse.h"

#include "core/host/host.h"

// Will clear the driver's handler and event mask; none can be set yet.
void int33_unhook() {}

// Will update the driver's state and call the program's handler for the
// events it asked for.
void int33_host_event(int, int, int) {}

// Will mark the mouse absent, reset the driver and remove the handler.
int mouse_shutdown() { return 0; }

// Will store the state in the program's mouse variables and call its callback.
void mouse_event_handler(uint16_t, uint16_t, uint16_t, uint16_t) {
  host_fatal("mouse_event_handler is not ported");
}
