// Certificate dumps of any text: the date parse, the line scan, the certificate path and the reminder's
// decision over whatever dates come out.
#include <cmath>
#include <sstream>

#include "certificate_dates.h"
#include "expiry_reminder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const double now = 46000.0 + input.Byte() * 0.37;
  const std::string path = corvix::CertificatePathFor(input.Text());
  FUZZ_ASSERT(path.size() >= 4 && path.compare(path.size() - 4, 4, ".crt") == 0);
  const double date = corvix::ParseCertificateDate(input.Text(), now);
  FUZZ_ASSERT(std::isfinite(date));
  std::istringstream dump(input.Rest());
  const corvix::CertificateDates dates = corvix::ScanCertificate(dump, now);
  const double notBefore = dates.notBefore.value_or(now);
  const double notAfter = dates.notAfter.value_or(now);
  FUZZ_ASSERT(std::isfinite(notBefore) && std::isfinite(notAfter));
  corvix::ReminderFlags flags;
  // A week of checks every half hour: the flags only ever turn on, and out of validity always shows
  // the reminder.
  for (int tick = 0; tick < 336; ++tick) {
    const corvix::ExpiryCheck check = corvix::CheckExpiry(now + tick / 48.0, notBefore, notAfter, flags);
    FUZZ_ASSERT(!flags.shown15 || check.flags.shown15);
    FUZZ_ASSERT(!flags.shown60 || check.flags.shown60);
    FUZZ_ASSERT(!flags.shown1440 || check.flags.shown1440);
    FUZZ_ASSERT(!flags.shown2880 || check.flags.shown2880);
    if (check.outOfValidity) FUZZ_ASSERT(check.showReminder);
    flags = check.flags;
  }
  (void)corvix::IsMidnight(notAfter);
  return 0;
}
