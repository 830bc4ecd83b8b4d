#include "base64.h"

namespace corvix {

void EncodeBase64(std::string_view bytes, char* out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto byteAt = [&bytes](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
    *out++ = kDigits[v >> 18];
    *out++ = kDigits[(v >> 12) & 63];
    *out++ = kDigits[(v >> 6) & 63];
    *out++ = kDigits[v & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  const unsigned v = (byteAt(i) << 16) | (left == 2 ? byteAt(i + 1) << 8 : 0u);
  *out++ = kDigits[v >> 18];
  *out++ = kDigits[(v >> 12) & 63];
  *out++ = left == 2 ? kDigits[(v >> 6) & 63] : '=';
  *out = '=';
}

}  // namespace corvix
