#pragma once
// Standard base64 with padding, as the daemon's `cr-response` takes an answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

constexpr std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes exactly Base64Length(bytes.size()) characters to `out` and nothing else: a secret's encoding can go
// straight into the buffer that is wiped after it, with no copy of its own.
void EncodeBase64(std::string_view bytes, char* out);

// The bytes of standard base64 with padding, as the daemon's own decoder takes it: whole groups of four,
// "=" only at the end. Anything else is nullopt.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace corvix
