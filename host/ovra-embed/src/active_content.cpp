/*
 * Decides whether an embedded object carries macros, is a package object or cannot be read, and
 * answers nullopt when none of its checks finds anything. detect_active_content tries the content
 * type first, then the leading bytes, and hands over to the compound file judge or the zip judge.
 * The first finding ends the search, so the order of the checks decides the verdict for a file
 * with several traits. A container that cannot be parsed is reported as unreadable, not as having
 * no finding.
 */
#include "ovra/active_content.h"

#include <algorithm>
#include <array>
#include <string>

#include "ovra/cfb.h"
#include "ovra/unicode_space.h"
#include "ovra/zip_end.h"
#include "ovra/zip_read.h"

namespace ovra {
namespace {

constexpr std::string_view kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kZipSignature("PK\x03\x04", 4);
constexpr std::array<uint8_t, 16> kPackageClass = {0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::string_view kOle10Native("\x01Ole10Native", 12);
// Split in two because \x takes every hex digit that follows: in one piece, the C of CompObj would
// join the escape.
constexpr std::string_view kCompObj("\x01" "CompObj", 8);
constexpr uint64_t kCompObjCap = 65536;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kFilePass = 0x002F;

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool named(const CompoundEntry& e, std::string_view name) { return ascii_lower(e.name) == ascii_lower(name); }

// One flat pass over the records of a workbook stream.
std::optional<ActiveContent> scan_biff(std::string_view s) {
  const size_t length = s.size();
  if (length < 4) return std::nullopt;
  // A record that would end past the stream breaks the loop, so o never exceeds length and the
  // unsigned subtraction cannot wrap.
  for (size_t o = 0; length - o >= 4;) {
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(s[at]); };
    const uint16_t id = static_cast<uint16_t>(byte(o) | (byte(o + 1) << 8));
    const size_t n = byte(o + 2) | (byte(o + 3) << 8);
    if (o + 4 + n > length) break;
    // The sheet type is the sixth data byte, hence n >= 6. For a record at offset 0 with 8 data
    // bytes it sits at offset 9, and the next record starts at 12.
    if (id == kBoundSheet && n >= 6 && (byte(o + 4 + 5) == 1 || byte(o + 4 + 5) == 6)) return ActiveContent::macros;
    // The rest of the stream is encrypted from here on, so sheet entries after this record are not
    // judged.
    if (id == kFilePass) return ActiveContent::unreadable;
    o += 4 + n;
  }
  return std::nullopt;
}

std::optional<ActiveContent> judge_compound_file(std::string_view bytes) {
  auto file = read_compound_file(bytes);
  if (!file) return ActiveContent::unreadable;
  if (file->root_clsid == kPackageClass) return ActiveContent::package_object;
  for (const CompoundEntry& e : file->entries) {
    if (named(e, "macros") || named(e, "_VBA_PROJECT_CUR")) return ActiveContent::macros;
  }
  for (std::string_view book : {"Workbook", "Book"}) {
    bool present = std::any_of(file->entries.begin(), file->entries.end(),
                               [&](const CompoundEntry& e) { return e.kind == 2 && named(e, book); });
    if (!present) continue;
    // The cap is the size of the whole file: a stream that claims more cannot be read, and the
    // verdict is unreadable.
    auto stream = read_stream_by_name(*file, book, bytes.size());
    if (!stream) return ActiveContent::unreadable;
    if (auto verdict = scan_biff(*stream)) return verdict;
  }
  bool native = std::any_of(file->entries.begin(), file->entries.end(),
                            [](const CompoundEntry& e) { return e.kind == 2 && named(e, kOle10Native); });
  if (!native) return std::nullopt;
  // An OLE1 object is a package object unless its class says otherwise.
  auto comp_obj = read_stream_by_name(*file, kCompObj, kCompObjCap);
  if (!comp_obj) return ActiveContent::package_object;
  auto parsed = parse_comp_obj(*comp_obj);
  if (!parsed) return ActiveContent::package_object;
  // With an all-zero class id on the root, the names in CompObj are not consulted at all.
  if (file->root_clsid == std::array<uint8_t, 16>{}) return ActiveContent::package_object;
  for (const std::string& name : {parsed->user_type, parsed->prog_id}) {
    if (ascii_lower(detail::trim_unicode_space(name)).starts_with("package")) return ActiveContent::package_object;
  }
  return std::nullopt;
}

std::optional<ActiveContent> judge_zip(std::string_view bytes, uint64_t max_entries) {
  if (!check_zip_end(bytes)) return ActiveContent::unreadable;
  auto zip = ZipArchive::open_memory(bytes);
  if (!zip) return ActiveContent::unreadable;
  if (zip->count() > max_entries) return ActiveContent::unreadable;
  for (uint64_t i = 0; i < zip->count(); ++i) {
    // Entries are checked in order up to the first macro name; one that fails before it makes the
    // whole zip unreadable.
    if (!zip->check_local_header(i) || !zip->open_entry(i, false)) return ActiveContent::unreadable;
    const std::string name = ascii_lower(zip->name(i));
    if (name.ends_with("vbaproject.bin") || name.ends_with("vbadata.xml") ||
        name.find("/activex/") != std::string::npos || name.find("macrosheet") != std::string::npos) {
      return ActiveContent::macros;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ActiveContent> detect_active_content(std::string_view content_type, std::string_view bytes,
                                                   uint64_t max_entries) {
  if (ascii_lower(content_type).find("macroenabled") != std::string::npos) return ActiveContent::macros;
  // read_compound_file does not test the signature itself, so this is the only place where it is
  // compared.
  if (bytes.starts_with(kCompoundSignature)) return judge_compound_file(bytes);
  if (bytes.starts_with(kZipSignature)) return judge_zip(bytes, max_entries);
  return std::nullopt;
}

}  // namespace ovra
