// The languages the web view checks spelling in: the user's locale
// languages that have a dictionary on this system, in the locale's order,
// else American English (Debian's hunspell-en-us).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::window {

// `locale_names` as the C library lists them ("de_DE.UTF-8", "de_DE",
// "de", "C"); `has_dictionary` answers for a bare name such as "de_DE".
std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names,
                                         const std::function<bool(std::string_view)>& has_dictionary);

// Whether a hunspell or myspell dictionary for `language` is installed in
// one of the usual system folders.
bool system_has_dictionary(std::string_view language);

}  // namespace ovra::window
