// Compound files made in tests: a header, the FAT, the directory, the mini
// FAT and mini stream, then the regular streams, with the layout kept so a
// case can patch a field, make a chain loop or cut the file short.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovra::testing {

// For a storage no contents are placed in the file, although the size of data is still written to
// its directory entry.
struct CfbEntry {
  std::string name;  // ASCII, or "\x01..." for the OLE streams
  uint8_t kind = 2;  // 1 storage, 2 stream
  std::string data;
};

struct CfbSpec {
  uint16_t sector_shift = 9;
  // Goes into the header only. The writer cuts mini sectors of 64 bytes whatever this says, so
  // another value makes a file that the reader refuses.
  uint16_t mini_shift = 6;
  // Written to the header and also used to place the streams, so writer and reader agree on which
  // streams are small.
  uint32_t cutoff = 4096;
  std::array<uint8_t, 16> root_clsid{};
  std::vector<CfbEntry> entries;
};

// Valid only for the file it was returned with: another spec can move every sector.
struct CfbLayout {
  uint32_t sector_size = 512;
  std::vector<uint32_t> fat_sectors;
  uint32_t first_directory = 0;
  std::vector<uint32_t> stream_start;  // per entry: first sector or mini sector
  size_t directory_offset = 0;         // file offset of the root entry

  // The header comes first and fills one sector, so sector 0 starts at sector_size.
  size_t sector_offset(uint32_t k) const { return (static_cast<size_t>(k) + 1) * sector_size; }
  // File offset of FAT entry k.
  size_t fat_entry_offset(uint32_t k) const {
    // With 512-byte sectors a FAT sector holds 128 entries: entry 130 is the third in the second
    // FAT sector, 8 bytes in.
    return sector_offset(fat_sectors[k / (sector_size / 4)]) + 4 * (k % (sector_size / 4));
  }
  // File offset of the directory entry of spec entry i (the root is before them).
  size_t entry_offset(size_t i) const { return directory_offset + 128 * (i + 1); }
};

// Overwrites in little-endian order and never extends the string, so at + bytes must lie within
// it.
inline void put_at(std::string& b, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Works out the size of each part first, then hands out sectors, and only then writes bytes, since
// the FAT and the header need the final sector numbers. Sectors are given out in runs, which lets
// the contents be written by plain division from the first sector.
inline std::string build_cfb(const CfbSpec& spec, CfbLayout* layout_out = nullptr) {
  constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
  const uint32_t ss = 1u << spec.sector_shift;
  auto sectors_for = [&](size_t bytes) { return static_cast<uint32_t>((bytes + ss - 1) / ss); };

  // The mini stream holds the small streams in 64-byte pieces.
  std::string mini;
  std::vector<uint32_t> mini_fat;
  // Storages and empty streams keep the end mark as their start, which the reader takes as an
  // empty chain.
  std::vector<uint32_t> starts(spec.entries.size(), kEnd);
  std::vector<bool> in_mini(spec.entries.size(), false);
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    const CfbEntry& e = spec.entries[i];
    if (e.kind != 2 || e.data.size() >= spec.cutoff || e.data.empty()) continue;
    in_mini[i] = true;
    const uint32_t first = static_cast<uint32_t>(mini.size() / 64);
    const uint32_t count = static_cast<uint32_t>((e.data.size() + 63) / 64);
    starts[i] = first;
    // Each piece links to the next and the last one ends the chain. A 100-byte stream that starts
    // at piece 4 adds the links 5 and end.
    for (uint32_t k = 0; k < count; ++k) mini_fat.push_back(k + 1 < count ? first + k + 1 : kEnd);
    mini += e.data;
    // Pads to a full piece so that the next stream starts on a 64-byte boundary: 100 bytes get 36
    // zeros. The outer remainder adds nothing when the length already fits.
    mini.resize(mini.size() + (64 - mini.size() % 64) % 64, '\0');
  }
  const uint32_t dir_sectors = sectors_for(128 * (spec.entries.size() + 1));
  const uint32_t mini_fat_sectors = sectors_for(4 * mini_fat.size());
  const uint32_t mini_sectors = sectors_for(mini.size());
  uint32_t data_sectors = dir_sectors + mini_fat_sectors + mini_sectors;
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    if (spec.entries[i].kind == 2 && !in_mini[i]) data_sectors += sectors_for(spec.entries[i].data.size());
  }
  // The FAT also needs entries for its own sectors, so its size is found by trying. With 130 data
  // sectors of 512 bytes, one FAT sector gives 128 entries for 131 sectors, and two give 256 for
  // 132.
  uint32_t fat_sectors = 1;
  while (fat_sectors * (ss / 4) < fat_sectors + data_sectors) ++fat_sectors;

  std::vector<uint32_t> fat(fat_sectors * (ss / 4), kFree);
  uint32_t next = 0;
  // Hands out the next count sectors as one linked run. A count of 0 takes nothing and gives the
  // end mark, so an absent part can be stored like any other.
  auto take = [&](uint32_t count) {
    const uint32_t first = count ? next : kEnd;
    for (uint32_t k = 0; k < count; ++k) fat[next + k] = k + 1 < count ? next + k + 1 : kEnd;
    next += count;
    return first;
  };
  CfbLayout layout;
  layout.sector_size = ss;
  // The FAT takes the first sectors, before any call to take, and its own entries are marked so
  // that they belong to no chain.
  for (uint32_t k = 0; k < fat_sectors; ++k) {
    fat[next] = kFatSect;
    layout.fat_sectors.push_back(next++);
  }
  layout.first_directory = take(dir_sectors);
  const uint32_t mini_fat_first = take(mini_fat_sectors);
  const uint32_t mini_first = take(mini_sectors);
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    if (spec.entries[i].kind == 2 && !in_mini[i] && !spec.entries[i].data.empty()) {
      starts[i] = take(sectors_for(spec.entries[i].data.size()));
    }
  }

  // One sector more than were handed out, for the header. The zero fill also serves as padding and
  // as unused directory slots, which have kind 0.
  std::string out(static_cast<size_t>(ss) * (1 + next), '\0');
  out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  put_at(out, 24, 0x3E, 2);
  put_at(out, 26, spec.sector_shift == 12 ? 4 : 3, 2);
  put_at(out, 28, 0xFFFE, 2);
  put_at(out, 30, spec.sector_shift, 2);
  put_at(out, 32, spec.mini_shift, 2);
  put_at(out, 44, fat_sectors, 4);
  put_at(out, 48, layout.first_directory, 4);
  put_at(out, 56, spec.cutoff, 4);
  put_at(out, 60, mini_fat_first, 4);
  put_at(out, 64, mini_fat_sectors, 4);
  put_at(out, 68, kEnd, 4);
  // Only the 109 slots of the header list FAT sectors, and the DIFAT chain above is marked as
  // ended, so a spec must not need more FAT sectors than that.
  for (size_t i = 0; i < 109; ++i) put_at(out, 76 + 4 * i, i < fat_sectors ? layout.fat_sectors[i] : kFree, 4);

  auto sector_at = [&](uint32_t k) { return static_cast<size_t>(k + 1) * ss; };
  for (size_t k = 0; k < fat.size(); ++k) {
    put_at(out, sector_at(layout.fat_sectors[k / (ss / 4)]) + 4 * (k % (ss / 4)), fat[k], 4);
  }
  auto write_entry = [&](size_t slot, const std::string& name, uint8_t kind, uint32_t start, uint64_t size,
                         const std::array<uint8_t, 16>* clsid) {
    const size_t at = sector_at(layout.first_directory) + 128 * slot;
    for (size_t c = 0; c < name.size() && c < 31; ++c) put_at(out, at + 2 * c, static_cast<uint8_t>(name[c]), 2);
    // The length is in bytes and includes the NUL: Workbook gives 2 * (8 + 1) = 18.
    put_at(out, at + 64, 2 * (std::min<size_t>(name.size(), 31) + 1), 2);
    out[at + 66] = static_cast<char>(kind);
    // The three tree links stay unset. The reader takes the entries as a flat list and does not
    // look at them.
    put_at(out, at + 68, kFree, 4);
    put_at(out, at + 72, kFree, 4);
    put_at(out, at + 76, kFree, 4);
    if (clsid) out.replace(at + 80, 16, reinterpret_cast<const char*>(clsid->data()), 16);
    put_at(out, at + 116, start, 4);
    put_at(out, at + 120, size, 8);
  };
  layout.directory_offset = sector_at(layout.first_directory);
  // The root's start and size describe the mini stream, which is how the reader finds the small
  // streams.
  write_entry(0, "Root Entry", 5, mini.empty() ? kEnd : mini_first, mini.size(), &spec.root_clsid);
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    const CfbEntry& e = spec.entries[i];
    write_entry(i + 1, e.name, e.kind, e.kind == 2 ? starts[i] : kEnd, e.data.size(), nullptr);
  }
  for (size_t k = 0; k < mini_fat.size(); ++k) {
    put_at(out, sector_at(mini_fat_first + static_cast<uint32_t>(k / (ss / 4))) + 4 * (k % (ss / 4)), mini_fat[k], 4);
  }
  // Entries left at zero would read as links to mini sector 0, so the rest of the last mini FAT
  // sector is marked free.
  for (size_t k = mini_fat.size(); k < mini_fat_sectors * (ss / 4); ++k) {
    put_at(out, sector_at(mini_fat_first + static_cast<uint32_t>(k / (ss / 4))) + 4 * (k % (ss / 4)), kFree, 4);
  }
  for (size_t k = 0; k < mini.size(); ++k) out[sector_at(mini_first + static_cast<uint32_t>(k / ss)) + k % ss] = mini[k];
  for (size_t i = 0; i < spec.entries.size(); ++i) {
    const CfbEntry& e = spec.entries[i];
    if (e.kind != 2 || in_mini[i] || e.data.empty()) continue;
    for (size_t k = 0; k < e.data.size(); ++k) out[sector_at(starts[i] + static_cast<uint32_t>(k / ss)) + k % ss] = e.data[k];
  }
  layout.stream_start = starts;
  if (layout_out) *layout_out = layout;
  return out;
}

}  // namespace ovra::testing
