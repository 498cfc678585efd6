// Small routines of the flight program over near arrays of words or bytes
// in its data segment. A count that is not positive does nothing (all_zero
// answers 1). Main thread only.
#pragma once

#include <cstdint>

// out[k] = start + k x step (words).
void fill_seq(uint16_t out, int16_t start, int16_t step, int16_t n);
// out[k] = value (words).
void fill_int(uint16_t out, int16_t value, int16_t n);
// Index of the first word equal to value, -1 when none.
int16_t find_int(uint16_t arr, int16_t value, int16_t n);
// For each of the (nbits + 7) / 8 bytes and each set bit k (low first):
// the word 8 x byte index + k appended to out; returns the number written.
int16_t bits_to_list(uint16_t out, uint16_t bits, int16_t nbits);
// out[k] = b[k] OR a[k] / b[k] AND a[k] (bytes).
void bytes_or(uint16_t out, uint16_t a, uint16_t b, int16_t n);
void bytes_and(uint16_t out, uint16_t a, uint16_t b, int16_t n);
// 1 when n is not positive or all n bytes are 0.
int16_t all_zero(uint16_t p, int16_t n);
// out[k] = table[idx[k]] (words).
void gather(uint16_t out, uint16_t table, uint16_t idx, int16_t n);
