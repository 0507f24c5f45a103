// Handing addresses, files and folders to the desktop: the default
// application for an address, and the file manager for showing an item.
// Nothing here goes through a shell command line, so an address is never
// read as anything but one argument.
//
// Windows (documented, not built here): rundll32 with
// "url.dll,FileProtocolHandler" and the address, started and let go;
// explorer.exe with "/select," and the quoted path to show an item.
//
// Linux: GIO's default application for the address (its scheme handler,
// or for a file the handler of its content type), started with standard
// input, output and error on /dev/null and not waited for, except that a
// web browser is watched for a moment to see that it did not fail at once;
// the file manager's org.freedesktop.FileManager1.ShowItems on the session
// bus.
#pragma once

#include <chrono>
#include <string>

#include "ovra/result.h"

namespace ovra::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Starts the default application for the address and returns once it has
  // started. The failure is the system's text.
  virtual Status open_address(const std::string& uri) = 0;
  // Starts the desktop's web browser (the application for the address's
  // scheme) on the address. A launcher that ends with a failure within
  // `settle` (a browser that cannot start, a script with no browser behind
  // it) is this call's failure; one still running then, or one that ended
  // well, has handed the address on. Failures: "there is no web browser set
  // up on this computer", "{browser} stopped at once (status {n})", or the
  // system's text.
  virtual Status open_web_address(const std::string& uri, std::chrono::milliseconds settle) {
    (void)settle;
    return open_address(uri);
  }
  // Asks the file manager to show the item of this file:// address selected
  // in its folder, and waits for its answer.
  virtual Status show_item(const std::string& uri) = 0;
  // The name of the program that opens folders, for messages.
  virtual std::string folder_opener_name() = 0;
};

// The desktop's, one for the process.
Opener& system_opener();

}  // namespace ovra::platform
