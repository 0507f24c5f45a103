/*
 * Replaces a program's own folder with the contents of a downloaded zip package.
 * find_installed_copy works out which folder may be replaced, UpdateWorkspace makes a temporary
 * folder beside it, unpack_update fills a new folder from the package, and swap_in exchanges that
 * folder with the installed one. The calls need that order, because swap_in does not look at the
 * unpacked files and relies on unpack_update having succeeded. Nothing writes to the installed
 * files before the swap, so an earlier failure leaves them as they were.
 */
#include "ovra/window/self_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "ovra/deck_files.h"
#include "ovra/deck_limits.h"
#include "ovra/io_error.h"
#include "ovra/program_files.h"
#include "ovra/zip_read.h"

namespace ovra::window {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnpack = "Could not unpack the update: ";
constexpr const char* kNoCopy = "That update does not hold a copy of Deck";

// lstat does not follow links, so a symbolic link is refused even when it points to a regular
// file. With executable set, the owner's execute bit must be on as well.
bool regular_file(const std::string& path, bool executable) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || (st.st_mode & S_IXUSR);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Makes each folder on the way; a part that exists must be a real folder.
Status make_folders(const std::string& base, const std::vector<std::string>& parts, size_t count) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    if (::mkdir(path.c_str(), 0755) == 0) continue;
    struct stat st {};
    // errno is tested before lstat can overwrite it. An existing folder is normal, since entries
    // share parents, but a link is refused so that no entry is written through it to another
    // place.
    if (errno != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return fail(std::string(kUnpack) + path + ": " + last_os_error());
  }
  return {};
}

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Status write_entry(zip_t* z, uint64_t index, const std::string& path, bool executable, uint64_t& total) {
  // O_EXCL makes a second entry with the same path fail with EEXIST instead of overwriting the
  // first. The file stays at 0600 until its contents are complete.
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    if (errno == EEXIST) return fail(std::string(kUnpack) + path + " is in the package twice");
    return fail(std::string(kUnpack) + path + ": " + last_os_error());
  }
  std::unique_ptr<zip_file_t, ZipFileClose> in(zip_fopen_index(z, index, 0));
  if (!in) return fail(std::string(kUnpack) + zip_strerror(z));
  std::vector<char> buffer(1 << 20);
  uint64_t written = 0;
  for (;;) {
    zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(std::string(kUnpack) + zip_file_strerror(in.get()));
    if (n == 0) break;
    written += static_cast<uint64_t>(n);
    total += static_cast<uint64_t>(n);
    // Counts the bytes that really come out of decompression, for this entry and for the package
    // so far, and stops before the chunk that passes a limit reaches the disk.
    if (written > deck_limits::kMaxEntryBytes || total > deck_limits::kMaxTotalBytes)
      return fail(std::string(kUnpack) + "it unpacks to more than an update may hold");
    for (zip_int64_t done = 0; done < n;) {
      // write may accept only part of a chunk: if 1000 bytes are due and 600 go out, done becomes
      // 600 and the next call sends the other 400.
      ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(std::string(kUnpack) + path + ": " + last_os_error());
      }
      done += w;
    }
  }
  // fchmod sets the exact mode, which the umask could have trimmed at open. fsync brings late
  // write errors to light here, before the file can take part in a swap.
  if (::fchmod(out.get(), executable ? 0755 : 0644) != 0 || ::fsync(out.get()) != 0)
    return fail(std::string(kUnpack) + path + ": " + last_os_error());
  return {};
}

void sync_folder(const std::string& path) {
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

Result<InstalledCopy> find_installed_copy(const std::string& program_path) {
  fs::path program(program_path);
  fs::path bin = program.parent_path();
  fs::path root = bin.parent_path();
  auto refuse = [&] {
    return fail("This copy of Deck is not in a folder of its own, so it cannot replace itself: " +
                (root.empty() ? program_path : root.string()));
  };
  // /opt/deck/bin/ovradeck gives the root /opt/deck, while /bin/ovradeck is refused because its
  // root would be /. A path of the right shape still needs the marker file tested below.
  if (program.filename() != "ovradeck" || bin.filename() != "bin" || root.empty() || root == root.root_path())
    return refuse();
  if (!regular_file((root / kCopyMarker).string(), false)) return refuse();
  return InstalledCopy{root.string(), (root / kProgramInCopy).string()};
}

Result<UpdateWorkspace> UpdateWorkspace::beside(const InstalledCopy& copy) {
  fs::path root(copy.root);
  // Sharing a parent with the installed copy keeps the later rename on one file system, which
  // rename requires. /opt/deck gives /opt/.deck.update-XXXXXX, and mkdtemp fills in the X's in
  // place, hence the writable, null-terminated buffer.
  std::string pattern = (root.parent_path() / ("." + root.filename().string() + ".update-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data()))
    return fail("Could not make a folder for the update beside " + copy.root + ": " + last_os_error());
  return UpdateWorkspace(std::string(name.data()));
}

// Emptying the source's path hands over the duty to delete. Otherwise the moved-from object's
// destructor would remove a folder still in use.
UpdateWorkspace::UpdateWorkspace(UpdateWorkspace&& other) noexcept : path_(std::exchange(other.path_, {})) {}

UpdateWorkspace::~UpdateWorkspace() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (ec) std::fprintf(stderr, "[ovradeck:warn] could not remove %s: %s\n", path_.c_str(), ec.message().c_str());
}

Status unpack_update(const std::string& package_path, const std::string& into) {
  int fd = ::open(package_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string(kUnpack) + last_os_error());
  auto archive = ZipArchive::open_fd(fd);
  if (!archive) return fail(std::string(kUnpack) + archive.error());
  if (archive->count() > deck_limits::kMaxEntries)
    return fail(std::string(kUnpack) + "it has more entries than an update may hold");
  // mkdir fails when the folder exists, so leftovers from elsewhere cannot mix with the unpacked
  // files.
  if (::mkdir(into.c_str(), 0755) != 0) return fail(std::string(kUnpack) + into + ": " + last_os_error());

  zip_t* z = archive->handle();
  uint64_t total = 0;
  for (uint64_t i = 0; i < archive->count(); ++i) {
    std::string name = archive->name(i);
    Status valid = validate_file_name(name);
    if (!valid) return fail(std::string(kUnpack) + valid.error());
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(z, i, 0, &system, &attributes);
    // Unix archives keep st_mode in the upper 16 bits: 0x81ED0000 gives 0100755, a regular file
    // its owner may execute. Entries from other systems get mode 0, so only a trailing slash marks
    // a folder and files end up as 0644.
    mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    bool folder = name.back() == '/' || S_ISDIR(mode);
    if (mode != 0 && !folder && !S_ISREG(mode))
      return fail(std::string(kUnpack) + name + " is a link or a special file");
    auto parts = name_components(name);
    if (parts.empty()) continue;
    Status made = make_folders(into, parts, folder ? parts.size() : parts.size() - 1);
    if (!made) return made;
    if (folder) continue;
    std::string path = into;
    for (const auto& p : parts) path += "/" + p;
    Status written = write_entry(z, i, path, (mode & S_IXUSR) != 0, total);
    if (!written) return written;
  }
  // Without its window module the new program could not open a window.
  if (!regular_file(into + "/" + kProgramInCopy, true) || !regular_file(into + "/" + kCopyMarker, false) ||
      !regular_file(into + "/" + kWindowModuleInCopy, false))
    return fail(kNoCopy);
  return {};
}

Status swap_in(const InstalledCopy& copy, const std::string& unpacked) {
  auto refuse = [](const std::string& why) { return fail("Could not replace the program's files: " + why); };
  struct stat st {};
  if (::stat(copy.root.c_str(), &st) == 0) ::chmod(unpacked.c_str(), st.st_mode & 07777);
  sync_folder(unpacked);
  // The exchange is a single step, so the installed path never goes missing. The previous files
  // then sit at unpacked, where the last rename of the fallback puts them too.
  if (::renameat2(AT_FDCWD, unpacked.c_str(), AT_FDCWD, copy.root.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return refuse(last_os_error());
    // A file system that cannot exchange: two renames, undone when the
    // second fails.
    std::string old = unpacked + ".old";
    if (::rename(copy.root.c_str(), old.c_str()) != 0) return refuse(last_os_error());
    if (::rename(unpacked.c_str(), copy.root.c_str()) != 0) {
      std::string why = last_os_error();
      ::rename(old.c_str(), copy.root.c_str());
      return refuse(why);
    }
    ::rename(old.c_str(), unpacked.c_str());
  }
  sync_folder(fs::path(copy.root).parent_path().string());
  return {};
}

}  // namespace ovra::window
