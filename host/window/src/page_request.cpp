/*
 * Answers a page's request for a file: the path is decoded, looked up in the table under several
 * names, unpacked and given a content type. A path that matches nothing gets index.html if it
 * looks like a page, and a 404 if it has another extension. address_path cuts the path out of a
 * full address but leaves percent escapes alone, since answer_page_request decodes them.
 */
#include "ovra/window/page_request.h"

#include "ovra/percent.h"
#include "ovra/utf8.h"

namespace ovra::window {

namespace {

// Only the part after the last slash counts, so "/a.b/c" has no extension and "/x.tar.gz" has
// "gz". A name whose only dot comes first, such as "/.x", has none either.
std::string_view extension_of(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

}  // namespace

std::string_view address_path(std::string_view address) {
  size_t scheme = address.find("://");
  std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  if (scheme != std::string_view::npos) {
    size_t slash = rest.find_first_of("/?#");
    if (slash == std::string_view::npos || rest[slash] != '/') return {};
    rest = rest.substr(slash);
  }
  size_t end = rest.find_first_of("?#");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

std::string content_type_for(std::string_view path, std::string_view c) {
  struct Signature {
    std::string_view head;
    const char* type;
  };
  // Contents are tried before the name, so PNG data in a file called a.jpg is still image/png. The
  // last head needs its explicit length: it begins with a zero byte, where a plain literal would
  // end, and an empty head would match every file.
  static const Signature signatures[] = {
      {"\x89PNG\r\n\x1a\n", "image/png"}, {"\xff\xd8\xff", "image/jpeg"},  {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},            {"wOF2", "font/woff2"},           {"wOFF", "font/woff"},
      {"%PDF-", "application/pdf"},       {std::string_view("\0asm", 4), "application/wasm"},
  };
  for (const auto& s : signatures)
    if (starts_with(c, s.head)) return s.type;
  // Bytes 4 to 7 of a RIFF file hold its size, so the format name is compared from byte 8. The
  // length check comes first because substr throws when it starts past the end.
  if (c.size() >= 12 && starts_with(c, "RIFF") && c.substr(8, 4) == "WEBP") return "image/webp";

  struct Extension {
    std::string_view ext;
    const char* type;
  };
  static const Extension extensions[] = {
      {"html", "text/html"},      {"htm", "text/html"},         {"css", "text/css"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"},   {"json", "application/json"},
      {"svg", "image/svg+xml"},   {"md", "text/markdown"},      {"txt", "text/plain"},
      {"png", "image/png"},       {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},       {"webp", "image/webp"},       {"ico", "image/x-icon"},
      {"woff", "font/woff"},      {"woff2", "font/woff2"},      {"ttf", "font/ttf"},
      {"glb", "model/gltf-binary"}, {"gltf", "model/gltf+json"}, {"wasm", "application/wasm"},
  };
  std::string_view ext = extension_of(path);
  for (const auto& e : extensions)
    if (e.ext == ext) return e.type;
  // The licence texts of the icon sets have no extension.
  return ext.empty() ? "text/plain" : "application/octet-stream";
}

PageResponse answer_page_request(PageTable table, std::string_view request_path, const std::string& policy,
                                 const std::function<void(const std::string&)>& debug) {
  std::string_view trimmed = request_path;
  // One closing slash is dropped before decoding, so "/docs/" is looked up like "/docs", and "/"
  // becomes empty and then index.html.
  if (ends_with(trimmed, "/")) trimmed.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(trimmed));
  if (starts_with(path, "/")) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // For "help" these are "/help", "/help.html" and "/help/index.html"; the first hit wins.
  const std::string tries[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html"};
  const PageFile* found = nullptr;
  for (const auto& t : tries) {
    found = find_page_file(table, t);
    if (found) break;
    if (debug) debug("page file " + t + " not found");
  }
  PageResponse r;
  if (!found) {
    std::string_view ext = extension_of(path);
    // "/a/b" and "/a/b.html" go on to index.html, while "/a.png" ends here, so that a missing
    // picture is not answered with a page.
    if (!ext.empty() && ext != "html") {
      r.status = 404;
      r.content_type = "text/plain";
      r.body = "Not found: /" + path;
      return r;
    }
    found = find_page_file(table, "/index.html");
    if (!found) {
      r.status = 404;
      r.content_type = "text/plain";
      r.body = "Not found: /" + path;
      return r;
    }
  }
  auto body = decompress_page_file(*found);
  if (!body) {
    r.status = 500;
    r.content_type = "text/plain";
    r.body = body.error();
    return r;
  }
  r.body = std::move(*body);
  r.served_path = std::string(found->path);
  // The type comes from the file found, not from the request: "/help" served from "/help.html"
  // counts as HTML, and gets the policy too.
  r.content_type = content_type_for(found->path, r.body);
  if (ends_with(found->path, ".html")) r.security_policy = policy;
  return r;
}

}  // namespace ovra::window
