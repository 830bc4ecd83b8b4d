/*
 * Converts bytes to padded base64 and back, packing three bytes or four digits into one 24-bit
 * number. The encoder fills a buffer its caller has sized and adds no terminator; the decoder
 * looks up each digit through DigitValue and gives up as soon as a group is malformed.
 */
#include "base64.h"

namespace corvix {

namespace {

// The value of one base64 digit, or -1.
int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void EncodeBase64(std::string_view bytes, char* out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Without the unsigned char step, a byte above 0x7F could be sign-extended and overwrite its
  // neighbours' bits in the group.
  const auto byteAt = [&bytes](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
    *out++ = kDigits[v >> 18];
    *out++ = kDigits[(v >> 12) & 63];
    *out++ = kDigits[(v >> 6) & 63];
    *out++ = kDigits[v & 63];
  }
  // For the single byte "M" (77) the digits are 19 and 16, giving "TQ=="; two bytes give three
  // digits and one "=".
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  const unsigned v = (byteAt(i) << 16) | (left == 2 ? byteAt(i + 1) << 8 : 0u);
  *out++ = kDigits[v >> 18];
  *out++ = kDigits[(v >> 12) & 63];
  *out++ = left == 2 ? kDigits[(v >> 6) & 63] : '=';
  *out = '=';
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    unsigned value = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding shifts too, so the bytes keep their places: "TQ==" becomes 0x4D0000, of which only
      // the top byte is kept.
      value <<= 6;
      if (c == '=') {
        ++padding;
        continue;
      }
      const int digit = DigitValue(c);
      // A digit after padding, padding before the last group, or more than two "=": not base64.
      if (digit < 0 || padding > 0) return std::nullopt;
      value |= static_cast<unsigned>(digit);
    }
    if (padding > 2 || (padding > 0 && !last)) return std::nullopt;
    bytes += static_cast<char>(value >> 16);
    if (padding < 2) bytes += static_cast<char>((value >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(value & 0xFF);
  }
  return bytes;
}

}  // namespace corvix
