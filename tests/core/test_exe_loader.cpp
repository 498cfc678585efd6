#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "core/exe_loader.h"
#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_mz.h"

namespace test_core_exe_loader {

using kit::Bytes;

namespace {

constexpr uint16_t STUB_A = 0x10;  // three entries
constexpr uint16_t STUB_B = 0x18;  // two entries
constexpr uint16_t PLAIN = 0x05;   // a resident segment of the table
constexpr uint32_t SMALL_LEN = 0x1F3;
constexpr uint32_t CODE_A_LEN = 0x25;

// A small overlaid program. Table: 0 PLAIN (kind 1), 1 stub A, 2 stub B,
// 3 segment 0003h (kind 0). Every far reference in it is one case of the
// retargeting rules.
kit::MzProgram small_program() {
  kit::MzProgram s;
  s.ss = 0x1234;
  s.sp = 0x0400;
  s.cs = 0x0001;
  s.ip = 0x0010;
  s.image.assign(SMALL_LEN, 0x90);  // not whole paragraphs: the overlays start at 20h

  kit::mz_add_segment(s, PLAIN, 1);
  kit::MzOverlay a;
  a.stub = STUB_A;
  a.code.assign(CODE_A_LEN, 0xCC);
  a.entries = {0x0000, 0x0010, 0x0020};
  auto code = [&](uint32_t at, const Bytes& b) { std::copy(b.begin(), b.end(), a.code.begin() + at); };
  code(0x00, kit::x86_far_call(kit::mz_stub_entry(1), kit::mz_table_ref(2)));  // into overlay B
  code(0x05, kit::x86_far_call(0x1234, kit::mz_table_ref(0)));                 // a resident segment
  kit::put16(a.code, 0x0A, 0x000C);                                            // not a multiple of 8
  kit::put16(a.code, 0x0C, kit::mz_table_ref(4));                              // past the table
  kit::put16(a.code, 0x23, kit::mz_table_ref(3));                              // the code's last word
  a.fixups = {0x03, 0x08, 0x0A, 0x0C, 0x24, 0x23};                             // 24h: word past the code
  kit::mz_add_overlay(s, a);
  kit::MzOverlay b;
  b.stub = STUB_B;
  b.code.assign(16, 0xC3);
  b.entries = {0x0004, 0x0008};
  kit::mz_add_overlay(s, b);
  kit::mz_add_segment(s, 0x0003, 0);

  using kit::mz_stub_entry;
  kit::mz_put_far(s, 0x10, kit::x86_far_call(mz_stub_entry(1), STUB_A));  // retargeted
  kit::mz_put_far(s, 0x20, kit::x86_mov_pair(mz_stub_entry(0), STUB_A));  // retargeted
  kit::mz_put_far(s, 0x30, kit::x86_far_jmp(mz_stub_entry(0), STUB_A));   // stays on the stub
  kit::mz_put_far(s, 0x40, kit::x86_far_call(0x0021, STUB_A));            // no entry offset
  kit::mz_put_far(s, 0x50, kit::x86_far_call(mz_stub_entry(3), STUB_A));  // one past the entries
  kit::mz_put_far(s, 0x60, kit::x86_far_call(0x0010, STUB_A));            // below the entries
  kit::mz_put_far(s, 0x70, kit::x86_far_call(mz_stub_entry(0), PLAIN));   // no stub
  kit::mz_put_far(s, 0x80, {0x90, 0x20, 0x00, 0xBA, STUB_A, 0x00});       // half a register pair
  kit::mz_put_far(s, 0x98, {0xB8, 0x20, 0x00, 0x90, STUB_A, 0x00});       // the other half
  kit::mz_put_far(s, 0x88, kit::x86_mov_pair(mz_stub_entry(1), STUB_B, 6, 3));  // retargeted
  kit::mz_put_far(s, 0x90, kit::x86_far_call(mz_stub_entry(0), STUB_B));        // retargeted
  kit::mz_put(s, 0xA0, {0x00, 0xFF});  // FF00h: wraps when relocated
  kit::mz_reloc_at(s, 0xA0);
  kit::mz_reloc_at(s, SMALL_LEN - 2);     // the image's last word
  kit::mz_reloc_at(s, SMALL_LEN - 1);     // would pass the end: ignored
  s.relocs.push_back({0x0000, 0xFFFF});  // far past the end: ignored
  return s;
}

struct Read {
  bool ok;
  exe_image img;
  std::string msg;
};
Read read_bytes(const Bytes& b, bool flatten, const char* name = "KV.EXE") {
  Read r{};
  char msg[256] = "";
  r.ok = mem_read_exe_bytes(b.data(), b.size(), name, flatten, &r.img, msg, sizeof msg);
  r.msg = msg;
  return r;
}

void expect_empty(const exe_image& img) {
  EXPECT_TRUE(img.image.empty());
  EXPECT_TRUE(img.reloc_map.empty());
  EXPECT_EQ(img.image_len, 0u);
  EXPECT_EQ(img.orig_len, 0u);
  EXPECT_EQ(img.reloc_count, 0u);
}

void expect_as_computed(const exe_image& img, const kit::MzExpected& x) {
  EXPECT_EQ(kit::mz_diff(x.image, img.image), "") << "image";
  EXPECT_EQ(kit::mz_diff(x.map, img.reloc_map), "") << "relocation map";
  EXPECT_EQ(img.image_len, x.image.size());
  EXPECT_EQ(img.orig_len, x.orig_len);
  EXPECT_EQ(img.reloc_count, x.reloc_count);
  EXPECT_EQ(img.overlay_segments, x.overlay_segments);
  EXPECT_EQ(img.stub_entries, x.stub_entries);
  EXPECT_EQ(img.skipped_relocs, x.skipped_relocs);
}

Bytes at(const exe_image& img, uint32_t pos, uint32_t n) {
  return Bytes(img.image.begin() + pos, img.image.begin() + pos + n);
}

}  // namespace

TEST(ExeRead, FlatteningMatchesTheRules) {
  const kit::MzProgram s = small_program();
  const Read r = read_bytes(kit::mz_build(s).bytes, true);
  ASSERT_TRUE(r.ok) << r.msg;
  expect_as_computed(r.img, kit::mz_expect(s, true));

  // The worked case, by hand: overlay A at paragraph 20h, B at 23h.
  const uint16_t ya = 0x20, yb = 0x23;
  EXPECT_EQ(r.img.image_len, 0x240u);
  EXPECT_EQ(r.img.orig_len, SMALL_LEN);
  EXPECT_EQ(r.img.overlay_segments, 2u);
  EXPECT_EQ(r.img.stub_entries, 5u);
  EXPECT_EQ(r.img.skipped_relocs, 3);  // not a multiple of 8, past the table, past the code
  EXPECT_EQ((std::vector<uint16_t>{r.img.ss, r.img.sp, r.img.cs, r.img.ip}),
            (std::vector<uint16_t>{0x1234, 0x0400, 0x0001, 0x0010}));
  // Stub entries became far jumps, their segment words relocated.
  EXPECT_EQ(at(r.img, STUB_A * 16 + 32, 15),
            (Bytes{0xEA, 0x00, 0x00, ya, 0x00, 0xEA, 0x10, 0x00, ya, 0x00, 0xEA, 0x20, 0x00, ya, 0x00}));
  EXPECT_EQ(at(r.img, STUB_B * 16 + 32 + 5, 5), (Bytes{0xEA, 0x08, 0x00, yb, 0x00}));
  EXPECT_EQ(r.img.reloc_map[STUB_B * 16 + 32 + 5 + 3], 1);
  // Resident references.
  EXPECT_EQ(at(r.img, 0x10, 5), (Bytes{0x9A, 0x10, 0x00, ya, 0x00}));
  EXPECT_EQ(at(r.img, 0x20, 6), (Bytes{0xB8, 0x00, 0x00, 0xBA, ya, 0x00}));
  EXPECT_EQ(at(r.img, 0x30, 5), (Bytes{0xEA, 0x20, 0x00, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x40, 5), (Bytes{0x9A, 0x21, 0x00, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x50, 5), (Bytes{0x9A, 0x2F, 0x00, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x60, 5), (Bytes{0x9A, 0x10, 0x00, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x80, 6), (Bytes{0x90, 0x20, 0x00, 0xBA, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x98, 6), (Bytes{0xB8, 0x20, 0x00, 0x90, STUB_A, 0x00}));
  EXPECT_EQ(at(r.img, 0x88, 6), (Bytes{0xBE, 0x08, 0x00, 0xBB, yb, 0x00}));
  EXPECT_EQ(at(r.img, 0x90, 5), (Bytes{0x9A, 0x04, 0x00, yb, 0x00}));
  // Overlay A: the fixed-up call into B retargeted, the resident call fixed up,
  // skipped words unchanged, the last word of the code fixed up.
  EXPECT_EQ(at(r.img, ya * 16, 16), (Bytes{0x9A, 0x08, 0x00, yb, 0x00, 0x9A, 0x34, 0x12, PLAIN, 0x00, 0x0C, 0x00,
                                            0x20, 0x00, 0xCC, 0xCC}));
  EXPECT_EQ(at(r.img, ya * 16 + 0x23, 2), (Bytes{0x03, 0x00}));
  EXPECT_EQ(r.img.reloc_map[ya * 16 + 0x0A], 0);
  EXPECT_EQ(r.img.reloc_map[ya * 16 + 0x23], 1);
  // Relocations: the last word counts, one byte further does not.
  EXPECT_EQ(r.img.reloc_map[SMALL_LEN - 2], 1);
  EXPECT_EQ(r.img.reloc_map[SMALL_LEN - 1], 0);
}

TEST(ExeRead, WithoutFlatteningTheImageIsTheLoadModule) {
  const kit::MzProgram s = small_program();
  const Read r = read_bytes(kit::mz_build(s).bytes, false);
  ASSERT_TRUE(r.ok) << r.msg;
  const kit::MzExpected x = kit::mz_expect(s, false);
  expect_as_computed(r.img, x);
  EXPECT_EQ(r.img.orig_len, r.img.image_len);
  EXPECT_EQ(r.img.image_len, SMALL_LEN);
  EXPECT_EQ(r.img.reloc_count, 13u);  // 11 far references, FF00h, the last word
  EXPECT_EQ(at(r.img, STUB_A * 16, 2), (Bytes{0xCD, 0x3F}));
}

TEST(ExeRead, StubNamedTwiceFlattensTwiceAndCallsGoToTheLast) {
  kit::MzProgram s = small_program();
  kit::mz_add_segment(s, STUB_A, kit::MZ_KIND_STUB);
  const Read r = read_bytes(kit::mz_build(s).bytes, true);
  ASSERT_TRUE(r.ok) << r.msg;
  expect_as_computed(r.img, kit::mz_expect(s, true));
  EXPECT_EQ(r.img.overlay_segments, 3u);
  EXPECT_EQ(r.img.stub_entries, 8u);
  EXPECT_EQ(at(r.img, 0x10, 5), (Bytes{0x9A, 0x10, 0x00, 0x24, 0x00}));
}

TEST(ExeRead, OverlayBlockWithoutStubsRoundsTheImageUp) {
  // Also the largest table: 8192 entries.
  kit::MzProgram s;
  s.image.assign(0x41, 1);
  s.fbov = true;
  for (uint32_t k = 0; k < 8192; ++k) kit::mz_add_segment(s, static_cast<uint16_t>(k), 1);
  const Read r = read_bytes(kit::mz_build(s).bytes, true);
  ASSERT_TRUE(r.ok) << r.msg;
  EXPECT_EQ(r.img.image_len, 0x50u);
  EXPECT_EQ(r.img.orig_len, 0x41u);
  EXPECT_EQ(r.img.overlay_segments, 0u);
  EXPECT_EQ(kit::mz_diff(kit::mz_expect(s, true).image, r.img.image), "");
}

TEST(ExeRead, FileAndBytesGiveTheSameImage) {
  const kit::MzProgram s = small_program();
  kit::TempDir dir;
  const std::string path = dir.write("KV.EXE", kit::as_string(kit::mz_build(s).bytes)).string();
  exe_image img;
  char msg[256] = "";
  ASSERT_TRUE(mem_read_exe(path.c_str(), true, &img, msg, sizeof msg)) << msg;
  expect_as_computed(img, kit::mz_expect(s, true));
  mem_free_exe(&img);
  expect_empty(img);
}

TEST(ExeRead, CannotRead) {
  kit::TempDir dir;
  exe_image img;
  char msg[256];
  const std::string missing = dir.str() + "/KV.EXE";
  EXPECT_FALSE(mem_read_exe(missing.c_str(), false, &img, msg, sizeof msg));
  EXPECT_EQ(std::string(msg), "cannot read " + missing + ": " + std::strerror(ENOENT));
  EXPECT_FALSE(mem_read_exe(dir.str().c_str(), false, &img, msg, sizeof msg));
  EXPECT_EQ(std::string(msg), "cannot read " + dir.str() + ": " + std::strerror(EISDIR));
  expect_empty(img);
}

// Every failure of reading, each from a crafted file, with its exact message;
// "" for the boundary cases that must still load.
TEST(ExeRead, CraftedFilesGiveTheirMessages) {
  const kit::MzProgram plain_prog = [] {
    kit::MzProgram s = small_program();
    s.fbov = false;
    s.overlays.clear();
    s.table.clear();
    return s;
  }();
  const kit::MzFile plain = kit::mz_build(plain_prog);
  const kit::MzFile ovl = kit::mz_build(small_program());
  const kit::MzFile big_table = [] {
    kit::MzProgram s;
    s.image.assign(0x40, 1);
    s.fbov = true;
    for (uint32_t k = 0; k < 8192; ++k) kit::mz_add_segment(s, static_cast<uint16_t>(k), 1);
    s.file_size = static_cast<uint32_t>(kit::mz_build(s).bytes.size() + 8);
    return kit::mz_build(s);
  }();
  const uint32_t stub_a = ovl.image_at(STUB_A * 16);
  const uint32_t stub_b = ovl.image_at(STUB_B * 16);
  const uint32_t fbov_data = ovl.end + 16;
  const uint32_t fix_a = kit::get16(ovl.bytes, stub_a + kit::STUB_F_FIXUP_SIZE);

  struct Case {
    const char* what;
    const kit::MzFile* base;
    bool flatten;
    std::function<void(Bytes&)> change;
    std::string msg;
  };
  using kit::put16;
  using kit::put32;
  const Case cases[] = {
      {"empty file", &plain, false, [](Bytes& b) { b.clear(); }, "KV.EXE is not a DOS executable"},
      {"27 bytes", &plain, false, [](Bytes& b) { b.resize(27); }, "KV.EXE is not a DOS executable"},
      {"ZM", &plain, false, [](Bytes& b) { std::swap(b[0], b[1]); }, "KV.EXE is not a DOS executable"},
      {"one more page than the file", &plain, false,
       [](Bytes& b) { put16(b, kit::MZ_F_PAGES, static_cast<uint16_t>(kit::get16(b, kit::MZ_F_PAGES) + 1)); },
       "KV.EXE: bad MZ header"},
      {"one byte more than the file", &plain, false,
       [](Bytes& b) { put16(b, kit::MZ_F_LAST_PAGE, static_cast<uint16_t>(kit::get16(b, kit::MZ_F_LAST_PAGE) + 1)); },
       "KV.EXE: bad MZ header"},
      {"no pages", &plain, false, [](Bytes& b) { put16(b, kit::MZ_F_PAGES, 0); }, "KV.EXE: bad MZ header"},
      {"header reaching the end", &plain, false,
       [&](Bytes& b) { put16(b, kit::MZ_F_HEADER, static_cast<uint16_t>((plain.end + 15) / 16)); },
       "KV.EXE: bad MZ header"},
      {"relocation table one byte past the file", &plain, false,
       [](Bytes& b) {
         put16(b, kit::MZ_F_RELOC_TABLE,
               static_cast<uint16_t>(b.size() - 4u * kit::get16(b, kit::MZ_F_RELOCS) + 1));
       },
       "KV.EXE: bad MZ header"},
      {"relocation table ending at the file's end", &plain, false,
       [](Bytes& b) {
         put16(b, kit::MZ_F_RELOC_TABLE, static_cast<uint16_t>(b.size() - 4u * kit::get16(b, kit::MZ_F_RELOCS)));
       },
       ""},
      {"65535 relocations", &plain, false, [](Bytes& b) { put16(b, kit::MZ_F_RELOCS, 0xFFFF); },
       "KV.EXE: bad MZ header"},
      {"no overlay block", &plain, true, [](Bytes&) {}, "no FBOV overlay block"},
      {"overlay header cut short", &ovl, true, [&](Bytes& b) { b.resize(ovl.end + 15); }, "no FBOV overlay block"},
      {"wrong magic", &ovl, true, [&](Bytes& b) { b[ovl.end + 3] = 'W'; }, "no FBOV overlay block"},
      {"length one more", &ovl, true,
       [&](Bytes& b) { put32(b, ovl.end + kit::FBOV_F_LENGTH, kit::get32(b, ovl.end + kit::FBOV_F_LENGTH) + 1); },
       "bad FBOV header"},
      {"length one less", &ovl, true,
       [&](Bytes& b) { put32(b, ovl.end + kit::FBOV_F_LENGTH, kit::get32(b, ovl.end + kit::FBOV_F_LENGTH) - 1); },
       "bad FBOV header"},
      {"no table entries", &ovl, true, [&](Bytes& b) { put32(b, ovl.end + kit::FBOV_F_COUNT, 0); },
       "bad FBOV header"},
      {"8193 table entries", &big_table, true,
       [&](Bytes& b) { put32(b, big_table.end + kit::FBOV_F_COUNT, 8193); }, "bad FBOV header"},
      {"table one byte past the file", &big_table, true,
       [&](Bytes& b) { put32(b, big_table.end + kit::FBOV_F_TABLE, big_table.table_off + 9); }, "bad FBOV header"},
      {"table offset wrapping at 32 bits", &ovl, true,
       [&](Bytes& b) { put32(b, ovl.end + kit::FBOV_F_TABLE, 0xFFFFFFF8); }, "bad FBOV header"},
      {"stub past the image", &ovl, true, [&](Bytes& b) { put16(b, ovl.table_off + 8, 0x1F); }, "bad stub 001F"},
      {"stub without INT 3Fh", &ovl, true, [&](Bytes& b) { put16(b, ovl.table_off + 8, 0x08); }, "bad stub 0008"},
      {"entries past the image", &ovl, true,
       [&](Bytes& b) { put16(b, stub_a + kit::STUB_F_COUNT, (SMALL_LEN - STUB_A * 16 - 32) / 5 + 1); },
       "overlay 0010 out of range"},
      {"code one byte past the file", &ovl, true,
       [&](Bytes& b) {
         put32(b, stub_a + kit::STUB_F_CODE_OFF, static_cast<uint32_t>(b.size() - fbov_data - CODE_A_LEN - fix_a + 1));
       },
       "overlay 0010 out of range"},
      {"code ending at the file's end", &ovl, true,
       [&](Bytes& b) {
         put32(b, stub_b + kit::STUB_F_CODE_OFF, static_cast<uint32_t>(b.size() - fbov_data - 16));
       },
       ""},
      {"code offset wrapping at 32 bits", &ovl, true,
       [&](Bytes& b) { put32(b, stub_a + kit::STUB_F_CODE_OFF, 0xFFFFFFFF); }, "overlay 0010 out of range"},
      {"entry not ending in 00h", &ovl, true, [&](Bytes& b) { b[stub_a + 37 + 4] = 1; },
       "bad stub entry 0010:0025"},
      {"entry without INT 3Fh", &ovl, true, [&](Bytes& b) { b[stub_a + 42] = 0xCC; }, "bad stub entry 0010:002A"},
  };
  for (const Case& c : cases) {
    Bytes b = c.base->bytes;
    c.change(b);
    Read r{};
    {
      // A failed read leaves the record empty, whatever it held.
      char msg[256] = "";
      r.img = read_bytes(ovl.bytes, true).img;
      r.ok = mem_read_exe_bytes(b.data(), b.size(), "KV.EXE", c.flatten, &r.img, msg, sizeof msg);
      r.msg = msg;
    }
    if (c.msg.empty()) {
      EXPECT_TRUE(r.ok) << c.what << ": " << r.msg;
      continue;
    }
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.msg, c.msg) << c.what;
    expect_empty(r.img);
  }
}

TEST(ExeRead, OverlayBeyondTheSegmentRangeIsOutOfRange) {
  // The first overlay goes at the paragraph after the image; its run-time
  // segment (paragraph + 0200h) must fit in 16 bits.
  for (const uint32_t len : {0xFDFF0u, 0xFDFF1u}) {
    kit::MzProgram s;
    s.image.assign(len, 0);
    kit::MzOverlay ov;
    ov.stub = 0;
    ov.code.assign(16, 0xC3);
    ov.entries = {0};
    kit::mz_add_overlay(s, ov);
    const Read r = read_bytes(kit::mz_build(s).bytes, true);
    if (len == 0xFDFF0u) {
      ASSERT_TRUE(r.ok) << r.msg;
      EXPECT_EQ(at(r.img, 32, 5), (Bytes{0xEA, 0x00, 0x00, 0xFF, 0xFD}));
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.msg, "overlay 0000 out of range");
    }
  }
}

TEST(ExeRead, TruncatedFilesFailCleanly) {
  // Every prefix of a valid file: a message, an empty record, and (under the
  // sanitizers) no read outside the buffer.
  const Bytes full = kit::mz_build(small_program()).bytes;
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    for (const bool flatten : {false, true}) {
      const Read r = read_bytes(b, flatten);
      ASSERT_FALSE(r.ok && flatten) << n;
      if (!r.ok) {
        ASSERT_FALSE(r.msg.empty()) << n;
        ASSERT_TRUE(r.img.image.empty()) << n;
      }
    }
  }
}

// ---- Placement and code reads ------------------------------------------------

namespace {

constexpr uint32_t BIG_LEN = 0x46000;  // the overlay store starts at 48000h
constexpr uint32_t STORE_LIN = 0x2000 + BIG_LEN;
constexpr uint32_t BIG_CODE = 0xFFF0;

// A large image with one 64 KiB overlay, which placement keeps in the store.
kit::MzProgram big_program() {
  kit::MzProgram s;
  s.image.assign(BIG_LEN, 0x11);
  s.image[0x47D00 - 0x2000] = 0x77;  // resident byte at linear 47D00h
  kit::MzOverlay ov;
  ov.stub = 0x100;
  ov.code.resize(BIG_CODE);
  for (uint32_t i = 0; i < BIG_CODE; ++i) ov.code[i] = static_cast<uint8_t>(i * 7 + 3);
  kit::put16(ov.code, 0x10, kit::mz_table_ref(1));
  ov.fixups = {0x10};
  ov.entries = {0x0000, 0x0100};
  kit::mz_add_overlay(s, ov);
  kit::mz_add_segment(s, 0x0123, 1);
  return s;
}

class Place : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::catch_fatal_and_exit();
    std::memset(mem, 0xAA, MEM_SIZE);
  }
};

}  // namespace

TEST_F(Place, ClearsRelocatesAndCopiesToTheLoadSegment) {
  const kit::MzProgram s = small_program();
  Read r = read_bytes(kit::mz_build(s).bytes, false);
  ASSERT_TRUE(r.ok) << r.msg;
  mem_place_image(r.img);
  const kit::MzExpected x = kit::mz_expect(s, false);
  const Bytes want = kit::mz_relocate(x.image, x.map, 0x0200);
  EXPECT_EQ(kit::mz_diff(want, Bytes(mem + 0x2000, mem + 0x2000 + SMALL_LEN)), "");
  EXPECT_EQ(lin_rd16(0x2000 + 0xA0), 0x0100);  // FF00h + 0200h wraps
  EXPECT_EQ(lin_rd16(0x2000 + 0x13), STUB_A + 0x200);
  EXPECT_EQ(mem[0x1CFF], 0xAA);
  for (uint32_t a = 0x1D00; a < 0x2000; ++a) ASSERT_EQ(mem[a], 0) << std::hex << a;
  for (uint32_t a = 0x2000 + SMALL_LEN; a < 0xA0000; ++a) ASSERT_EQ(mem[a], 0) << std::hex << a;
  EXPECT_EQ(mem[0xA0000], 0xAA);
}

TEST_F(Place, OverlaysBeyondTheImageGoToTheStore) {
  const kit::MzProgram s = big_program();
  const Bytes file = kit::mz_build(s).bytes;
  Read r = read_bytes(file, true);
  ASSERT_TRUE(r.ok) << r.msg;
  ASSERT_EQ(r.img.orig_len, BIG_LEN);
  mem_place_image(r.img);
  mem_free_exe(&r.img);

  const kit::MzExpected x = kit::mz_expect(s, true);
  const Bytes want = kit::mz_relocate(x.image, x.map, 0x0200);
  ASSERT_EQ(want.size(), BIG_LEN + BIG_CODE);
  EXPECT_EQ(kit::mz_diff(Bytes(want.begin(), want.begin() + BIG_LEN), Bytes(mem + 0x2000, mem + STORE_LIN)), "");
  // The stub jumps to run-time segment 0200h + 4600h.
  EXPECT_EQ(lin_rd16(0x2000 + 0x1000 + 32 + 3), 0x4800);
  // mem holds nothing of the overlay: mark it to tell the two apart.
  for (uint32_t a = STORE_LIN; a < 0xA0000; ++a) ASSERT_EQ(mem[a], 0);
  std::memset(mem + STORE_LIN, 0x5A, BIG_CODE + 16);
  auto store = [&](uint32_t lin) { return want[lin - 0x2000]; };

  Bytes got;
  for (uint32_t o = 0; o < BIG_CODE; o += 0x111) got.push_back(code_rd8(0x4800, static_cast<uint16_t>(o)));
  Bytes expect_store;
  for (uint32_t o = 0; o < BIG_CODE; o += 0x111) expect_store.push_back(store(STORE_LIN + o));
  EXPECT_EQ(got, expect_store);
  EXPECT_EQ(code_rd16(0x4800, 0x10), 0x0323);  // fixed up, then relocated
  EXPECT_EQ(code_rd8(0x47CC, 0x340), store(STORE_LIN));  // first segment above 47CBh
  EXPECT_EQ(code_rd8(0x47CB, 0x350), 0x5A);              // 47CBh itself reads mem
  EXPECT_EQ(code_rd8(0x47CC, 0x33F), 0x11);              // below the store: the image in mem
  EXPECT_EQ(code_rd8(0x57FF, 0x0000), 0x5A);             // past the store's end: mem
  // A word across the store's end, and one across the offset wrap.
  EXPECT_EQ(code_rd16(0x57FE, 0x000F), 0x5A00 | store(0x57FEF));
  EXPECT_EQ(code_rd16(0x47D0, 0xFFFF), 0x7700 | store(0x57CFF));

  // Reading the same file without flattening: the whole load image is
  // resident and the store is gone.
  r = read_bytes(file, false);
  ASSERT_TRUE(r.ok) << r.msg;
  EXPECT_EQ(r.img.orig_len, r.img.image_len);
  mem_place_image(r.img);
  lin_wr8(STORE_LIN, 0x3C);
  EXPECT_EQ(code_rd8(0x4800, 0), 0x3C);
}

TEST_F(Place, ImageMustFitBelowTheVideoWindow) {
  for (const uint32_t len : {0x9E000u, 0x9E001u}) {
    kit::MzProgram s;
    s.image.assign(len, 0x42);
    const Read r = read_bytes(kit::mz_build(s).bytes, false);
    ASSERT_TRUE(r.ok) << r.msg;
    const std::string m = kit::fatal_message([&] { mem_place_image(r.img); });
    EXPECT_EQ(m, len == 0x9E000u ? "(no fatal)" : "load image too large") << std::hex << len;
    if (len == 0x9E000u) {
      EXPECT_EQ(mem[0x9FFFF], 0x42);
    }
  }
}

// The flight program's shape: a 494032-byte file, flattened to 728F0h bytes,
// stubs in image paragraphs 3C59h-3EA0h, overlays stored above segment 47CBh.
TEST(ExeRead, FlightShapedProgramFlattensAsComputed) {
  const kit::MzProgram s = kit::mz_overlaid_program(kit::mz_flight_shape());
  const Bytes file = kit::mz_build(s).bytes;
  ASSERT_EQ(file.size(), 494032u);
  const Read r = read_bytes(file, true);
  ASSERT_TRUE(r.ok) << r.msg;
  EXPECT_EQ(r.img.image_len, 0x728F0u);
  expect_as_computed(r.img, kit::mz_expect(s, true));
  EXPECT_GT(r.img.orig_len + 0x2000, 0x47CBu * 16);
}

}  // namespace test_core_exe_loader
