// The one line of text with which the program names itself in what it
// writes: the manifest's "generator", the markup generator tag, document
// properties and PDF metadata. Writers never build it; they are handed it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// "OvraOffice {app} {version}": the app name without a leading family word
// ("OvraDeck" -> "Deck") and both parts reduced to ASCII letters and digits
// (the version also keeps ".", "+" and "-"). Empty parts are left out with
// their space. Never fails.
std::string generator_name(std::string_view app, std::string_view version);

// Who wrote a document: what `name_for_documents` answers for every save and
// export, and what the stamps write.
struct DocumentIdentity {
  std::string generator;
  // The name of the person saving; none when names in documents are off.
  std::optional<std::string> last_saver;
};

}  // namespace ovra
