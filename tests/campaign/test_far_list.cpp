// Far key-ordered lists: insertion order among equal keys, appending,
// unlinking and its stops.
#include <gtest/gtest.h>

#include <vector>

#include "campaign/far_list.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_lm.h"

namespace test_campaign_far_list {

namespace {

class FarList : public ::testing::Test {
 protected:
  kit::LmGame g;
  // A node of the key; its next pointer holds garbage until linked.
  far_ptr node(uint16_t key) {
    const far_ptr n = xfarmalloc(8);
    far_wr32(n, 0xDEADBEEF);
    far_wr16(make_far(far_seg(n), static_cast<uint16_t>(far_off(n) + FL_KEY)), key);
    return n;
  }
  static std::vector<far_ptr> walk(far_ptr head) {
    std::vector<far_ptr> v;
    for (far_ptr p = head; p != 0 && v.size() < 100; p = far_rd32(p)) v.push_back(p);
    return v;
  }
};

TEST_F(FarList, InsertKeepsKeyOrderAndEqualKeysInArrivalOrder) {
  const far_ptr a5 = node(5), b3 = node(3), c5 = node(5), d9 = node(9), e1 = node(1), f3 = node(3);
  far_ptr head = 0;
  head = flist_insert_sorted(head, a5);
  EXPECT_EQ(head, a5);
  EXPECT_EQ(far_rd32(a5), 0u);
  head = flist_insert_sorted(head, b3);  // below the head: the new head
  EXPECT_EQ(head, b3);
  for (far_ptr n : {c5, d9, e1, f3}) head = flist_insert_sorted(head, n);
  EXPECT_EQ(walk(head), (std::vector<far_ptr>{e1, b3, f3, a5, c5, d9}));
  EXPECT_EQ(flist_count(head), 6);
  EXPECT_EQ(flist_count(0), 0);
}

TEST_F(FarList, AppendLinksAtTheEnd) {
  const far_ptr a = node(9), b = node(1);
  far_ptr head = flist_append(0, a);
  EXPECT_EQ(head, a);
  EXPECT_EQ(far_rd32(a), 0u);  // cleared for the first node
  far_wr32(b, 0);               // the caller's part for a later node
  EXPECT_EQ(flist_append(head, b), a);
  EXPECT_EQ(walk(head), (std::vector<far_ptr>{a, b}));
}

TEST_F(FarList, UnlinkBypassesTheNodeAndClearsItsLink) {
  const far_ptr a = node(1), b = node(2), c = node(3), d = node(4);
  far_ptr head = 0;
  for (far_ptr n : {a, b, c, d}) head = flist_insert_sorted(head, n);
  head = flist_unlink(head, c);  // middle
  EXPECT_EQ(far_rd32(c), 0u);
  head = flist_unlink(head, a);  // head
  EXPECT_EQ(head, b);
  head = flist_unlink(head, d);  // tail
  EXPECT_EQ(walk(head), (std::vector<far_ptr>{b}));
  EXPECT_EQ(flist_unlink(head, b), 0u);

  EXPECT_EQ(kit::lm_stop_text([&] { flist_unlink(0, a); }), "M4E90.C:59");
  head = flist_insert_sorted(0, b);
  EXPECT_EQ(kit::lm_stop_text([&] { flist_unlink(head, a); }), "M4E90.C:71");
}

}  // namespace

}  // namespace test_campaign_far_list
