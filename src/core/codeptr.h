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
// relative to the load image in the high word); a pair registered again
// keeps the function registered last. Safe to call from static
// initialisers: the tables need no construction. The 2049th pair stops the
// game ("codeptr table full").
void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn);
// For each program whose layout table (layout_intro, layout_lm, layout_kv)
// has routine `index` at a known address, registers it there; absent and
// unknown entries register nothing. The running program's layout
// (prog_layout) plays no part: a registration made while a program runs
// registers the same pairs as one made before main.
void codeptr_register_shared(int index, codeptr_fn fn);
// Pointers without a fixed file-relative address (at most 128); emptied at
// every program start and end. They are searched before the main table.
void codeptr_register_abs(far_ptr value, codeptr_fn fn);
void codeptr_clear_abs();
// Counts every change of the absolute table, so that a cache of lookups
// knows when to forget what it holds.
uint32_t codeptr_abs_generation();

// The run-time value of a file-relative address: segment + 0200h (16 bits).
far_ptr codeptr_far(uint32_t file_addr);
// The running program's shared routine as a run-time value; stops when no
// program runs, when the program has no such routine ("function %s is not
// part of %s") or when its address is unknown.
far_ptr codeptr_far_shared(int index);
// Null for the null pointer; stops the game for an unknown pointer.
codeptr_fn codeptr_lookup(far_ptr p);
// True for the null pointer and for every pointer that the lookup finds.
bool codeptr_known(far_ptr p);
// The lookup of file-relative segment:offset; null for the null pointer and
// for a pointer that is not registered.
codeptr_fn codeptr_lookup_near(uint16_t file_seg, uint16_t off);
// Entries of the main table (at most 2048; tests and benchmarks).
int codeptr_count();

// ---- Test seams (nothing in the game program calls these) -------------------

// Keeps both tables as they are now (taken before the first test: what the
// game registers before main); codeptr_test_restore() brings them back,
// forgetting every registration a test made or replaced since.
void codeptr_test_keep();
void codeptr_test_restore();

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
  static_assert(std::is_integral_v<R> && sizeof(R) <= 4, "DOS results are 8-, 16- or 32-bit integers (DX:AX)");
  if constexpr (sizeof(R) == 4)
    return static_cast<uint32_t>(v);
  else
    return static_cast<uint16_t>(v);
}
template <auto F, class R, class... A>
uint32_t thunk([[maybe_unused]] const uint16_t* a, unsigned n, R (*)(A...)) {
  constexpr unsigned need = (0u + ... + words<A>());
  if (n < need) return 0;
  [[maybe_unused]] unsigned i = 0;
  std::tuple<A...> t{arg<A>(a, i)...};  // braced: the words are taken left to right
  if constexpr (std::is_void_v<R>) {
    std::apply(F, t);
    return 0;
  } else {
    return ret<R>(std::apply(F, t));
  }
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
