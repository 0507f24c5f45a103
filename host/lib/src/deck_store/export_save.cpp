#include "ovra/export_save.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "ovra/file_replace.h"
#include "ovra/io_error.h"

namespace ovra {

namespace {

std::string sentence(const std::string& target, const ReplaceFailure& failure) {
  if (failure.step == ReplaceFailure::Step::write) return failure.error;
  return package_write_sentence(target, failure);
}

}  // namespace

SaveDialogRequest export_dialog_request(std::string default_name, std::string filter_name,
                                        std::vector<std::string> filter_ext) {
  return {"Export", {{std::move(filter_name), std::move(filter_ext)}}, std::move(default_name), std::nullopt};
}

std::optional<std::string> write_replacing(const std::string& path, const Bytes& bytes) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replacing the link itself would cut the file it names out of the
    // place the user keeps it.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return "cannot write " + path + ": the link points to nothing usable (" + last_os_error() + ")";
    target = real.get();
  }
  std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto failure = replace_at_path(target, [data](int fd) { return write_all(fd, data); });
  if (failure) return sentence(target, *failure);
  return std::nullopt;
}

Result<std::optional<std::string>> save_export_file(AppHandle& app, Bytes data, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext) {
  SaveDialogRequest request =
      export_dialog_request(std::move(default_name), std::move(filter_name), std::move(filter_ext));
  Result<std::optional<std::string>> picked = std::optional<std::string>();
  try {
    picked = app.save_path(request);
  } catch (const std::exception& e) {
    return fail(std::string("Dialog task error: ") + e.what());
  }
  if (!picked) return picked.failure();
  if (!*picked) return std::optional<std::string>();
  if (auto reason = write_replacing(**picked, data)) return fail("Failed to write file: " + *reason);
  return picked;
}

}  // namespace ovra
