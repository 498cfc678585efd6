// Stops reached off the main thread: a host_fatal or prog_exit in the sound
// service (audio thread) or in a pool item (worker) is carried out on the
// main thread at its next pump or when the batch returns, and the thread
// that reached it gives back the audio lock it took. A stop on the main
// thread while it holds the audio lock still shuts the host down.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_audio.h"
#include "kit/kit_pool.h"
#include "kit/kit_prog.h"

namespace test_host_stops {

namespace {

using namespace std::chrono_literals;

// ---- Pool items that stop on a worker ----------------------------------------

// Every item counts itself; the first item that runs on a worker stops with
// the batch's stop, and the caller's items wait until it has, so that the
// stop surely happens on a worker.
struct WorkerStop {
  std::thread::id caller = std::this_thread::get_id();
  void (*stop)() = nullptr;
  std::atomic<bool> stopped{false};
  std::atomic<int> started{0};
};

void stop_on_a_worker(int, void* p) {
  auto* w = static_cast<WorkerStop*>(p);
  w->started.fetch_add(1);
  if (std::this_thread::get_id() != w->caller) {
    if (!w->stopped.exchange(true)) w->stop();
    return;
  }
  for (int t = 0; t < 5000 && !w->stopped.load(); ++t) std::this_thread::sleep_for(1ms);
}

// host_fatal itself and the layout's stop for a variable whose offset is
// not known.
TEST(HostStop, FatalOnAWorkerIsRaisedOnTheCallerOnceTheBatchIsDone) {
  kit::SynthSpec setup;
  setup.layout.unknown_vars = {G_Udoserrno};
  kit::SynthProgram prog(setup);
  const std::pair<void (*)(), const char*> stops[] = {
      {[] { host_fatal("stop on a worker %d", 7); }, "stop on a worker 7"},
      {[] { layout_var(G_Udoserrno); }, "shared global _doserrno of synth is not ported (its offset is unknown)"},
  };
  for (const auto& [stop, message] : stops) {
    SCOPED_TRACE(message);
    kit::catch_fatal_and_exit();
    host_test_reset();
    kit::FreshPool pool(4);
    WorkerStop w;
    w.stop = stop;
    // kit::Fatal is thrown by the sink; thrown on a worker it would end the
    // process, so catching it here proves it came on the calling thread.
    EXPECT_EQ(kit::fatal_message([&] { host_parallel(64, stop_on_a_worker, &w); }), message);
    EXPECT_TRUE(w.stopped.load());
    EXPECT_EQ(w.started.load(), 64);  // the other items still ran

    // Raised once: the next batch finds nothing pending.
    WorkerStop quiet;
    quiet.stop = [] {};
    EXPECT_EQ(kit::fatal_message([&] { host_parallel(16, stop_on_a_worker, &quiet); }), "(no fatal)");
  }
}

TEST(HostStop, ProgExitOnAWorkerLeavesTheProgramOnTheCaller) {
  kit::SynthProgram prog;
  kit::catch_fatal_and_exit();
  host_test_reset();
  kit::FreshPool pool(4);
  WorkerStop w;
  w.stop = [] { prog_exit(7); };
  EXPECT_EQ(kit::exit_code_of([&] { host_parallel(32, stop_on_a_worker, &w); }), 7);
  EXPECT_EQ(w.started.load(), 32);
}

// ---- The sound service on the audio thread -----------------------------------

std::atomic<int> g_service_runs{0};

// Takes the audio lock without giving it back, then leaves the program.
void exit_in_service() {
  g_service_runs.fetch_add(1);
  host_audio_lock();
  prog_exit(9);
}

TEST(HostStop, ProgExitInTheSoundServiceIsRaisedAtTheNextPump) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthProgram prog;
  kit::AudioState audio;
  g_service_runs = 0;
  host_set_sound_service(exit_in_service);
  // 8192 bytes hold two service points; the service that stopped is not
  // called again and the rest of the buffer is still rendered.
  std::vector<uint8_t> buf;
  std::thread audio_thread([&] { buf = kit::audio_render(8192); });
  audio_thread.join();
  EXPECT_EQ(g_service_runs.load(), 1);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), uint8_t{0xAA}), 0) << "part of the buffer was not rendered";
  // The hold the service took was given back: another thread gets the lock.
  std::atomic<bool> got{false};
  std::thread other([&] {
    host_audio_guard guard;
    got = true;
  });
  other.join();
  EXPECT_TRUE(got.load());

  EXPECT_EQ(kit::exit_code_of([] { host_pump(); }), 9);
  EXPECT_EQ(kit::exit_code_of([] { host_pump(); }), std::nullopt);
}

// ---- Death tests: the process ends with status 3 within seconds --------------

void fatal_in_service() {
  g_service_runs.fetch_add(1);
  host_audio_lock();  // a hold the stop must give back
  host_fatal("stop in the sound service");
}

void count_service() { g_service_runs.fetch_add(1); }

// The process's stop must come on the main thread: a sink that reports any
// other thread (and returns, so that the process ends as usual).
std::thread::id g_main_id;
void stop_on_main_only() {
  g_main_id = std::this_thread::get_id();
  host_test_set_fatal_sink([](const char*) {
    if (std::this_thread::get_id() != g_main_id) std::fprintf(stderr, "stopped off the main thread\n");
  });
}

// Inside a death test: a host without an audio device ends the child with
// status 1 (and says so), which the test then reports as a failure.
void require_audio_device() {
  if (host_test_audio_open()) return;
  std::fprintf(stderr, "no audio device\n");
  std::_Exit(1);
}

TEST(HostStopDeath, FatalInTheSoundServiceEndsTheProcessFromTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::die_after(10);
        kit::HeadlessHost host;
        stop_on_main_only();
        require_audio_device();
        host_set_sound_service(fatal_in_service);
        for (;;) host_pump();
      },
      ::testing::ExitedWithCode(3), "^fatal: stop in the sound service\n$");
}

TEST(HostStopDeath, FatalOnAPoolWorkerEndsTheProcessFromTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::die_after(10);
        kit::HeadlessHost host;
        stop_on_main_only();
        kit::FreshPool pool(4);
        WorkerStop w;
        w.stop = [] { host_fatal("stop on a worker"); };
        host_parallel(16, stop_on_a_worker, &w);
        std::fprintf(stderr, "the batch returned\n");
      },
      ::testing::ExitedWithCode(3), "^fatal: stop on a worker\n$");
}

// The audio callback waits for the lock the main thread holds; closing the
// device waits for the callback.
TEST(HostStopDeath, FatalUnderTheAudioLockClosesTheDeviceAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::die_after(10);
        kit::HeadlessHost host;
        stop_on_main_only();
        require_audio_device();
        host_set_sound_service(count_service);
        while (g_service_runs.load() == 0) host_pump();  // the device's thread runs
        host_audio_lock();
        host_audio_lock();
        std::this_thread::sleep_for(100ms);  // the callback now waits for the lock
        host_fatal("stop under the audio lock");
      },
      ::testing::ExitedWithCode(3), "^fatal: stop under the audio lock\n$");
}

}  // namespace

}  // namespace test_host_stops
