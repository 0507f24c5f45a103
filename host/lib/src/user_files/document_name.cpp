/*
 * Chooses the person's name and the generator name that documents carry. name_for_documents reads
 * the settings and the on/off preference, and document_author_name then tries the account name,
 * the login's full name and the environment in that order. Whichever wins passes through
 * clean_display_name, so the result is one trimmed line of limited length or no name at all.
 */
#include <cstdlib>
#include <vector>

#include "ovra/family_prefs.h"
#include "ovra/settings.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"

namespace ovra {
namespace {

// Counted in code points, not bytes, so the UTF-8 text can be longer than this.
constexpr size_t kNameLimit = 255;

// One code point of the Unicode White_Space property.
bool is_white_space(std::string_view code_point) {
  return detail::trim_unicode_space(code_point).empty();
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

struct CodePoint {
  char32_t value;
  // A view into the decoded text, which must outlive the code point.
  std::string_view bytes;
};

// The code points of text that is valid UTF-8.
std::vector<CodePoint> code_points(std::string_view s) {
  std::vector<CodePoint> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone, without a check, which is why clean_display_name
    // runs utf8_lossy first.
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t v = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < len && i + k < s.size(); ++k)
      v = v << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back({v, s.substr(i, len)});
    i += len;
  }
  return out;
}

std::string trim_white_space(std::string_view s) {
  // The trimmed text is copied into a string before the temporary it points into is destroyed.
  return std::string(detail::trim_unicode_space(utf8_lossy(s)));
}

std::optional<std::string> non_empty(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

std::optional<std::string> clean_display_name(std::string_view name) {
  std::string valid = utf8_lossy(name);
  std::string out;
  size_t kept = 0;
  bool gap = false;
  for (const CodePoint& p : code_points(valid)) {
    if (is_white_space(p.bytes) || is_control(p.value)) {
      // A run of spaces or control characters is only remembered here and written as one space
      // before the next kept character. Leading and trailing runs therefore vanish: "  Ann \t Lee
      // " becomes "Ann Lee".
      gap = !out.empty();
      continue;
    }
    if (gap) {
      if (kept == kNameLimit) break;
      out += ' ';
      ++kept;
      gap = false;
    }
    // Checked again because the joining space may have used the last place. With 254 kept, the
    // space makes 255, the next character no longer fits, and the loop below takes the space off
    // again.
    if (kept == kNameLimit) break;
    out += p.bytes;
    ++kept;
  }
  // The cut may have come right after a joining space.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return non_empty(std::move(out));
}

std::optional<std::string> system_display_name(LoginFullName login) {
  // A null login function is allowed and counts as having no name.
  auto name = login ? login() : std::nullopt;
  if (!name) return std::nullopt;
  return non_empty(trim_white_space(*name));
}

std::optional<std::string> user_name_from_env() {
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(variable);
    // The first variable that holds valid UTF-8 decides; an unset or malformed one passes the turn
    // to the next.
    if (!value || !is_valid_utf8(value)) continue;
    return non_empty(trim_white_space(value));
  }
  return std::nullopt;
}

std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& configured,
                                                LoginFullName login) {
  if (!on) return std::nullopt;
  if (configured) {
    // A configured name that cleans to nothing falls through to the system names instead of
    // leaving the author empty.
    if (auto cleaned = clean_display_name(*configured)) return cleaned;
  }
  auto taken = system_display_name(login);
  if (!taken) taken = user_name_from_env();
  if (!taken) return std::nullopt;
  return clean_display_name(*taken);
}

std::optional<std::string> account_display_name(const json::Value& settings) {
  if (!settings.is_object()) return std::nullopt;
  auto text_of = [](const json::Value& object, const char* key) -> std::optional<std::string> {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return non_empty(trim_white_space(it->get_ref<const std::string&>()));
  };
  // The order is accountName, then name inside accountState, then its username. Blank or
  // non-string values of the first two are passed over.
  if (auto name = text_of(settings, "accountName")) return name;
  auto state = settings.find("accountState");
  if (state == settings.end() || !state->is_object()) return std::nullopt;
  if (auto name = text_of(*state, "name")) return name;
  auto user = state->find("username");
  if (user == state->end() || !user->is_string()) return std::nullopt;
  const std::string& username = user->get_ref<const std::string&>();
  // Only the part before the @ is used; without one, find returns npos and substr keeps the whole
  // username.
  return non_empty(trim_white_space(std::string_view(username).substr(0, username.find('@'))));
}

DocumentIdentity name_for_documents(std::string_view app_name, std::string_view version,
                                    LoginFullName login) {
  DocumentIdentity identity;
  identity.generator = generator_name(app_name, version);
  auto account = account_display_name(load_settings());
  identity.last_saver = document_author_name(name_in_documents_on(), account, login);
  return identity;
}

Result<json::Value> name_in_documents_preview(LoginFullName login) {
  // Passing true shows the name that would be used even while the preference is off.
  auto name = document_author_name(true, account_display_name(load_settings()), login);
  if (!name) return json::Value(nullptr);
  return json::Value(*name);
}

}  // namespace ovra
