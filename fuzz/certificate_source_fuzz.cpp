// Configurations of any text: where the client certificate is found, the path it resolves to, and the
// first armoured certificate of whatever text comes out.
#include "certificate_source.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string folder = input.Text();
  const std::string config = input.Rest();
  const corvix::ConfigCertificate found = corvix::FindConfigCertificate(config);
  FUZZ_ASSERT(found.text.size() <= config.size());
  if (found.kind == corvix::CertificateSourceKind::None) FUZZ_ASSERT(found.text.empty());
  if (found.kind == corvix::CertificateSourceKind::File) {
    FUZZ_ASSERT(!found.text.empty());
    FUZZ_ASSERT(corvix::ResolveConfigPath(folder, found.text).size() >= found.text.size());
  }
  const bool inlineText = found.kind == corvix::CertificateSourceKind::Inline;
  const std::string_view pem = corvix::FirstPemCertificate(inlineText ? found.text : config);
  if (!pem.empty()) {
    FUZZ_ASSERT(pem.substr(0, 27) == "-----BEGIN CERTIFICATE-----");
    FUZZ_ASSERT(pem.substr(pem.size() - 25) == "-----END CERTIFICATE-----");
  }
  return 0;
}
