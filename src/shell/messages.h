#pragma once
// Loading catalogue texts and showing them in message boxes.
#include <windows.h>

#include <cstddef>
#include <string>

#include "message_format.h"

namespace corvix {

inline constexpr const char* kProgramTitle = "Corvix GUI";

// At most `capacity` characters of catalogue text `id`; empty when there is none.
std::string LoadMessageText(UINT id, std::size_t capacity = 999);

// Catalogue text `id` formatted with `args` into a buffer of `bufferSize` bytes.
std::string FormatCatalogueText(UINT id, const MessageArgs& args, std::size_t bufferSize);

// Shows text `id` formatted with `args` (cut at 255 characters): OK only, no icon, brought to the front.
int ShowMessageById(UINT id, const MessageArgs& args = NoMessageArgs(), const char* title = kProgramTitle);

// The setup's settings run: nobody is there to answer, so ShowMessageById shows
// nothing (the exit code tells the setup).
void SilenceMessages();

// A Yes/No question with catalogue text `id` and the given title and extra
// flags.
int AskMessageById(UINT id, const char* title, UINT extraFlags = 0);

}  // namespace corvix
