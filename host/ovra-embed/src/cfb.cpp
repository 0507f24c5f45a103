/*
 * Reads compound files: a header, a table (the FAT) that links sectors into chains, a directory of
 * entries, and streams stored in those chains. read_compound_file builds the FAT first, because
 * the directory and the mini FAT can only be found by following chains through it.
 * read_stream_by_name then uses the finished CompoundFile, taking small streams from the mini
 * stream and larger ones from regular sectors. Damage gives nullopt instead of partial data, and
 * chain walks are bounded so that a loop in the tables comes to an end.
 */
#include "ovra/cfb.h"

#include <algorithm>
#include <limits>

#include "ovra/utf8.h"

namespace ovra {
namespace {

// Values from here up mark free sectors, chain ends and the like; they are never used as an index
// or an offset.
constexpr uint32_t kFirstSpecial = 0xFFFFFFFA;
constexpr size_t kHeaderDifat = 109;
constexpr size_t kEntrySize = 128;

bool is_special(uint32_t sector) { return sector >= kFirstSpecial; }

// No bounds check here or in the wider readers: the caller must know that the bytes exist. The
// casts to uint8_t stop a negative char from spreading its sign bits.
uint16_t le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(le16(b, at)) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}
uint64_t le64(std::string_view b, size_t at) {
  return static_cast<uint64_t>(le32(b, at)) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

// Where sector k begins, when that is inside the file.
std::optional<uint64_t> sector_start(const CompoundFile& f, uint64_t k) {
  // The header takes the place of one sector, so with 512-byte sectors sector 3 starts at 2048.
  // Dividing first keeps the product below from overflowing.
  if (k + 1 > std::numeric_limits<uint64_t>::max() / f.sector_size) return std::nullopt;
  uint64_t at = (k + 1) * f.sector_size;
  if (at >= f.bytes.size()) return std::nullopt;
  return at;
}

// The bytes of sector k that the file holds (a sector may be cut short).
std::optional<std::string_view> sector_bytes(const CompoundFile& f, uint64_t k) {
  auto at = sector_start(f, k);
  if (!at) return std::nullopt;
  return f.bytes.substr(*at, std::min<uint64_t>(f.sector_size, f.bytes.size() - *at));
}

bool append_entries(const CompoundFile& f, uint32_t sector, std::vector<uint32_t>& out) {
  auto bytes = sector_bytes(f, sector);
  if (!bytes) return false;
  for (size_t i = 0; i + 4 <= bytes->size(); i += 4) out.push_back(le32(*bytes, i));
  return true;
}

std::string decode_name(std::string_view entry) {
  const uint16_t length = le16(entry, 64);
  // The length counts bytes and includes the terminating NUL. A field of 18 leaves 16 bytes, or 8
  // units; a field of 200 is held to 64 and leaves 31 units; 0 and 1 give an empty name.
  size_t bytes = std::min<size_t>(length, 64);
  bytes = bytes >= 2 ? (bytes - 2) & ~size_t{1} : 0;
  std::string out;
  for (size_t i = 0; i + 2 <= bytes; i += 2) {
    uint32_t unit = le16(entry, i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= bytes) {
      uint32_t low = le16(entry, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner becomes U+FFFD, so the name is still valid UTF-8.
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint32_t>> read_sector_chain(const CompoundFile& file, const std::vector<uint32_t>& table,
                                                       uint32_t start) {
  std::vector<uint32_t> chain;
  const uint64_t limit = file.chain_limit();
  for (uint32_t sector = start; !is_special(sector); sector = table[sector]) {
    // A chain that loops never reaches a special value; this limit is what ends it.
    if (chain.size() >= limit) return std::nullopt;
    chain.push_back(sector);
    // Checked before the loop step reads table[sector]. A chain that leaves the table fails as a
    // whole, while a special start value gives an empty chain.
    if (sector >= table.size()) return std::nullopt;
  }
  return chain;
}

std::optional<CompoundFile> read_compound_file(std::string_view bytes) {
  if (bytes.size() < 512 || le16(bytes, 28) != 0xFFFE) return std::nullopt;
  const uint16_t shift = le16(bytes, 30);
  if ((shift != 9 && shift != 12) || le16(bytes, 32) != 6) return std::nullopt;

  CompoundFile f;
  f.bytes = bytes;
  f.sector_size = 1u << shift;
  // One more than the whole sectors after the header, so that a cut last sector counts too: 5000
  // bytes with 512-byte sectors give 8 + 1 = 9.
  f.sector_cap = (bytes.size() >= f.sector_size ? (bytes.size() - f.sector_size) / f.sector_size : 0) + 1;
  f.mini_cutoff = le32(bytes, 56);
  const uint32_t fat_count = le32(bytes, 44);
  if (fat_count > f.sector_cap) return std::nullopt;

  // The list of FAT sectors: the header's share, then the DIFAT chain as far
  // as it goes. Trouble here is no failure; the FAT built from it decides.
  std::vector<uint32_t> fat_sectors;
  for (size_t i = 0; i < kHeaderDifat; ++i) {
    uint32_t s = le32(bytes, 76 + 4 * i);
    if (!is_special(s)) fat_sectors.push_back(s);
  }
  uint64_t visited = 0;
  for (uint32_t s = le32(bytes, 68); !is_special(s) && fat_sectors.size() < fat_count;) {
    // fat_sectors does not grow when a DIFAT sector lists only special values, so a loop of such
    // sectors needs this count to end.
    if (++visited > f.sector_cap) break;
    auto sector = sector_bytes(f, s);
    if (!sector) break;
    // The last four bytes of a DIFAT sector link to the next one, which leaves 127 entries in a
    // 512-byte sector.
    const size_t whole = std::min<size_t>(sector->size(), f.sector_size - 4) / 4;
    for (size_t i = 0; i < whole; ++i) {
      uint32_t v = le32(*sector, 4 * i);
      if (!is_special(v)) fat_sectors.push_back(v);
    }
    if (sector->size() < f.sector_size) break;
    s = le32(*sector, f.sector_size - 4);
  }
  if (fat_sectors.size() > fat_count) fat_sectors.resize(fat_count);

  // Order matters: the tables are joined end to end, so that f.fat[k] is the link that follows
  // sector k.
  for (uint32_t s : fat_sectors) {
    if (!append_entries(f, s, f.fat)) return std::nullopt;
  }

  auto directory = read_sector_chain(f, f.fat, le32(bytes, 48));
  if (!directory) return std::nullopt;
  bool root_seen = false;
  for (uint32_t s : *directory) {
    auto sector = sector_bytes(f, s);
    if (!sector) return std::nullopt;
    for (size_t at = 0; at + kEntrySize <= sector->size(); at += kEntrySize) {
      std::string_view entry = sector->substr(at, kEntrySize);
      const uint8_t kind = static_cast<uint8_t>(entry[66]);
      if (kind == 0) continue;
      CompoundEntry e;
      e.name = decode_name(entry);
      // With 512-byte sectors the upper half of the size field is ignored, as it may hold leftover
      // data.
      e.size = f.sector_size == 512 ? le32(entry, 120) : le64(entry, 120);
      e.start = le32(entry, 116);
      e.kind = kind;
      if (kind == 5 && !root_seen) {
        root_seen = true;
        std::copy(entry.begin() + 80, entry.begin() + 96, f.root_clsid.begin());
      }
      f.entries.push_back(std::move(e));
    }
  }
  if (!root_seen) return std::nullopt;

  const uint32_t mini_fat_start = le32(bytes, 60);
  // A file without small streams has no mini FAT, which is no error; the table just stays empty.
  if (!is_special(mini_fat_start)) {
    auto chain = read_sector_chain(f, f.fat, mini_fat_start);
    if (!chain) return std::nullopt;
    for (uint32_t s : *chain) {
      if (!append_entries(f, s, f.mini_fat)) return std::nullopt;
    }
  }
  return f;
}

std::optional<std::string> read_stream_by_name(const CompoundFile& file, std::string_view name, uint64_t cap) {
  auto it = std::find_if(file.entries.begin(), file.entries.end(),
                         [&](const CompoundEntry& e) { return e.kind == 2 && same_name(e.name, name); });
  // The first stream of that name is the one used. A size equal to cap passes; a larger one is
  // refused, not cut.
  if (it == file.entries.end() || it->size > cap) return std::nullopt;
  const uint64_t size = it->size;
  std::string out;
  if (size < file.mini_cutoff) {
    auto root = std::find_if(file.entries.begin(), file.entries.end(),
                             [](const CompoundEntry& e) { return e.kind == 5; });
    if (root == file.entries.end()) return std::nullopt;
    auto mini_stream = read_sector_chain(file, file.fat, root->start);
    if (!mini_stream) return std::nullopt;
    auto chain = read_sector_chain(file, file.mini_fat, it->start);
    if (!chain) return std::nullopt;
    const uint32_t per_sector = file.sector_size / file.mini_sector_size;
    for (uint32_t m : *chain) {
      if (out.size() >= size) break;
      // Mini sector numbers count 64-byte pieces of the root entry's own chain. With 512-byte
      // sectors, mini sector 10 is in the second sector of that chain (10 / 8 = 1), at offset 2 *
      // 64 = 128.
      if (m / per_sector >= mini_stream->size()) return std::nullopt;
      auto sector = sector_bytes(file, (*mini_stream)[m / per_sector]);
      const size_t at = static_cast<size_t>(m % per_sector) * file.mini_sector_size;
      if (!sector || at + file.mini_sector_size > sector->size()) return std::nullopt;
      out.append(sector->substr(at, file.mini_sector_size));
    }
  } else {
    auto chain = read_sector_chain(file, file.fat, it->start);
    if (!chain) return std::nullopt;
    for (uint32_t s : *chain) {
      if (out.size() >= size) break;
      auto sector = sector_bytes(file, s);
      if (!sector) return std::nullopt;
      out.append(*sector);
    }
  }
  // Chains deliver whole sectors, so the surplus is cut off: 100 bytes come from two mini sectors,
  // 128 bytes. A chain that is too short gives nothing.
  if (out.size() < size) return std::nullopt;
  out.resize(static_cast<size_t>(size));
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0) break;
    append_utf8(out, b);
  }
  return out;
}

std::optional<CompObj> parse_comp_obj(std::string_view s) {
  // Offsets are kept in 64 bits, since adding to a 32-bit length from the stream could wrap and
  // pass the checks.
  const uint64_t n = s.size();
  if (n < 32) return std::nullopt;
  const uint64_t a = le32(s, 28);
  if (n < 32 + a) return std::nullopt;
  CompObj out;
  out.user_type = latin1_to_utf8(s.substr(32, a));
  if (n < 36 + a) return std::nullopt;
  // The marker says what stands before the ProgID: nothing for 0, a four-byte format id for the
  // two top values, otherwise a name of that many bytes. With a user type of 4 bytes and marker 0,
  // the ProgID's length is at 40 and its text at 44.
  const uint32_t marker = le32(s, 32 + a);
  uint64_t b;
  if (marker == 0) {
    b = 36 + a;
  } else if (marker == 0xFFFFFFFE || marker == 0xFFFFFFFF) {
    b = 40 + a;
  } else {
    if (n < 36 + a + marker) return std::nullopt;
    b = 36 + a + marker;
  }
  // A stream may end before the ProgID; the user type alone is still a result.
  if (b >= n) return out;
  if (n < b + 4) return std::nullopt;
  const uint64_t p = le32(s, b);
  if (n < b + 4 + p) return std::nullopt;
  out.prog_id = latin1_to_utf8(s.substr(b + 4, p));
  return out;
}

}  // namespace ovra
