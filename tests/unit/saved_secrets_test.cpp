/*
 * Runs sample daemon output lines through ReadConnectingLine and checks which kind of secret
 * RefusedSecret derives from the verdict. The two calls are tested as a chain, so a change to how
 * a line is read can fail here as well as a change to the mapping.
 */
#include "saved_secrets.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

struct RefusalCase {
  const char* line;
  SecretKind refused;
};

// A failure line names what the daemon refused: only the key's complaints blame the pass phrase.
TEST(RefusedSecret, FollowsTheDaemonsFailureLine) {
  const RefusalCase cases[] = {
      {"Error: private key password verification failed", SecretKind::Passphrase},
      {"TLS Error: Need PEM pass phrase for private key", SecretKind::Passphrase},
      {"error:06065064:digital envelope routines:EVP_DecryptFinal:bad decrypt", SecretKind::Passphrase},
      {"error:23076071:PKCS12 routines:PKCS12_parse:mac verify failure", SecretKind::Passphrase},
      {"AUTH: Received control message: AUTH_FAILED", SecretKind::AuthPassword},
      {"AUTH: Received control message: AUTH_FAILED,bad user", SecretKind::AuthPassword},
      {"Received AUTH_FAILED control message", SecretKind::AuthPassword},
      {"ERROR: Auth username is empty", SecretKind::AuthPassword},
  };
  for (const RefusalCase& c : cases) {
    // The second argument is the same for every row and occurs in none of the lines.
    const ConnectingLineVerdict verdict = ReadConnectingLine(c.line, "Initialization Sequence Completed");
    EXPECT_EQ(RefusedSecret(verdict), c.refused) << c.line;
  }
}

}  // namespace
}  // namespace corvix
