// Replacing this copy's program files with an update's, as a whole.
//
// A copy that can replace itself lives in a folder of its own: the program
// is "{root}/bin/ovradeck" with its window module under "{root}/lib/", and
// the root holds the file "ovradeck-copy", which says that everything in
// the folder belongs to the copy. A program installed anywhere else (a system folder, a package manager's) is never
// touched. An update package is a zip of such a root. It is unpacked into a
// private folder beside the root and then exchanged with the root in one
// step, so the copy is always either wholly the old one or wholly the new.
#pragma once

#include <string>

#include "ovra/result.h"

namespace ovra::window {

inline constexpr const char* kCopyMarker = "ovradeck-copy";
inline constexpr const char* kProgramInCopy = "bin/ovradeck";

struct InstalledCopy {
  std::string root;
  std::string program;
};

// The copy the running program (`program_path`, links resolved) belongs
// to. Refused with "This copy of Deck is not in a folder of its own, so it
// cannot replace itself: {folder}".
Result<InstalledCopy> find_installed_copy(const std::string& program_path);

// A private folder beside the copy's root ("{parent}/.{name}.update-XXXXXX",
// mode 0700) for the download and the new files; removed, with whatever it
// holds, when it goes out of scope.
class UpdateWorkspace {
 public:
  static Result<UpdateWorkspace> beside(const InstalledCopy& copy);
  UpdateWorkspace(UpdateWorkspace&& other) noexcept;
  UpdateWorkspace& operator=(UpdateWorkspace&&) = delete;
  ~UpdateWorkspace();

  const std::string& path() const { return path_; }
  std::string package() const { return path_ + "/package.zip"; }
  std::string unpacked() const { return path_ + "/copy"; }

 private:
  explicit UpdateWorkspace(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Unpacks the package into `into`, which must not exist yet, under the
// package limits: entries are regular files and folders with names inside
// the folder (no links), each file is written once and flushed, and the
// executable bit is kept. The result must be a copy that can replace
// itself again: the program and the marker. Failures begin "Could not
// unpack the update: " or say "That update does not hold a copy of Deck".
Status unpack_update(const std::string& package_path, const std::string& into);

// Exchanges the unpacked folder with the copy's root: afterwards the root
// holds the new files and `unpacked` the old ones. The new root keeps the
// old root's permissions. Failure: "Could not replace the program's files:
// {reason}", with the root as it was.
Status swap_in(const InstalledCopy& copy, const std::string& unpacked);

}  // namespace ovra::window
