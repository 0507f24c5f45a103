#include "ovra/preview_copy.h"

#include <charconv>
#include <vector>

#include "ovra/base64.h"
#include "ovra/deck_files.h"
#include "ovra/model_sidecar.h"
#include "ovra/percent.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_models.h"

namespace ovra {

namespace {

constexpr std::string_view kShortPicture = "src=\"images/";
constexpr std::string_view kPicture = "src=\"./images/";
constexpr std::string_view kDotModel = "data-od-model=\"./models/";
constexpr std::string_view kModel = "data-od-model=\"models/";
constexpr size_t kLargePictureBase64 = 1000000;

std::string decimal(uint64_t n) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  return std::string(buf, end);
}

// Text without `from` comes back as it was, without a copy.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  size_t hit = text.find(from);
  if (hit == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (; hit != std::string::npos; at = hit + from.size(), hit = text.find(from, at)) {
    out.append(text, at, hit - at).append(to);
  }
  out.append(text, at);
  return out;
}

// One pass over the text: each reference that starts with `opening` is
// replaced by what `replace` makes of its value. A reference without its
// closing quote ends the pass, leaving it and the rest as written. A
// replacement never holds the opening again, so this gives what searching
// again from the start after every replacement gives.
template <class Replace>
std::string replace_references(std::string text, std::string_view opening, size_t value_offset,
                               Replace&& replace) {
  if (text.find(opening) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    size_t hit = text.find(opening, at);
    if (hit == std::string::npos) break;
    size_t from = hit + value_offset;
    size_t close = text.find('"', from);
    if (close == std::string::npos) break;
    out.append(text, at, hit - at);
    out += replace(std::string_view(text).substr(from, close - from));
    at = close + 1;
  }
  out.append(text, at);
  return out;
}

// Where each picture reference `src="./images/…"` stands: the start of
// `src`, its value's first character and its closing quote. A reference
// without its closing quote ends the list.
struct PictureRef {
  size_t hit, from, close;
};

std::vector<PictureRef> picture_refs(const std::string& text) {
  std::vector<PictureRef> found;
  for (size_t at = 0;;) {
    size_t hit = text.find(kPicture, at);
    if (hit == std::string::npos) break;
    size_t from = hit + 5;
    size_t close = text.find('"', from);
    if (close == std::string::npos) break;
    found.push_back({hit, from, close});
    at = close + 1;
  }
  return found;
}

// The text with each reference replaced by what `write` appends for it.
template <class Write>
std::string rewrite_refs(const std::string& text, const std::vector<PictureRef>& refs, size_t size, Write&& write) {
  std::string out;
  out.reserve(size);
  size_t at = 0;
  for (size_t i = 0; i < refs.size(); ++i) {
    out.append(text, at, refs[i].hit - at);
    write(out, i, std::string_view(text).substr(refs[i].from, refs[i].close - refs[i].from));
    at = refs[i].close + 1;
  }
  out.append(text, at);
  return out;
}

void append_missing(std::string& out, std::string_view path) {
  out.append("data-missing-img=\"").append(path).append("\"");
}

// The picture pass: every picture is read once and shared, not copied, the
// whole copy is sized before any of it is written, and each picture is
// encoded straight into its place.
std::string inline_pictures(std::string text, const DeckStore& store) {
  const std::vector<PictureRef> refs = picture_refs(text);
  if (refs.empty()) return text;
  std::vector<Result<EntryBytes>> bytes;
  size_t total = text.size();
  for (const PictureRef& r : refs) {
    std::string_view path = std::string_view(text).substr(r.from, r.close - r.from);
    bytes.push_back(resolve_entry_in_deck(store, path));
    if (bytes.back()) {
      const size_t encoded = base64_size(bytes.back()->size());
      if (encoded > kLargePictureBase64) {
        warn("large inlined image " + std::string(path) + ": " + decimal(bytes.back()->size()) + " source bytes, " +
             decimal(encoded) + " base64 bytes (consider resizing)");
      }
      total += encoded + 32;
    } else {
      warn("failed to read image: " + std::string(path));
      total += 24;
    }
  }
  return rewrite_refs(text, refs, total, [&](std::string& out, size_t i, std::string_view path) {
    if (!bytes[i]) return append_missing(out, path);
    out.append("src=\"data:").append(picture_media_type(path)).append(";base64,");
    base64_append(out, bytes[i]->view());
    out += '"';
  });
}

// Whether the picture can be read, without reading a folder's file.
bool picture_readable(const DeckStore& store, std::string_view path) {
  if (const DeckFolder* f = store.folder()) return static_cast<bool>(open_in_deck_folder(*f, path));
  return static_cast<bool>(resolve_entry_in_deck(store, path));
}

// The same pass naming each picture by its address instead of carrying it.
std::string link_pictures(std::string text, const DeckStore& store, std::string_view head) {
  const std::vector<PictureRef> refs = picture_refs(text);
  if (refs.empty()) return text;
  std::vector<bool> readable;
  for (const PictureRef& r : refs) {
    std::string_view path = std::string_view(text).substr(r.from, r.close - r.from);
    readable.push_back(picture_readable(store, path));
    if (!readable.back()) warn("failed to read image: " + std::string(path));
  }
  return rewrite_refs(text, refs, text.size() + refs.size() * (head.size() + 48),
                      [&](std::string& out, size_t i, std::string_view path) {
                        if (!readable[i]) return append_missing(out, path);
                        out.append("src=\"").append(head);
                        append_percent_encoded(out, strip_dot_slash(path));
                        out.append("?").append(picture_media_type(path)).append("\"");
                      });
}

std::string inline_model(std::string_view path, const DeckStore& store) {
  auto bytes = resolve_in_deck(store, path);
  const std::string p(path);
  if (!bytes) {
    warn("failed to read model " + p + ": " + bytes.error());
    return " data-od-model-error=\"Model file " + p + " is missing\"";
  }
  if (bytes->size() > kSidecarModelLimit) {
    warn("model too large to preview: " + p + " (" + decimal(bytes->size()) + " bytes)");
    return "data-od-model-error=\"Model is " + decimal(bytes->size() / 1048576) +
           " MB, too large to show in the editor\"";
  }
  return "data-od-model=\"data:model/gltf-binary;base64," + base64_encode(*bytes) + "\"";
}

}  // namespace

std::string_view picture_media_type(std::string_view path) {
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) ext = {};
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

namespace {

// The copy's models and viewer, once its pictures are done.
std::string with_models(std::string text, const DeckStore& store) {
  text = replace_all(std::move(text), kDotModel, kModel);
  text = replace_references(std::move(text), kModel, kModelAttribute.size(),
                            [&](std::string_view path) { return inline_model(path, store); });
  if (text.find(blocks::kModelViewerStart) != std::string::npos) {
    text = strip_marked_block(text, blocks::kModelViewerStart, blocks::kModelViewerEnd);
  }
  if (shows_models(text) || text.find("data-od-model-error=") != std::string::npos) {
    std::string viewer = "\t<script>\n";
    viewer.append(model_viewer_script()).append("\n</script>\n");
    size_t at = text.rfind("</body>");
    if (at == std::string::npos) {
      text += "\n" + viewer;
    } else {
      text.insert(at, viewer);
    }
  }
  return text;
}

}  // namespace

std::string inline_assets(std::string_view slide, const DeckStore& store) {
  return with_models(inline_pictures(replace_all(std::string(slide), kShortPicture, kPicture), store), store);
}

std::string linked_assets(std::string_view slide, const DeckStore& store, std::string_view picture_head) {
  return with_models(link_pictures(replace_all(std::string(slide), kShortPicture, kPicture), store, picture_head), store);
}

}  // namespace ovra
