/*
 * Stands in for the flight program's table of outside routines and logs each call made through it.
 * A call is first written to the log, then the test's hook for it runs, and then either the real
 * routine or a prepared answer supplies the result. Log, answers, pass list and hooks sit in one
 * global state, because the table's plain functions cannot carry a recorder with them; a new
 * recorder therefore wipes what an earlier one held.
 */
#include "kit/kit_seam.h"

#include <map>
#include <set>
#include <sstream>
#include <type_traits>

#include "flight/kv_seam.h"

namespace kit {

namespace {

struct SeamState {
  std::vector<std::string> log;
  std::map<std::string, int64_t> results;
  std::set<std::string> passes;
  std::map<std::string, std::function<void()>> hooks;
};
SeamState g_seam_rec;

template <class T>
std::string seam_arg(T v) {
  if constexpr (std::is_same_v<T, const char*>)
    return v != nullptr ? v : "(null)";
  else if constexpr (std::is_signed_v<T>)
    return std::to_string(static_cast<int64_t>(v));
  else
    return std::to_string(static_cast<uint64_t>(v));
}

// The line is logged before the hook runs, so the hook can read its own call with last_args(). The
// hook also runs before the answer is looked up, so a result() or pass() made inside it already
// counts for this call.
template <class... T>
void seam_note(const char* name, T... args) {
  std::string line = name;
  ((line += " " + seam_arg(args)), ...);
  g_seam_rec.log.push_back(line);
  const auto hook = g_seam_rec.hooks.find(name);
  if (hook != g_seam_rec.hooks.end()) hook->second();
}

// A text routine answers its own name even if a result was set; other routines fall back to 1, and
// void ones return nothing.
template <class R>
R seam_answer(const char* name) {
  if constexpr (std::is_same_v<R, const char*>) {
    return name;  // a text: the routine's name
  } else if constexpr (!std::is_void_v<R>) {
    const auto it = g_seam_rec.results.find(name);
    return static_cast<R>(it != g_seam_rec.results.end() ? it->second : 1);
  }
}

bool seam_passes(const char* name) { return g_seam_rec.passes.count(name) != 0; }

// Built from kv_seam.def, one recording lambda per entry in the table's order. KIT_SEAM_ARGS
// strips the parentheses from the argument list and adds a leading comma only when there are
// arguments. The real routine is called through kv_seam_default, since the live table would lead
// back to this recorder.
const kv_seam_t seam_recorders = {
#define KV_SEAM(name, R, P, A)                                       \
  [] P -> R {                                                        \
    seam_note(#name KIT_SEAM_ARGS A);                                \
    if (seam_passes(#name)) return kv_seam_default.name A;           \
    return seam_answer<R>(#name);                                    \
  },
#define KV_SEAM_TODO KV_SEAM
#define KIT_SEAM_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
#undef KIT_SEAM_ARGS
};

// The routines the table holds for real (its KV_SEAM lines).
const char* const seam_built[] = {
#define KV_SEAM(name, R, P, A) #name,
#define KV_SEAM_TODO(name, R, P, A)
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
};

}  // namespace

SeamRecorder::SeamRecorder() {
  g_seam_rec = SeamState{};
  kv_seam() = seam_recorders;
}

SeamRecorder::~SeamRecorder() {
  kv_seam_reset();
  g_seam_rec = SeamState{};
}

const std::vector<std::string>& SeamRecorder::log() const { return g_seam_rec.log; }
void SeamRecorder::clear() { g_seam_rec.log.clear(); }

std::vector<std::string> SeamRecorder::of(const std::string& name) const {
  std::vector<std::string> out;
  // The added space keeps a name from matching a longer one that begins with it.
  for (const std::string& line : g_seam_rec.log)
    if (line == name || line.rfind(name + " ", 0) == 0) out.push_back(line);
  return out;
}

std::vector<int64_t> SeamRecorder::last_args() const {
  std::vector<int64_t> args;
  if (g_seam_rec.log.empty()) return args;
  std::istringstream in(g_seam_rec.log.back());
  std::string name;
  in >> name;
  int64_t v = 0;
  while (in >> v) args.push_back(v);
  return args;
}

// The text may include leading arguments: "go 1" finds "go 1 2" but not "go 12".
int SeamRecorder::find(const std::string& line) const {
  for (size_t i = 0; i < g_seam_rec.log.size(); ++i) {
    const std::string& l = g_seam_rec.log[i];
    if (l == line || l.rfind(line + " ", 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

void SeamRecorder::result(const std::string& name, int64_t value) { g_seam_rec.results[name] = value; }
void SeamRecorder::pass(const std::string& name) { g_seam_rec.passes.insert(name); }
void SeamRecorder::pass_built() {
  for (const char* name : seam_built) g_seam_rec.passes.insert(name);
}
// Call this after pass_built(), which would otherwise put the name back.
void SeamRecorder::fake(const std::string& name) { g_seam_rec.passes.erase(name); }
void SeamRecorder::on(const std::string& name, std::function<void()> fn) { g_seam_rec.hooks[name] = std::move(fn); }

std::string seam_routine(const std::string& line) { return line.substr(0, line.find(' ')); }

std::string seam_order_gap(const std::vector<std::string>& log, const std::vector<std::string>& names) {
  size_t at = 0;
  for (const std::string& n : names) {
    size_t i = at;
    while (i < log.size() && seam_routine(log[i]) != n) ++i;
    if (i == log.size()) return n + " missing after line " + std::to_string(at);
    at = i + 1;
  }
  return "";
}

}  // namespace kit
