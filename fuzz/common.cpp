/*
 * Ends a fuzz run on a fatal report or broken invariant, and turns a start with the seed variable
 * set into corpus writing instead of fuzzing.
 */
#include "common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool fuzz_fatal_throws = false;

void host_fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  if (fuzz_fatal_throws) {
    // A longer message is cut to 511 characters; va_end must come before the throw leaves the
    // function.
    char m[512];
    std::vsnprintf(m, sizeof m, fmt, ap);
    va_end(ap);
    throw fuzz_fatal{m};
  }
  std::fputs("fatal: ", stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
  va_end(ap);
  std::abort();
}

void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // The abort makes libFuzzer record the current input as a crash.
  std::abort();
}

void fuzz_write_seed(const std::string& dir, const std::string& name, std::string_view selector,
                     std::string_view bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(selector.data(), 1, selector.size(), f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VRNH_FUZZ_SEEDS")) {
    fuzz_write_seeds(dir);
    std::exit(0);
  }
  return 0;
}
