#pragma once
// The daemon reads typed answers as bytes of IBM code page 850 (DOS Latin-1), whatever the system's own
// code page is, so the dialogs' UTF-16 text is converted here.
#include <cstddef>
#include <optional>

namespace corvix {

// The UTF-16 unit that byte `byte` stands for in code page 850.
char16_t CodePage850Character(unsigned char byte);

// The byte of code page 850 that stands for `unit`; nothing when the code page lacks it.
std::optional<unsigned char> CodePage850Byte(char16_t unit);

// Converts `text` (at most `units` UTF-16 units, ending early at a zero unit) into `bytes`, a buffer of
// `size` bytes, and always terminates it with a zero byte (so at most size - 1 characters are kept).
// A unit the code page lacks ends the text there and makes the result false.
bool ToCodePage850(const wchar_t* text, std::size_t units, char* bytes, std::size_t size);

}  // namespace corvix
