// Standard Base64 (RFC 4648 alphabet, with padding), strict on reading:
// only the alphabet, padding only at the end, no line breaks, and unused
// bits zero, so every value has exactly one text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovra {

std::string base64_encode(std::string_view bytes);
// The length of the text for `bytes` bytes, and that text added to `out`.
size_t base64_size(size_t bytes);
void base64_append(std::string& out, std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

// Why base64_decode refuses `text`, as a short phrase ("invalid character
// '-' at offset 3"); empty when it does not.
std::string base64_fault(std::string_view text);

}  // namespace ovra
