// The code-pointer registry: far code pointers kept in the DOS programs'
// data, turned into the native functions that replace the routines at those
// addresses, and back.
//
// Every registered function has one shape: it takes the DOS call's 16-bit
// argument words and returns DX:AX. codeptr_thunk<F> adapts a typed function
// (16-bit integer parameters take one word each; 32-bit ones, far pointers
// included, take two, low word first) and codeptr_call packs the arguments.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "core/mem.h"

using codeptr_fn = uint32_t (*)(const uint16_t* args, unsigned n);

// Registration by program id (1-3) and file-relative address (segment
// relative to the load image in the high word).
void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn);
// For each program whose layout has routine `index`, registers it there.
void codeptr_register_shared(int index, codeptr_fn fn);
// Pointers without a fixed file-relative address; emptied at every program
// start and end.
void codeptr_register_abs(far_ptr value, codeptr_fn fn);
void codeptr_clear_abs();

far_ptr codeptr_far(uint32_t file_addr);
far_ptr codeptr_far_shared(int index);
// Null for the null pointer; stops the game for an unknown pointer.
codeptr_fn codeptr_lookup(far_ptr p);
bool codeptr_known(far_ptr p);
codeptr_fn codeptr_lookup_near(uint16_t file_seg, uint16_t off);

// ---- Typed adapters ---------------------------------------------------------
namespace codeptr_detail {
template <class T>
constexpr unsigned words() {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "DOS arguments are 8-, 16- or 32-bit integers");
  return sizeof(T) == 4 ? 2 : 1;
}
template <class T>
T arg(const uint16_t* a, unsigned& i) {
  if constexpr (sizeof(T) == 4) {
    uint32_t v = a[i] | uint32_t{a[i + 1]} << 16;
    i += 2;
    return static_cast<T>(v);
  } else {
    return static_cast<T>(a[i++]);
  }
}
template <class R>
uint32_t ret(R v) {
  if constexpr (sizeof(R) == 4)
    return static_cast<uint32_t>(v);
  else
    return static_cast<uint16_t>(v);
}
template <auto F, class R, class... A>
uint32_t thunk(const uint16_t* a, unsigned n, R (*)(A...)) {
  constexpr unsigned need = (0u + ... + words<A>());
  if (n < need) return 0;
  unsigned i = 0;
  // Braced initialisation evaluates the arguments left to right.
  struct call {
    R (*f)(A...);
    uint32_t operator()(A... v) const {
      if constexpr (std::is_void_v<R>) {
        f(v...);
        return 0;
      } else {
        return ret<R>(f(v...));
      }
    }
  };
  std::tuple<A...> t{arg<A>(a, i)...};
  return std::apply(call{F}, t);
}
template <class T>
void push(uint16_t* a, unsigned& n, T v) {
  if constexpr (sizeof(T) == 4) {
    a[n++] = static_cast<uint16_t>(static_cast<uint32_t>(v));
    a[n++] = static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16);
  } else {
    a[n++] = static_cast<uint16_t>(v);
  }
}
}  // namespace codeptr_detail

template <auto F>
uint32_t codeptr_thunk(const uint16_t* a, unsigned n) {
  return codeptr_detail::thunk<F>(a, n, F);
}

// Calls the routine a DOS far pointer names, with typed arguments.
template <class... A>
uint32_t codeptr_call(far_ptr p, A... args) {
  uint16_t a[sizeof...(A) * 2 + 1] = {};
  unsigned n = 0;
  (codeptr_detail::push(a, n, args), ...);
  codeptr_fn fn = codeptr_lookup(p);
  return fn ? fn(a, n) : 0;
}
