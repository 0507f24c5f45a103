/*
 * Reads a deck's manifest from JSON and writes it back as indented text. Writing builds a Value
 * tree from the record, stamps the generator and last saver into it, and then lays it out. Who is
 * saving comes from a process-wide source function, set through set_document_identity_source and
 * guarded by a mutex; without one, a fixed identity is used.
 */
#include "ovra/manifest.h"

#include <exception>
#include <memory>
#include <mutex>

#include "ovra/stamps.h"
#include "record_forms.h"

namespace ovra {

using json::Field;
using json::read_member;
using json::RecordSpec;
using json::Value;
using detail::keep_default;
using detail::put;

json::Status decode(json::Decoder& d, Manifest& out) {
  using M = Manifest;
  // Only `title` and `slides` lack a fallback, so a manifest with just these two is enough. A key
  // added here also needs a line in manifest_to_value, or its value would be dropped on the next
  // save.
  static const RecordSpec<M> spec{
      "Manifest",
      {
          {"version", read_member<&M::version>, keep_default<M>},
          {"title", read_member<&M::title>},
          {"author", read_member<&M::author>, keep_default<M>},
          {"created", read_member<&M::created>, keep_default<M>},
          {"modified", read_member<&M::modified>, keep_default<M>},
          {"description", read_member<&M::description>, keep_default<M>},
          {"tags", read_member<&M::tags>, keep_default<M>},
          {"aspect_ratio", read_member<&M::aspect_ratio>, keep_default<M>},
          {"slides", read_member<&M::slides>},
          {"theme", read_member<&M::theme>, keep_default<M>},
          {"images", read_member<&M::images>, keep_default<M>},
          {"data", read_member<&M::data>, keep_default<M>},
          {"models", read_member<&M::models>, keep_default<M>},
          {"audio", read_member<&M::audio>, keep_default<M>},
          {"narration", read_member<&M::narration>, keep_default<M>},
          {"fields", read_member<&M::fields>, keep_default<M>},
          {"slide_size", read_member<&M::slide_size>, keep_default<M>},
          {"show", read_member<&M::show>, keep_default<M>},
          {"global_css", read_member<&M::global_css>, keep_default<M>},
      },
      [](M& m) { return &m.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

Result<Manifest> read_manifest(std::string_view bytes) { return json::from_text<Manifest>(bytes); }

namespace {

// Leaves out an empty list; the reader then falls back on the fresh record's list.
void put_list(Value& o, const char* key, const std::vector<std::string>& list) {
  if (!list.empty()) o[key] = list;
}

}  // namespace

Value manifest_to_value(const Manifest& m) {
  Value o = Value::object();
  put(o, "version", m.version);
  put(o, "title", m.title);
  // Written even when the author's fields are empty, unlike the optional records below.
  o["author"] = author_to_value(m.author);
  put(o, "created", m.created);
  put(o, "modified", m.modified);
  put(o, "description", m.description);
  put_list(o, "tags", m.tags);
  put(o, "aspect_ratio", m.aspect_ratio);
  // Written even when empty, since the reader has no fallback for a missing `slides` key.
  Value slides = Value::array();
  for (const SlideEntry& e : m.slides) slides.push_back(slide_entry_to_value(e));
  o["slides"] = std::move(slides);
  if (m.theme) o["theme"] = theme_to_value(*m.theme);
  put_list(o, "images", m.images);
  put_list(o, "data", m.data);
  put_list(o, "models", m.models);
  put_list(o, "audio", m.audio);
  if (m.narration) o["narration"] = narration_to_value(*m.narration);
  if (m.fields) o["fields"] = deck_fields_to_value(*m.fields);
  if (m.slide_size) o["slide_size"] = slide_size_to_value(*m.slide_size);
  if (m.show) o["show"] = show_setup_to_value(*m.show);
  put(o, "global_css", m.global_css);
  detail::put_extra(o, m.extra);
  return o;
}

// An exception thrown while the tree is being built is turned into a failed Result.
Result<std::string> manifest_to_json(const Manifest& m, const DocumentIdentity& identity) {
  Value root;
  try {
    root = manifest_to_value(m);
  } catch (const std::exception& e) {
    return fail(std::string("Failed to serialize manifest: ") + e.what());
  }
  // Stamping comes after the tree is complete, so it works on an object that already includes the
  // manifest's extra keys.
  stamp_last_saved(root, identity.generator, identity.last_saver);
  return json::to_pretty(root);
}

namespace {

// Written once at start-up and read by every save, from any thread.
std::mutex identity_mutex;
// Null means that no source is set. Holding it by shared pointer lets a caller keep using a source
// after releasing the lock.
std::shared_ptr<const DocumentIdentitySource> identity_source;

}  // namespace

void set_document_identity_source(DocumentIdentitySource source) {
  std::shared_ptr<const DocumentIdentitySource> next;
  // The copy is allocated before the lock is taken, which keeps the locked section short. An empty
  // source leaves `next` null and so restores the fixed identity.
  if (source) next = std::make_shared<const DocumentIdentitySource>(std::move(source));
  std::lock_guard lock(identity_mutex);
  identity_source = std::move(next);
}

DocumentIdentity current_document_identity() {
  std::shared_ptr<const DocumentIdentitySource> source;
  {
    // Only the pointer is copied under the lock. The copy keeps the source alive while it runs,
    // even if another one is set meanwhile.
    std::lock_guard lock(identity_mutex);
    source = identity_source;
  }
  // The source runs outside the lock: it reads preferences from disk.
  if (source) return (*source)();
  // With no source set, the document gets a generator name but no last saver.
  return DocumentIdentity{"OvraOffice Deck", std::nullopt};
}

Result<std::string> manifest_to_json(const Manifest& m) {
  return manifest_to_json(m, current_document_identity());
}

}  // namespace ovra
