// The developer self-tests of the upper subsystems, reached by the
// self-test dispatcher beneath them: each folder that owns a test fills
// its entry from a static initialiser. Every entry takes no arguments,
// reads VRNH_TEST itself and returns -1 when the test is not chosen.
#pragma once

struct DevTestEntries {
  int (*render3d)() = nullptr;     // "shapes"
  int (*sim_world_a)() = nullptr;  // "fm", "ballistics"
  int (*sim_world_b)() = nullptr;  // "ai"
  int (*shell_data)() = nullptr;   // "missions"
  int (*video)() = nullptr;        // "pictures", "ttm"
};
extern DevTestEntries dev_test_entries;
