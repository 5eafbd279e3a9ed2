// `moxfremd doctor`: the test CA and the cards of the stand-in telematics
// module: certificates present and valid today, private keys the user's own.
#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "compat/Doctor.h"
#include "compat/posix/AtomicFile.h"
#include "ebz/EbzKarten.h"
#include "support/Clock.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;
using compat::DoctorFinding;

// A certificate ending sooner than this is worth renewing now.
constexpr int kWarnDays = 30;
constexpr const char* kRenewFix = "delete the file and run 'moxfremd init' on this root to make it again";

using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Time = std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)>;

Cert ReadCert(const fs::path& file) {
  auto text = compat::posix::ReadWholeFile(file);
  if (!text) return {nullptr, X509_free};
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())), BIO_free);
  return {bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free};
}

DoctorFinding CheckCertificate(const std::string& what, const fs::path& file, const ASN1_TIME* now) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return compat::DoctorFail(what + " is missing (" + compat::DoctorText(file.string()) + ")", "run 'moxfremd init' on this root");
  Cert cert = ReadCert(file);
  if (!cert) return compat::DoctorFail(what + " is no certificate (" + compat::DoctorText(file.string()) + ")", kRenewFix);
  int days = 0, seconds = 0;
  if (ASN1_TIME_compare(X509_get0_notBefore(cert.get()), now) > 0)
    return compat::DoctorFail(what + " is not valid yet (" + compat::DoctorText(file.string()) + ")", "check the workstation's clock");
  if (ASN1_TIME_diff(&days, &seconds, now, X509_get0_notAfter(cert.get())) != 1)
    return compat::DoctorFail(what + " has an unreadable end date (" + compat::DoctorText(file.string()) + ")", kRenewFix);
  if (days < 0 || (days == 0 && seconds <= 0))
    return compat::DoctorFail(what + " has expired (" + compat::DoctorText(file.string()) + ")", kRenewFix);
  if (days < kWarnDays)
    return compat::DoctorWarn(what + " expires in " + std::to_string(days) + " day(s) (" + compat::DoctorText(file.string()) + ")", kRenewFix);
  return compat::DoctorOk(what + " valid for " + std::to_string(days) + " more days");
}

std::vector<DoctorFinding> CheckCertificates() {
  Time now(ASN1_TIME_new(), ASN1_TIME_free);
  const std::string text = support::Now().Text() + "Z";
  if (!now || ASN1_TIME_set_string(now.get(), text.c_str()) != 1)
    return {compat::DoctorFail("cannot read today's date " + text, "check the workstation's clock")};
  std::vector<DoctorFinding> out{CheckCertificate("the test CA", TestCaFile(), now.get())};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CardFolder(), ec))
    if (entry.path().extension() == ".pem" && entry.path().stem() != "test-ca")
      out.push_back(CheckCertificate("the card " + compat::DoctorText(entry.path().stem().string()), entry.path(), now.get()));
  return out;
}

std::vector<DoctorFinding> CheckKeys() {
  std::vector<DoctorFinding> out{compat::CheckOwnerOnly("the card folder", CardFolder())};
  if (out.front().level != compat::DoctorLevel::Ok) return out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CardFolder(), ec))
    if (entry.path().extension() == ".key")
      out.push_back(compat::CheckOwnerOnly("the private key " + compat::DoctorText(entry.path().filename().string()), entry.path()));
  if (out.size() == 1)
    out.push_back(compat::DoctorFail("no card keys in " + compat::DoctorText(CardFolder().string()), "run 'moxfremd init' on this root"));
  return out;
}

const compat::DoctorCheckRegistrar g_certificates("ebz", "certificates", CheckCertificates);
const compat::DoctorCheckRegistrar g_keys("ebz", "keys", CheckKeys);

}  // namespace
}  // namespace ebz
