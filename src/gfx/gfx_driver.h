// The graphics driver reached through the DOS programs' driver jump table.
#pragma once

// Back to the text mode saved at graphics start-up; returns that mode, or
// FFh when there is nothing to restore.
int gfx_restore_text();
