/*
 * Builds EC keys and X.509 certificates in memory with libcrypto and writes them out as PEM.
 * MakeCertificate fills in what a CA and a server certificate share; the TestCa constructor and
 * Issue then add the extensions for their role and call Sign, which has to come last because the
 * signature covers everything set before it. The CA's key and certificate stay in TestCa::Impl,
 * and that key signs whatever Issue makes.
 */
#include "support/test_certificates.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace test_support {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  char reason[256] = "";
  // Takes the oldest entry of this thread's OpenSSL error queue; the text is cut to fit and stays
  // null-terminated.
  ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
  throw std::runtime_error("test certificates: " + what + ": " + reason);
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) Fail("cannot make a key");
  return key;
}

// `value` uses OpenSSL's configuration syntax. Some values are computed from the certificates:
// "hash" needs the public key of `cert`, and "keyid" the subject key identifier of `issuer`, so
// those must be set already.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) Fail("bad extension " + value);
  // X509_add_ext stores a copy, so `ext` is freed here whether or not it was added; -1 appends.
  bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  if (!added) Fail("cannot add extension " + value);
}

// A certificate for `key` named `common_name`; self-signed when issuer is null.
Cert MakeCertificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key,
                     long valid_from, long valid_to) {
  static std::atomic<long> serial{1};
  Cert cert(X509_new());
  if (!cert) Fail("cannot make a certificate");
  X509* c = cert.get();
  // Versions count from zero: 2 means X.509 v3, the first with extensions.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
  X509_gmtime_adj(X509_getm_notBefore(c), valid_from);
  X509_gmtime_adj(X509_getm_notAfter(c), valid_to);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  // Without an issuer the certificate's own subject is copied, so the name must be filled in
  // first.
  X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : c;
  AddExtension(c, signer, NID_subject_key_identifier, "hash");
  if (issuer) AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
  return cert;
}

void Sign(X509* cert, EVP_PKEY* key) {
  if (X509_sign(cert, key, EVP_sha256()) == 0) Fail("cannot sign");
}

template <class Write>
void WritePem(const std::filesystem::path& file, Write write) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("test certificates: cannot write " + file.string());
  bool ok = write(f) == 1;
  // fclose stands first so that the file is closed even after a failed write, and a failed flush
  // counts as a failure.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) Fail("cannot write " + file.string());
}

}  // namespace

struct TestCa::Impl {
  Key key;
  Cert cert;
};

TestCa::TestCa(const std::string& common_name) : impl_(new Impl) {
  impl_->key = NewKey();
  impl_->cert = MakeCertificate(impl_->key.get(), common_name, nullptr, nullptr, -kDay, 365 * kDay);
  AddExtension(impl_->cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(impl_->cert.get(), impl_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  Sign(impl_->cert.get(), impl_->key.get());
}

TestCa::~TestCa() { delete impl_; }

void TestCa::WriteCertificate(const std::filesystem::path& file) const {
  WritePem(file, [&](FILE* f) { return PEM_write_X509(f, impl_->cert.get()); });
}

TlsIdentity TestCa::Issue(const std::filesystem::path& dir, const std::string& stem,
                          const std::vector<std::string>& names, long valid_from, long valid_to) const {
  Key key = NewKey();
  Cert cert = MakeCertificate(key.get(), stem, impl_->cert.get(), impl_->key.get(), valid_from, valid_to);
  AddExtension(cert.get(), impl_->cert.get(), NID_basic_constraints, "CA:FALSE");
  AddExtension(cert.get(), impl_->cert.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(cert.get(), impl_->cert.get(), NID_ext_key_usage, "serverAuth");
  std::string alt;
  for (const std::string& n : names) alt += (alt.empty() ? "" : ",") + n;
  if (!alt.empty()) AddExtension(cert.get(), impl_->cert.get(), NID_subject_alt_name, alt);
  Sign(cert.get(), impl_->key.get());
  TlsIdentity id{dir / (stem + ".crt"), dir / (stem + ".key")};
  WritePem(id.certificate_file, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
  // The null cipher leaves the key unencrypted, so it loads without a passphrase.
  WritePem(id.key_file, [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return id;
}

}  // namespace test_support
