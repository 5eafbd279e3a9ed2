// moxfremd vddsmedia programs | take PATNR [--select] | showall PATNR | show PICTURE
#include <iostream>

#include "Command.h"
#include "host/records/KtDatabase.h"
#include "imaging/vddsmedia/TransferFile.h"
#include "moxfremd/VddsMedia.h"
#include "support/CodePage.h"

namespace {

constexpr const char* kUsage = "vddsmedia programs | take PATNR [--select] | showall PATNR | show PICTURE";

// The vendor fields arrive already in the ANSI code page, so unlike the SIDEXIS columns they only
// go through LineField for escaping, with no conversion here.
std::string Out(const std::string& ansi) { return cli::LineField(ansi); }

// The database must be open before the patient lookup; kExitOk means media now holds the patient's
// block, and any other value is the exit code the caller should return.
int WithPatient(const std::string& patNr, CVddsMedia& media) {
  if (!cli::OpenPracticeDatabase("vddsmedia")) return cli::kExitFailed;
  if (!imaging::FillPatientBlock(media, support::Utf8ToAnsi(patNr)))
    return cli::Failure("vddsmedia: no patient " + patNr);
  return cli::kExitOk;
}

int RunVddsMedia(const std::vector<std::string>& args) {
  if (args.empty()) return cli::UsageError(std::string("usage: ") + kUsage);
  const std::string& sub = args[0];
  // Listing needs neither the database nor a patient: one key-and-name line per program, then a
  // closing "archive=yes" or "archive=no" line.
  if (sub == "programs" && args.size() == 1) {
    CVddsMedia media;
    std::vector<CVddsProgList> programs;
    media.FillProgVector(programs);
    for (const auto& p : programs) std::cout << Out(p.m_Key) << "\t" << Out(p.m_Name) << "\n";
    std::cout << "archive=" << (media.IsArchivInstalled() ? "yes" : "no") << "\n";
    return cli::kExitOk;
  }
  if (sub == "take" && (args.size() == 2 || (args.size() == 3 && args[2] == "--select"))) {
    CVddsMedia media;
    if (int rc = WithPatient(args[1], media); rc != cli::kExitOk) return rc;
    // With "--select" as the third word TakePicture gets true; the raw result is printed first,
    // then one tab-separated line per result, and a negative result still prints both before exit
    // 1.
    int result = media.TakePicture(args.size() == 3);
    std::cout << result << "\n";
    for (const auto& m : media.m_results)
      std::cout << Out(m.m_MMOID) << "\t" << Out(m.m_DATE) << "\t" << Out(m.m_TYPE) << "\t" << Out(m.m_TEETH) << "\t"
                << Out(m.m_COMMENT) << "\n";
    return result < 0 ? cli::Failure("vddsmedia: the archive program could not be started") : cli::kExitOk;
  }
  if (sub == "showall" && args.size() == 2) {
    CVddsMedia media;
    if (int rc = WithPatient(args[1], media); rc != cli::kExitOk) return rc;
    media.ShowAll();
    return cli::kExitOk;
  }
  if (sub == "show" && args.size() == 2) {
    CVddsMedia media;
    // The temporary ANSI string lives to the end of the full expression, so its c_str stays valid
    // for the whole call; this form always exits 0.
    media.ShowPicture(nullptr, support::Utf8ToAnsi(args[1]).c_str());
    return cli::kExitOk;
  }
  return cli::UsageError(std::string("usage: ") + kUsage);
}

}  // namespace

MOX_CLI_COMMAND("vddsmedia", "vddsmedia programs|take PATNR [--select]|showall PATNR|show PICTURE", RunVddsMedia);
