// The refusal of a damaged or unsaveable shell file.
#include "campaign/data_refuse.h"

#include "core/host/host.h"

void data_file_refuse(const char* message) { host_fatal("%s", message); }
