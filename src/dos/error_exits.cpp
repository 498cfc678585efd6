// The DOS programs' error exits shared by all three programs.
#include "dos/error_exits.h"

// The intro's keyboard-break hook does nothing, as the DOS routine did.
void kbd_break_hook() {}
