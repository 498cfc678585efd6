// The emulated VGA card.
#pragma once

// Sets up the VGA emulation and installs its composition as the host's
// frame source, sized by the enhanced view.
void vga_init();
// Sets the card's mode (3 text, 13h graphics).
void vga_set_mode(int mode);
