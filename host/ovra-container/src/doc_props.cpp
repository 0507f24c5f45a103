// The core and extended properties parts of a PowerPoint package.
#include <array>
#include <map>
#include <vector>

#include "ovra/meta.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"
#include "ovra/zip_end.h"
#include "ovra/zip_read.h"
#include "ovra/zip_write.h"

namespace ovra {
namespace {

using xml::Event;
using xml::Kind;

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr std::string_view kCoreNs = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kDcTermsNs = "http://purl.org/dc/terms/";
constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kCorePart = "docProps/core.xml";
constexpr std::string_view kAppPart = "docProps/app.xml";
// One MiB, the most that is unpacked of a properties part.
constexpr uint64_t kMostRead = 1048576;

// The values double as indexes into the `handled` array of rewrite_core_xml, so a new field needs
// a larger array there and a row in kFields.
enum class CoreField { title, creator, last_modified_by, created, modified };

struct FieldName {
  CoreField field;
  std::string_view ns;
  std::string_view local;
};

// Fields absent from an existing part are added in this order.
constexpr std::array<FieldName, 5> kFields = {{
    {CoreField::title, kDcNs, "title"},
    {CoreField::creator, kDcNs, "creator"},
    {CoreField::last_modified_by, kCoreNs, "lastModifiedBy"},
    {CoreField::created, kDcTermsNs, "created"},
    {CoreField::modified, kDcTermsNs, "modified"},
}};

// Namespace URI to prefix, as the root declares them (a URI declared twice
// keeps the later prefix).
using Bindings = std::map<std::string, std::string>;

// A name without a colon, as XML allows: a letter, "_" or a character past
// ASCII first, then those, digits, "." and "-".
bool is_prefix_name(std::string_view prefix) {
  if (prefix.empty()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(prefix[i]);
    const bool starts = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    const bool follows = (c >= '0' && c <= '9') || c == '.' || c == '-';
    // "a1" passes; "1a" fails because a digit may not come first, and "a:b" because a colon is
    // neither a starting nor a following character.
    if (!starts && (i == 0 || !follows)) return false;
  }
  return true;
}

// Reads only the root's own declarations. A default namespace (plain "xmlns") is passed over, so a
// part that uses one for its core elements yields no binding for them and rewrite_core_xml refuses
// it.
Result<Bindings> root_namespaces(std::string_view input, const Event& root) {
  Bindings bindings;
  xml::Attributes walk(input, root);
  xml::Attribute a;
  while (walk.next(a)) {
    // A prefix declared twice would leave its meaning to chance.
    if (a.repeated) return fail("the attribute " + std::string(a.name) + " is given twice");
    if (!a.name.starts_with("xmlns:")) continue;
    // "xmlns::", "xmlns:a:b" or "xmlns:!a" binds no prefix a tag can
    // carry: the fields added under it would be tags no reader can place,
    // or read as markup, and each rewrite would add them again.
    std::string_view prefix = a.name.substr(6);
    if (!is_prefix_name(prefix)) {
      return fail("core.xml declares " + std::string(a.name) + ", which names no prefix");
    }
    bindings[utf8_lossy(a.value)] = std::string(prefix);
  }
  // The walk stops at a malformed attribute as it does at the last one, so the bindings count as
  // complete only after this test.
  if (walk.failed()) return fail(walk.error()->text());
  return bindings;
}

// Goes by the namespace behind the prefix, not by the prefix itself: "d:title" is the title when
// the root binds "d" to the Dublin Core elements URI. A name without a colon matches no field.
std::optional<CoreField> core_field_of(std::string_view name, const Bindings& bindings) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view prefix = name.substr(0, colon);
  std::string_view local = name.substr(colon + 1);
  for (const auto& [uri, p] : bindings) {
    if (p != prefix) continue;
    for (const FieldName& f : kFields) {
      if (f.ns == uri && f.local == local) return f.field;
    }
    // A repeated declaration is refused earlier, so a prefix stands for one URI and there is no
    // use in searching further.
    return std::nullopt;
  }
  return std::nullopt;
}

// No value means that the field is left as it stands or not added, while an empty value is
// written. A missing last saver therefore blanks lastModifiedBy, so that the name of an earlier
// saver does not stay behind.
std::optional<std::string_view> core_field_text(const CoreProps& props, CoreField field) {
  switch (field) {
    case CoreField::title: return props.title;
    case CoreField::creator: return props.creator;
    case CoreField::last_modified_by: return props.last_modified_by.value_or(std::string_view());
    case CoreField::created:
      if (!props.created) return std::nullopt;
      // A creation time that cannot be trusted is replaced by the save's.
      return w3cdtf_date(*props.created) ? *props.created : props.modified;
    case CoreField::modified: return props.modified;
  }
  return std::nullopt;
}

// The empty answer for an unbound URI would make a broken tag such as ":title". rewrite_core_xml
// avoids it by binding the URIs it needs at the root before it asks for them.
std::string prefix_for(const Bindings& bindings, std::string_view uri) {
  auto it = bindings.find(std::string(uri));
  return it == bindings.end() ? std::string() : it->second;
}

bool prefix_taken(const Bindings& bindings, std::string_view prefix) {
  for (const auto& [uri, p] : bindings) {
    if (p == prefix) return true;
  }
  return false;
}

// Run on finished output, since bytes copied from an existing part may be malformed even where the
// text put in is sound. The string is moved through, not copied.
Result<std::string> valid_utf8(std::string out) {
  if (auto fault = first_utf8_fault(out)) {
    return fail("invalid utf-8 sequence of " + std::to_string(fault->length) + " bytes from index " +
                std::to_string(fault->index));
  }
  return out;
}

// Only the text is escaped. Name and attributes go in as they are, so callers must pass ready
// markup, with a leading space before the attributes.
void append_element(std::string& out, std::string_view name, std::string_view attrs, std::string_view text) {
  out += '<';
  out += name;
  out += attrs;
  out += '>';
  xml::append_escaped(out, text);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

// Builds the part from nothing with fixed prefixes. Title and creator are left out when unset,
// whereas lastModifiedBy and modified are written each time.
std::string write_core_xml(const CoreProps& props) {
  std::string out(kDeclaration);
  out += "<cp:coreProperties xmlns:cp=\"";
  out += kCoreNs;
  out += "\" xmlns:dc=\"";
  out += kDcNs;
  out += "\" xmlns:dcterms=\"";
  out += kDcTermsNs;
  out += "\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"";
  out += kXsiNs;
  out += "\">";
  if (props.title) append_element(out, "dc:title", "", *props.title);
  if (props.creator) append_element(out, "dc:creator", "", *props.creator);
  append_element(out, "cp:lastModifiedBy", "", props.last_modified_by.value_or(""));
  // Goes through core_field_text to share its rule that an unusable creation time gives way to the
  // save time.
  if (auto created = core_field_text(props, CoreField::created)) {
    append_element(out, "dcterms:created", " xsi:type=\"dcterms:W3CDTF\"", *created);
  }
  append_element(out, "dcterms:modified", " xsi:type=\"dcterms:W3CDTF\"", props.modified);
  out += "</cp:coreProperties>";
  return out;
}

// Copies the part event by event, puts new text into the known fields directly under the root and
// adds the absent ones before the root closes, so unknown elements survive byte for byte. `depth`
// counts open elements: 0 outside the root, 1 directly inside it. On a failure the caller must
// drop the existing part or write a new one.
Result<std::string> rewrite_core_xml(std::string_view existing, const CoreProps& props) {
  xml::Reader reader(existing);
  std::string out;
  out.reserve(existing.size() + 256);
  size_t depth = 0;
  bool skipping = false;
  bool root_seen = false;
  Bindings bindings;
  std::array<bool, 5> handled{};
  Event e;
  for (;;) {
    if (!reader.next(e)) return fail(reader.error().text());
    // Drops the old content of a field already written anew. Depth starts at 2 for the field
    // itself; a nested element takes it to 3 and back, and the field's own end tag brings it to 1
    // and ends the skipping. That end tag is dropped too, because one has been written.
    if (skipping) {
      if (e.kind == Kind::start_tag) ++depth;
      if (e.kind == Kind::end_tag && --depth == 1) skipping = false;
      if (e.kind == Kind::end) return fail("core.xml ends inside an element");
      continue;
    }
    switch (e.kind) {
      case Kind::start_tag:
      case Kind::empty_tag: {
        if (depth == 0) {
          // An empty root has no end tag, and the end tag is where absent fields are added.
          if (e.kind == Kind::empty_tag) return fail("core.xml root is empty: " + std::string(e.name));
          auto declared = root_namespaces(existing, e);
          if (!declared) return declared.failure();
          bindings = std::move(*declared);
          std::string root_prefix(xml::prefix_of(e.name));
          auto core = bindings.find(std::string(kCoreNs));
          // The root's prefix may be any, provided that it is the one bound to the core properties
          // URI.
          if (xml::local_after_last(e.name) != "coreProperties" || core == bindings.end() ||
              core->second != root_prefix) {
            return fail("core.xml is not cp:coreProperties");
          }
          std::vector<std::pair<std::string, std::string>> added;
          const std::array<std::pair<std::string_view, std::string_view>, 3> wanted = {
              {{kDcNs, "dc"}, {kDcTermsNs, "dcterms"}, {kXsiNs, "xsi"}}};
          // Fields added later take their prefixes from the bindings, so a missing namespace goes
          // into both the bindings and the root tag. If "dc" is already bound to another URI,
          // "dcx" is tried next, then "dcxx", so that no existing prefix changes its meaning.
          for (const auto& [uri, preferred] : wanted) {
            if (bindings.count(std::string(uri))) continue;
            std::string prefix(preferred);
            while (prefix_taken(bindings, prefix)) prefix += 'x';
            added.emplace_back("xmlns:" + prefix, std::string(uri));
            bindings[std::string(uri)] = prefix;
          }
          out += xml::write_tag(e, added, false);
          root_seen = true;
          depth = 1;
          break;
        }
        std::optional<CoreField> field;
        // Only direct children of the root count; an element of the same name deeper down is
        // copied untouched.
        if (depth == 1) field = core_field_of(e.name, bindings);
        if (field && !handled[static_cast<size_t>(*field)]) {
          handled[static_cast<size_t>(*field)] = true;
          // Without a text to write, control falls through to the plain copy below, so an unset
          // title leaves the one in the file as it is.
          if (auto text = core_field_text(props, *field)) {
            out += xml::write_tag(e, {}, false);
            xml::append_escaped(out, *text);
            out += "</";
            out += e.name;
            out += '>';
            // An empty tag such as <dc:title/> has now become a full element and has no old
            // content to skip; skipping after it would swallow what follows.
            if (e.kind == Kind::start_tag) {
              skipping = true;
              depth = 2;
            }
            break;
          }
        }
        out += reader.bytes_of(e);
        if (e.kind == Kind::start_tag) ++depth;
        break;
      }
      case Kind::end_tag:
        // At depth 1 this is the root's end tag, the last place where fields not met so far can
        // still go inside the root.
        if (depth == 1) {
          for (const FieldName& f : kFields) {
            if (handled[static_cast<size_t>(f.field)]) continue;
            auto text = core_field_text(props, f.field);
            if (!text) continue;
            std::string name = prefix_for(bindings, f.ns) + ":" + std::string(f.local);
            std::string attrs;
            if (f.field == CoreField::created || f.field == CoreField::modified) {
              // The type's value carries a prefix of its own, so it must follow the root's
              // bindings: with "t" bound to the terms namespace it reads "t:W3CDTF".
              attrs = " " + prefix_for(bindings, kXsiNs) + ":type=\"" + prefix_for(bindings, kDcTermsNs) + ":W3CDTF\"";
            }
            append_element(out, name, attrs, *text);
          }
        }
        out += reader.bytes_of(e);
        // The depth is unsigned; taking one from 0 would wrap to a huge number.
        if (depth > 0) --depth;
        break;
      case Kind::doctype:
        return fail("core.xml has a doctype");
      case Kind::end:
        // Catches both a part with no element at all and one whose root is still open.
        if (!root_seen || depth != 0) return fail("core.xml has no root element");
        return valid_utf8(std::move(out));
      // Events not named above are copied from their source bytes, so spacing between elements is
      // kept.
      default:
        out += reader.bytes_of(e);
    }
  }
}

// Works like rewrite_core_xml but matches by local name alone, whatever the prefix. The first
// Application directly under the root gets the new text, further ones are dropped, and so are
// Company and AppVersion with their content.
Result<std::string> patch_app_xml(std::string_view existing, std::string_view application) {
  xml::Reader reader(existing);
  std::string out;
  out.reserve(existing.size() + 64);
  size_t depth = 0;
  bool skipping = false;
  bool written = false;
  bool closed = false;
  std::string root_prefix;
  Event e;
  for (;;) {
    if (!reader.next(e)) return fail(reader.error().text());
    if (skipping) {
      if (e.kind == Kind::start_tag) ++depth;
      if (e.kind == Kind::end_tag && --depth == 1) skipping = false;
      if (e.kind == Kind::end) return fail("app.xml ends inside an element");
      continue;
    }
    switch (e.kind) {
      case Kind::start_tag:
      case Kind::empty_tag: {
        std::string_view local = xml::local_after_first(e.name);
        if (depth == 0) {
          if (e.kind == Kind::empty_tag) return fail("app.xml root is empty: " + std::string(e.name));
          if (local != "Properties") return fail("app.xml is not Properties");
          size_t colon = e.name.find(':');
          // Keeps the colon with the prefix so that it can be put straight before a name:
          // "ep:Properties" gives "ep:" and later "ep:Application", a root without prefix gives
          // plain "Application".
          root_prefix = colon == std::string_view::npos ? "" : std::string(e.name.substr(0, colon + 1));
          out += reader.bytes_of(e);
          depth = 1;
          break;
        }
        if (depth == 1) {
          const bool is_application = local == "Application";
          if (is_application && !written) {
            written = true;
            if (e.kind == Kind::start_tag) {
              out += xml::write_tag(e, {}, false);
              skipping = true;
              depth = 2;
            } else {
              out += '<';
              out += e.name;
              out += '>';
            }
            xml::append_escaped(out, application);
            out += "</";
            out += e.name;
            out += '>';
            break;
          }
          // Nothing is written for these. A start tag also has its content skipped, up to and
          // including its end tag; an empty tag is gone once it is passed over.
          if (is_application || local == "Company" || local == "AppVersion") {
            if (e.kind == Kind::start_tag) {
              skipping = true;
              depth = 2;
            }
            break;
          }
        }
        out += reader.bytes_of(e);
        if (e.kind == Kind::start_tag) ++depth;
        break;
      }
      case Kind::end_tag:
        if (depth == 1) {
          // A part without an Application element gets one here, as the root's last child.
          if (!written) append_element(out, root_prefix + "Application", "", application);
          written = true;
          closed = true;
        }
        out += reader.bytes_of(e);
        if (depth > 0) --depth;
        break;
      case Kind::doctype:
        return fail("app.xml has a doctype");
      case Kind::end:
        // `closed` is set only at the root's end tag, so this covers a root that is absent as well
        // as one left open.
        if (!closed) return fail("app.xml has no root element");
        return valid_utf8(std::move(out));
      default:
        out += reader.bytes_of(e);
    }
  }
}

// Has no failure to report: if there is no existing part or it cannot be patched for whatever
// reason, a new one holding only the application's name takes its place.
std::string rewrite_app_xml(const std::optional<std::string_view>& existing, std::string_view application) {
  if (existing) {
    if (auto patched = patch_app_xml(*existing, application)) return std::move(*patched);
  }
  std::string out(kDeclaration);
  out +=
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  append_element(out, "Application", "", application);
  out += "</Properties>";
  return out;
}

// Every failure gives no value, whether the package does not open, the entry is absent or its data
// is damaged, so a caller cannot tell these apart.
std::optional<std::string> read_small_entry(std::string_view package, std::string_view name) {
  auto zip = ZipArchive::open_memory(package);
  if (!zip) return std::nullopt;
  auto index = zip->locate(name);
  if (!index || !zip->open_entry(*index, false)) return std::nullopt;
  // The declared size turns a large entry away before any unpacking; the length test after the
  // stream judges what really came out, which can be one byte past the limit.
  if (zip->declared_size(*index) > kMostRead) return std::nullopt;
  std::string out;
  auto read = zip->stream(*index, kMostRead, [&](std::string_view chunk) { out.append(chunk); });
  if (!read || out.size() > kMostRead) return std::nullopt;
  return out;
}

// Builds a new package with the entries in their old order, rewriting the two properties parts and
// copying the rest as packed. A properties part that the package lacks is not added.
Result<std::string> set_package_properties(std::string_view package, std::string_view application,
                                           const CoreProps& props) {
  // Checked here ahead of the open so that a refusal carries the plain reason, without the "i/o
  // error: " that opening the archive puts before it.
  if (auto checked = check_zip_end(package); !checked) return fail(checked.error().text);
  auto zip = ZipArchive::open_memory(package);
  if (!zip) return zip.failure();
  // Entries copied raw are read from `zip` as late as finish(), so the archive must stay open
  // until then.
  ZipWriter writer;
  for (uint64_t i = 0; i < zip->count(); ++i) {
    // Applies to entries that are only copied as well: one that is encrypted or packed by an
    // unknown method fails the whole call.
    if (auto opened = zip->open_entry(i, false); !opened) return opened.failure();
    const std::string name = zip->name(i);
    if (name != kCorePart && name != kAppPart) {
      if (auto copied = writer.add_raw(*zip, i); !copied) return copied.failure();
      continue;
    }
    // A longer part is cut at 1 MiB; what was read must be UTF-8 text.
    std::string text;
    // The stream may hand on one byte more than its limit, so a limit of 1048575 yields at most
    // 1048576 bytes.
    auto read = zip->stream(i, kMostRead - 1, [&](std::string_view chunk) { text.append(chunk); });
    if (!read) return read.failure();
    auto valid = valid_utf8(std::move(text));
    // Text that is not UTF-8 ends the call, whereas UTF-8 text that is not usable XML is merely
    // replaced by a new part below.
    if (!valid) return valid.failure();
    std::string part;
    if (name == kAppPart) {
      part = rewrite_app_xml(std::string_view(*valid), application);
    } else {
      auto rewritten = rewrite_core_xml(*valid, props);
      // The fallback holds only what `props` supplies; other elements of the old part are not
      // carried over.
      part = rewritten ? std::move(*rewritten) : write_core_xml(props);
    }
    // The writer keeps its own copy of the bytes, so `part` may go at the end of each round
    // although the package is put together only at finish().
    if (auto added = writer.add(name, part); !added) return added.failure();
  }
  return writer.finish();
}

}  // namespace ovra
