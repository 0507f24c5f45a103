// The preferences the OvraOffice family shares on one computer (prefs.json
// in the family folder), of which this program keeps one: `nameInDocuments`,
// whether a save records the name of the person saving; and the name itself,
// chosen afresh for every save and export.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/generator.h"
#include "ovra/json/value.h"
#include "ovra/platform/user_name.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr const char* kNoPrefsFolder = "OvraOffice has no state directory for its preferences";

// {family folder}/OvraOffice/prefs.json, or kNoPrefsFolder.
Result<std::string> prefs_file();

// On unless prefs.json holds the boolean false under `nameInDocuments`.
bool name_in_documents_on();

// Sets `nameInDocuments`, keeping every other key of the file. A file that
// is not a readable JSON object is kept as "prefs.json.unreadable-{n}" and
// replaced by one holding only this key. The failure is the system's text.
Status store_prefs(const std::string& path, bool on);

// Where the login's full name comes from; tests stand in for the system.
using LoginFullName = std::optional<std::string> (*)();

// The name cleaned for a document: runs of white space and control
// characters become one space, at most 255 characters, no white space at
// either end; none when nothing is left.
std::optional<std::string> clean_display_name(std::string_view name);

// The login's full name, trimmed; none when empty or unknown.
std::optional<std::string> system_display_name(LoginFullName login = platform::login_full_name);

// The first of USER, LOGNAME, USERNAME that is set to valid UTF-8, trimmed;
// none when that one is empty (the later ones are not tried then).
std::optional<std::string> user_name_from_env();

// The name a save records: none when `on` is false; else the configured
// name, then the login's full name, then the environment's name, cleaned.
std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& configured,
                                                LoginFullName login = platform::login_full_name);

// The signed-in account's name from the window settings: `accountName`, else
// `accountState.name`, else `accountState.username` before its "@".
std::optional<std::string> account_display_name(const json::Value& settings);

// What every save and export stamps: the generator text for this app and
// version, and the saver's name while names in documents are on.
DocumentIdentity name_for_documents(std::string_view app_name, std::string_view version,
                                    LoginFullName login = platform::login_full_name);

// Command `name_in_documents_get`: the preference as a JSON boolean.
Result<json::Value> name_in_documents_get();

// Command `name_in_documents_set` {on}: null once stored.
Result<json::Value> name_in_documents_set(bool on);

// Command `name_in_documents_preview`: the name the next save would record
// with the switch on, or null.
Result<json::Value> name_in_documents_preview(LoginFullName login = platform::login_full_name);

}  // namespace ovra
