// The client certificate's dates when no dump lies beside the configuration: the certificate the
// configuration carries inline or names in a "cert" line, decoded by the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "certificate_fixtures.h"
#include "controller.h"
#include "ole_date.h"
#include "win_test_support.h"

namespace corvix {
namespace {

namespace fs = std::filesystem;

// Gives each caller an empty folder under the system's temporary path: whatever an earlier run or
// case left there is deleted first. GetTempPathA's result ends in a backslash, the returned path
// does not, so callers add one before a file name.
std::string TempFolder(const std::string& name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "corvix-cert-reading\\" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Binary mode keeps every byte as given: DER data may hold a line-feed byte, which text mode would
// turn into CR LF, and the cases choose their own line ends.
void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A certificate's UTC time as the program holds dates: local time.
double LocalFromUtc(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME utc = {};
  utc.wYear = static_cast<WORD>(year);
  utc.wMonth = static_cast<WORD>(month);
  utc.wDay = static_cast<WORD>(day);
  utc.wHour = static_cast<WORD>(hour);
  utc.wMinute = static_cast<WORD>(minute);
  utc.wSecond = static_cast<WORD>(second);
  SYSTEMTIME local = {};
  // The null time zone means the machine's current one, so the expected values move with the zone
  // the tests run in instead of assuming one.
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  return OleDateFromCalendar({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

const std::string_view kClientBDer(reinterpret_cast<const char*>(testing::kClientBDer), sizeof testing::kClientBDer);

// Adds no line break before the closing tag, so the tag stands on a line of its own only if the
// PEM text ends with one.
std::string Inline(std::string_view pem) { return "client\r\n<cert>\r\n" + std::string(pem) + "</cert>\r\n"; }

class CertificateReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
  }
  void TearDown() override {
    TheController().StopWatching();
    testing::ResetTable();
    TheController().FActiveIndex = 0;
  }

  static void UseConfiguration(const std::string& folder, const std::string& file) {
    // Makes record 0 the only connection and the active one; ReadCertificateDates is called
    // without arguments and has to find its configuration through this state.
    ConnectionRecord& record = TheTable().records[0];
    record.config_dir = folder;
    record.config_file = file;
    TheTable().count = 1;
    TheController().FActiveIndex = 0;
  }
};

TEST_F(CertificateReadingTest, ReadsTheCertificateTheConfigurationCarriesOrNames) {
  // The dates of certificates A and B differ only in the end, so it is notAfter that shows which
  // of the two was read.
  const double aNotBefore = LocalFromUtc(2026, 12, 15, 23, 17, 38);
  const double aNotAfter = LocalFromUtc(2036, 12, 12, 23, 17, 38);
  const double bNotBefore = LocalFromUtc(2026, 12, 15, 23, 17, 38);
  const double bNotAfter = LocalFromUtc(2028, 1, 19, 23, 17, 38);
  // These years match neither certificate, so a result of 2025 and 2030 can only come from the
  // dump.
  const std::string dumpedText =
      "Certificate:\n        Validity\n            Not Before: Mar  1 08:00:00 2025 GMT\n"
      "            Not After : Mar  1 08:00:00 2030 GMT\n";
  std::string megabyte(1 << 20, 'x');
  // Line feeds at 100, 201, 302 and so on cut the 1,048,576 characters into lines of 100, so the
  // text is long as a whole without being one endless line.
  for (std::size_t i = 100; i < megabyte.size(); i += 101) megabyte[i] = '\n';
  // A date that none of the sources contains. Still finding it after a read shows that a failed
  // read leaves both fields alone.
  const double kUnchanged = OleDateFromCalendar({2001, 1, 1});

  struct File {
    const char* name;
    std::string bytes;
  };
  const struct {
    const char* what;
    std::string config;
    std::vector<File> files;  // beside the configuration "c.ovpn"
    bool read;
    double notBefore;
    double notAfter;
    std::string box;  // the file named in message 1514; empty: no message
  } cases[] = {
      {"inline PEM", Inline(testing::kClientAPem), {}, true, aNotBefore, aNotAfter, ""},
      {"cert file PEM",
       "client\ncert client.crt\n",
       {{"client.crt", std::string(testing::kClientBPem)}},
       true,
       bNotBefore,
       bNotAfter,
       ""},
      {"cert file DER in a sub-folder",
       "cert keys/client.der\n",
       {{"keys\\client.der", std::string(kClientBDer)}},
       true,
       bNotBefore,
       bNotAfter,
       ""},
      {"cert file with text before its PEM",
       "cert \"my client.crt\"\n",
       {{"my client.crt", "Certificate:\n    Data:\n" + std::string(testing::kClientBPem)}},
       true,
       bNotBefore,
       bNotAfter,
       ""},
      {"dump beside the configuration wins",
       Inline(testing::kClientAPem),
       {{"c.crt", dumpedText}},
       true,
       LocalFromUtc(2025, 3, 1, 8, 0, 0),
       LocalFromUtc(2030, 3, 1, 8, 0, 0),
       ""},
      {"dump without an end date",
       Inline(testing::kClientAPem),
       {{"c.crt", "Certificate:\n"}},
       true,
       aNotBefore,
       aNotAfter,
       ""},
      {"no certificate", "client\nremote vpn.example 1194\n", {}, false, kUnchanged, kUnchanged, ""},
      {"pkcs12", "pkcs12 client.p12\n", {{"client.p12", "not read"}}, false, kUnchanged, kUnchanged, ""},
      {"cryptoapicert", "cryptoapicert \"SUBJ:client\"\n", {}, false, kUnchanged, kUnchanged, ""},
      {"cert file missing", "cert gone.crt\n", {}, false, kUnchanged, kUnchanged, ""},
      {"cert file of garbage", "cert bad.crt\n", {{"bad.crt", "garbage\n"}}, false, kUnchanged, kUnchanged, "bad.crt"},
      {"cert file with a broken PEM",
       "cert bad.crt\n",
       {{"bad.crt", "-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n"}},
       false,
       kUnchanged,
       kUnchanged,
       "bad.crt"},
      {"cert never closed",
       "client\n<cert>\n" + std::string(testing::kClientAPem),
       {},
       false,
       kUnchanged,
       kUnchanged,
       ""},
      {"garbage inside cert",
       "<cert>\n-----BEGIN CERTIFICATE-----\nnot base64 !!\n-----END CERTIFICATE-----\n</cert>\n",
       {},
       false,
       kUnchanged,
       kUnchanged,
       ""},
      {"1 MB of text", megabyte, {}, false, kUnchanged, kUnchanged, ""},
      {"1 MB of text inside cert", "<cert>\n" + megabyte + "\n</cert>\n", {}, false, kUnchanged, kUnchanged, ""},
      {"1 MB of text, then the certificate",
       megabyte + "\n" + Inline(testing::kClientAPem),
       {},
       true,
       aNotBefore,
       aNotAfter,
       ""},
  };
  for (const auto& c : cases) {
    // Every case uses the same folder, emptied again here; otherwise the c.crt of a dump case
    // would still lie beside c.ovpn in the cases after it.
    const std::string folder = TempFolder("case");
    WriteBytes(folder + "\\c.ovpn", c.config);
    for (const File& file : c.files) {
      // A name such as keys\client.der needs its sub-folder first; for a plain name the parent is
      // the case's folder, which exists, and the call changes nothing.
      fs::create_directories(fs::path(folder + "\\" + file.name).parent_path());
      WriteBytes(folder + "\\" + file.name, file.bytes);
    }
    UseConfiguration(folder, "c.ovpn");
    TheController().FNotBefore = kUnchanged;
    TheController().FNotAfter = kUnchanged;
    testing::MessageBoxWatcher boxes;
    EXPECT_EQ(TheController().ReadCertificateDates(), c.read) << c.what;
    EXPECT_EQ(TheController().DatesKnown(), c.read) << c.what;
    EXPECT_DOUBLE_EQ(TheController().FNotBefore.load(), c.notBefore) << c.what;
    EXPECT_DOUBLE_EQ(TheController().FNotAfter.load(), c.notAfter) << c.what;
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.Texts().empty()) << c.what;
    } else {
      // Comparing the whole list demands exactly one message, with the full path: the case's
      // folder, a backslash and bad.crt.
      EXPECT_EQ(boxes.Texts(),
                std::vector<std::string>{"Could not open config file for reading: (" + folder + "\\" + c.box + ")"})
          << c.what;
    }
  }
}

// A connection whose certificate has no known date: the check finds nothing to remind of, and nothing
// counts as out of validity (the Buy entry stays as it is drawn normally).
TEST_F(CertificateReadingTest, WithoutDatesTheCheckStaysQuiet) {
  const std::string folder = TempFolder("quiet");
  WriteBytes(folder + "\\c.ovpn", "client\n");
  UseConfiguration(folder, "c.ovpn");
  // Set beforehand so that the false expected below has to be written by StartWatching or OnTimer
  // and is not just a starting value.
  TheController().FOutOfValidity = true;
  TheController().StartWatching(0);
  EXPECT_FALSE(TheController().DatesKnown());
  // Calling the handler directly runs the check at once, without a message loop or a wait for the
  // timer.
  TheController().OnTimer(kExpiryTimerId);
  EXPECT_FALSE(TheController().FOutOfValidity.load());
  EXPECT_EQ(FindWindowA("CorvixExpirationReminder", nullptr), nullptr);
}

}  // namespace
}  // namespace corvix
