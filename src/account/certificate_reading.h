#pragma once
// The client certificate's validity dates: from the dump beside the configuration when there is one,
// otherwise from the certificate the configuration itself names or carries.
#include <string>
#include <string_view>

#include "certificate_dates.h"

namespace corvix {

enum class CertificateReading {
  Dates,       // the end date (and mostly the start) is known
  NoDates,     // no certificate found, or one the program does not read
  Unreadable,  // a certificate file exists but cannot be read or decoded: `path` names it
};

struct CertificateOutcome {
  CertificateReading reading = CertificateReading::NoDates;
  CertificateDates dates;
  std::string path;
};

// Any thread; shows nothing. Reads only local files, each at most 1 MB (a configuration 4 MB).
CertificateOutcome ReadCertificateFor(const std::string& configPath);

// A certificate in PEM (the first armoured one) or DER form: its validity in local time. False when the
// system cannot decode it.
bool DecodeCertificateDates(std::string_view bytes, CertificateDates& dates);

}  // namespace corvix
