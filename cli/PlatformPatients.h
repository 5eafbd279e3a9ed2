// moxfremd platform VERB for the platform's patients: enrolment and
// identification (PlatformPatients.cpp), remote patients, physicians and the
// booking configuration (PlatformSync.cpp).
#pragma once
#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kPlatformPatientsUsage =
    "\n    platform patient-status PATNR | feature-status (PATNR | --uid UID...) [--feature NAME]"
    "\n    platform enroll PATNR [--feature NAME]           enrols and stores qlpatientuid= and qlpatientnumber="
    "\n    platform identify PATNR [--institution UID] [--hide-consent] | unidentify PATNR [--institution UID]"
    "\n    platform identify-all PATNR | unidentify-all PATNR | carry-identifications | patient-info PATNR"
    "\n    platform sync [--patient KEY] [--new] [--full] [--since YYYYMMDD]   bulk export of remote patients"
    "\n    platform update-patient KEY [--status new|change|delete] | pending   single update, the queued ones"
    "\n    platform physician KEY | booking-config [--synchronous] | admin-settings"
    "\n    platform finished [--joined] [--booking] [--patients]";

// True when args[0] is one of these verbs; `rc` is then the exit code.
bool RunPlatformPatients(const std::vector<std::string>& args, int& rc);
bool RunPlatformSync(const std::vector<std::string>& args, int& rc);

}  // namespace cli
