#pragma once
// Where a configuration keeps its client certificate: inline between <cert> and </cert>, or in the
// file a "cert" line names. Only the text is read here; decoding the certificate is the system's.
#include <string>
#include <string_view>

namespace corvix {

enum class CertificateSourceKind {
  None,    // no certificate, or one the program cannot read (pkcs12, cryptoapicert, external)
  Inline,  // `text` holds the block's lines
  File,    // `text` holds the file name as the configuration writes it
};

struct ConfigCertificate {
  CertificateSourceKind kind = CertificateSourceKind::None;
  std::string text;
};

// Reads the configuration's lines as the daemon does: comments ("#", ";") and other inline blocks are
// skipped, a leading "--" is allowed, quotes and backslash escapes group an argument. A later
// certificate replaces an earlier one; a block that is never closed gives no certificate.
ConfigCertificate FindConfigCertificate(std::string_view configText);

// A file name from the configuration, taken in the configuration's folder unless it is absolute.
std::string ResolveConfigPath(std::string_view folder, std::string_view name);

// Whether `path` names a file on this machine that may be read while the program starts: not a share
// ("\\host\share", "//host"), not a device or pipe ("\\.\pipe\...", "\\?\...", "\??\...", "NUL", "COM1",
// "C:\x\con.txt"), and no stream after a colon. Reading such a path can contact another host or wait
// on a peer that never answers.
bool IsLocalFilePath(std::string_view path);

// The first "-----BEGIN CERTIFICATE-----" ... "-----END CERTIFICATE-----" of a text, both lines included;
// empty when there is none.
std::string_view FirstPemCertificate(std::string_view text);

}  // namespace corvix
