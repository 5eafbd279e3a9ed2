// Print records and print files. A record is the user id (three characters)
// followed by a template, Base64-encoded by the SDK, in the first line of its
// file. The files are database-held: "<data path>fp\fp<id>1.fp" and "...2.fp"
// for the two fingers, every blank of the id written as "0".
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "fingerprint/GrFinger.h"

namespace fingerprint {

inline constexpr int kSameFingerScore = 30;  // enrolment: a score above is the same finger
inline constexpr int kMatchScore = 35;       // identification: a score above is a match
inline constexpr const char* kIdentifyUserId = "-1";

// Three characters, each a letter, digit or blank: the only ids whose file
// names stay inside the print folder and whose records read back.
bool IsValidUserId(const std::string& userId);

// "C:\Mox\Data\fp\fp" + id (blanks as "0") + finger ("1" or "2") + ".fp".
std::string PrintFileName(const std::string& userId, int finger);

// Base64(user id + template) through the SDK; false when the SDK refuses.
bool BuildPrintRecord(CGrFinger& sdk, const std::string& userId, const std::string& tpl, std::string& record);

struct PrintRecord {
  std::string userId;
  std::string tpl;
};

// The record in the first line of a print file's bytes; empty for anything
// that is not Base64, too long, or too short to hold an id and a template.
std::optional<PrintRecord> ReadPrintRecord(CGrFinger& sdk, std::string_view fileBytes);

// Goes through the print files ("fp\*.fp" under the data path, in name
// order) against the template prepared with sdk.IdentifyPrepare: the user id
// of the first file scoring above kMatchScore. Unreadable files and records
// the SDK cannot score are skipped.
std::optional<std::string> IdentifyUser(CGrFinger& sdk);

}  // namespace fingerprint
