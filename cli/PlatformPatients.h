// moxfremd platform VERB for the platform's patients: enrolment and
// identification (PlatformPatients.cpp), remote patients, physicians and the
// booking configuration (PlatformSync.cpp).
#pragma once
#include <string>
#include <vector>

namespace cli {

// The forms, " | " between them (as every usage of the CLI).
inline constexpr const char* kPlatformPatientsUsage =
    "patient-status PATNR | feature-status (PATNR|--uid UID...) [--feature NAME] | enroll PATNR [--feature NAME] | "
    "identify PATNR [--institution UID] [--hide-consent] | unidentify PATNR [--institution UID] | "
    "identify-all PATNR | unidentify-all PATNR | carry-identifications | patient-info PATNR | "
    "sync [--patient KEY] [--new] [--full] [--since YYYYMMDD] | update-patient KEY [--status new|change|delete] | "
    "pending | physician KEY | booking-config [--synchronous] | admin-settings | "
    "finished [--joined] [--booking] [--patients]";

// True when args[0] is one of these verbs; `rc` is then the exit code.
bool RunPlatformPatients(const std::vector<std::string>& args, int& rc);
bool RunPlatformSync(const std::vector<std::string>& args, int& rc);

}  // namespace cli
