// The player panel's event queue: a ring in the flight program's data with
// a 4-byte header (element size, capacity, read index, write index). Both
// indices count down, wrapping from 0 to capacity - 1; the queue is empty
// when they are equal and full when one more push would make them equal,
// so it holds capacity - 1 events and a push into a full queue is dropped.
// A capacity of 0 or 1 (program data) drops every push.
#include <cstdint>

#include "core/mem.h"
#include "flight/vcr_ui.h"

namespace {

uint8_t vq_cap(uint16_t q) { return ds_rd8(static_cast<uint16_t>(q + Q_CAP)); }
uint8_t vq_elem(uint16_t q) { return ds_rd8(static_cast<uint16_t>(q + Q_ELEM)); }

void vq_copy(uint16_t to, uint16_t from, uint8_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(to + i), ds_rd8(static_cast<uint16_t>(from + i)));
}

}  // namespace

uint8_t q_dec_wrap(uint16_t q, uint8_t index) {
  const uint8_t cap = vq_cap(q);
  if (cap == 0) return 0;
  return index == 0 || index >= cap ? static_cast<uint8_t>(cap - 1u) : static_cast<uint8_t>(index - 1u);
}

uint16_t q_slot(uint16_t q, uint8_t index) {
  return static_cast<uint16_t>(q + Q_HEADER + unsigned{index} * vq_elem(q));
}

int16_t q_full(uint16_t q) {
  if (vq_cap(q) < 2) return 1;
  const uint8_t w = ds_rd8(static_cast<uint16_t>(q + Q_WRITE));
  return q_dec_wrap(q, w) == ds_rd8(static_cast<uint16_t>(q + Q_READ)) ? 1 : 0;
}

int16_t q_push(uint16_t q, uint16_t from) {
  const uint8_t w = ds_rd8(static_cast<uint16_t>(q + Q_WRITE));
  if (q_full(q) != 0 || w >= vq_cap(q)) return 0;
  vq_copy(q_slot(q, w), from, vq_elem(q));
  ds_wr8(static_cast<uint16_t>(q + Q_WRITE), q_dec_wrap(q, w));
  return 1;
}

int16_t q_peek(uint16_t q, uint16_t to) {
  const uint8_t r = ds_rd8(static_cast<uint16_t>(q + Q_READ));
  if (r == ds_rd8(static_cast<uint16_t>(q + Q_WRITE)) || r >= vq_cap(q)) return 0;
  if (to != 0) vq_copy(to, q_slot(q, r), vq_elem(q));
  return 1;
}

int16_t q_pop(uint16_t q, uint16_t to) {
  if (q_peek(q, to) == 0) return 0;
  ds_wr8(static_cast<uint16_t>(q + Q_READ), q_dec_wrap(q, ds_rd8(static_cast<uint16_t>(q + Q_READ))));
  return 1;
}
