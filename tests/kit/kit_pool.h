// Kit for the host's worker pool: the process's own threads as the system
// names them.
#pragma once

#include <string>

namespace kit {

// Number of this process's threads whose name (/proc/self/task/*/comm) is name.
int threads_named(const std::string& name);

}  // namespace kit
