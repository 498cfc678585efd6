// The frame's 3D view.
#include "world/render_scene.h"

#include "core/host/host.h"

void render_scene() { host_fatal("render_scene is not ported"); }
int16_t render_scene_body() { host_fatal("render_scene_body is not ported"); }
