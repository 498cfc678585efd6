// The data volumes and the file layer over them.
#pragma once

// Registers the file layer's code pointers (once, at start-up).
void volume_register();
