// `moxfremd doctor`: the test CA and the cards of the stand-in telematics
// module: certificates present and valid today, private keys the user's own.
#include <filesystem>
#include <vector>

#include "compat/Doctor.h"
#include "compat/posix/AtomicFile.h"
#include "ebz/EbzCardsModule.h"
#include "ebz/EbzKarten.h"
#include "support/Clock.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;
using compat::DoctorFinding;

// A certificate ending sooner than this is worth renewing now.
constexpr int kWarnDays = 30;
// The remedy for a damaged or ageing certificate. Init issues a card again when its files are
// missing. When the CA certificate is missing, it makes a new CA, which replaces every card.
constexpr const char* kRenewFix = "delete the file and run 'moxfremd init' on this root to make it again";

using Span = CertificateSpan::State;

// One finding per certificate file. A missing file fails before anything is read; otherwise the
// module judges the text against now, and a failed read is passed on as a default span.
DoctorFinding CheckCertificate(const CardsModule& cards, const std::string& what, const fs::path& file,
                               const std::string& now) {
  std::error_code ec;
  const std::string where = " (" + compat::DoctorText(file.string()) + ")";
  if (!fs::exists(file, ec)) return compat::DoctorFail(what + " is missing" + where, "run 'moxfremd init' on this root");
  auto text = compat::posix::ReadWholeFile(file);
  const CertificateSpan span = text ? cards.span(*text, now) : CertificateSpan{};
  switch (span.state) {
    case Span::Unreadable: return compat::DoctorFail(what + " is no certificate" + where, kRenewFix);
    // BadClock means the module could not parse now; the file itself is not at fault.
    case Span::BadClock: return compat::DoctorFail("cannot read today's date " + now, "check the workstation's clock");
    case Span::NotYetValid: return compat::DoctorFail(what + " is not valid yet" + where, "check the workstation's clock");
    case Span::NoEndDate: return compat::DoctorFail(what + " has an unreadable end date" + where, kRenewFix);
    case Span::Valid: break;
  }
  // The end counts as passed when days is negative, or when days is zero and seconds is zero or
  // less, which includes an end at exactly now. Days 0 and seconds 3600 is still valid but warns
  // "expires in 0 day(s)".
  if (span.days < 0 || (span.days == 0 && span.seconds <= 0)) return compat::DoctorFail(what + " has expired" + where, kRenewFix);
  // Fewer than 30 whole days left gives a warning; 30 or more is Ok.
  if (span.days < kWarnDays)
    return compat::DoctorWarn(what + " expires in " + std::to_string(span.days) + " day(s)" + where, kRenewFix);
  return compat::DoctorOk(what + " valid for " + std::to_string(span.days) + " more days");
}

// The certificates are read by the card issuer's module, which holds the
// cryptography library: without it nothing can be said of them.
std::vector<DoctorFinding> CheckCertificates() {
  // Without the module, this single failure replaces every certificate check.
  auto cards = compat::ModuleTable<CardsModule>(kCardsModuleInfo);
  if (!cards) return {compat::DoctorFail(cards.error().message, "reinstall moxfremd or install the package it names")};
  // now is taken once, so all certificates are judged against the same instant; the "Z" marks it
  // as UTC.
  const std::string now = support::Now().Text() + "Z";
  std::vector<DoctorFinding> out{CheckCertificate(**cards, "the test CA", TestCaFile(), now)};
  std::error_code ec;
  // If the card folder cannot be listed, there are no card findings, only the CA's. test-ca.pem in
  // the card folder is skipped because the published copy was checked above. The findings follow
  // the order the file system lists the files in.
  for (const auto& entry : fs::directory_iterator(CardFolder(), ec))
    if (entry.path().extension() == ".pem" && entry.path().stem() != "test-ca")
      out.push_back(CheckCertificate(**cards, "the card " + compat::DoctorText(entry.path().stem().string()), entry.path(), now));
  return out;
}

std::vector<DoctorFinding> CheckKeys() {
  // The folder's own access is checked first; if that finding is not Ok, the key files are not
  // examined.
  std::vector<DoctorFinding> out{compat::CheckOwnerOnly("the card folder", CardFolder())};
  if (out.front().level != compat::DoctorLevel::Ok) return out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CardFolder(), ec))
    if (entry.path().extension() == ".key")
      out.push_back(compat::CheckOwnerOnly("the private key " + compat::DoctorText(entry.path().filename().string()), entry.path()));
  // A list holding only the folder finding means no .key file was found, test-ca.key included.
  if (out.size() == 1)
    out.push_back(compat::DoctorFail("no card keys in " + compat::DoctorText(CardFolder().string()), "run 'moxfremd init' on this root"));
  return out;
}

// Both checks are registered under "ebz" during static initialisation.
const compat::DoctorCheckRegistrar g_certificates("ebz", "certificates", CheckCertificates);
const compat::DoctorCheckRegistrar g_keys("ebz", "keys", CheckKeys);

}  // namespace
}  // namespace ebz
