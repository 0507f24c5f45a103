/*
 * Tests the compound file reader on files from build_cfb, both intact and patched at offsets taken
 * from the layout that build_cfb returns. The intact files show that names, sizes and contents
 * come back exactly, from the mini stream and from regular sectors. The patched and shortened ones
 * show that a bad header, a looping chain or an overstated size gives nullopt and not partial
 * data. The last test feeds hand-made CompObj streams to parse_comp_obj.
 */
#include "ovra/cfb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb_writer.h"

namespace {

using ovra::testing::build_cfb;
using ovra::testing::CfbLayout;
using ovra::testing::CfbSpec;
using ovra::testing::put_at;

std::string bytes_of(size_t n, char seed) {
  std::string s(n, '\0');
  // The pattern repeats every 23 bytes, which divides neither 64 nor 512, so sectors joined in the
  // wrong order would not compare equal.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 23);
  return s;
}

CfbSpec workbook_spec() {
  CfbSpec spec;
  // The sizes lie on either side of the 4096-byte cutoff: Workbook goes to the mini stream and Big
  // to regular sectors, so both read paths are used.
  spec.entries = {{"Sub", 1, ""}, {"Workbook", 2, bytes_of(100, 'a')}, {"Big", 2, bytes_of(5000, 'b')}};
  return spec;
}

TEST(CompoundFile, ReadsBothSectorSizes) {
  for (uint16_t shift : {9, 12}) {
    CfbSpec spec = workbook_spec();
    spec.sector_shift = shift;
    const std::string file = build_cfb(spec);
    auto cf = ovra::read_compound_file(file);
    ASSERT_TRUE(cf.has_value()) << shift;
    EXPECT_EQ(cf->sector_size, 1u << shift);
    // Three entries and the root. They fill a 512-byte directory sector, while a 4096-byte one has
    // 28 more slots of kind 0, which the reader must skip.
    ASSERT_EQ(cf->entries.size(), 4u);
    EXPECT_EQ(cf->entries[0].name, "Root Entry");
    EXPECT_EQ(cf->entries[0].kind, 5);
    EXPECT_EQ(cf->entries[1].name, "Sub");
    EXPECT_EQ(cf->entries[1].kind, 1);
    EXPECT_EQ(ovra::read_stream_by_name(*cf, "Workbook", 1 << 20), bytes_of(100, 'a'));
    EXPECT_EQ(ovra::read_stream_by_name(*cf, "big", 1 << 20), bytes_of(5000, 'b'));
  }
}

TEST(CompoundFile, RefusesWhatItCannotRead) {
  const std::string good = build_cfb(workbook_spec());
  CfbSpec wide = workbook_spec();
  wide.sector_shift = 12;
  wide.mini_shift = 7;
  std::string bad_bom = good, fat_count = good, no_root = good, dir_past_end = good;
  put_at(bad_bom, 28, 0xFEFF, 2);
  // Far above sector_cap, so the reader refuses the count before it collects any FAT sectors.
  put_at(fat_count, 44, 100000, 4);
  CfbLayout layout;
  build_cfb(workbook_spec(), &layout);
  // Offset 66 is the kind byte. Turning the root into a storage leaves no entry of kind 5.
  no_root[layout.directory_offset + 66] = 1;
  // The FAT of this file is one sector with 128 entries, so sector 5000 has no link to follow.
  put_at(dir_past_end, 48, 5000, 4);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"511 bytes", good.substr(0, 511)},
      {"a wrong byte order mark", bad_bom},
      {"sector shift 12 with mini sector shift 7", build_cfb(wide)},
      {"more FAT sectors than the file holds", fat_count},
      {"no root entry", no_root},
      {"a directory past the end of its table", dir_past_end},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(ovra::read_compound_file(bytes).has_value()) << what;
}

TEST(CompoundFile, FindsStreamsByNameInAnyStorage) {
  auto cf = ovra::read_compound_file(build_cfb(workbook_spec()));
  ASSERT_TRUE(cf);
  EXPECT_EQ(ovra::read_stream_by_name(*cf, "WORKBOOK", 1000), bytes_of(100, 'a'));
  EXPECT_EQ(ovra::read_stream_by_name(*cf, "Sub", 1000), std::nullopt);  // a storage is never a stream
  // One letter short: a name has to match in full, not as a prefix.
  EXPECT_EQ(ovra::read_stream_by_name(*cf, "Workboo", 1000), std::nullopt);

  // Here the storage is the only entry with the name, so a lookup that ignored the kind would find
  // it.
  CfbSpec only_storage;
  only_storage.entries = {{"Workbook", 1, ""}};
  auto storage = ovra::read_compound_file(build_cfb(only_storage));
  ASSERT_TRUE(storage);
  EXPECT_EQ(ovra::read_stream_by_name(*storage, "Workbook", 1000), std::nullopt);
}

TEST(CompoundFile, DecodesNamesByTheirLengthField) {
  CfbSpec spec;
  spec.entries = {{std::string(31, 'N'), 2, "x"}, {"Short", 2, "y"}};
  CfbLayout layout;
  std::string file = build_cfb(spec, &layout);
  // A 32nd unit in the field, and a length that says 200: only 31 are read.
  put_at(file, layout.entry_offset(0) + 62, 'Z', 2);
  // 200 is held to the 64 bytes of the field, and 2 come off for the terminator: 62 bytes, or 31
  // units, which leaves the Z out.
  put_at(file, layout.entry_offset(0) + 64, 200, 2);
  // Less than one unit, so the name comes out empty without the subtraction wrapping.
  put_at(file, layout.entry_offset(1) + 64, 1, 2);
  auto cf = ovra::read_compound_file(file);
  ASSERT_TRUE(cf);
  EXPECT_EQ(cf->entries[1].name, std::string(31, 'N'));
  EXPECT_EQ(cf->entries[2].name, "");
}

TEST(CompoundFile, MiniStreamReadsAreCutToSize) {
  auto cf = ovra::read_compound_file(build_cfb(workbook_spec()));
  ASSERT_TRUE(cf);
  ASSERT_EQ(cf->mini_cutoff, 4096u);
  // Index 2 is Workbook: the root has index 0 and Sub has index 1.
  auto chain = ovra::read_sector_chain(*cf, cf->mini_fat, cf->entries[2].start);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->size(), 2u);  // 100 bytes take two 64-byte mini sectors
  EXPECT_EQ(ovra::read_stream_by_name(*cf, "Workbook", 100)->size(), 100u);
  // A cap one byte below the size refuses the stream; it does not shorten it.
  EXPECT_EQ(ovra::read_stream_by_name(*cf, "Workbook", 99), std::nullopt);
}

TEST(CompoundFile, HostileChainsAndSizesGiveNothing) {
  CfbLayout layout;
  const std::string good = build_cfb(workbook_spec(), &layout);
  const uint32_t big = layout.stream_start[2];
  std::string fat_loop = good, mini_loop = good, too_long = good, high_half = good;
  put_at(fat_loop, layout.fat_entry_offset(big + 5), big, 4);  // the last sector leads back to the first
  // 200 is still below the cutoff, so the read stays in the mini stream, where the chain ends
  // after 128 bytes.
  put_at(too_long, layout.entry_offset(1) + 120, 200, 4);  // more than its two mini sectors hold
  // Offset 124 is the upper half of the size. If it counted, the size would be 4294967396 and the
  // cap would refuse the stream.
  put_at(high_half, layout.entry_offset(1) + 124, 1, 4);

  auto loop = ovra::read_compound_file(fat_loop);
  // The file itself still opens, because read_compound_file follows only the directory and mini
  // FAT chains. Stream chains are walked when a stream is asked for.
  ASSERT_TRUE(loop);
  EXPECT_EQ(ovra::read_stream_by_name(*loop, "Big", 1 << 20), std::nullopt);
  // Big has ten sectors, and the patched link sends the sixth back to the first. The walk goes
  // round these six until the chain limit stops it.
  EXPECT_EQ(ovra::read_sector_chain(*loop, loop->fat, big), std::nullopt);

  auto longer = ovra::read_compound_file(too_long);
  ASSERT_TRUE(longer);
  EXPECT_EQ(ovra::read_stream_by_name(*longer, "Workbook", 1 << 20), std::nullopt);

  // With 512-byte sectors only the low half of a size counts.
  auto high = ovra::read_compound_file(high_half);
  ASSERT_TRUE(high);
  EXPECT_EQ(ovra::read_stream_by_name(*high, "Workbook", 1 << 20), bytes_of(100, 'a'));

  // A file cut anywhere reads or gives nothing, whole streams or none.
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    auto part = ovra::read_compound_file(std::string_view(good).substr(0, cut));
    if (!part) continue;
    for (const char* name : {"Workbook", "Big"}) {
      auto s = ovra::read_stream_by_name(*part, name, 1 << 20);
      if (s) {
        // Big is stored last and uses 392 bytes of its final sector, so a cut in the 120 bytes of
        // padding after it still has to give the full 5000 bytes.
        EXPECT_EQ(*s, std::string(name) == "Big" ? bytes_of(5000, 'b') : bytes_of(100, 'a'));
      }
    }
  }
}

TEST(CompoundFile, MiniChainThatLoopsGivesNothing) {
  CfbSpec spec;
  // 200 bytes take four mini sectors, numbered 0 to 3.
  spec.entries = {{"S", 2, bytes_of(200, 'c')}};
  CfbLayout layout;
  std::string file = build_cfb(spec, &layout);
  auto cf = ovra::read_compound_file(file);
  ASSERT_TRUE(cf);
  // The mini FAT sits in the sector after the directory; entry 3 (the last
  // mini sector of the stream) is pointed back at entry 0.
  const size_t mini_fat_at = layout.sector_offset(layout.first_directory + 1);
  put_at(file, mini_fat_at + 4 * 3, 0, 4);
  auto looped = ovra::read_compound_file(file);
  ASSERT_TRUE(looped);
  // The first four mini sectors would be enough for 200 bytes, but the whole chain is followed
  // before any data is copied, so the loop still makes the read fail.
  EXPECT_EQ(ovra::read_stream_by_name(*looped, "S", 1 << 20), std::nullopt);
}

std::string comp_obj(std::string_view user, uint32_t marker, std::string_view format, std::string_view prog,
                     bool with_prog = true) {
  std::string s(32, '\0');
  // The length is that of the whole view, including any NUL inside it, and the marker is found by
  // this length and not by the NUL.
  put_at(s, 28, user.size(), 4);
  s += user;
  std::string m(4, '\0');
  put_at(m, 0, marker, 4);
  s += m + std::string(format);
  // Without the ProgID not even its length is written, so the stream ends right after the marker
  // and the format bytes.
  if (with_prog) {
    std::string p(4, '\0');
    put_at(p, 0, prog.size(), 4);
    s += p + std::string(prog);
  }
  return s;
}

TEST(CompoundFile, CompObjStreams) {
  using ovra::CompObj;
  struct Case {
    const char* what;
    std::string stream;
    std::optional<std::pair<std::string, std::string>> want;
  };
  // Whole, this stream is 50 bytes: the ProgID's length is at 40 and its 6 characters start at 44.
  // Dropping one byte leaves 49, which is too short for the stated length.
  std::string past_end = comp_obj("Type", 0, "", "Prog.1");
  past_end.resize(past_end.size() - 1);
  const std::vector<Case> cases = {
      {"31 bytes", std::string(31, '\0'), std::nullopt},
      {"ends right after a clipboard marker of 0", comp_obj("Type", 0, "", "", false),
       std::pair<std::string, std::string>{"Type", ""}},
      {"a ProgID whose length runs past the end", past_end, std::nullopt},
      {"a user type cut at its NUL", comp_obj(std::string("Package\0junk", 12), 0, "", "P"),
       std::pair<std::string, std::string>{"Package", "P"}},
      {"Latin-1 in the ProgID", comp_obj("T", 0, "", "Caf\xE9"), std::pair<std::string, std::string>{"T", "Caf\xC3\xA9"}},
      {"a clipboard format id", comp_obj("T", 0xFFFFFFFE, std::string("\x03\0\0\0", 4), "P.2"),
       std::pair<std::string, std::string>{"T", "P.2"}},
      {"a clipboard format name", comp_obj("T", 5, std::string("Name\0", 5), "P.3"), std::pair<std::string, std::string>{"T", "P.3"}},
      {"a clipboard format name past the end", comp_obj("T", 500, "", "", false), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = ovra::parse_comp_obj(c.stream);
    // ASSERT stops at a mismatch, so want is not dereferenced below when it is empty.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->user_type, c.want->first);
      EXPECT_EQ(got->prog_id, c.want->second);
    }
  }
}

}  // namespace
