// The mission shell's vehicle viewer brackets the drawing of its 3D model
// with these, after it has drawn the viewer's background: begin opens a
// snapshot (with the enhanced view on) and copies the page as it is; end
// tags the view's clip rectangle as redrawn and closes the snapshot.
#pragma once

void enh_viewer_begin();
void enh_viewer_end();
