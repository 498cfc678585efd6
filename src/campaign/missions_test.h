// The missions self-test of the mission shell: a fixed matrix of quick
// missions built and written for a range of seeds with every random draw
// traced, and every ready-made mission file read and written back, all
// copied into an output folder for comparison with reference outputs.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char MISSIONS_OUT_DEFAULT[] = "work/sd/missions";
inline constexpr int MISSIONS_SEEDS_DEFAULT = 8;

// The system's texts, byte for byte.
inline constexpr char MISSIONS_TRACE_NAME[] = "%s/rng_s%d_t%d_v%d.txt";
inline constexpr char MISSIONS_GEN_NAME[] = "%s/gen_s%d_t%d_v%d.dat";
inline constexpr char MISSIONS_RT_NAME[] = "%s/rt_%s";
inline constexpr char MISSIONS_READY_NAME[] = "%s%d.DAT";
inline constexpr char MISSIONS_TRACE_LINE[] = "below(%d) = %ld\n";
inline constexpr char MISSIONS_MSG_NO_SCRIPT[] = "missions: no SCRIPT.DAT for %s\n";
inline constexpr char MISSIONS_MSG_RT_NOTHING[] = "missions: round trip of %s wrote nothing\n";
// A copy into the output folder that could not be written (its path).
inline constexpr char MISSIONS_MSG_NOT_WRITTEN[] = "missions: %s could not be written\n";
// The output folder, missing and not made (one level is made): checked
// before the player's script is touched.
inline constexpr char MISSIONS_MSG_NO_FOLDER[] =
    "VRNH_TEST=missions: the output folder %s is missing and could not be made; nothing was run\n";
inline constexpr char MISSIONS_MSG_GENERATED[] = "VRNH_TEST=missions: %d missions generated -> %s\n";
inline constexpr char MISSIONS_MSG_ROUND_TRIPS[] =
    "VRNH_TEST=missions: %d mission files read and written back -> %s/rt_*\n";
// The player's SCRIPT.DAT kept safe around the run (the script's name, the
// host path of the keep file, the cause). A file of the keep name found
// before the run may be a copy that a run which did not end kept, or a
// file of the player's own: no text advises putting it over the script.
inline constexpr char MISSIONS_KEEP_CHAR = '~';      // replaces the script name's last character
inline constexpr char MISSIONS_KEEP_CHAR_ALT = '!';  // when that character is '~'
inline constexpr char MISSIONS_MSG_KEPT_BEFORE[] =
    "VRNH_TEST=missions: a file %s is in the way (it may be a copy of the player's %s kept by a missions "
    "self-test that did not end); move it out of the game folder, or remove it once you know it is not "
    "needed; nothing was run\n";
inline constexpr char MISSIONS_MSG_NOT_SET_ASIDE[] =
    "VRNH_TEST=missions: the player's %s could not be set aside; nothing was run\n";
inline constexpr char MISSIONS_MSG_NOT_PUT_BACK[] =
    "VRNH_TEST=missions: the player's %s could not be put back (%s); it is kept as %s\n";
inline constexpr char MISSIONS_MSG_NOT_REMOVED[] = "VRNH_TEST=missions: the %s the test wrote could not be removed\n";
// Started in another program the test does not run on that program's data.
inline constexpr char MISSIONS_MSG_NOT_LM[] = "VRNH_TEST=missions: runs only in the mission shell (--start 2)\n";

// -1 when VRNH_TEST is not "missions"; otherwise ends the program with
// run_missions's status (1 outside the mission shell, and when the game
// folder's SCRIPT.DAT could not be kept safe or put back as it was).
int shell_data_dev_test();
// The test's preparation: the volumes, the shell's data and the tables
// the generator reads.
void missions_prepare();
// 0 on success, 1 on the first failure.
int run_missions(const std::string& folder);
// The generator's trace hook while the test runs: one line per bounded
// draw into the open trace file.
void lm_trace(int32_t n, int32_t result);
