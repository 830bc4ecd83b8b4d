#include "certificate_reading.h"

#include <windows.h>
#include <wincrypt.h>

#include <fstream>
#include <memory>
#include <vector>

#include "certificate_source.h"
#include "ole_date.h"

namespace corvix {

namespace {

// Far beyond any configuration or certificate; a larger file is not read whole.
constexpr std::size_t kMaxConfigBytes = 4u << 20;
constexpr std::size_t kMaxCertificateBytes = 1u << 20;

struct ContextFree {
  void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
};
using CertificateContext = std::unique_ptr<const CERT_CONTEXT, ContextFree>;

bool ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::vector<char> buffer(limit);
  file.read(buffer.data(), static_cast<std::streamsize>(limit));
  if (file.bad()) return false;
  bytes.assign(buffer.data(), static_cast<std::size_t>(file.gcount()));
  return true;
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

CertificateOutcome ReadCertificateFor(const std::string& configPath, double now) {
  // A dump beside the configuration wins when it has an end date.
  std::ifstream dump(CertificatePathFor(configPath));
  if (dump) {
    const CertificateDates dates = ScanCertificate(dump, now);
    if (dates.notAfter) return WithDates(dates);
  }
  return FromConfiguration(configPath);
}

}  // namespace corvix
