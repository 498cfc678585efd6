// The VGA emulation is not ported yet: the host frame is sized for the
// enhanced view's output, with nothing to compose into it.
#include "dos/vga.h"

#include "core/host/host.h"
#include "enhanced/enhanced.h"

void vga_init() {
  int w = 320, h = 200, side = 0, w43 = 320;
  enh_frame_size(&w, &h, &side, &w43);
  host_set_frame_source(nullptr, w, h);
  host_set_screen_rect(side, 0, w43, h);
  enh_vram_cleared();
}

// Will reset the CRTC and attribute registers and, for mode 13h, clear the
// video memory and the palette; there is no card state yet.
void vga_set_mode(int) {}
