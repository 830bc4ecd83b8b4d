/*
 * Searches a line for a fixed list of texts in one pass and returns the hits as a set of bits. A
 * LineText value is both the index into the table and the number of its bit, so enum and table
 * must keep the same order. The Finder is built once from the table and only read afterwards.
 */
#include "line_texts.h"

#include <array>
#include <bitset>
#include <cstring>
#include <vector>

namespace corvix {

namespace {

constexpr std::size_t kTextCount = static_cast<std::size_t>(LineText::Count);

// In the order of LineText.
constexpr std::array<std::string_view, kTextCount> kTexts = {
    "Initialization Sequence Completed",
    "Successful ARP Flush",
    "process restarting",
    "route ADD ",
    "TLS Error: Need PEM pass phrase for private key",
    "EVP_DecryptFinal:bad decrypt",
    "PKCS12_parse:mac verify failure",
    "private key password verification failed",
    "Cannot load private key file",
    "SIGUSR1[soft,private-key-password-failure]",
    "SIGUSR1[soft,auth-failure]",
    "Received AUTH_FAILED control message",
    "Received control message: AUTH_FAILED",
    "Auth username is empty",
    "AUTH_FAILED,CRV1:",
    "error=certificate has expired",
    "The certificate validity has expired",
    "error=certificate is not yet valid",
    "The certificate validity starts in the future",
    "Notified TAP-Win32 driver to set a DHCP IP",
    "Notified TAP-Windows driver to set a DHCP IP",
    "Info command was pushed by server ('",
    "MANAGEMENT: ",
    "cr-response ",
    "CR_RESPONSE,",
};
// LineTexts keeps its bits in a 32-bit word, so a higher value would shift past its end.
static_assert(kTextCount <= 32, "one bit per text");

// The first character becomes the high byte: "ro" gives 0x726F. Going through unsigned char keeps
// bytes above 0x7F from turning into negative numbers and so into an index outside the bitset.
std::size_t PairOf(char first, char second) {
  return static_cast<std::size_t>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
}

// Which two characters any text starts with, and the texts by their first character: a position whose two
// characters start no text is passed over without a comparison.
class Finder {
 public:
  // Reads two characters of each text, so no entry of the table may be shorter than that.
  Finder() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      starts_.set(PairOf(kTexts[i][0], kTexts[i][1]));
      byFirst_[static_cast<unsigned char>(kTexts[i][0])].push_back(static_cast<LineText>(i));
    }
  }

  LineTexts Find(std::string_view line) const {
    LineTexts found;
    // Written as at + 1 because size() - 1 would wrap around on an empty line.
    for (std::size_t at = 0; at + 1 < line.size(); ++at) {
      if (!starts_.test(PairOf(line[at], line[at + 1]))) continue;
      const std::string_view rest = line.substr(at);
      for (const LineText text : byFirst_[static_cast<unsigned char>(line[at])]) {
        const std::string_view wanted = kTexts[static_cast<std::size_t>(text)];
        if (rest.size() >= wanted.size() && std::memcmp(rest.data(), wanted.data(), wanted.size()) == 0)
          found.Add(text);
      }
    }
    return found;
  }

 private:
  std::bitset<1 << 16> starts_;
  std::array<std::vector<LineText>, 256> byFirst_;
};

}  // namespace

std::string_view TextOf(LineText text) { return kTexts[static_cast<std::size_t>(text)]; }

LineTexts FindLineTexts(std::string_view line) {
  // Built on the first call; the language makes that initialization happen once even when threads
  // race for it.
  static const Finder finder;
  return finder.Find(line);
}

}  // namespace corvix
