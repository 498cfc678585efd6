// The input side of the host's pump: platform events, the translation of
// keys into PC scan codes, mouse and gamepad state, the scripted keys and
// clicks of VRNH_KEYS / VRNH_CLICKS, and the key log.
#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_internal.h"
#include "core/host/host_test.h"

namespace {

constexpr uint64_t NS_PER_S = 1'000'000'000;
constexpr uint64_t CLICK_HOLD_NS = 200'000'000;
constexpr uint64_t NEVER = UINT64_MAX;
constexpr int KEY_SCRIPT_MAX_CODES = 8;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t E0_PREFIX = 0xE0;
constexpr int BUTTON_LEFT_BIT = 1;
constexpr int BUTTON_RIGHT_BIT = 2;

// One scripted input list (the text of its environment variable) and the
// position of its next item; off once it ended or was never set.
struct script {
  std::string text;
  size_t pos = 0;
  bool on = false;
};

struct input_state {
  // Mouse in the presentation's logical coordinates (frame width by h').
  double mouse_x = 0, mouse_y = 0;
  int mouse_buttons = 0;
  bool mouse_changed = false;
  SDL_GameController* gamepad = nullptr;

  bool scripts_read = false;
  script keys, clicks;
  uint64_t release_at_ns = NEVER;  // NEVER: no scripted click held

  std::FILE* keylog = nullptr;
  int out_w = 0, out_h = 0;  // renderer output size in pixels, 0 = unknown
};
input_state g_in;

std::string g_keylog_dir;  // test seam; empty: the executable's folder
bool g_keylog_dir_set = false;

// Virtual gamepads attached by the tests.
struct test_pad {
  SDL_Joystick* joy = nullptr;
  SDL_JoystickID id = -1;
};
std::vector<test_pad> g_test_pads;

void kbd_send(uint8_t b) {
  if (g_host.kbd_handler) g_host.kbd_handler(b);
}

// ---- Key log ---------------------------------------------------------------

std::string keylog_path() {
  if (g_keylog_dir_set) return g_keylog_dir + "/keylog.txt";
  char* base = SDL_GetBasePath();  // ends with a separator
  if (!base) return {};
  std::string p = std::string(base) + "keylog.txt";
  SDL_free(base);
  return p;
}

void keylog_line(int usage, int code, bool down, uint16_t mod, int result) {
  if (!g_in.keylog) {
    // Created at the first translated key; tried again at the next one
    // when it cannot be created.
    std::string path = keylog_path();
    if (path.empty()) return;
    g_in.keylog = std::fopen(path.c_str(), "w");
    if (!g_in.keylog) return;
  }
  int prog_id = 0, wire = 0;
  if (g_host.key_log_handler) g_host.key_log_handler(&prog_id, &wire);
  std::fprintf(g_in.keylog, "sc=%d x=%03X %s sdlmod=%04X prog=%d -> %d wire=%d\n", usage,
               static_cast<unsigned>(code), down ? "dn" : "up", static_cast<unsigned>(mod), prog_id, result,
               wire);
  std::fflush(g_in.keylog);
}

// ---- Keys -------------------------------------------------------------------

// One platform key event to PC scan-code bytes for the keyboard callback.
void translate_key(int usage, bool down, uint16_t mod) {
  uint8_t seq[HOST_KEY_SEQ_MAX];
  int n = host_keymap_sequence(usage, down, seq);
  if (n >= 0) {
    for (int i = 0; i < n; ++i) kbd_send(seq[i]);
    return;
  }
  const int code = host_keymap_code(usage);
  if (code < 0) return;

  uint16_t out[HOST_KEY_MAP_MAX];
  const int result =
      g_host.key_map_handler ? g_host.key_map_handler(code, down, mod & 3, (mod >> 6) & 3, (mod >> 8) & 3, out) : -1;
  keylog_line(usage, code, down, mod, result);

  if (result < 0) {
    if (code & 0x100) kbd_send(E0_PREFIX);
    kbd_send(static_cast<uint8_t>((code & 0x7F) | (down ? 0 : BREAK_BIT)));
    return;
  }
  for (int i = 0; i < std::min(result, HOST_KEY_MAP_MAX); ++i) {
    if (out[i] & 0x100) kbd_send(E0_PREFIX);
    kbd_send(static_cast<uint8_t>(out[i] & 0xFF));
  }
}

bool window_fullscreen() {
  return g_host.window && (SDL_GetWindowFlags(g_host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void toggle_fullscreen() {
  if (!g_host.window) return;
  SDL_SetWindowFullscreen(g_host.window, window_fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void on_key(const SDL_KeyboardEvent& k, bool down) {
  const int usage = k.keysym.scancode;
  if (down && usage == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
    // Alt+Enter belongs to the host: never passed on, toggled once per press.
    if (!k.repeat) toggle_fullscreen();
    return;
  }
  translate_key(usage, down, k.keysym.mod);
}

// ---- Mouse and gamepad ----------------------------------------------------

void on_mouse_button(uint8_t button, bool down) {
  int bit = button == SDL_BUTTON_LEFT ? BUTTON_LEFT_BIT : button == SDL_BUTTON_RIGHT ? BUTTON_RIGHT_BIT : 0;
  if (!bit) return;
  if (down)
    g_in.mouse_buttons |= bit;
  else
    g_in.mouse_buttons &= ~bit;
  g_in.mouse_changed = true;
}

SDL_JoystickID pad_id(SDL_GameController* pad) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

void on_event(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      host_exit(0);
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          g_host.repaint = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (g_host.focus_lost_handler) g_host.focus_lost_handler();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      on_key(ev.key, ev.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      // With a logical size set, SDL has already converted the position
      // into the presentation's logical coordinates.
      g_in.mouse_x = ev.motion.x;
      g_in.mouse_y = ev.motion.y;
      g_in.mouse_changed = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      on_mouse_button(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (!g_in.gamepad) g_in.gamepad = SDL_GameControllerOpen(ev.cdevice.which);  // which: device index
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (g_in.gamepad && pad_id(g_in.gamepad) == ev.cdevice.which) {  // which: instance id
        SDL_GameControllerClose(g_in.gamepad);
        g_in.gamepad = nullptr;
      }
      break;
    default:
      break;
  }
}

// SDL2 reports no event when the window enters or leaves fullscreen, and
// none when only its pixel size changes (moved to a display of another
// scale): both are seen by comparing with the last batch.
void check_window_changes() {
  const bool fs = window_fullscreen();
  if (fs != g_host.was_fullscreen) {
    g_host.was_fullscreen = fs;
    g_host.repaint = true;
  }
  if (!g_host.renderer) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(g_host.renderer, &w, &h) != 0) return;
  if (g_in.out_w != 0 && (w != g_in.out_w || h != g_in.out_h)) g_host.repaint = true;
  g_in.out_w = w;
  g_in.out_h = h;
}

// ---- Scripts ------------------------------------------------------------------

uint64_t seconds_to_ns(double s) {
  const double ns = s * 1e9;
  if (!(ns < 1.8e19)) return NEVER;
  return static_cast<uint64_t>(ns + 0.5);
}

// Reads "seconds:" at pos: an unsigned decimal number, optionally with a
// fraction, followed by ':'. Advances pos past the ':'.
bool parse_seconds(const std::string& s, size_t* pos, double* secs) {
  const char* p = s.data() + *pos;
  const char* end = s.data() + s.size();
  if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
  auto r = std::from_chars(p, end, *secs, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':') return false;
  *pos = static_cast<size_t>(r.ptr + 1 - s.data());
  return true;
}

// After an item: its ',' gives the next item; the end of the text ends the
// script; anything else makes the item malformed.
bool parse_item_end(const std::string& s, size_t pos, size_t* next) {
  if (pos == s.size()) {
    *next = std::string::npos;
    return true;
  }
  if (s[pos] != ',') return false;
  *next = pos + 1;
  return true;
}

struct key_item {
  double secs = 0;
  uint16_t codes[KEY_SCRIPT_MAX_CODES] = {};
  int n = 0;
  bool press_only = false, release_only = false;
  size_t next = std::string::npos;
};

// seconds ':' code ('+' code)*, at most 8 codes, each hexadecimal (at most
// FFFFh) with an optional 'p' (press only) or 'r' (release only).
bool parse_key_item(const std::string& s, size_t pos, key_item* it) {
  if (!parse_seconds(s, &pos, &it->secs)) return false;
  const char* base = s.data();
  const char* end = base + s.size();
  for (;;) {
    if (it->n == KEY_SCRIPT_MAX_CODES) return false;
    unsigned v = 0;
    auto r = std::from_chars(base + pos, end, v, 16);
    if (r.ec != std::errc() || v > 0xFFFF) return false;
    it->codes[it->n++] = static_cast<uint16_t>(v);
    pos = static_cast<size_t>(r.ptr - base);
    if (pos < s.size() && s[pos] == 'p') {
      it->press_only = true;
      ++pos;
    } else if (pos < s.size() && s[pos] == 'r') {
      it->release_only = true;
      ++pos;
    }
    if (pos < s.size() && s[pos] == '+') {
      ++pos;
      continue;
    }
    return parse_item_end(s, pos, &it->next);
  }
}

struct click_item {
  double secs = 0;
  long x = 0, y = 0;
  size_t next = std::string::npos;
};

bool parse_long(const std::string& s, size_t* pos, long* v) {
  auto r = std::from_chars(s.data() + *pos, s.data() + s.size(), *v, 10);
  if (r.ec != std::errc()) return false;
  *pos = static_cast<size_t>(r.ptr - s.data());
  return true;
}

// seconds ':' x ':' y, decimal game coordinates.
bool parse_click_item(const std::string& s, size_t pos, click_item* it) {
  if (!parse_seconds(s, &pos, &it->secs) || !parse_long(s, &pos, &it->x)) return false;
  if (pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!parse_long(s, &pos, &it->y)) return false;
  return parse_item_end(s, pos, &it->next);
}

void advance(script* sc, size_t next) {
  if (next == std::string::npos)
    sc->on = false;
  else
    sc->pos = next;
}

void read_script(script* sc, const char* var) {
  const char* v = std::getenv(var);
  sc->on = v && *v;
  sc->text = sc->on ? v : "";
  sc->pos = 0;
}

// A script code: the high byte first when there is one, then the low byte,
// with the break bit on release.
void send_script_code(uint16_t c, bool release) {
  if (c >= 0x100) kbd_send(static_cast<uint8_t>(c >> 8));
  kbd_send(static_cast<uint8_t>((c & 0xFF) | (release ? BREAK_BIT : 0)));
}

void run_key_script(uint64_t now) {
  if (!g_in.keys.on || !g_host.kbd_handler) return;
  key_item it;
  if (!parse_key_item(g_in.keys.text, g_in.keys.pos, &it)) {
    g_in.keys.on = false;
    return;
  }
  if (now < seconds_to_ns(it.secs)) return;
  advance(&g_in.keys, it.next);  // first: the callback may pump again
  host_tracef("[host] scripted key %04X at %.2f s\n", static_cast<unsigned>(it.codes[0]), it.secs);
  if (!it.release_only)
    for (int i = 0; i < it.n; ++i) send_script_code(it.codes[i], false);
  if (!it.press_only)
    for (int i = it.n - 1; i >= 0; --i) send_script_code(it.codes[i], true);
}

void run_click_script(uint64_t now) {
  bool released = false;
  if (g_in.release_at_ns != NEVER) {
    if (now < g_in.release_at_ns) return;
    g_in.mouse_buttons &= ~BUTTON_LEFT_BIT;
    g_in.mouse_changed = true;
    g_in.release_at_ns = NEVER;
    released = true;
  }
  if (!g_in.clicks.on) return;
  click_item it;
  if (!parse_click_item(g_in.clicks.text, g_in.clicks.pos, &it)) {
    g_in.clicks.on = false;
    return;
  }
  const uint64_t due = seconds_to_ns(it.secs);
  if (now < due) return;
  // The script moves on first: the mouse callback may pump again.
  advance(&g_in.clicks, it.next);
  g_in.release_at_ns = due == NEVER ? NEVER : due + CLICK_HOLD_NS;
  // A release and the next press in the same pump: the mouse callback sees
  // the release before the press, or the two clicks would merge into one.
  if (released) host_input_report_mouse();
  host_mouse_warp(static_cast<int>(std::clamp(it.x, 0L, 319L)), static_cast<int>(std::clamp(it.y, 0L, 199L)));
  g_in.mouse_buttons |= BUTTON_LEFT_BIT;
  g_in.mouse_changed = true;
  host_tracef("[host] scripted click %ld,%ld at %.2f s\n", it.x, it.y, it.secs);
}

}  // namespace

// ---- Pump steps ----------------------------------------------------------------

void host_input_poll_events() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) on_event(ev);
  check_window_changes();
}

void host_input_scripts() {
  if (!g_in.scripts_read) {
    g_in.scripts_read = true;
    read_script(&g_in.keys, "VRNH_KEYS");
    read_script(&g_in.clicks, "VRNH_CLICKS");
  }
  const uint64_t now = host_ns();
  run_key_script(now);
  run_click_script(now);
}

void host_input_report_mouse() {
  if (!g_in.mouse_changed || !g_host.mouse_handler) return;
  g_in.mouse_changed = false;
  int x = 0, y = 0, b = 0;
  host_mouse_read(&x, &y, &b);
  g_host.mouse_handler(x, y, b);
}

void host_input_reset() {
  if (g_in.keylog) std::fclose(g_in.keylog);
  if (g_in.gamepad) SDL_GameControllerClose(g_in.gamepad);
  g_in = input_state{};
}

// ---- Handlers, mouse, gamepad ------------------------------------------------------

void host_set_kbd_handler(host_kbd_fn fn) { g_host.kbd_handler = fn; }
void host_set_focus_lost_handler(host_focus_lost_fn fn) { g_host.focus_lost_handler = fn; }
void host_set_mouse_handler(host_mouse_fn fn) { g_host.mouse_handler = fn; }
void host_set_key_map_handler(host_key_map_fn fn) { g_host.key_map_handler = fn; }
void host_set_key_log_handler(host_key_log_fn fn) { g_host.key_log_handler = fn; }

// The warp computes a position that maps back exactly onto its game pixel;
// floating-point rounding can leave it a hair below, which truncation would
// turn into the pixel before. Real positions from events are whole logical
// pixels, never that close below a game pixel's edge.
constexpr double ROUNDING_SLACK = 1e-9;

void host_mouse_read(int* x, int* y, int* buttons) {
  const double fw = g_host.frame_w, fh = g_host.frame_h, hp = host_present_h(g_host.frame_h);
  const double mx = std::clamp(g_in.mouse_x, 0.0, fw - 1);
  const double my = std::clamp(g_in.mouse_y, 0.0, hp - 1);
  const double gx = (mx - g_host.scr_x0) * 320.0 / g_host.scr_w;
  const double gy = (my * fh / hp - g_host.scr_y0) * 200.0 / g_host.scr_h;
  if (x) *x = static_cast<int>(std::clamp(gx + ROUNDING_SLACK, 0.0, 319.0));
  if (y) *y = static_cast<int>(std::clamp(gy + ROUNDING_SLACK, 0.0, 199.0));
  if (buttons) *buttons = g_in.mouse_buttons;
}

void host_mouse_warp(int x, int y) {
  x = std::clamp(x, 0, 319);
  y = std::clamp(y, 0, 199);
  const double hp = host_present_h(g_host.frame_h);
  g_in.mouse_x = g_host.scr_w * x / 320.0 + g_host.scr_x0;
  g_in.mouse_y = (g_host.scr_h * y / 200.0 + g_host.scr_y0) * hp / g_host.frame_h;
  if (!g_host.window || !g_host.renderer || g_host.headless) return;
  int wx = 0, wy = 0;
  SDL_RenderLogicalToWindow(g_host.renderer, static_cast<float>(g_in.mouse_x), static_cast<float>(g_in.mouse_y),
                            &wx, &wy);
  SDL_WarpMouseInWindow(g_host.window, wx, wy);
}

bool host_joy_present() { return g_in.gamepad != nullptr; }

void host_joy_axes(int16_t axes[4]) {
  for (int i = 0; i < 4; ++i) axes[i] = 0;
  SDL_GameController* p = g_in.gamepad;
  if (!p) return;
  axes[0] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
  axes[1] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
  axes[2] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX);
  axes[3] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY);
  // The d-pad overrides the left stick.
  if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) axes[0] = -32768;
  if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) axes[0] = 32767;
  if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_UP)) axes[1] = -32768;
  if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) axes[1] = 32767;
}

int host_joy_buttons() {
  SDL_GameController* p = g_in.gamepad;
  if (!p) return 0;
  // SDL2's A, B, X, Y are the positional south, east, west and north buttons.
  const SDL_GameControllerButton order[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                             SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
  int bits = 0;
  for (int i = 0; i < 4; ++i)
    if (SDL_GameControllerGetButton(p, order[i])) bits |= 1 << i;
  return bits;
}

void host_gamepad_close() {
  if (g_in.gamepad) SDL_GameControllerClose(g_in.gamepad);
  g_in.gamepad = nullptr;
  // Test pads go with the platform.
  for (test_pad& t : g_test_pads)
    if (t.joy) SDL_JoystickClose(t.joy);
  g_test_pads.clear();
}

// ---- Test seams ------------------------------------------------------------------------

namespace {

Uint32 window_id() { return g_host.window ? SDL_GetWindowID(g_host.window) : 0; }

void push(SDL_Event& ev) {
  if (SDL_PushEvent(&ev) < 0) std::fprintf(stderr, "[host] test event not queued: %s\n", SDL_GetError());
}

void push_window_event(SDL_WindowEventID what) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = window_id();
  ev.window.event = static_cast<Uint8>(what);
  push(ev);
}

test_pad* find_pad(int pad) {
  if (pad < 0 || static_cast<size_t>(pad) >= g_test_pads.size() || !g_test_pads[static_cast<size_t>(pad)].joy)
    return nullptr;
  return &g_test_pads[static_cast<size_t>(pad)];
}

}  // namespace

void host_test_push_quit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  push(ev);
}

void host_test_push_key(int usage, bool down, bool repeat, int sdl_mod) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = window_id();
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.scancode = static_cast<SDL_Scancode>(usage);
  ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
  ev.key.keysym.mod = static_cast<Uint16>(sdl_mod);
  push(ev);
}

// x, y in the presentation's logical coordinates, as SDL's renderer leaves
// them after converting a real event. The event names no window, so the
// renderer does not convert it again.
void host_test_push_mouse_motion(int x, int y) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = x;
  ev.motion.y = y;
  push(ev);
}

void host_test_push_mouse_button(int button, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = window_id();
  ev.button.button = static_cast<Uint8>(button);
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  push(ev);
}

void host_test_push_focus_lost() { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST); }
void host_test_push_exposed() { push_window_event(SDL_WINDOWEVENT_EXPOSED); }

// A virtual joystick that SDL treats as a game controller: its axes and
// buttons are numbered as SDL's controller axes and buttons. The test
// window never has the input focus, and SDL drops gamepad input for an
// application without focus unless told otherwise.
int host_test_attach_gamepad() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  d.name = "Test Gamepad";
  const int index = SDL_JoystickAttachVirtualEx(&d);
  if (index < 0) return -1;
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  if (!joy) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  g_test_pads.push_back({joy, SDL_JoystickInstanceID(joy)});
  return static_cast<int>(g_test_pads.size() - 1);
}

void host_test_gamepad_axis(int pad, int axis, int16_t value) {
  if (test_pad* t = find_pad(pad)) SDL_JoystickSetVirtualAxis(t->joy, axis, value);
}

void host_test_gamepad_button(int pad, int button, bool down) {
  if (test_pad* t = find_pad(pad)) SDL_JoystickSetVirtualButton(t->joy, button, down ? 1 : 0);
}

void host_test_detach_gamepad(int pad) {
  test_pad* t = find_pad(pad);
  if (!t) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == t->id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  SDL_JoystickClose(t->joy);
  t->joy = nullptr;
}

void host_test_set_keylog_dir(const char* dir) {
  g_keylog_dir_set = dir != nullptr;
  g_keylog_dir = dir ? dir : "";
}

bool host_test_fullscreen() { return window_fullscreen(); }
