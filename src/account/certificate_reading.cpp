#include "certificate_reading.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "certificate_source.h"
#include "local_time.h"
#include "ole_date.h"
#include "unique_handle.h"

namespace corvix {

namespace {

// Far beyond any configuration or certificate; a larger file is not read whole.
constexpr std::size_t kMaxConfigBytes = 4u << 20;
constexpr std::size_t kMaxCertificateBytes = 1u << 20;

struct ContextFree {
  void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
};
using CertificateContext = std::unique_ptr<const CERT_CONTEXT, ContextFree>;

// At most `limit` bytes of a file on a disk: a pipe or device that slipped past the path rule is not read.
bool ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes) {
  const win::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  bytes.assign(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(limit - filled), &read, nullptr)) return false;
    if (read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  return true;
}

// A mapped network drive is a share by another name.
bool IsOnLocalDrive(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return true;
  const char root[] = {path[0], ':', '\\', '\0'};
  return GetDriveTypeA(root) != DRIVE_REMOTE;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<BYTE> PemToDer(std::string_view pem) {
  DWORD size = 0;
  const DWORD length = static_cast<DWORD>(pem.size());
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

// The certificate's times are UTC; the program's dates are local.
bool LocalOleDate(const FILETIME& utc, double& date) {
  SYSTEMTIME universal = {};
  SYSTEMTIME local = {};
  if (!FileTimeToSystemTime(&utc, &universal)) return false;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return false;
  date = OleDateFromCalendar({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
  return true;
}

// The dump's dates are GMT, as the certificate's own.
std::optional<double> LocalFromUtc(std::optional<double> utc) {
  if (!utc) return utc;
  return LocalFromUtcOleDate(*utc);
}

double UtcNowAsOleDate() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  return OleDateFromCalendar({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

CertificateOutcome WithDates(const CertificateDates& dates) { return {CertificateReading::Dates, dates, {}}; }

CertificateOutcome FromConfiguration(const std::string& configPath) {
  std::string config;
  if (!ReadFileBytes(configPath, kMaxConfigBytes, config)) return {};
  const ConfigCertificate found = FindConfigCertificate(config);
  CertificateDates dates;
  switch (found.kind) {
    case CertificateSourceKind::None:
      return {};
    case CertificateSourceKind::Inline:
      if (DecodeCertificateDates(found.text, dates)) return WithDates(dates);
      return {};
    case CertificateSourceKind::File: {
      const std::string path = ResolveConfigPath(FolderOf(configPath), found.text);
      // The daemon reads a share or a device itself; the program has no dates then.
      if (!IsLocalFilePath(path) || !IsOnLocalDrive(path)) return {};
      if (!FileExists(path)) return {};  // the daemon reports a missing file itself
      std::string bytes;
      if (ReadFileBytes(path, kMaxCertificateBytes, bytes) && DecodeCertificateDates(bytes, dates)) {
        return WithDates(dates);
      }
      return {CertificateReading::Unreadable, {}, path};
    }
  }
  return {};
}

}  // namespace

bool DecodeCertificateDates(std::string_view bytes, CertificateDates& dates) {
  const std::string_view pem = FirstPemCertificate(bytes);
  const std::vector<BYTE> der = pem.empty() ? std::vector<BYTE>(bytes.begin(), bytes.end()) : PemToDer(pem);
  if (der.empty() || der.size() > kMaxCertificateBytes) return false;
  const CertificateContext context(CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
                                                                static_cast<DWORD>(der.size())));
  if (!context || !context->pCertInfo) return false;
  double notBefore = 0;
  double notAfter = 0;
  if (!LocalOleDate(context->pCertInfo->NotBefore, notBefore)) return false;
  if (!LocalOleDate(context->pCertInfo->NotAfter, notAfter)) return false;
  dates.notBefore = notBefore;
  dates.notAfter = notAfter;
  return true;
}

CertificateOutcome ReadCertificateFor(const std::string& configPath) {
  // A dump beside the configuration wins when it has an end date. Its dates are GMT: read as UTC (a date
  // that does not parse is now), then shown in local time like the certificate's own.
  std::string dumpText;
  if (ReadFileBytes(CertificatePathFor(configPath), kMaxCertificateBytes, dumpText)) {
    std::istringstream dump(dumpText);
    const CertificateDates utc = ScanCertificate(dump, UtcNowAsOleDate());
    if (utc.notAfter) return WithDates({LocalFromUtc(utc.notBefore), LocalFromUtc(utc.notAfter)});
  }
  return FromConfiguration(configPath);
}

}  // namespace corvix
