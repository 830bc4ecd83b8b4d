#include "saved_secrets.h"

namespace corvix {

const char* SecretValueName(SecretKind kind) {
  return kind == SecretKind::Passphrase ? kPassphraseValue : kAuthPasswordValue;
}

SecretKind RefusedSecret(const ConnectingLineVerdict& verdict) {
  return verdict.keyPasswordReason || verdict.keyPasswordSummary ? SecretKind::Passphrase : SecretKind::AuthPassword;
}

}  // namespace corvix
