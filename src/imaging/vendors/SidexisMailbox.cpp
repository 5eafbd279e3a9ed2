/*
 * Builds and parses the records of the mailbox file. MailboxRecord lays out one record from bytes
 * that are already in their stored form. SidexisRecords converts the patient's texts to OEM,
 * builds the "N" and "A" records from them and joins the two. ReadMailbox reads the same layout
 * back into fields, moving from record to record by their length prefixes. PraktikerKurzname works
 * on its own and shapes a short name.
 */
#include "imaging/vendors/SidexisMailbox.h"

#include "support/CodePage.h"

namespace imaging::vendors {
namespace {

constexpr size_t kMaxRecord = 0xFFFF;
constexpr size_t kNameChars = 32;
constexpr size_t kShortNameChars = 12;

std::string Oem(const std::string& ansi) { return support::AnsiToOem(ansi); }

std::string Sender(const std::string& workstation) { return Oem("\\\\" + workstation + "\\PM"); }
constexpr const char* kReceiver = "\\\\*\\SIDEXIS";

}  // namespace

std::string MailboxRecord(const std::vector<std::string>& fields) {
  // The length counts the prefix, CR LF and each field with its NUL: {"N","ab"} gives 2+2+2+3 = 9,
  // stored as the bytes 09 00.
  size_t length = 2 + 2;
  for (const auto& f : fields) length += f.size() + 1;
  if (length > kMaxRecord) return {};
  std::string record(length, '\0');
  record[0] = static_cast<char>(length & 0xFF);
  record[1] = static_cast<char>(length >> 8);
  size_t at = 2;
  for (const auto& f : fields) {
    for (char c : f) record[at++] = c == '\0' || c == '\r' || c == '\n' ? ' ' : c;
    ++at;  // the NUL after the field
  }
  record[at++] = '\r';
  record[at] = '\n';
  return record;
}

std::string SidexisRecords(const SidexisPatient& p) {
  // Names are cut to 32 characters before the OEM conversion.
  const std::string surname = Oem(p.surname.substr(0, kNameChars));
  const std::string firstName = Oem(p.firstName.substr(0, kNameChars));
  const std::string sender = Sender(p.workstation);
  std::string n = MailboxRecord({"N", surname, firstName, p.birthDate, p.patientNumber, p.sex, Oem(p.shortName),
                                 sender, kReceiver});
  std::string a = MailboxRecord({"A", surname, firstName, p.birthDate, p.patientNumber, p.workstation, p.today,
                                 p.time, sender, kReceiver, ""});
  if (n.empty() || a.empty()) return {};
  return n + a;
}

support::Result<std::vector<std::vector<std::string>>> ReadMailbox(std::string_view bytes) {
  std::vector<std::vector<std::string>> records;
  for (size_t at = 0; at < bytes.size();) {
    // With one byte left, the high byte counts as zero; that length then runs past the end and
    // fails the check below.
    size_t length = static_cast<unsigned char>(bytes[at]);
    if (at + 1 < bytes.size()) length |= static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    std::string_view record = bytes.substr(at, length);
    // The length tests come first, so the suffix check only ever sees a whole record of at least
    // five bytes.
    if (length < 5 || at + length > bytes.size() || record.substr(length - 3) != std::string_view("\0\r\n", 3))
      return support::MakeError(support::Errc::Parse, "record " + std::to_string(records.size() + 1) + " at byte " +
                                                          std::to_string(at) + ": the length " +
                                                          std::to_string(length) + " does not match");
    std::vector<std::string> fields;
    // The body keeps the last NUL, so every field, an empty last one too, ends in a NUL that the
    // loop finds.
    std::string_view body = record.substr(2, length - 4);
    for (size_t from = 0; from < body.size();) {
      size_t nul = body.find('\0', from);
      fields.emplace_back(body.substr(from, nul - from));
      from = nul + 1;
    }
    records.push_back(std::move(fields));
    at += length;
  }
  return records;
}

std::string PraktikerKurzname(const std::string& title, const std::string& firstName, const std::string& surname) {
  const size_t t = title.size(), s = surname.size();
  std::string name = surname;
  // Title, blank, initial, dot and blank need t+s+4 characters: "Dr.", "Anna" and "Meier" fill
  // exactly 12 as "Dr. A. Meier".
  if (!title.empty() && t + s < kShortNameChars) {
    if (!firstName.empty() && t + s + 4 <= kShortNameChars)
      name = title + " " + firstName[0] + ". " + surname;
    else
      name = title + " " + surname;
  } else if (title.empty() && !firstName.empty() && s + 3 <= kShortNameChars) {
    name = std::string(1, firstName[0]) + ". " + surname;
  }
  return name.substr(0, kShortNameChars);
}

}  // namespace imaging::vendors
