// moxfremd platform patient-status|feature-status|enroll|identify|unidentify|
// identify-all|unidentify-all|carry-identifications|patient-info.
#include <iostream>

#include "Command.h"
#include "PlatformCommand.h"
#include "moxfremd/MoxQuilon.h"
#include "PlatformPatients.h"
#include "host/quilon/PatientMasterData.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "support/CodePage.h"

namespace cli {
namespace {

// A verb's words after the patient number: options with a value and flags.
struct Words {
  // Kept in the ANSI code page, as Parse converts it. It stays empty until a plain word is seen,
  // and a second plain word is refused.
  std::string patNr;
  // Filled in order by repeated --uid options; RunPlatformPatients lets only feature-status keep
  // any of them.
  std::vector<std::string> uids;
  std::string feature, institution;
  bool hideConsent = false;
};

// Starts at index 1 because args[0] is the verb, and converts option values and the patient number
// from UTF-8 to ANSI. On a problem it fills error and returns false, and w may then be partly
// filled.
bool Parse(const std::vector<std::string>& args, bool needPatient, Words& w, std::string& error) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the word after the option and moves i past it. When the option is the last word, the
    // comma expression sets error and yields false.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      into = support::Utf8ToAnsi(args[++i]);
      return true;
    };
    if (a == "--feature" || a == "--institution") {
      if (!value(a == "--feature" ? w.feature : w.institution)) return false;
    } else if (a == "--uid") {
      std::string uid;
      if (!value(uid)) return false;
      w.uids.push_back(uid);
    } else if (a == "--hide-consent") {
      w.hideConsent = true;
    } else if (a.rfind("--", 0) == 0 || !w.patNr.empty()) {
      return error = "unexpected '" + a + "'", false;
    } else {
      w.patNr = support::Utf8ToAnsi(a);
    }
  }
  // Checked after the loop, so options may come before or after the number.
  if (needPatient && w.patNr.empty()) return error = "needs a patient number", false;
  return true;
}

// An empty name means no --feature was given and maps to eQlFeatureNone. Only a name the decoder
// reports as unknown fails.
bool Feature(const std::string& name, QuilonFeatureId& feature) {
  feature = name.empty() ? eQlFeatureNone : CMoxQuilon::DecodeFeatureId(name);
  return feature != eQlFeatureUnknown;
}

// The patient record; a missing one is the caller's error message.
bool ReadPatient(const std::string& verb, const std::string& patNr, CZPat& pat, int& rc) {
  // On a miss, rc gets the failure code and the caller returns at once.
  if (pat.GetByPatNr(patNr) == kKtOk) return true;
  rc = Failure("platform " + verb + ": no patient '" + support::AnsiToUtf8(patNr) + "'");
  return false;
}

// An empty m_QuilonUID means the patient has no platform UID yet, and every verb handled after
// enroll needs one.
bool NeedUid(const std::string& verb, const CZPat& pat, int& rc) {
  if (!pat.m_QuilonUID.empty()) return true;
  rc = Failure("platform " + verb + ": patient '" + support::AnsiToUtf8(pat.m_PatNr) +
               "' is not enrolled (platform enroll PATNR)");
  return false;
}

int PatientStatus(CMoxQuilon& q, const CZPat& pat) {
  QuilonNetworkStatus status = eQlStatusUnknown;
  std::string info;
  // The fields are printed whether or not the call succeeded, starting from eQlStatusUnknown;
  // platform::Report then turns error into the exit code.
  SQuilonError error = q.GetPatientNetworkStatus(pat.m_QuilonUID, status, info);
  std::cout << "qlpatientuid=" << LineField(pat.m_QuilonUID) << "\nstatus=" << QuilonStatusWord(status)
            << "\ninfotext=" << LineField(info) << "\n";
  return platform::Report(error);
}

int FeatureStatus(CMoxQuilon& q, const Words& w, QuilonFeatureId feature) {
  CPatientFeatureStatusList list;
  // RunPlatformPatients lets exactly one of w.patNr and w.uids be set. One tab-separated line is
  // printed per returned entry, even when error is set.
  SQuilonError error = q.GetFeatureStatusOfPatients(w.patNr, w.uids, feature, list);
  auto b = [](bool v) { return v ? "true" : "false"; };
  for (const auto& s : list)
    std::cout << LineField(s.m_QlPatientUid) << "\t" << QuilonStatusWord(s.m_Status) << "\treadallowed=" << b(s.m_ReadAllowed)
              << "\tidentified=" << b(s.m_Identified) << "\twriteallowed=" << b(s.m_WriteAllowed)
              << "\tpaperprintrequired=" << b(s.m_PaperPrintRequired) << "\n";
  return platform::Report(error);
}

int Enroll(CMoxQuilon& q, CZPat& pat, QuilonFeatureId feature) {
  // The stored UID and number are passed in so the platform call sees any existing enrolment; the
  // call may replace them.
  std::string uid = pat.m_QuilonUID, number = pat.m_QuilonNr;
  if (SQuilonError error = q.EnrollPatient(pat.m_PatNr, feature, uid, number); !error.IsOK())
    return platform::Report(error);
  // Written to the record only after a successful call, so later verbs find the UID through
  // NeedUid.
  pat.m_QuilonUID = uid, pat.m_QuilonNr = number;
  if (pat.Rewrite() != kKtOk)
    return Failure("platform enroll: cannot store the patient's platform UID: " + pat.LastError());
  std::cout << "qlpatientuid=" << LineField(uid) << "\nqlpatientnumber=" << LineField(number) << "\n";
  return kExitOk;
}

int PatientInfo(CMoxQuilon& q, const CZPat& pat) {
  SPatientMasterData data;
  SQuilonError error = q.GetPatientInfo(pat.m_QuilonUID, data);
  // Unlike PatientStatus, nothing is printed when the call fails.
  if (!error.IsOK()) return platform::Report(error);
  std::cout << "firstname=" << LineField(data.m_FirstName) << "\nlastname=" << LineField(data.m_LastName)
            << "\ndayofbirth=" << LineField(data.m_DayOfBirth) << "\nstreetname=" << LineField(data.m_StreetName)
            << "\nstreetflatnumber=" << LineField(data.m_StreetFlatNumber)
            << "\npostalcode=" << LineField(data.m_PostalCode) << "\ncity=" << LineField(data.m_City)
            << "\nemailaddress=" << LineField(data.m_EmailAddress)
            << "\nqlpatientnumber=" << LineField(data.m_QlPatientNumber) << "\n";
  return kExitOk;
}

}  // namespace

// Words not in this list go to RunPlatformSync, and a false result comes only from there.
// Otherwise the result is true with rc set.
bool RunPlatformPatients(const std::vector<std::string>& args, int& rc) {
  static const std::vector<std::string> verbs = {"patient-status", "feature-status", "enroll", "identify",
                                                 "unidentify", "identify-all", "unidentify-all",
                                                 "carry-identifications", "patient-info"};
  const std::string verb = args.empty() ? "" : args[0];
  if (std::find(verbs.begin(), verbs.end(), verb) == verbs.end()) return RunPlatformSync(args, rc);
  Words w;
  std::string error;
  // carry-identifications acts on all patients and takes no words. feature-status may name
  // patients by --uid instead of a number. So neither verb asks Parse for a patient number.
  const bool none = verb == "carry-identifications";
  const bool uidsAllowed = verb == "feature-status";
  if (!Parse(args, !none && !uidsAllowed, w, error)) return rc = UsageError("platform " + verb + ": " + error), true;
  // Each option is tied to its verbs. For feature-status exactly one of the patient number and
  // --uid must be given: with both or with neither, patNr.empty() equals uids.empty() and the call
  // is refused.
  if ((none && !w.patNr.empty()) || (!uidsAllowed && !w.uids.empty()) ||
      (uidsAllowed && w.patNr.empty() == w.uids.empty()) ||
      (!w.feature.empty() && verb != "enroll" && verb != "feature-status") ||
      (!w.institution.empty() && verb != "identify" && verb != "unidentify") ||
      (w.hideConsent && verb != "identify"))
    return rc = UsageError("platform " + verb + ": wrong arguments (see moxfremd platform --help)"), true;
  QuilonFeatureId feature = eQlFeatureNone;
  // Checked before connecting, so an unknown feature name fails without contacting the platform.
  if (!Feature(w.feature, feature))
    return rc = UsageError("platform " + verb + ": unknown feature '" + support::AnsiToUtf8(w.feature) + "'"), true;

  CMoxQuilon q;
  if (!platform::Connector(q, verb.c_str())) return rc = kExitFailed, true;
  // Needs no patient record, so it runs before the database read.
  if (none) return rc = platform::Report(q.SetAllPatientIdentified()), true;
  CZPat pat(dbDatabase);
  // Skipped when feature-status names patients only by --uid. pat then stays unread, which is fine
  // because FeatureStatus reads only w.
  if (!w.patNr.empty() && !ReadPatient(verb, w.patNr, pat, rc)) return true;
  if (verb == "feature-status") return rc = FeatureStatus(q, w, feature), true;
  // Runs before NeedUid because enrolment is what creates the UID.
  if (verb == "enroll") return rc = Enroll(q, pat, feature), true;
  if (!NeedUid(verb, pat, rc)) return true;
  if (verb == "patient-status") return rc = PatientStatus(q, pat), true;
  if (verb == "patient-info") return rc = PatientInfo(q, pat), true;
  SQuilonError result;
  bool identified = false;
  // Only identify, unidentify, identify-all and unidentify-all reach this point, so the final else
  // is unidentify-all.
  if (verb == "identify") {
    result = q.SetPatientIdentified(pat.m_PatNr, pat.m_QuilonUID, w.institution, w.hideConsent, identified);
  } else if (verb == "unidentify") {
    // Without --institution the practice's own institution is meant.
    result = q.UndoPatientIdentified(pat.m_QuilonUID, w.institution.empty() ? q.m_InstitutionUID : w.institution);
  } else if (verb == "identify-all") {
    result = q.SetPatientIdentifiedAll(pat.m_PatNr, pat.m_QuilonUID);
  } else {
    result = q.UndoPatientIdentifiedAll(pat.m_QuilonUID);
  }
  // Output appears only on success. identify prints the flag the platform returned; the other
  // three print done=true.
  if (result.IsOK() && verb == "identify") std::cout << "identified=" << (identified ? "true" : "false") << "\n";
  else if (result.IsOK()) std::cout << "done=true\n";
  return rc = platform::Report(result), true;
}

}  // namespace cli
