// The data volumes and the file layer over them.
#include "dos/volume.h"

// Will register the flight program's volume-name comparison and the shared
// critical-error handler; neither exists yet.
void volume_register() {}
