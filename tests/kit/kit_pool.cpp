#include "kit/kit_pool.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/host/host_test.h"

namespace kit {

FreshPool::FreshPool(int cores) {
  host_test_parallel_reset();
  host_test_set_cpu_count(cores);
  // A joined thread can still be listed by the system for a moment after
  // the join returned: wait (bounded) until the old workers are gone, so
  // that the test counts only its own.
  for (int k = 0; k < 1000 && threads_named("enh-render") > 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
