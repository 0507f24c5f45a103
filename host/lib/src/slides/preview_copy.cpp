#include "ovra/preview_copy.h"

#include <charconv>

#include "ovra/base64.h"
#include "ovra/deck_files.h"
#include "ovra/model_sidecar.h"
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

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at)).append(to);
  }
  out.append(text.substr(at));
  return out;
}

// One pass over the text: each reference that starts with `opening` is
// replaced by what `replace` makes of its value. A reference without its
// closing quote ends the pass, leaving it and the rest as written. A
// replacement never holds the opening again, so this gives what searching
// again from the start after every replacement gives.
template <class Replace>
std::string replace_references(std::string_view text, std::string_view opening, size_t value_offset,
                               Replace&& replace) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    size_t hit = text.find(opening, at);
    if (hit == std::string_view::npos) break;
    size_t from = hit + value_offset;
    size_t close = text.find('"', from);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out += replace(text.substr(from, close - from));
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

std::string inline_picture(std::string_view path, const DeckStore& store) {
  auto bytes = resolve_in_deck(store, path);
  if (!bytes) {
    warn("failed to read image: " + std::string(path));
    return "data-missing-img=\"" + std::string(path) + "\"";
  }
  std::string encoded = base64_encode(*bytes);
  if (encoded.size() > kLargePictureBase64) {
    warn("large inlined image " + std::string(path) + ": " + decimal(bytes->size()) + " source bytes, " +
         decimal(encoded.size()) + " base64 bytes (consider resizing)");
  }
  std::string out = "src=\"data:";
  out.append(picture_media_type(path)).append(";base64,");
  out += encoded;
  out += '"';
  return out;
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

std::string inline_assets(std::string_view slide, const DeckStore& store) {
  std::string text = replace_all(slide, kShortPicture, kPicture);
  text = replace_references(text, kPicture, 5, [&](std::string_view path) { return inline_picture(path, store); });
  text = replace_all(text, kDotModel, kModel);
  text = replace_references(text, kModel, kModelAttribute.size(),
                            [&](std::string_view path) { return inline_model(path, store); });
  text = strip_marked_block(text, blocks::kModelViewerStart, blocks::kModelViewerEnd);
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

}  // namespace ovra
