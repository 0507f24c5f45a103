/*
 * Chooses the spelling languages from the system's locale names, keeping their order and dropping
 * repeats. spell_languages gets its dictionary test from the caller; system_has_dictionary is such
 * a test and looks on the disk.
 */
#include "ovra/window/spell_languages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ovra::window {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; the engine's dictionaries are named so.
std::string bare(std::string_view name) {
  const auto cut = name.find_first_of(".@");
  return std::string(name.substr(0, cut));
}

// Digits, dots, hyphens and slashes are all refused.
bool plausible(const std::string& name) {
  if (name.empty() || name == "C" || name == "POSIX") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  });
}

}  // namespace

std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names,
                                         const std::function<bool(std::string_view)>& has_dictionary) {
  std::vector<std::string> out;
  for (const auto& name : locale_names) {
    std::string language = bare(name);
    if (!plausible(language)) continue;
    if (std::find(out.begin(), out.end(), language) != out.end()) continue;
    // Without a test function no language is taken, and the result is the fallback.
    if (has_dictionary && has_dictionary(language)) out.push_back(std::move(language));
  }
  // The list is never empty; the fallback is added without asking for its dictionary.
  if (out.empty()) out.emplace_back("en_US");
  return out;
}

bool system_has_dictionary(std::string_view language) {
  const std::string name(language);
  // The name becomes part of a path, so this check keeps the lookup inside the folders below.
  if (!plausible(name)) return false;
  for (const char* folder : {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"}) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / (name + ".dic"), ec)) return true;
  }
  return false;
}

}  // namespace ovra::window
