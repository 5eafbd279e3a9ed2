// `moxfremd init`: the test CA and the signature cards of the stand-in
// telematics module (EC P-256 keys, X.509 certificates signed by the CA), on
// OpenSSL: the module libmoxcards.so (ebz/EbzCardsModule.h).
#include "ebz/EbzKarten.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <openssl/err.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "ebz/EbzCardsModule.h"
#include "ebz/EbzNamespaces.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Builds an Io error whose text ends with the oldest code in OpenSSL's thread error queue. It must
// therefore be called right after the failing call; the code is 0 when the queue is empty.
support::Error SslError(const std::string& what) {
  return support::MakeError(support::Errc::Io, what + ": OpenSSL error " + std::to_string(ERR_get_error()));
}

// Builds one X.509v3 extension from an OpenSSL config string such as "critical,CA:TRUE" and
// appends it to the certificate. The context names issuer and subject, so values like "hash" can
// be computed from the certificate. The temporary extension is freed whether or not appending
// succeeded.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key` named `commonName`, issued by issuer/issuerKey (itself when null).
Cert Issue(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey) {
  Cert cert(X509_new(), X509_free);
  unsigned char serial[8];
  // Eight random bytes form the serial. A failed allocation or a failed random source returns an
  // empty certificate.
  if (!cert || RAND_bytes(serial, sizeof serial) != 1) return {nullptr, X509_free};
  // Clearing the top bit keeps the big-endian value below 2^63. The serial thus stays a positive
  // INTEGER of at most eight content bytes, with no leading zero byte.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  // A failed conversion is only recorded in ok here. It is rejected by the long condition below,
  // after bn has already been freed.
  const bool ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_NAME* name = X509_get_subject_name(cert.get());
  // The subject is O "moxfremd Test-TI" plus the given CN.
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("moxfremd Test-TI"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // With no issuer the certificate signs itself: its own subject becomes the issuer name and key
  // signs it. That is why the subject must already be set above.
  const bool self = issuer == nullptr;
  X509* signer = self ? cert.get() : issuer;
  // The steps run left to right and stop at the first failure. The public key is set before the
  // subject key identifier because "hash" is computed from it. Version 2 means X.509 v3. Validity
  // starts one day (86400 s) back and runs 20 × 365 × 86400 = 630,720,000 s, about twenty years.
  // The CA gets CA:TRUE with certificate and CRL signing; a card gets CA:FALSE with digital
  // signature and non-repudiation.
  if (!ok || X509_set_version(cert.get(), 2) != 1 || !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 86400) || X509_set_pubkey(cert.get(), key) != 1 ||
      X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1 ||
      !AddExtension(cert.get(), signer, NID_basic_constraints, self ? "critical,CA:TRUE" : "critical,CA:FALSE") ||
      !AddExtension(cert.get(), signer, NID_key_usage,
                    self ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,nonRepudiation") ||
      !AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") ||
      X509_sign(cert.get(), self ? key : issuerKey, EVP_sha256()) <= 0)
    return {nullptr, X509_free};
  return cert;
}

// Runs a PEM writer into a memory BIO and copies what it produced. A writer that does not return
// 1, or writes nothing, yields "", which callers treat as an encoding failure.
std::string Pem(const std::function<int(BIO*)>& write) {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || write(bio.get()) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

support::Status WriteKeyPair(const fs::path& stem, EVP_PKEY* key, X509* cert) {
  const std::string keyPem = Pem([key](BIO* b) {
    return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  const std::string certPem = Pem([cert](BIO* b) { return PEM_write_bio_X509(b, cert); });
  // Both encodings are made before any file is written, so a failure here leaves the existing pair
  // untouched.
  if (keyPem.empty() || certPem.empty()) return SslError("cannot encode " + stem.string());
  fs::path keyFile = stem, certFile = stem;
  keyFile += ".key";
  certFile += ".pem";
  // The key is written first, synced to disk and readable by the owner only; if that fails, the
  // certificate is not written. If the key succeeds but the certificate fails, the new key no
  // longer matches the old certificate. The next run sees that mismatch and issues the pair again.
  if (auto st = compat::posix::WriteFileAtomic(keyFile, keyPem, compat::posix::SyncToDisk::Yes,
                                               compat::posix::FileAccess::OwnerOnly);
      !st)
    return st;
  return compat::posix::WriteFileAtomic(certFile, certPem);
}

// Every failure, from reading the file to parsing the PEM, yields an empty pointer, so callers
// cannot tell a missing file from a damaged one.
Key ReadKey(const fs::path& file) {
  auto text = compat::posix::ReadWholeFile(file, 1 << 20);
  if (!text) return {nullptr, EVP_PKEY_free};
  Bio bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())), BIO_free);
  return {bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free};
}

// Same as ReadKey, for a certificate.
Cert ReadCert(const fs::path& file) {
  auto text = compat::posix::ReadWholeFile(file, 1 << 20);
  if (!text) return {nullptr, X509_free};
  Bio bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())), BIO_free);
  return {bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free};
}

// A fresh EC key on the P-256 curve; empty on failure.
Key NewKey() { return {EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free}; }

// The CA's key and certificate; made (and the certificate published) when either is missing.
support::Result<std::pair<Key, Cert>> LoadOrMakeCa() {
  // The key is read from the card folder, but the certificate from its published copy. A deleted
  // or replaced published certificate therefore also makes a new CA.
  const fs::path caKey = CardFolder() / "test-ca.key";
  Key key = ReadKey(caKey);
  Cert cert = ReadCert(TestCaFile());
  if (key && cert && X509_check_private_key(cert.get(), key.get()) == 1)
    return std::pair<Key, Cert>{std::move(key), std::move(cert)};
  // A new CA replaces both files. Every existing card then fails the signature check in
  // CardIsCurrent and is issued again by IssueTestCards.
  key = NewKey();
  if (!key) return SslError("cannot make the test CA key");
  cert = Issue(key.get(), "moxfremd Test-CA", nullptr, nullptr);
  if (!cert) return SslError("cannot make the test CA certificate");
  fs::path stem = CardFolder() / "test-ca";
  if (auto st = WriteKeyPair(stem, key.get(), cert.get()); !st) return st.error();
  // The published copy is made only after the pair is written. ec ends up holding the result of
  // copy_file alone, because a directory that could not be made also makes the copy fail.
  std::error_code ec;
  fs::create_directories(TestCaFile().parent_path(), ec);
  fs::copy_file(CardFolder() / "test-ca.pem", TestCaFile(), fs::copy_options::overwrite_existing, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot write " + TestCaFile().string() + ": " + ec.message());
  return std::pair<Key, Cert>{std::move(key), std::move(cert)};
}

// A card whose certificate still matches its key and the CA is kept.
bool CardIsCurrent(const std::string& holder, X509* ca) {
  // A card's files are <holder>.key and <holder>.pem in the card folder.
  Key key = ReadKey(CardFolder() / (holder + ".key"));
  Cert cert = ReadCert(CardFolder() / (holder + ".pem"));
  if (!key || !cert || X509_check_private_key(cert.get(), key.get()) != 1) return false;
  Key caPub(X509_get_pubkey(ca), EVP_PKEY_free);
  // The certificate must carry a valid signature by the current CA key. Validity dates are not
  // checked here, so an expired card is kept.
  return caPub && X509_verify(cert.get(), caPub.get()) == 1;
}

}  // namespace

support::Status IssueTestCards(const std::vector<std::string>& holders) {
  std::error_code ec;
  fs::create_directories(CardFolder(), ec);
  // The card folder is set to owner read, write and search only, replacing any other bits. Errors
  // are not returned here; a folder that cannot be made shows up as a failed write below.
  fs::permissions(CardFolder(), fs::perms::owner_all, fs::perm_options::replace, ec);
  auto ca = LoadOrMakeCa();
  if (!ca) return ca.error();
  // The practice card "SMCB" always comes first, then the holders in the given order. A repeated
  // name is issued only once, because its second turn finds the card just written current.
  std::vector<std::string> all{kPracticeCard};
  all.insert(all.end(), holders.begin(), holders.end());
  for (const auto& holder : all) {
    // An invalid name stops the run, and cards issued before it stay written.
    if (!IsCardHolderName(holder)) return support::MakeError(support::Errc::InvalidArgument, "card holder name " + holder);
    if (CardIsCurrent(holder, ca->second.get())) continue;
    Key key = NewKey();
    // The practice card gets CN "SMC-B Praxis" and a holder gets "HBA <holder>", for example "HBA
    // Z017"; both are signed with the CA key.
    Cert cert = key ? Issue(key.get(), holder == kPracticeCard ? "SMC-B Praxis" : "HBA " + holder, ca->second.get(),
                            ca->first.get())
                    : Cert(nullptr, X509_free);
    if (!cert) return SslError("cannot make the card " + holder);
    if (auto st = WriteKeyPair(CardFolder() / holder, key.get(), cert.get()); !st) return st;
  }
  return {};
}

CertificateSpan CertificateSpanOf(const std::string& pem, const std::string& nowUtc) {
  using Time = std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)>;
  CertificateSpan span;
  Time now(ASN1_TIME_new(), ASN1_TIME_free);
  // now is parsed as an ASN.1 time string. A string that OpenSSL rejects gives BadClock before the
  // certificate is looked at.
  if (!now || ASN1_TIME_set_string(now.get(), nowUtc.c_str()) != 1) {
    span.state = CertificateSpan::State::BadClock;
    return span;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Cert cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
  // An unparsable PEM returns the span as default-constructed, the same value the doctor uses when
  // it cannot read the file.
  if (!cert) return span;
  if (ASN1_TIME_compare(X509_get0_notBefore(cert.get()), now.get()) > 0) {
    span.state = CertificateSpan::State::NotYetValid;
    return span;
  }
  // days and seconds run from now to notAfter and are negative once the end has passed. For
  // example, an end 2 days and 1 hour ahead gives days 2 and seconds 3600.
  if (ASN1_TIME_diff(&span.days, &span.seconds, now.get(), X509_get0_notAfter(cert.get())) != 1) {
    span.state = CertificateSpan::State::NoEndDate;
    return span;
  }
  // Valid only means the dates could be read. Whether the end has passed is left to the caller,
  // which decides from days and seconds.
  span.state = CertificateSpan::State::Valid;
  return span;
}

}  // namespace ebz

namespace {
// The exported table; callers reach its two functions as issue and span.
const ebz::CardsModule kTable{&ebz::IssueTestCards, &ebz::CertificateSpanOf};
}

// C linkage and default visibility keep the symbol unmangled and exported, so it can be found by
// name in the shared library. It returns the address of the static table, which lives as long as
// the library stays loaded.
extern "C" __attribute__((visibility("default"))) const void* MoxCardsModule() { return &kTable; }
