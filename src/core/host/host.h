// The host: the only part of the game program that talks to the platform
// (window, renderer, events, audio, gamepad, time, threads, files).
//
// Game code reaches the platform only through these services; the host
// reaches the emulated machine and the rest of the game only through the
// callbacks installed here at start-up (timer tick, keyboard byte, focus
// loss, mouse, frame source, sound service, key remapping, key-log state,
// PNG writer). No SDL type appears in this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// ---- Window, presentation and pacing -----------------------------------

// Starts SDL with video, audio and gamepad and opens the window. Prints why
// and returns false when SDL or the window cannot be had. A missing audio
// device is not a failure.
bool host_init(const char* game_dir, int scale, bool fullscreen, bool aspect43);
// Starts SDL with no subsystem and keeps the folder (the check report).
bool host_init_files(const char* game_dir);
// Releases everything host_init made; a second call does nothing.
void host_shutdown();

// Reports "fatal: <message>" and ends the process with status 3.
[[noreturn]] void host_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Work a stop must still do although host_fatal ends the process without
// unwinding (a file half written to remove): an owner registers it for as
// long as it applies. host_fatal takes each registered piece off the list
// and runs it, newest first, before it reports onward; so a piece runs at
// most once, also when the stop then unwinds (the tests' sink).
struct host_stop_cleanup {
  void (*fn)(void* ctx) = nullptr;
  void* ctx = nullptr;
  host_stop_cleanup* next = nullptr;
};
void host_stop_cleanup_push(host_stop_cleanup* c);
// Takes c off the list wherever it stands; nothing when it is not on it.
void host_stop_cleanup_pop(host_stop_cleanup* c);

// Ends the process with the given status after host_shutdown (a quit request).
[[noreturn]] void host_exit(int status);

// Stops (host_fatal, prog_exit, a layout entry that is not ported) are
// carried out on the main thread only, the one that runs the DOS programs.
// Reached elsewhere (the sound service on the audio thread, an item on a
// pool worker) a stop is recorded and that thread leaves its current work;
// the main thread carries it out at its next host_pump or when
// host_parallel's batch returns. The first stop recorded wins. A thread
// that leaves its work this way gives back the audio lock it took in it.
bool host_on_main_thread();
using host_stop_fn = void (*)(int arg);
// On the main thread calls fn(arg), which must not return; elsewhere
// records fn(arg) for the main thread and leaves the current work.
[[noreturn]] void host_carry_stop(host_stop_fn fn, int arg);

// Called once by host_exit for a quit request (status 0) before the host
// shuts down: the emulated machine saves what must not be lost. Null for
// none.
using host_quit_fn = void (*)();
void host_set_quit_handler(host_quit_fn fn);

// Composes the current picture into the host frame (width x height ARGB
// pixels); returns true when the picture changed.
using host_frame_source_fn = bool (*)(uint32_t* frame);
void host_set_frame_source(host_frame_source_fn fn, int width, int height);
void host_set_screen_rect(int x0, int y0, int w, int h);

// Emulated clock: nanoseconds since tick 0 (steps back when re-based).
uint64_t host_ns();
// Pumps until host_ns() reaches t; returns the time reached.
uint64_t host_wait_until_ns(uint64_t t);

void host_set_frame_ticks(int n);
int host_frame_ticks();

// Path of a file of the game folder. Only a single plain file name is
// accepted (no separator, drive, "." or ".."); the name is matched ignoring
// case when the exact spelling does not exist (exact spelling first, then the
// byte-wise smallest match). With keep_missing the path is built even when
// no file matches.
std::optional<std::string> host_game_path(const char* name, bool keep_missing);
// Size in bytes of a file of the game folder, or -1 when missing.
long long host_game_file_size(const char* name);
const char* host_game_dir();

// ---- Event pump, input, snapshots, traces ------------------------------

// One host step: events, scripted input, mouse report, timer ticks,
// presentation or a short sleep. Called by every wait and poll loop.
void host_pump();
// While barred (the enhanced view's second pass, which runs the flight
// program on a machine state that is thrown away), a host_pump stops the
// game in debug builds: its ticks and input would be lost with the state.
void host_pump_bar(bool on);

using host_tick_fn = void (*)();
using host_kbd_fn = void (*)(uint8_t scan_byte);
using host_focus_lost_fn = void (*)();
using host_mouse_fn = void (*)(int x, int y, int buttons);
void host_set_tick_handler(host_tick_fn fn);
void host_set_kbd_handler(host_kbd_fn fn);
void host_set_focus_lost_handler(host_focus_lost_fn fn);
void host_set_mouse_handler(host_mouse_fn fn);

// The remapping of every translated key: code is the set-1 make code with
// 100h for E0 keys, down a press or repeat, shift, ctrl and alt the held
// modifiers (two bits each: bit 0 left, bit 1 right). Returns -1 to deliver
// the key unchanged, 0 to deliver nothing, or n > 0 codes written to out
// (bits 0-7 the byte, bit 8 an E0h prefix first). Null: keys unchanged.
inline constexpr int HOST_KEY_MAP_MAX = 13;
using host_key_map_fn = int (*)(int code, bool down, int shift, int ctrl, int alt,
                                uint16_t out[HOST_KEY_MAP_MAX]);
void host_set_key_map_handler(host_key_map_fn fn);
// The game's side of a key-log line, asked after the remapping: the running
// program's id and the debug drawing mode. Null: both 0.
using host_key_log_fn = void (*)(int* prog_id, int* wire);
void host_set_key_log_handler(host_key_log_fn fn);

// True when the environment variable is set, not empty and does not begin
// with '0': the rule of every on/off switch in the environment.
bool host_env_flag(const char* name);
// host_env_flag("VRNH_TRACE"), read once.
bool host_trace();
// Writes one trace line to standard error when tracing is on.
void host_tracef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Mouse in game coordinates (0-319, 0-199); each output may be null.
void host_mouse_read(int* x, int* y, int* buttons);
void host_mouse_warp(int x, int y);

bool host_joy_present();
void host_joy_axes(int16_t axes[4]);
int host_joy_buttons();

// Saves the current picture as a tagged snapshot when VRNH_SNAPSHOT_DIR is
// set ("snapNNNN_<tag>.png", the tag reduced to letters, digits, '_' and
// '-'; a null tag gives "snapNNNN.png"); returns 1 when a snapshot was
// taken, else 0.
int host_snapshot_now(const char* tag);
// Writes width x height RGB pixels (3 bytes each, rows top to bottom) as a
// PNG file; false when it could not. Null: snapshots are written as BMP.
using host_png_write_fn = bool (*)(const char* path, int width, int height, const uint8_t* rgb);
void host_set_png_writer(host_png_write_fn fn);

// ---- Audio stream and worker pool ---------------------------------------

void host_audio_lock();
void host_audio_unlock();

// Sound service: called on the audio thread, under the audio mutex, at
// 1193182/20164 Hz measured in rendered samples.
using host_sound_service_fn = void (*)();
void host_set_sound_service(host_sound_service_fn fn);
// One OPL register write (first bank), under the audio mutex.
void host_opl_write(int reg, int value);
uint8_t host_opl_status();

// Calls fn(i, ctx) for every i in [0, count) on the worker pool and the
// caller; returns when all calls have returned. Main thread only. When an
// item run by the caller throws, the items not yet taken are dropped and
// the exception leaves once the items in flight have returned.
using host_parallel_fn = void (*)(int index, void* ctx);
void host_parallel(int count, host_parallel_fn fn, void* ctx);
int host_cpu_count();

// Audio thread lock held for a scope.
struct host_audio_guard {
  host_audio_guard() { host_audio_lock(); }
  ~host_audio_guard() { host_audio_unlock(); }
  host_audio_guard(const host_audio_guard&) = delete;
  host_audio_guard& operator=(const host_audio_guard&) = delete;
};
