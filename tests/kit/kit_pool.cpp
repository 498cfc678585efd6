#include "kit/kit_pool.h"

#include <filesystem>
#include <fstream>

#include "core/host/host_test.h"

namespace kit {

FreshPool::FreshPool(int cores) {
  host_test_parallel_reset();
  host_test_set_cpu_count(cores);
}
FreshPool::~FreshPool() { host_test_parallel_reset(); }

int threads_named(const std::string& name) {
  int n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream f(task.path() / "comm");
    std::string comm;
    if (std::getline(f, comm) && comm == name) ++n;
  }
  return n;
}

}  // namespace kit
