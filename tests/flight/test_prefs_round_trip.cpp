// The preferences across two starts of the flight program: settings changed
// in flight go into the control file at the exit, and the next start's
// preferences show them again (labels from the loaded words).
#include <gtest/gtest.h>

#include <optional>

#include "core/mem.h"
#include "dos/kv_main.h"
#include "flight/dialog_item.h"
#include "flight/prefs_dialog.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_prefs.h"
#include "kit/kit_seam.h"

namespace test_flight_prefs_round_trip {

namespace {

struct Shown {
  int sound = -1, sound_label = -1, stick = -1, stick_label = -1, throttle_label = -1;
};

// prefs_init at the start of the flight (the box file's loading recorded),
// then what the dialog would show.
Shown start_and_show() {
  kit::SeamRecorder rec;
  prefs_init();
  return {kit::prefs_item_word(16, ITEM_EXTRA), kit::prefs_item_word(17, ITEM_PARAM),
          kit::prefs_item_word(4, ITEM_EXTRA), kit::prefs_item_word(4, ITEM_PARAM),
          kit::prefs_item_word(8, ITEM_PARAM)};
}

TEST(PrefsRoundTrip, SettingsComeBackAtTheNextStart) {
  Shown first, second;
  std::optional<kit::Bytes> control;
  {
    kit::KvMainSpec setup;
    setup.during_flight = [&] {
      first = start_and_show();
      toggle_sound();
      device_label(PREFS_DEVICE1, 24, 3);
      device_label(PREFS_DEVICE3, 34, 1);
    };
    kit::KvMain k(setup);
    ASSERT_EQ(k.run().code, 2);
    control = k.file(kit::KVK_CONTROL);
  }
  ASSERT_TRUE(control.has_value());
  {
    kit::KvMainSpec setup;
    setup.during_flight = [&] { second = start_and_show(); };
    kit::KvMain k(setup);
    k.put_file(kit::KVK_CONTROL, *control);
    ASSERT_EQ(k.run().code, 2);
  }
  EXPECT_EQ(second.sound, 1 - first.sound);
  EXPECT_EQ(second.sound_label, 9 + second.sound);
  EXPECT_EQ(second.stick, 3);
  EXPECT_EQ(second.stick_label, 27);
  EXPECT_EQ(second.throttle_label, 35);
}

}  // namespace

}  // namespace test_flight_prefs_round_trip
