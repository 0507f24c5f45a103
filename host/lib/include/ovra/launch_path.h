// The deck named on the command line: what the page opens when it starts
// (`get_initial_path`) and what it says about a file it will not open
// (`launch_refusal`). Both read the process's arguments, skip the program
// itself and look only at arguments that are empty or do not begin with "-".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ovra/result.h"

namespace ovra {

template <class T>
class SharedState;
struct AppState;

// The process's arguments as the system started it, program path first.
std::vector<std::string> collect_args();

// Records a path as one the user chose. Fails only with the poisoned-lock
// sentence; a path the grant cannot canonicalise is left ungranted quietly.
using PathGrant = std::function<Status(const std::filesystem::path&)>;

// One argument as a deck: a .pptx file, an .ovdk/.odsl entry, or a folder
// holding manifest.json, tried as given and then against the working
// folder's parent; canonical when the system can make it so.
std::optional<std::filesystem::path> resolve_launch_path(const std::string& argument);

// The first argument that resolves, granted and as text (invalid bytes
// replaced), or nothing.
std::optional<std::string> get_initial_path(const std::vector<std::string>& args, const PathGrant& grant);

// The same, granted in the application state (a poisoned lock still
// answers, without the grant).
std::optional<std::string> get_initial_path(const std::vector<std::string>& args, SharedState<AppState>& state);

// "{name} was not opened: …" for the first argument that is an existing
// regular file but no deck, or nothing.
std::optional<std::string> launch_refusal(const std::vector<std::string>& args);

}  // namespace ovra
