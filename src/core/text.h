#pragma once
// Small text helpers shared by the core and the Windows shell.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvix {

// What a fixed field holding `capacity` characters keeps of `text`: longer values are cut, never an error.
std::string CutText(std::string_view text, std::size_t capacity);

// Exact, case-sensitive equality.
bool TextEquals(std::string_view a, std::string_view b);

// Equality ignoring the letter case of ASCII letters.
bool TextEqualsIgnoreCase(std::string_view a, std::string_view b);

bool StartsWith(std::string_view text, std::string_view prefix);
bool Contains(std::string_view text, std::string_view part);

}  // namespace corvix
