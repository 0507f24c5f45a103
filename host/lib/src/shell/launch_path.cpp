#include "ovra/launch_path.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "ovra/app_state.h"
#include "ovra/utf8.h"

namespace ovra {

namespace fs = std::filesystem;

namespace {

bool extension_is(const fs::path& p, std::string_view wanted) {
  std::string ext = p.extension().string();
  if (ext.size() != wanted.size() + 1) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    char c = ext[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

// A path the system cannot canonicalise is answered as it was found.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Relative arguments get a second try one folder up from where we run.
std::optional<fs::path> parent_try(const fs::path& p) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec || !cwd.has_parent_path() || cwd.parent_path() == cwd) return std::nullopt;
  return cwd.parent_path() / p;
}

bool considered(const std::string& arg) { return arg.empty() || arg[0] != '-'; }

}  // namespace

std::vector<std::string> collect_args() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::optional<fs::path> resolve_launch_path(const std::string& argument) {
  // An empty argument names nothing; taken as a path it would turn into the
  // working folder's manifest.json and answer an empty path.
  if (argument.empty()) return std::nullopt;
  fs::path p(argument);
  if (extension_is(p, "pptx")) {
    if (is_regular(p)) return canonical_or_same(p);
    return std::nullopt;
  }
  if (extension_is(p, "ovdk") || extension_is(p, "odsl")) {
    if (entry_exists(p)) return canonical_or_same(p);
    auto q = parent_try(p);
    if (q && entry_exists(*q)) return canonical_or_same(*q);
    return std::nullopt;
  }
  if (entry_exists(p / "manifest.json")) return canonical_or_same(p);
  auto q = parent_try(p);
  if (q && entry_exists(*q / "manifest.json")) return canonical_or_same(*q);
  return std::nullopt;
}

std::optional<std::string> get_initial_path(const std::vector<std::string>& args, const PathGrant& grant) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (!considered(args[i])) continue;
    auto found = resolve_launch_path(args[i]);
    if (!found) continue;
    // A poisoned lock still lets the page know what was named; it just
    // cannot be opened without a grant.
    if (grant) (void)grant(*found);
    return utf8_lossy(found->string());
  }
  return std::nullopt;
}

std::optional<std::string> get_initial_path(const std::vector<std::string>& args, SharedState<AppState>& state) {
  return get_initial_path(args, [&](const fs::path& p) { return grant_chosen_path(state, p.string()); });
}

std::optional<std::string> launch_refusal(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (!considered(args[i])) continue;
    fs::path p(args[i]);
    if (!is_regular(p) || resolve_launch_path(args[i])) continue;
    std::string name = p.filename().empty() ? args[i] : p.filename().string();
    return utf8_lossy(name) + " was not opened: Deck opens .ovdk and .odsl presentations and PowerPoint .pptx decks";
  }
  return std::nullopt;
}

}  // namespace ovra
