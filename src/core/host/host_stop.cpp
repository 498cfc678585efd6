// Stops reached off the main thread. host_fatal and prog_exit end the
// process or unwind the running program, which only the main thread may do:
// the audio thread (in the sound service) or a pool worker that reaches one
// records it here and leaves its current piece of work by an exception
// caught where that work began, so that nothing is thrown across a thread
// or through the platform's frames. The main thread carries the stop out at
// its next pump, or when the pool's batch returns.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/host/host_internal.h"

namespace {

// Set by this file's dynamic initialisation, which runs on the main thread
// before main; until then it is empty, and whatever runs is on the main
// thread too.
std::thread::id g_main_thread = std::this_thread::get_id();

// The first stop recorded off the main thread: a fatal message (fn null)
// or fn(arg). A fixed buffer: the audio thread must not allocate.
struct carried_stop {
  char message[HOST_FATAL_MAX + 1];
  host_stop_fn fn;
  int arg;
};
std::mutex g_carried_mutex;
carried_stop g_carried;
std::atomic<bool> g_pending{false};

}  // namespace

bool host_on_main_thread() {
  return g_main_thread == std::thread::id{} || std::this_thread::get_id() == g_main_thread;
}

void host_record_stop(const char* message, host_stop_fn fn, int arg) {
  std::lock_guard lock(g_carried_mutex);
  if (g_pending.load(std::memory_order_relaxed)) return;
  std::snprintf(g_carried.message, sizeof g_carried.message, "%s", message ? message : "");
  g_carried.fn = fn;
  g_carried.arg = arg;
  g_pending.store(true, std::memory_order_release);
}

void host_carry_stop(host_stop_fn fn, int arg) {
  if (host_on_main_thread()) {
    fn(arg);
    std::abort();  // a stop does not return
  }
  host_record_stop(nullptr, fn, arg);
  throw host_stop_carried{};
}

void host_raise_carried_stop() {
  if (!g_pending.load(std::memory_order_acquire)) return;
  carried_stop stop;
  {
    std::lock_guard lock(g_carried_mutex);
    stop = g_carried;
    g_pending.store(false, std::memory_order_relaxed);
  }
  if (stop.fn) {
    stop.fn(stop.arg);
    std::abort();  // a stop does not return
  }
  host_fatal("%s", stop.message);
}

void host_stop_reset() {
  std::lock_guard lock(g_carried_mutex);
  g_pending.store(false, std::memory_order_relaxed);
}
