// The environment switches, the trace switch and trace lines.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/host/host.h"

namespace {
int g_trace = -1;  // -1 not read yet
}

bool host_env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && *v != '0';
}

bool host_trace() {
  if (g_trace < 0) g_trace = host_env_flag("VRNH_TRACE") ? 1 : 0;
  return g_trace == 1;
}

void host_tracef(const char* fmt, ...) {
  if (!host_trace()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

void host_trace_reset() { g_trace = -1; }
