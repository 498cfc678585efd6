// The sound-effects manager reaches this folder's distance rule, vector
// addition and element pools through sx_world: the sound folder sits below
// this one.
#include "sound/sx_manager.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

namespace {

[[maybe_unused]] const bool world_for_sx = [] {
  sx_world.ldist3 = ldist3;
  sx_world.ladd_v = ladd_v;
  sx_world.pool_create_near = pool_create_near;
  sx_world.pool_alloc_zero_near = pool_alloc_zero_near;
  sx_world.pool_free2 = pool_free2;
  sx_world.pool_next_near = pool_next_near;
  return true;
}();

}  // namespace
