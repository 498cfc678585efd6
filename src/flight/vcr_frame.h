// The flight program's small services to its recorder: the frame number,
// the sound frame, director mode and the pointer over the recorder panel
// around the page flip. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_VCR_PANEL_SHOWN = 0x08D5;  // u8: the recorder panel is shown

// The frame number of the tape that plays (launch mode 2) or of the one
// recorded.
int32_t vcr_frame();
// One sound frame heard from the main view's object; the substitute switch
// is on when flag is set and no cockpit view is shown.
void vcr_sound_frame(int16_t flag);
// Around the page flip: the pointer drawn over the shown recorder panel
// (1 when the panel is shown, else 0) and taken off again.
int16_t vcr_panel_mouse_show();
void vcr_panel_mouse_hide();
