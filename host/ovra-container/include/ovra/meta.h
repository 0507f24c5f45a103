// The document properties written into what the program exports: the two
// properties parts of a PowerPoint package (rewritten in place, keeping
// whatever else another writer put there) and the XMP packet of a PDF.
// Every part written here is one line, values escaped with the five XML
// escapes, dates kept in their W3CDTF form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra {

// The core properties to stamp; a present but empty title or creator
// counts as present.
struct CoreProps {
  std::optional<std::string_view> title;
  std::optional<std::string_view> creator;
  std::optional<std::string_view> last_modified_by;  // written empty when absent
  std::optional<std::string_view> created;           // W3CDTF date-time
  std::string_view modified;                         // W3CDTF date-time, always there
};

// The package with `docProps/core.xml` and `docProps/app.xml` rewritten and
// every other entry copied as packed; the error is the text of the zip end
// check, the zip reader or writer, or the UTF-8 decoder.
Result<std::string> set_package_properties(std::string_view package, std::string_view application,
                                           const CoreProps& props);
// One entry of at most 1 MiB, or none.
std::optional<std::string> read_small_entry(std::string_view package, std::string_view name);

// A fresh core properties part.
std::string write_core_xml(const CoreProps& props);
// The existing part with the five owned properties replaced or added and
// everything else kept; an error text when the part cannot be understood.
Result<std::string> rewrite_core_xml(std::string_view existing, const CoreProps& props);
// The existing part patched, or a fresh one when there is none or it cannot
// be understood. Never fails.
std::string rewrite_app_xml(const std::optional<std::string_view>& existing, std::string_view application);
// The existing part with the one Application given, Company and AppVersion
// removed; an error text when it cannot be understood.
Result<std::string> patch_app_xml(std::string_view existing, std::string_view application);

// A W3CDTF date ("2024-03-05") or date-time with seconds and a zone, as a
// PDF date ("D:20240305102030Z", "D:20240305102030+01'30'"); none for any
// other form.
std::optional<std::string> w3cdtf_date(std::string_view text);

// The program's own metadata namespace, one fixed value for every packet.
inline constexpr std::string_view kOvraMetaNamespace = "https://ovraoffice.example/ns/meta/1.0/";

struct XmpInfo {
  std::string_view producer;    // the generator text
  std::string_view modify_date;  // W3CDTF date-time
  std::optional<std::string_view> creator_tool;  // absent or empty: the producer
  std::optional<std::string_view> create_date;
  std::optional<std::string_view> title;
  std::optional<std::string_view> creator;
  std::optional<std::string_view> last_saved_by;
};

// The XMP metadata packet, UTF-8, one line.
std::string xmp_packet(const XmpInfo& info);

}  // namespace ovra
