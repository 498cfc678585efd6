// The worker pool: a few detached threads that help the main thread run one
// batch of independent items at a time (the enhanced view's rendering).
//
// Items are handed out one at a time in increasing index order by an atomic
// counter; batches are announced by a generation number under the pool's
// mutex. The workers live as long as the process: they sleep between
// batches, and the process may exit while they wait, so their mutex and
// condition variables are destroyed only by the tests' reset, after the
// workers have ended.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "core/host/host_internal.h"
#include "core/host/host_test.h"

namespace {

constexpr int MAX_WORKERS = 15;

int cpu_override = 0;  // test seam; 0 = the platform's count

int par_workers = -1;  // -1 until the first host_parallel
SDL_Thread* par_threads[MAX_WORKERS];
bool par_stop = false;  // the tests' reset ends the workers
std::mutex* par_mutex = nullptr;
std::condition_variable* par_go = nullptr;
std::condition_variable* par_done = nullptr;
uint32_t par_gen = 0;  // wraps harmlessly: only compared for equality
int par_busy = 0;
// 64 bits wide so that the one surplus take of every thread can never wrap
// past a count near the top of the int range.
std::atomic<int64_t> par_next{0};
int par_n = 0;
host_parallel_fn par_fn = nullptr;
void* par_ctx = nullptr;

void run_items(int n, host_parallel_fn fn, void* ctx) {
  for (;;) {
    const int64_t i = par_next.fetch_add(1);
    if (i >= n) break;
    fn(static_cast<int>(i), ctx);
  }
}

int worker_main(void*) {
  uint32_t served = 0;
  for (;;) {
    int n;
    host_parallel_fn fn;
    void* ctx;
    {
      std::unique_lock lock(*par_mutex);
      par_go->wait(lock, [&] { return par_stop || par_gen != served; });
      if (par_stop) return 0;
      served = par_gen;
      n = par_n;
      fn = par_fn;
      ctx = par_ctx;
    }
    run_items(n, fn, ctx);
    std::lock_guard lock(*par_mutex);
    if (--par_busy == 0) par_done->notify_one();
  }
}

void pool_start() {
  par_workers = 0;
  par_mutex = new (std::nothrow) std::mutex;
  par_go = new (std::nothrow) std::condition_variable;
  par_done = new (std::nothrow) std::condition_variable;
  if (!par_mutex || !par_go || !par_done) return;
  const int cores = host_cpu_count();
  if (cores < 2) return;
  const int want = cores - 1 < MAX_WORKERS ? cores - 1 : MAX_WORKERS;
  for (int k = 0; k < want; ++k) {
    SDL_Thread* t = SDL_CreateThread(worker_main, "enh-render", nullptr);
    if (!t) break;
    par_threads[par_workers++] = t;
  }
}

}  // namespace

int host_cpu_count() {
  if (cpu_override > 0) return cpu_override;
  const int n = SDL_GetCPUCount();
  return n > 0 ? n : 1;
}

void host_parallel(int count, host_parallel_fn fn, void* ctx) {
  if (par_workers < 0) pool_start();
  if (count <= 1 || par_workers == 0) {
    for (int i = 0; i < count; ++i) fn(i, ctx);
    return;
  }
  par_fn = fn;
  par_ctx = ctx;
  par_n = count;
  par_next.store(0);
  {
    std::lock_guard lock(*par_mutex);
    ++par_gen;
    par_busy = par_workers;
    par_go->notify_all();
  }
  run_items(count, fn, ctx);
  std::unique_lock lock(*par_mutex);
  par_done->wait(lock, [] { return par_busy == 0; });
}

void host_test_set_cpu_count(int n) { cpu_override = n > 0 ? n : 0; }

int host_test_parallel_workers() { return par_workers; }

void host_test_parallel_reset() {
  if (par_workers > 0) {
    {
      std::lock_guard lock(*par_mutex);
      par_stop = true;
      par_go->notify_all();
    }
    for (int k = 0; k < par_workers; ++k) SDL_WaitThread(par_threads[k], nullptr);
    par_stop = false;
  }
  delete par_mutex;
  delete par_go;
  delete par_done;
  par_mutex = nullptr;
  par_go = par_done = nullptr;
  // New workers count batches from generation 0 again.
  par_gen = 0;
  par_busy = 0;
  par_next.store(0);
  par_n = 0;
  par_fn = nullptr;
  par_ctx = nullptr;
  par_workers = -1;
  cpu_override = 0;
}
