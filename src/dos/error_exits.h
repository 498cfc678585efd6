// The DOS programs' error exits shared by all three programs.
#pragma once

// The intro's keyboard-break hook.
void kbd_break_hook();
