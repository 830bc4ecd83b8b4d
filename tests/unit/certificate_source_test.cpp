#include "certificate_source.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

using K = CertificateSourceKind;

TEST(FindConfigCertificate, FindsTheCertificateTheDaemonWouldUse) {
  const struct {
    const char* what;
    std::string config;
    K kind;
    std::string text;
  } cases[] = {
      {"inline block", "client\r\n<ca>\r\nCA\r\n</ca>\r\n<cert>\r\nLINE1\r\nLINE2\r\n</cert>\r\n", K::Inline,
       "LINE1\r\nLINE2\r\n"},
      {"indented tags", "  <cert>\nA\n  </cert>  \n", K::Inline, "A\n"},
      {"cert line", "client\ncert client.crt\nkey client.key\n", K::File, "client.crt"},
      {"double dash and blanks", "\t--cert   keys/client.crt  \n", K::File, "keys/client.crt"},
      {"quoted with blanks", "cert \"my keys\\\\client one.crt\"\n", K::File, "my keys\\client one.crt"},
      {"single quotes keep backslashes", "cert 'C:\\keys\\client.crt'\n", K::File, "C:\\keys\\client.crt"},
      {"unquoted backslash escapes", "cert C:\\\\keys\\\\client.crt\n", K::File, "C:\\keys\\client.crt"},
      {"comment after the name", "cert client.crt # the client\n", K::File, "client.crt"},
      {"comment lines", "# cert a.crt\n; cert b.crt\n", K::None, ""},
      {"a comment instead of a name", "cert # none\n", K::None, ""},
      {"cert without a name", "cert\n", K::None, ""},
      {"an empty name", "cert \"\" # none\n", K::None, ""},
      {"the last one wins", "cert a.crt\n<cert>\nB\n</cert>\n", K::Inline, "B\n"},
      {"the last one wins, file", "<cert>\nB\n</cert>\ncert a.crt\n", K::File, "a.crt"},
      {"cert [[INLINE]] with its block", "cert [[INLINE]]\n<cert>\nB\n</cert>\n", K::Inline, "B\n"},
      {"a cert line inside another block", "<key>\ncert a.crt\n</key>\n", K::None, ""},
      {"other certificate options", "certx a.crt\nca ca.crt\nextra-certs x.crt\n", K::None, ""},
      {"pkcs12", "pkcs12 client.p12\ncert client.crt\n", K::None, ""},
      {"inline pkcs12", "<pkcs12>\nMIIK\n</pkcs12>\n", K::None, ""},
      {"cryptoapicert", "cert client.crt\ncryptoapicert \"SUBJ:client\"\n", K::None, ""},
      {"external certificate", "management-external-cert me\n", K::None, ""},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "cert a.crt\n",
       K::File, "a.crt"},
      {"cert never closed", "<cert>\n-----BEGIN CERTIFICATE-----\nMIIB\n", K::None, ""},
      {"another block never closed", "cert a.crt\n<ca>\nMIIB\n", K::None, ""},
      {"nothing", "", K::None, ""},
      {"no line end at the end", "cert a.crt", K::File, "a.crt"},
  };
  for (const auto& c : cases) {
    const ConfigCertificate found = FindConfigCertificate(c.config);
    EXPECT_EQ(found.kind, c.kind) << c.what;
    EXPECT_EQ(found.text, c.text) << c.what;
  }
}

TEST(FindConfigCertificate, AMegabyteOfTextEndsWithoutACertificate) {
  std::string config(1 << 20, 'x');
  for (std::size_t i = 80; i < config.size(); i += 81) config[i] = '\n';
  EXPECT_EQ(FindConfigCertificate(config).kind, K::None);
  EXPECT_EQ(FindConfigCertificate("<cert>\n" + config).kind, K::None);
  config += "\ncert last.crt\n";
  EXPECT_EQ(FindConfigCertificate(config).text, "last.crt");
}

TEST(ResolveConfigPath, TakesRelativeNamesInTheConfigurationsFolder) {
  const struct {
    std::string folder;
    std::string name;
    std::string path;
  } cases[] = {
      {"C:\\cfg", "client.crt", "C:\\cfg\\client.crt"},
      {"C:\\cfg\\", "keys\\client.crt", "C:\\cfg\\keys\\client.crt"},
      {"C:\\cfg", "D:\\keys\\client.crt", "D:\\keys\\client.crt"},
      {"C:\\cfg", "\\\\server\\share\\client.crt", "\\\\server\\share\\client.crt"},
      {"C:\\cfg", "/keys/client.crt", "/keys/client.crt"},
      {"", "client.crt", "client.crt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveConfigPath(c.folder, c.name), c.path) << c.name;
}

// A certificate path is read at every start: only a file on this machine, never a share, device or pipe.
TEST(IsLocalFilePath, RefusesSharesDevicesPipesAndStreams) {
  const struct {
    const char* path;
    bool local;
  } cases[] = {
      {"C:\\cfg\\client.crt", true},
      {"c:/cfg/keys/client.crt", true},
      {"\\cfg\\client.crt", true},
      {"client.crt", true},
      {"C:\\cfg\\console.crt", true},
      {"C:\\cfg\\com10.crt", true},
      {"C:\\cfg\\nulls\\client.crt", true},
      {"C:\\cfg\\lpt0.crt", true},
      {"", false},
      {"\\\\host\\share\\c.crt", false},
      {"//host/share/c.crt", false},
      {"\\/host\\share\\c.crt", false},
      {"\\\\.\\pipe\\cert", false},
      {"\\\\?\\C:\\cfg\\client.crt", false},
      {"\\\\?\\UNC\\host\\share\\c.crt", false},
      {"\\??\\C:\\cfg\\client.crt", false},
      {"\\\\.\\C:", false},
      {"NUL", false},
      {"con", false},
      {"C:\\cfg\\con.crt", false},
      {"C:\\cfg\\Aux .txt", false},
      {"C:\\cfg\\COM1", false},
      {"C:\\cfg\\lpt9.crt", false},
      {"C:\\cfg\\conout$", false},
      {"C:\\cfg\\prn\\client.crt", false},
      {"COM1:", false},
      {"C:\\cfg\\client.crt:hidden", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalFilePath(c.path), c.local) << c.path;
}

TEST(FirstPemCertificate, CutsTheFirstArmouredCertificate) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {pem, pem},
      {"Certificate:\n    Data: ...\n" + pem + "\n", pem},
      {pem + "\n-----BEGIN CERTIFICATE-----\nSECOND\n-----END CERTIFICATE-----\n", pem},
      {"-----BEGIN CERTIFICATE-----\nMIIB\n", ""},
      {"-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----", ""},
      {"-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstPemCertificate(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace corvix
