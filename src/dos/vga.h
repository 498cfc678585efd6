// The emulated VGA card.
#pragma once

// Sets up the VGA emulation and installs its composition as the host's
// frame source, sized by the enhanced view.
void vga_init();
