// The emulated keyboard and the programs' keyboard routine.
#include "dos/kbd.h"

#include "enhanced/enhanced.h"

// Will clear the hooked state; nothing can be hooked yet.
void kbd_unhook() {}

// Will remove the program's routine and empty the BIOS keyboard buffer.
int kbd_restore() { return 0; }

// Will pass the byte to the program's keyboard routine or the BIOS buffer.
void kbd_host_byte(uint8_t) {}

// Will also release every key the program still holds down.
void kbd_host_focus_lost() { enh_keys_focus_lost(); }
