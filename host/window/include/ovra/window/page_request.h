// How the program answers a request for a path on its own origin.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/window/page_files.h"

namespace ovra::window {

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // The table entry that answered; empty for a failed request.
  std::string served_path;
  // The page security policy; only pages carry it.
  std::optional<std::string> security_policy;
};

// The path part of an address ("scheme://host/path?query#fragment"), still
// percent-encoded; "" when the address has no path.
std::string_view address_path(std::string_view address);

// Resolves a request path (as in the address, percent-encoded, without query
// and fragment) against the table. A missing path is answered with
// index.html, except that a missing file with an extension other than
// ".html" is a 404: a script or style sheet answered with the page would
// hide the fault. `debug` hears about each lookup that missed.
PageResponse answer_page_request(PageTable table, std::string_view request_path, const std::string& policy,
                                 const std::function<void(const std::string&)>& debug = {});

// By file signature first, then by the extension of `path`.
std::string content_type_for(std::string_view path, std::string_view contents);

}  // namespace ovra::window
