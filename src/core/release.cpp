// Release identification is not ported yet.
#include "core/release.h"

#include <cstdio>

#include "core/host/host.h"

void prog_check_release() { host_fatal("release identification is not ported"); }

bool prog_check_all(const char*, char* msg, size_t msg_size) {
  std::snprintf(msg, msg_size, "release identification is not ported");
  return false;
}
