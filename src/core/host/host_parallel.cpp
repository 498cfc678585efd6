// The worker pool: a few threads that help the main thread run one
// batch of independent items at a time (the enhanced view's rendering).
//
// Items are handed out one at a time in increasing index order. The batch's
// generation and its next index share one 64-bit ticket, and an item is
// claimed only while the ticket still shows the generation the claimer
// joined: a worker that arrives late for a batch can never take an index of
// the next one. The caller takes items too and waits only for the items in
// flight, never for workers that have not woken up yet, so a batch of small
// items costs about what the caller alone would spend on it.
//
// Between batches a worker watches for the next one for a short while and
// then sleeps on a condition variable; the caller waits for the last items
// the same way. The workers live as long as the process, which may exit
// while they wait, so their mutex and condition variables are destroyed only
// by the tests' reset, after the workers have ended.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "core/host/host_internal.h"
#include "core/host/host_test.h"

namespace {

constexpr int MAX_WORKERS = 15;
// How long a worker watches for the next batch, and the caller for the end
// of its batch, before sleeping: long enough to bridge the gaps between the
// batches of one frame, short enough to cost nothing while the pool is idle.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);
constexpr unsigned SPIN_CLOCK_EVERY = 16;  // spin rounds between two looks at the clock

int cpu_override = 0;  // test seam; 0 = the platform's count

int par_workers = -1;  // -1 until the first host_parallel
std::atomic<int> par_started{0};  // workers that have begun to run (and carry their name)
SDL_Thread* par_threads[MAX_WORKERS];
std::atomic<bool> par_stop{false};  // the tests' reset ends the workers
std::mutex* par_mutex = nullptr;
std::condition_variable* par_go = nullptr;
std::condition_variable* par_done = nullptr;

// Each value that several threads change or watch has its own cache line.
constexpr size_t LINE = 64;

// The current batch. par_ticket holds the generation in its high 32 bits
// and the next index in its low 32 bits. Open generations are even; while
// the caller writes the next batch the ticket shows the odd generation in
// between (closed), so that a late worker that read half-written fields
// finds its claim refused.
alignas(LINE) std::atomic<uint64_t> par_ticket{0};
alignas(LINE) std::atomic<host_parallel_fn> par_fn{nullptr};
std::atomic<void*> par_ctx{nullptr};
std::atomic<int> par_n{0};
uint32_t par_last_gen = 0;  // the caller's last generation (main thread only)
// Items of the batch not finished yet; each thread takes off its own count
// when it finds no item left.
alignas(LINE) std::atomic<int> par_left{0};

// The generation announced to the workers, and who sleeps.
alignas(LINE) std::atomic<uint32_t> par_gen{0};
alignas(LINE) std::atomic<int> par_sleepers{0};
std::atomic<bool> par_caller_sleeps{false};

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until done() or the spin time is over; true when done.
template <class Done>
bool spin_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
  for (unsigned k = 1;; ++k) {
    if (done()) return true;
    spin_pause();
    if (k % SPIN_CLOCK_EVERY == 0 && std::chrono::steady_clock::now() >= until) return false;
  }
}

// Claims the next index of generation gen with n items; false when the
// batch has none left or is no longer the current one.
bool claim(uint32_t gen, int n, int* index) {
  uint64_t t = par_ticket.load(std::memory_order_relaxed);
  for (;;) {
    if (static_cast<uint32_t>(t >> 32) != gen || static_cast<int64_t>(t & 0xFFFFFFFFu) >= n) return false;
    if (par_ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
      *index = static_cast<int>(t & 0xFFFFFFFFu);
      return true;
    }
  }
}

// Wakes one sleeping worker, if any. A batch wakes one; every worker that
// joins a batch with items left wakes the next, so that the caller pays for
// one wake-up at most and sleepers join only while there is work.
void wake_one_worker() {
  if (par_sleepers.load() == 0) return;
  std::lock_guard lock(*par_mutex);
  par_go->notify_one();
}

// Items a worker finished; the last ones wake a sleeping caller.
void worker_items_done(int done) {
  if (done == 0) return;
  if (par_left.fetch_sub(done) == done && par_caller_sleeps.load()) {
    std::lock_guard lock(*par_mutex);
    par_done->notify_one();
  }
}

// A worker runs its item; a stop reached in it is carried to the main
// thread and the worker gives back the audio lock it took in the item.
void worker_run(host_parallel_fn fn, int index, void* ctx) {
  const int holds = host_audio_holds();
  try {
    fn(index, ctx);
  } catch (const host_stop_carried&) {
    host_audio_release_holds(holds);
  }
}

// Joins the batch the ticket shows, if any, and takes items until none is
// left.
void worker_join() {
  const uint64_t t = par_ticket.load(std::memory_order_acquire);
  const auto gen = static_cast<uint32_t>(t >> 32);
  if (gen & 1u) return;  // being written: its announcement follows
  const host_parallel_fn fn = par_fn.load(std::memory_order_relaxed);
  void* const ctx = par_ctx.load(std::memory_order_relaxed);
  const int n = par_n.load(std::memory_order_relaxed);
  // Orders the reads above before the claims: a claim that finds the same
  // generation proves they were not overwritten by a later batch.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (static_cast<int64_t>(t & 0xFFFFFFFFu) < n) wake_one_worker();
  int index, done = 0;
  while (claim(gen, n, &index)) {
    worker_run(fn, index, ctx);
    ++done;
  }
  worker_items_done(done);
}

// Waits for an announced generation other than seen and returns it, or
// for the tests' reset (the worker then ends).
uint32_t worker_wait(uint32_t seen) {
  uint32_t g = seen;
  auto ready = [&] { return par_stop.load() || (g = par_gen.load(std::memory_order_acquire)) != seen; };
  if (spin_until(ready)) return g;
  std::unique_lock lock(*par_mutex);
  par_sleepers.fetch_add(1);
  par_go->wait(lock, ready);
  par_sleepers.fetch_sub(1);
  return g;
}

int worker_main(void*) {
  par_started.fetch_add(1);
  uint32_t seen = 0;
  for (;;) {
    seen = worker_wait(seen);
    if (par_stop.load()) return 0;
    worker_join();
  }
}

// Publishes a batch and returns its generation.
uint32_t open_batch(int count, host_parallel_fn fn, void* ctx) {
  const uint32_t gen = par_last_gen + 2;
  par_last_gen = gen;
  par_ticket.store(uint64_t{gen - 1} << 32, std::memory_order_relaxed);  // closed
  std::atomic_thread_fence(std::memory_order_release);
  par_fn.store(fn, std::memory_order_relaxed);
  par_ctx.store(ctx, std::memory_order_relaxed);
  par_n.store(count, std::memory_order_relaxed);
  par_left.store(count, std::memory_order_relaxed);
  par_ticket.store(uint64_t{gen} << 32, std::memory_order_release);  // open at index 0
  par_gen.store(gen);
  wake_one_worker();
  return gen;
}

// Waits until every item of the batch has finished.
void wait_batch() {
  if (spin_until([] { return par_left.load(std::memory_order_acquire) == 0; })) return;
  std::unique_lock lock(*par_mutex);
  par_caller_sleeps.store(true);
  par_done->wait(lock, [] { return par_left.load() == 0; });
  par_caller_sleeps.store(false);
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
  // The pool is whole once every worker runs: the caller no longer waits for
  // workers in its batches.
  while (par_started.load() < par_workers) std::this_thread::yield();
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
    host_raise_carried_stop();
    return;
  }
  const uint32_t gen = open_batch(count, fn, ctx);
  int index, done = 0;
  try {
    while (claim(gen, count, &index)) {
      fn(index, ctx);
      ++done;
    }
  } catch (...) {
    // The caller leaves: the items nobody took are dropped, and the items
    // in flight finish before the context they use goes away.
    ++done;
    while (claim(gen, count, &index)) ++done;
    par_left.fetch_sub(done, std::memory_order_acq_rel);
    wait_batch();
    throw;
  }
  par_left.fetch_sub(done, std::memory_order_acq_rel);
  wait_batch();
  host_raise_carried_stop();
}

void host_test_set_cpu_count(int n) { cpu_override = n > 0 ? n : 0; }

int host_test_parallel_workers() { return par_workers; }

void host_test_parallel_reset() {
  if (par_workers > 0) {
    par_stop.store(true);
    {
      std::lock_guard lock(*par_mutex);
      par_go->notify_all();
    }
    for (int k = 0; k < par_workers; ++k) SDL_WaitThread(par_threads[k], nullptr);
  }
  par_stop.store(false);
  delete par_mutex;
  delete par_go;
  delete par_done;
  par_mutex = nullptr;
  par_go = par_done = nullptr;
  // New workers count batches from generation 0 again.
  par_ticket.store(0);
  par_fn.store(nullptr);
  par_ctx.store(nullptr);
  par_n.store(0);
  par_last_gen = 0;
  par_left.store(0);
  par_gen.store(0);
  par_sleepers.store(0);
  par_caller_sleeps.store(false);
  par_started.store(0);
  par_workers = -1;
  cpu_override = 0;
}
