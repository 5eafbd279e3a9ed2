// The SIDEXIS mailbox: a file of length-prefixed records that SIDEXIS reads
// and empties. Each hand-off appends an "N" record (patient) and an "A"
// record (acquisition request). A record is its length (unsigned 16-bit,
// little-endian, counting the whole record), every field followed by one NUL,
// and CR LF. Texts go into the mailbox in the OEM code page 850.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace imaging::vendors {

// One record of the given fields (bytes as they are to be stored). NUL, CR
// and LF inside a field become blanks, so no field can split into two or end
// a record early. Empty when the record would not fit the 16-bit length.
std::string MailboxRecord(const std::vector<std::string>& fields);

// What the two records of a hand-off carry (CP1252; converted here).
struct SidexisPatient {
  std::string surname, firstName;
  std::string birthDate;      // display form "DD.MM.YYYY"
  std::string patientNumber;  // blanks trimmed
  std::string sex;            // "M", "F", "D" or empty
  std::string shortName;      // the treating practitioner's short name
  std::string workstation;
  std::string today;          // display form
  std::string time;           // "HH:MM:SS"
};
// The "N" record followed by the "A" record; empty when either does not fit.
std::string SidexisRecords(const SidexisPatient& patient);

// The records of a mailbox's bytes, each as its fields (bytes as stored).
// A record whose length prefix does not match (shorter than a record can be,
// beyond the end of the file, not closed by NUL CR LF) is an error naming its
// number and offset; nothing after it is read.
support::Result<std::vector<std::vector<std::string>>> ReadMailbox(std::string_view bytes);

// The practitioner's short name (at most 12 characters) from title, first
// name and surname: "Dr. A. Meier", "Dr. Berg", "A. Schmidt" or the surname.
std::string PraktikerKurzname(const std::string& title, const std::string& firstName, const std::string& surname);

}  // namespace imaging::vendors
