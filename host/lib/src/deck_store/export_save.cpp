/*
 * Writes a finished export to a path picked in a save dialog or granted beforehand. The
 * save_with_dialog overloads ask for the path first, stamp the bytes where the path calls for it,
 * write them, and then call carry_download_mark on the result. write_granted_export does the same
 * without a dialog, using up the grant kept in AppState. hold_export and export_file_given hand
 * one file's bytes from one call to a later one through the held_export slot, also in AppState.
 */
#include "ovra/export_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "ovra/export_props.h"
#include "ovra/file_replace.h"
#include "ovra/io_error.h"

namespace ovra {

namespace {

// An error from the write step is returned bare; a failure at another step is worded by
// package_write_sentence, which also gets the path.
std::string sentence(const std::string& target, const ReplaceFailure& failure) {
  if (failure.step == ReplaceFailure::Step::write) return failure.error;
  return package_write_sentence(target, failure);
}

// The one write of every export, whatever door it came through: what
// stands at the path is replaced, never written through.
std::optional<std::string> write_export(const std::string& path, const ContentWriter& write) {
  auto failure = write_file_at(path, write);
  if (failure) return sentence(path, *failure);
  return std::nullopt;
}

// A held file's bytes from its start; the failure is the system's text.
Result<std::string> read_held(int fd) {
  // The descriptor's offset may be anywhere after earlier use, and reading from there would drop
  // the start of the file.
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(last_os_error());
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before a byte arrives; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_os_error());
    if (n == 0) return out;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// The dialog, with no lock held: the chosen path, none, or the failure.
Result<std::optional<std::string>> ask_export_dialog(AppHandle& app, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext) {
  SaveDialogRequest request =
      export_dialog_request(std::move(default_name), std::move(filter_name), std::move(filter_ext));
  // Callers check only the Result, so an exception from the dialog is turned into a failure here.
  try {
    return app.save_path(request);
  } catch (const std::exception& e) {
    return fail(std::string("Dialog task error: ") + e.what());
  }
}

}  // namespace

SaveDialogRequest export_dialog_request(std::string default_name, std::string filter_name,
                                        std::vector<std::string> filter_ext) {
  return {"Export", {{std::move(filter_name), std::move(filter_ext)}}, std::move(default_name), std::nullopt};
}

std::optional<std::string> write_replacing(const std::string& path, std::string_view data) {
  return write_export(path, [data](int fd) { return write_all(fd, data); });
}

Result<std::optional<std::string>> save_with_dialog(AppHandle& app, Bytes data, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state) {
  std::string bytes(data.begin(), data.end());
  // Swapping with an empty Bytes releases the first copy now, so two copies aren't kept while the
  // dialog is open.
  Bytes().swap(data);
  return save_with_dialog(app, std::move(bytes), std::move(default_name), std::move(filter_name),
                          std::move(filter_ext), state);
}

Result<std::optional<std::string>> save_with_dialog(AppHandle& app, std::string bytes, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state) {
  auto picked = ask_export_dialog(app, std::move(default_name), std::move(filter_name), std::move(filter_ext));
  // A failure and a cancelled dialog both go back unchanged, with nothing written.
  if (!picked || !*picked) return picked;
  const std::string& chosen = **picked;
  // The lock lasts for this statement only, so the write below runs without it. If it can't be
  // taken, the bytes are written unstamped.
  if (auto guard = state.lock()) bytes = stamp_export_properties(**guard, chosen, std::move(bytes));
  if (auto reason = write_replacing(chosen, bytes)) return fail("Failed to write file: " + *reason);
  // This has to follow the write, which replaces whatever stood at the path.
  if (auto guard = state.lock()) carry_download_mark(**guard, chosen);
  return picked;
}

Result<std::optional<std::string>> save_with_dialog(AppHandle& app, HeldFile file, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state) {
  auto picked = ask_export_dialog(app, default_name, filter_name, filter_ext);
  if (!picked || !*picked) return picked;
  const std::string& chosen = **picked;
  std::optional<std::string> reason;
  if (stamps_export(chosen)) {
    // Only a whole file in memory can be stamped.
    std::string bytes;
    if (const EntryBytes* entry = std::get_if<EntryBytes>(&file)) {
      bytes = entry->str();
    } else {
      auto read = read_held(std::get<OwnedFd>(file).get());
      if (!read) return fail("Failed to write file: " + read.error());
      bytes = std::move(*read);
    }
    if (auto guard = state.lock()) bytes = stamp_export_properties(**guard, chosen, std::move(bytes));
    reason = write_replacing(chosen, bytes);
  } else if (const EntryBytes* entry = std::get_if<EntryBytes>(&file)) {
    reason = write_replacing(chosen, entry->view());
  } else {
    // The variant keeps ownership; the descriptor stays open until this function returns.
    const int from = std::get<OwnedFd>(file).get();
    reason = write_export(chosen, [from](int to) {
      // Rewinding inside the writer makes the copy start at the first byte.
      if (::lseek(from, 0, SEEK_SET) != 0) return std::optional<std::string>(last_os_error());
      return copy_all(from, to);
    });
  }
  if (reason) return fail("Failed to write file: " + *reason);
  if (auto guard = state.lock()) carry_download_mark(**guard, chosen);
  return picked;
}

// Compares component by component, without touching the disk: "/a//b/./c" and "\a\b\c" both become
// "/", "a", "b", "c" and match, while "a/b/c" starts with "" and doesn't. Case counts, and ".." is
// kept as an ordinary part.
bool same_export_path(std::string_view granted, std::string_view path) {
  auto parts = [](std::string_view p) {
    std::vector<std::string_view> out;
    // A path from the root is not the same as one relative to somewhere.
    out.push_back(!p.empty() && (p[0] == '/' || p[0] == '\\') ? "/" : "");
    size_t at = 0;
    while (at <= p.size()) {
      size_t end = p.find_first_of("/\\", at);
      if (end == std::string_view::npos) end = p.size();
      std::string_view part = p.substr(at, end - at);
      if (!part.empty() && part != ".") out.push_back(part);
      at = end + 1;
    }
    return out;
  };
  return parts(granted) == parts(path);
}

Result<std::string> write_granted_export(AppStateLock& state, std::string path, Bytes data) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (!s.granted_export || !same_export_path(*s.granted_export, path))
    return fail("That file was not chosen in a Save As dialog");
  // The grant is spent under the same lock that checked it, and before the write, so it serves one
  // call even if that write fails.
  s.granted_export.reset();
  std::string bytes(data.begin(), data.end());
  Bytes().swap(data);
  bytes = stamp_export_properties(s, path, std::move(bytes));
  if (auto reason = write_replacing(path, bytes)) return fail("Failed to write file: " + *reason);
  carry_download_mark(s, path);
  return path;
}

Status hold_export(AppStateLock& state, Bytes file) {
  auto guard = state.lock();
  // A file still waiting here is replaced.
  if (!guard) return guard.failure();
  (**guard).held_export = std::move(file);
  return {};
}

Result<Bytes> export_file_given(AppStateLock& state, std::optional<Bytes> data, std::optional<bool> held) {
  // An absent flag counts as false, so the bytes must then be given; empty bytes still count as
  // given.
  const bool from_held = held.value_or(false);
  if (from_held && data) return fail("Give the file's bytes or held, not both");
  if (!from_held) {
    if (!data) return fail("The file's bytes were not given");
    return std::move(*data);
  }
  auto guard = state.lock();
  if (!guard) return guard.failure();
  std::optional<Bytes>& kept = (**guard).held_export;
  if (!kept) return fail("No exported file is waiting to be written");
  Bytes out = std::move(*kept);
  // Moving out of an optional leaves it engaged, so without the reset a second call would get a
  // moved-from value instead of the failure above.
  kept.reset();
  return out;
}

}  // namespace ovra
