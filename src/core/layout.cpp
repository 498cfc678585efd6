// Layout tables of the three DOS programs, built at compile time from the
// rows of layout_data.def, and the access rule of shared variables.
#include "core/layout.h"

#include <cstddef>
#include <iterator>

#include "core/host/host.h"

const layout_table* prog_layout = nullptr;

namespace {

// The rows of the data file, in file order.
#define ABSENT LAYOUT_ENTRY_ABSENT
#define UNKNOWN LAYOUT_ENTRY_UNKNOWN

struct row {
  int index;
  uint64_t entry[3];  // intro, lm, kv
};

constexpr row var_rows[] = {
#define LAYOUT_VAR(index, constant, name, intro, lm, kv) {index, {intro, lm, kv}},
#include "core/layout_data.def"
};

constexpr row fn_rows[] = {
#define LAYOUT_FN(index, constant, name, intro, lm, kv) {index, {intro, lm, kv}},
#include "core/layout_data.def"
};

#undef ABSENT
#undef UNKNOWN

static_assert(std::size(var_rows) == LAYOUT_VAR_COUNT, "one row per shared variable");
static_assert(std::size(fn_rows) == LAYOUT_FN_COUNT, "one row per shared routine");

template <size_t N>
constexpr bool rows_in_index_order(const row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].index != static_cast<int>(i)) return false;
  return true;
}
static_assert(rows_in_index_order(var_rows), "variable rows out of index order");
static_assert(rows_in_index_order(fn_rows), "routine rows out of index order");

// Column 0 intro, 1 mission shell, 2 flight program. A value that no entry
// can hold makes the setter call a run-time function: a compile error here.
constexpr layout_table make_table(const char* name, int column) {
  layout_table t{};
  t.name = name;
  for (const row& r : var_rows) layout_set_var(t, r.index, r.entry[column]);
  for (const row& r : fn_rows) layout_set_fn(t, r.index, r.entry[column]);
  return t;
}

const char* var_name(int index) {
  return index >= 0 && index < LAYOUT_VAR_COUNT ? layout_g_names[index] : "?";
}

[[noreturn, gnu::cold]] void var_stop(int index) {
  const layout_table* t = prog_layout;
  if (t && index >= 0 && index < LAYOUT_VAR_COUNT && !t->var_known[index])
    host_fatal("shared global %s of %s is not ported (its offset is unknown)", var_name(index), t->name);
  layout_absent(index);
}

}  // namespace

constexpr layout_table layout_intro = make_table("intro", 0);
constexpr layout_table layout_lm = make_table("lm", 1);
constexpr layout_table layout_kv = make_table("kv", 2);

const char* const layout_g_names[LAYOUT_VAR_COUNT] = {
#define LAYOUT_VAR(index, constant, name, intro, lm, kv) name,
#include "core/layout_data.def"
};

const char* const layout_f_names[LAYOUT_FN_COUNT] = {
#define LAYOUT_FN(index, constant, name, intro, lm, kv) name,
#include "core/layout_data.def"
};

uint16_t layout_var(int index) {
  const layout_table* t = prog_layout;
  // An unknown entry holds FFFFh like an absent one, so one test serves both.
  if (t && static_cast<unsigned>(index) < static_cast<unsigned>(LAYOUT_VAR_COUNT)) [[likely]] {
    const uint16_t off = t->var_off[index];
    if (off != LAYOUT_VAR_ABSENT) [[likely]]
      return off;
  }
  var_stop(index);
}

bool layout_has_var(int index) {
  const layout_table* t = prog_layout;
  if (!t || index < 0 || index >= LAYOUT_VAR_COUNT) return false;
  return !t->var_known[index] || t->var_off[index] != LAYOUT_VAR_ABSENT;
}

void layout_absent(int index) {
  host_fatal("shared global %s is not part of %s (symbols_layout)", var_name(index),
             prog_layout ? prog_layout->name : "?");
}

void layout_bad_entry(int index, uint64_t entry) {
  host_fatal("layout entry %d: %llX is neither a value nor ABSENT nor UNKNOWN", index,
             static_cast<unsigned long long>(entry));
}
