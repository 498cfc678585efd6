/*
 * Gathers what the host's keyboard and mouse callbacks deliver into file-level lists, which the
 * capture objects empty when built and hand over through take. The lists belong to no single
 * object, so a second capture of the same kind would clear the first one's data, and destroying
 * either removes the handler.
 */
#include "kit/kit_input.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/host/host.h"

namespace kit {

namespace {
std::vector<uint8_t> g_key_bytes;
std::vector<uint64_t> g_key_times;
std::vector<MouseReport> g_mouse;
}  // namespace

KeyCapture::KeyCapture() {
  g_key_bytes.clear();
  g_key_times.clear();
  host_set_kbd_handler([](uint8_t b) {
    g_key_bytes.push_back(b);
    g_key_times.push_back(host_ns());
  });
}
KeyCapture::~KeyCapture() { host_set_kbd_handler(nullptr); }
std::vector<uint8_t> KeyCapture::take() {
  // Swapping with an empty vector hands over the bytes and resets the list in one step. The times
  // are dropped too, so both lists stay paired by position; read times() before calling take().
  std::vector<uint8_t> out;
  out.swap(g_key_bytes);
  g_key_times.clear();
  return out;
}
const std::vector<uint64_t>& KeyCapture::times() const { return g_key_times; }

std::vector<uint8_t> bytes(const std::string& hex) {
  std::istringstream in(hex);
  std::vector<uint8_t> out;
  unsigned v;
  while (in >> std::hex >> v) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void PrintTo(const MouseReport& r, std::ostream* os) {
  *os << "(" << r.x << "," << r.y << " b" << r.buttons << " @" << r.ns << "ns)";
}

MouseCapture::MouseCapture() {
  g_mouse.clear();
  host_set_mouse_handler([](int x, int y, int b) { g_mouse.push_back({x, y, b, host_ns()}); });
}
MouseCapture::~MouseCapture() { host_set_mouse_handler(nullptr); }
std::vector<MouseReport> MouseCapture::take() {
  std::vector<MouseReport> out;
  out.swap(g_mouse);
  return out;
}

void pump_until(uint64_t ns) {
  host_wait_until_ns(ns);
  host_pump();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied before the change, because setenv may invalidate the pointer from getenv. An empty
  // optional means the variable was unset, which differs from set to an empty text.
  if (const char* v = std::getenv(name)) old_ = v;
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}
ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace kit
