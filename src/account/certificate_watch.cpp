// The certificate-expiry watch: the dates of the watched connection's certificate and the reminder.
#include "controller.h"

namespace corvix {

bool TController::ReadCertificateDates() { return false; }

void TController::ExpiryTimerTick() {}

void TController::ShowExpirationReminder() {}

}  // namespace corvix
