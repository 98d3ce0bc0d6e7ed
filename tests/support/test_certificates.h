#pragma once
// Certificates for the tests of secure requests, made with OpenSSL's libcrypto at test time:
// a certificate authority and the server certificates it issues (EC P-256 keys, SHA-256
// signatures), written as PEM files.
//
//   test_support::TestCa ca("Test CA");
//   ca.WriteCertificate(dir / "ca.pem");                  // what the client is told to trust
//   auto id = ca.Issue(dir, "server", {"IP:127.0.0.1"});  // server.crt + server.key
//   auto old = ca.Issue(dir, "old", {"IP:127.0.0.1"}, -2 * kDay, -kDay);  // expired
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A certificate and its private key as PEM files: what a TLS server presents.
struct TlsIdentity {
  std::filesystem::path certificate_file;
  std::filesystem::path key_file;
};

inline constexpr long kDay = 24 * 60 * 60;

class TestCa {
 public:
  // A new key and a self-signed CA certificate with this common name, valid from a day ago
  // for a year. Throws std::runtime_error when OpenSSL fails.
  explicit TestCa(const std::string& common_name);
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  void WriteCertificate(const std::filesystem::path& file) const;

  // A server certificate for the subject alternative names `names` ("IP:127.0.0.1",
  // "DNS:localhost"), signed by this CA and valid from now + valid_from to now + valid_to
  // seconds; written, with a new key, to dir/stem.crt and dir/stem.key.
  TlsIdentity Issue(const std::filesystem::path& dir, const std::string& stem, const std::vector<std::string>& names,
                    long valid_from = -kDay, long valid_to = 30 * kDay) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace test_support
