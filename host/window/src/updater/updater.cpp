/*
 * Runs an update from the first question to the replaced program folder. check asks the server and
 * stores the offer; download_and_install accepts only the version on offer, and install then
 * downloads, verifies, unpacks and swaps, in that order. mutex_ guards offered_, installing_ and
 * installed_, and is not held during network or disk work. A success stores the new program's
 * path, which installed_program hands out.
 */
#include "ovra/window/updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/window/minisign.h"
#include "ovra/window/self_install.h"

namespace ovra::window {

namespace {

// The page hears of a download's progress this often at most, so a fast
// download does not flood it with one notice per network read.
constexpr auto kNoticeEvery = std::chrono::milliseconds(100);

// Closes the descriptor on each way out of the download block, early returns included.
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

// Loops because write may take fewer bytes than asked; a call interrupted by a signal is simply
// repeated.
Status write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Could not download the update: " + last_os_error());
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

Result<std::optional<OfferedUpdate>> Updater::check() {
  if (setup_.package_managed && setup_.package_managed()) return fail(kPackageManagedUpdates);
  auto key = read_minisign_key(setup_.public_key);
  if (!key) return key.failure();
  json::Value site = setup_.account_site ? setup_.account_site() : json::Value();
  auto address = update_address(setup_.endpoint, update_site(site), setup_.copy.target, setup_.copy.arch,
                                setup_.copy.version);
  if (!address) return address.failure();
  HttpsOptions options = setup_.https;
  // Zero means no limit was set, so the check gets 60 seconds. options is a copy, so the download
  // in install still uses setup_.https unchanged.
  if (options.total_seconds == 0) options.total_seconds = 60;
  auto reply = https_get(*address, kMaxFeedBytes, options);
  if (!reply) return fail("Could not reach the update server: " + reply.error());
  auto found = read_feed_answer(reply->status, reply->body, setup_.copy, *key);
  std::lock_guard<std::mutex> hold(mutex_);
  // A failed or empty check withdraws whatever was on offer before.
  offered_ = found ? *found : std::nullopt;
  return found;
}

Status Updater::download_and_install(const std::string& version,
                                     const std::function<void(const UpdateNotice&)>& notice) {
  if (setup_.package_managed && setup_.package_managed()) return fail(kPackageManagedUpdates);
  OfferedUpdate update;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (installing_) return fail("An update is already being installed");
    if (!offered_) return fail("No update is on offer; check for updates first");
    // The caller names the version it agreed to, so an offer replaced by a later check is not
    // installed in its place.
    if (offered_->version != version) return fail("That update is no longer on offer; check for updates again");
    update = *offered_;
    // Set under the same lock as the tests above, so two callers cannot both start. The offer is
    // copied out because a check may change offered_ while the install runs.
    installing_ = true;
  }
  Status done = install(update, notice);
  std::lock_guard<std::mutex> hold(mutex_);
  installing_ = false;
  return done;
}

// Must be entered without mutex_ held, since it locks it at the end. The signer and the installed
// folder are tested before the download, so a hopeless update costs no traffic. The workspace
// object removes its folder on return, whether the install worked or not.
Status Updater::install(const OfferedUpdate& update, const std::function<void(const UpdateNotice&)>& notice) {
  auto key = read_minisign_key(setup_.public_key);
  if (!key) return key.failure();
  auto signature = read_minisign_signature(update.signature);
  if (!signature) return signature.failure();
  if (Status signer = check_signer(*key, *signature); !signer) return signer;
  auto copy = find_installed_copy(setup_.program_path);
  if (!copy) return copy.failure();
  auto workspace = UpdateWorkspace::beside(*copy);
  if (!workspace) return workspace.failure();

  const std::string package = workspace->package();
  Blake2b512 digest;
  {
    Closer out{::open(package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) return fail("Could not download the update: " + last_os_error());
    uint64_t unsent = 0;
    auto last = std::chrono::steady_clock::now();
    auto got = https_download(
        update.url, kMaxPackageBytes, setup_.https,
        [&](std::optional<uint64_t> length) {
          if (notice) notice({UpdateNotice::Kind::started, length, 0});
        },
        [&](std::span<const uint8_t> bytes) -> Status {
          if (Status w = write_all(out.fd, bytes); !w) return w;
          // The digest takes the bytes as they arrive, in the order they are written, which saves
          // a second pass over the file.
          digest.update(bytes);
          unsent += bytes.size();
          auto now = std::chrono::steady_clock::now();
          if (notice && now - last >= kNoticeEvery) {
            // Each progress notice carries the bytes since the previous one, not a running total.
            // Reads of 40 and 60 bytes inside one interval are reported together as 100, and the
            // count restarts at zero.
            notice({UpdateNotice::Kind::progress, std::nullopt, unsent});
            unsent = 0;
            last = now;
          }
          return {};
        });
    if (!got) return fail("Could not download the update: " + got.error());
    if (::fsync(out.fd) != 0) return fail("Could not download the update: " + last_os_error());
    // Reports the remainder held back by the interval, so that the progress notices add up to the
    // full size.
    if (notice && unsent > 0) notice({UpdateNotice::Kind::progress, std::nullopt, unsent});
    if (notice) notice({UpdateNotice::Kind::finished, std::nullopt, 0});
  }

  // Must succeed before unpack_update opens the package. The digest is passed directly, while the
  // whole file is read into memory only if the check calls the function.
  Status signed_by = check_file_signature(*key, *signature, digest.finish(), [&]() -> Result<std::string> {
    auto bytes = read_file_limited(package, kMaxPackageBytes);
    if (!bytes) return fail("Could not read the downloaded update: " + bytes.error());
    return bytes;
  });
  if (!signed_by) return signed_by;
  if (Status unpacked = unpack_update(package, workspace->unpacked()); !unpacked) return unpacked;
  if (Status swapped = swap_in(*copy, workspace->unpacked()); !swapped) return swapped;

  std::lock_guard<std::mutex> hold(mutex_);
  installed_ = copy->program;
  // Withdraws the offer once it is installed. A failed install returns earlier and does not clear
  // it, so the user can try again.
  offered_.reset();
  return {};
}

std::optional<std::string> Updater::installed_program() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return installed_;
}

}  // namespace ovra::window
