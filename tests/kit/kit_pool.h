// Kit for the host's worker pool: a pool started anew for a test, and the
// process's own threads as the system names them.
#pragma once

#include <string>

namespace kit {

// The pool as at process start, with `cores` as the processor count (0: the
// platform's) for the first host_parallel; at the end the pool's workers
// are ended and the real count comes back.
class FreshPool {
 public:
  explicit FreshPool(int cores);
  ~FreshPool();
  FreshPool(const FreshPool&) = delete;
  FreshPool& operator=(const FreshPool&) = delete;
};

// Number of this process's threads whose name (/proc/self/task/*/comm) is name.
int threads_named(const std::string& name);

}  // namespace kit
