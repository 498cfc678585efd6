// The host's worker pool: every index once per batch, the caller's thread
// alone for single items or without workers, the pool's size and thread names.
// Each test starts the pool anew with the processor count it needs.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit_pool.h"

namespace test_host_parallel {

namespace {

TEST(HostParallel, VisitsEveryIndexExactlyOnce) {
  kit::FreshPool pool(8);
  constexpr int n = 1'000'000;
  auto visits = std::make_unique<std::atomic<uint8_t>[]>(n);
  host_parallel(
      n, [](int i, void* ctx) { static_cast<std::atomic<uint8_t>*>(ctx)[i].fetch_add(1); },
      visits.get());
  EXPECT_EQ(host_test_parallel_workers(), 7);
  int wrong = 0;
  for (int i = 0; i < n; ++i) wrong += visits[i].load() != 1;
  EXPECT_EQ(wrong, 0);
}

// Many short batches back to back: a lost wake-up hangs, a worker left over
// from the previous batch miscounts.
TEST(HostParallel, ShortBatchesBackToBack) {
  kit::FreshPool pool(4);
  struct Sum {
    std::atomic<int64_t> sum{0};
    std::atomic<int> calls{0};
  } s;
  for (int b = 0; b < 20000; ++b) {
    const int count = 2 + b % 40;
    s.sum = 0;
    s.calls = 0;
    host_parallel(
        count,
        [](int i, void* ctx) {
          auto* p = static_cast<Sum*>(ctx);
          p->sum += i;
          p->calls += 1;
        },
        &s);
    ASSERT_EQ(s.calls.load(), count) << "batch " << b;
    ASSERT_EQ(s.sum.load(), int64_t{count} * (count - 1) / 2) << "batch " << b;
  }
}

// Two items where the first blocks until a second thread has joined in: only
// a pool that runs items on several threads at once gets past it.
TEST(HostParallel, ItemsRunOnSeveralThreadsAtOnce) {
  kit::FreshPool pool(4);
  struct Meet {
    std::mutex m;
    std::set<std::thread::id> ids;
  } meet;
  std::atomic<bool> met{true};
  struct Ctx {
    Meet* meet;
    std::atomic<bool>* met;
  } ctx{&meet, &met};
  host_parallel(
      2,
      [](int, void* p) {
        auto* c = static_cast<Ctx*>(p);
        {
          std::lock_guard lock(c->meet->m);
          c->meet->ids.insert(std::this_thread::get_id());
        }
        for (int t = 0; t < 1000; ++t) {
          {
            std::lock_guard lock(c->meet->m);
            if (c->meet->ids.size() >= 2) return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        *c->met = false;
      },
      &ctx);
  EXPECT_TRUE(met.load());
  EXPECT_EQ(meet.ids.size(), 2u);
}

struct OnCaller {
  std::thread::id caller;
  std::vector<int> order;
  bool elsewhere = false;
};
void record_on_caller(int i, void* p) {
  auto* o = static_cast<OnCaller*>(p);
  o->order.push_back(i);
  if (std::this_thread::get_id() != o->caller) o->elsewhere = true;
}

TEST(HostParallel, SingleItemRunsOnTheCallerEvenWithWorkers) {
  kit::FreshPool pool(4);
  std::atomic<int> warm{0};
  host_parallel(64, [](int, void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &warm);
  ASSERT_EQ(warm.load(), 64);
  ASSERT_EQ(host_test_parallel_workers(), 3);

  for (int count : {1, 0, -5}) {
    OnCaller o{std::this_thread::get_id(), {}, false};
    host_parallel(count, record_on_caller, &o);
    EXPECT_EQ(o.order, count == 1 ? std::vector<int>{0} : std::vector<int>{}) << count;
    EXPECT_FALSE(o.elsewhere) << count;
  }
}

TEST(HostParallel, OneCoreStartsNoThreadAndRunsInOrder) {
  kit::FreshPool pool(1);
  EXPECT_EQ(host_test_parallel_workers(), -1);
  OnCaller o{std::this_thread::get_id(), {}, false};
  host_parallel(100, record_on_caller, &o);
  EXPECT_EQ(host_test_parallel_workers(), 0);
  EXPECT_EQ(kit::threads_named("enh-render"), 0);
  std::vector<int> want(100);
  for (int i = 0; i < 100; ++i) want[static_cast<size_t>(i)] = i;
  EXPECT_EQ(o.order, want);
  EXPECT_FALSE(o.elsewhere);
}

// Cores -> workers: one core is left to the caller, at most 15 workers.
class HostParallelSize : public testing::TestWithParam<std::pair<int, int>> {};
TEST_P(HostParallelSize, StartsNamedWorkers) {
  auto [cores, workers] = GetParam();
  kit::FreshPool pool(cores);
  EXPECT_EQ(host_cpu_count(), cores);
  EXPECT_EQ(kit::threads_named("enh-render"), 0);
  std::atomic<int> calls{0};
  host_parallel(100, [](int, void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &calls);
  EXPECT_EQ(calls.load(), 100);
  EXPECT_EQ(host_test_parallel_workers(), workers);
  EXPECT_EQ(kit::threads_named("enh-render"), workers);
}
INSTANTIATE_TEST_SUITE_P(Cores, HostParallelSize,
                         testing::Values(std::pair{2, 1}, std::pair{4, 3}, std::pair{16, 15},
                                         std::pair{17, 15}, std::pair{64, 15}));

// An item of the caller that throws: the items nobody took are dropped, and
// the exception leaves only after the items in flight on workers returned
// (they may use the caller's context). The next batch is whole again.
TEST(HostParallel, ACallerItemThatThrowsLeavesAfterTheItemsInFlight) {
  kit::FreshPool pool(4);
  struct Flight {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> started{0}, finished{0};
  } f;
  bool thrown = false;
  try {
    host_parallel(
        1000,
        [](int, void* p) {
          auto* fl = static_cast<Flight*>(p);
          if (std::this_thread::get_id() != fl->caller) {
            fl->started.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            fl->finished.fetch_add(1);
            return;
          }
          for (int t = 0; t < 5000 && fl->started.load() == 0; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          throw std::runtime_error("item failed");
        },
        &f);
  } catch (const std::runtime_error&) {
    thrown = true;
    EXPECT_GT(f.started.load(), 0);
    EXPECT_EQ(f.finished.load(), f.started.load()) << "left while items were in flight";
  }
  EXPECT_TRUE(thrown);
  EXPECT_LT(f.started.load(), 1000 - 1);

  std::atomic<int> calls{0};
  host_parallel(500, [](int, void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &calls);
  EXPECT_EQ(calls.load(), 500);
}

// Between batches the workers sleep: an idle pool costs no processor time.
TEST(HostParallel, IdleWorkersSleep) {
  kit::FreshPool pool(8);
  std::atomic<int> calls{0};
  host_parallel(64, [](int, void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &calls);
  ASSERT_EQ(host_test_parallel_workers(), 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto cpu_ns = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  };
  const int64_t before = cpu_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Seven spinning workers would spend about 2 s in these 300 ms.
  EXPECT_LT(cpu_ns() - before, 50'000'000);
}

// A pool started anew (between tests) ends the old workers first, and its
// new workers take only the batches announced after their start.
TEST(HostParallel, APoolStartedAgainServesOnlyItsOwnBatches) {
  for (int round = 0; round < 10; ++round) {
    kit::FreshPool pool(4);
    EXPECT_EQ(kit::threads_named("enh-render"), 0) << "round " << round;
    std::atomic<int> calls{0};
    for (int b = 0; b < 200; ++b) {
      calls = 0;
      host_parallel(2 + b % 7, [](int, void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &calls);
      ASSERT_EQ(calls.load(), 2 + b % 7) << "round " << round << ", batch " << b;
    }
    EXPECT_EQ(host_test_parallel_workers(), 3);
  }
}

TEST(HostParallel, CpuCountIsThePlatformsAtLeastOne) {
  kit::FreshPool pool(0);
  const int n = host_cpu_count();
  EXPECT_GE(n, 1);
  EXPECT_EQ(n, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace

}  // namespace test_host_parallel
