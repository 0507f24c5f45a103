// The floors of a package write, measured on the same file in the same run:
// `cp` of the package followed by `sync`, which flushes the whole machine
// (the floor these benchmarks were first held to), and `cp` followed by an
// fsync of that one copy, as the program flushes the one file it wrote.
// On a machine where others write, the first one grows with their writes;
// both are printed, each with its ratio.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ovra::bench {

enum class Flush { none, machine, file };

// Milliseconds for `cp <from> <to>` and then the flush; the copy is removed
// afterwards.
inline double copy_ms(const std::string& from, const std::string& to, Flush flush) {
  std::string command = "cp '" + from + "' '" + to + "'";
  if (flush == Flush::machine) command += " && sync";
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::abort();
  if (flush == Flush::file) {
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::filesystem::remove(to);
  return ms;
}

}  // namespace ovra::bench
