/*
 * Appends key and value lines to one file, and turns raw bytes into text without line ends for use
 * as values.
 */
#include "record.h"

#include "io.h"

namespace fake_daemon {

// OPEN_ALWAYS with append access keeps what the file already holds.
Record::Record(const std::string& path)
    : file_(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

// Drops the line without notice when file_ holds no handle.
void Record::Line(std::string_view key, std::string_view value) {
  if (!file_) return;
  std::string line(key);
  line += ": ";
  line += value;
  line += "\r\n";
  WriteAll(file_.get(), line);
  FlushFileBuffers(file_.get());
}

std::string Visible(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c == '\\') text += "\\\\";
    else text += c;
  }
  return text;
}

std::string Escaped(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    // The cast keeps the shift and the index below from going negative where char is signed: 0xE9
    // gives 14 and 9, hence \xE9.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0x0F];
    }
  }
  return text;
}

}  // namespace fake_daemon
