// The shell's update service: asks the feed whether a newer version is
// offered, and on the page's word downloads it, checks it and puts it in
// place of this copy. Nothing is offered unless the configured key signed
// it for this version and machine (see update_feed.h), nothing is unpacked
// before the downloaded bytes are checked against that signature, and this
// copy's files change only in the final exchange (see self_install.h). A
// copy that a package manager installed never contacts the feed.
//
// Safe from any thread; the network calls block, so callers run them off
// the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ovra/json/value.h"
#include "ovra/result.h"
#include "ovra/window/https_get.h"
#include "ovra/window/update_feed.h"

namespace ovra::window {

inline constexpr const char* kPackageManagedUpdates = "Updates for this copy come from your system's package manager";
inline constexpr uint64_t kMaxFeedBytes = 64 * 1024;
inline constexpr uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;

struct UpdaterSetup {
  // The configured feed address, with its placeholders.
  std::string endpoint;
  // Base64 of the minisign public key file.
  std::string public_key;
  HttpsOptions https;
  CopyFacts copy;
  // The running program, links resolved.
  std::string program_path;
  // The `accountSite` setting as stored (null when there is none).
  std::function<json::Value()> account_site;
  std::function<bool()> package_managed;
};

// One notice of a download: `started` with the announced length, if any;
// `progress` with the bytes since the last notice; `finished` once the
// whole package is in.
struct UpdateNotice {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<uint64_t> content_length;
  uint64_t chunk_length = 0;
};

class Updater {
 public:
  explicit Updater(UpdaterSetup setup) : setup_(std::move(setup)) {}

  // The newer version the feed offers, or nothing when this copy is
  // current. The update found is kept for download_and_install. Failures:
  // kPackageManagedUpdates (the feed is not asked), "The update address
  // must use https: {address}" (not asked either), "Could not reach the
  // update server: {reason}", and those of read_feed_answer.
  Result<std::optional<OfferedUpdate>> check();

  // Downloads the update the last check found (it must be `version`),
  // checks it against its signature, unpacks it beside this copy and puts
  // it in place. `notice` hears the download's progress. Failures leave
  // this copy's files as they were: kPackageManagedUpdates, "No update is
  // on offer; check for updates first", "That update is no longer on
  // offer; check for updates again", "An update is already being
  // installed", "Could not download the update: {reason}", and those of
  // the signature, find_installed_copy, unpack_update and swap_in.
  Status download_and_install(const std::string& version, const std::function<void(const UpdateNotice&)>& notice);

  // The program to start in place of this one once an update is in place.
  std::optional<std::string> installed_program() const;

 private:
  Status install(const OfferedUpdate& update, const std::function<void(const UpdateNotice&)>& notice);

  UpdaterSetup setup_;
  mutable std::mutex mutex_;
  std::optional<OfferedUpdate> offered_;
  bool installing_ = false;
  std::optional<std::string> installed_;
};

}  // namespace ovra::window
