/*
 * Checks and installs the bank-code file. UpdateBankDirectory reads the file up to
 * kMaxBankFileSize and hands it to ParseBankFile. ParseBankFile turns it into Latin-1 through
 * ToLatin1, splits it into lines and checks each non-empty line with RecordError, collecting valid
 * records with CR LF after each. Only a file where every record passes and at least one bank
 * record exists is written, atomically, to BankDirectoryFile.
 */
#include "payment/BankFile.h"

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "support/CodePage.h"

namespace payment {
namespace {

using support::Errc;

struct Column {
  // Positions are 1-based as in the header's column list, so Field subtracts one.
  size_t from, length;  // 1-based start
  const char* name;
};

constexpr Column kBlz{1, 8, "BLZ"};
constexpr Column kMerkmal{9, 1, "Merkmal"};
constexpr Column kMethode{151, 2, "Pruefziffermethode"};
constexpr Column kAenderung{159, 1, "Aenderungskennzeichen"};
constexpr Column kLoeschung{160, 1, "BLZ-Loeschung"};
constexpr Column kNachfolge{161, 8, "Nachfolge-BLZ"};

// The record must reach column from + length - 1; RecordError checks the length first, and 168
// covers the last column read.
std::string_view Field(std::string_view record, const Column& c) { return record.substr(c.from - 1, c.length); }

bool AllOf(std::string_view text, bool (*test)(char)) {
  for (char c : text)
    if (!test(c)) return false;
  return true;
}
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool DigitOrUpper(char c) { return Digit(c) || (c >= 'A' && c <= 'Z'); }

// Why the record is not one of the file, or "".
std::string RecordError(std::string_view r) {
  // The length is checked before any Field, so no substr runs past the end.
  if (r.size() != 168 && r.size() != 174)
    return "record of " + std::to_string(r.size()) + " characters (168 or 174 expected)";
  auto bad = [](const Column& c) { return std::string("bad ") + c.name + " (columns " + std::to_string(c.from) + "-" +
                                          std::to_string(c.from + c.length - 1) + ")"; };
  // A bank code is eight digits and must not start with 0.
  if (!AllOf(Field(r, kBlz), Digit) || Field(r, kBlz)[0] == '0') return bad(kBlz);
  if (Field(r, kMerkmal) != "1" && Field(r, kMerkmal) != "2") return bad(kMerkmal);
  if (!AllOf(Field(r, kMethode), DigitOrUpper)) return bad(kMethode);
  // The field is one character, so find succeeds only for A, D, M or U.
  if (std::string_view("ADMU").find(Field(r, kAenderung)) == std::string_view::npos) return bad(kAenderung);
  if (Field(r, kLoeschung) != "0" && Field(r, kLoeschung) != "1") return bad(kLoeschung);
  if (!AllOf(Field(r, kNachfolge), Digit)) return bad(kNachfolge);
  return {};
}

// The file as Latin-1: a UTF-8 copy (valid UTF-8 with some byte above 127)
// is converted; the published file is taken as it is.
support::Result<std::string> ToLatin1(std::string_view bytes) {
  // A UTF-8 byte-order mark is dropped before the checks.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  bool high = false;
  for (unsigned char c : bytes) high = high || c >= 0x80;
  // Pure ASCII, or bytes that are not valid UTF-8, are taken as already Latin-1. A valid UTF-8 "ü"
  // (C3 BC) is converted to the single byte FC.
  if (!high || !support::IsValidUtf8(bytes)) return std::string(bytes);
  std::string latin1 = support::Utf8ToAnsi(bytes);
  // CP1252's extra letters (0x80-0x9F) are no Latin-1 characters.
  for (unsigned char c : latin1)
    if (c >= 0x80 && c <= 0x9F) return support::MakeError(Errc::Parse, "a character outside ISO-8859-1");
  return latin1;
}

}  // namespace

support::Result<BankFile> ParseBankFile(std::string_view bytes) {
  auto text = ToLatin1(bytes);
  if (!text) return text.error();
  BankFile file;
  std::string_view rest = *text;
  // lineNo counts empty lines too, so an error names the line as it is in the file.
  for (size_t lineNo = 1; !rest.empty(); ++lineNo) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Dropping the CR lets both CR LF and LF files pass the length check.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (std::string why = RecordError(line); !why.empty())
      return support::MakeError(Errc::Parse, "line " + std::to_string(lineNo) + ": " + why);
    file.latin1.append(line).append("\r\n");
    ++file.records;
    // line[8] is column 9, the Merkmal; 1 marks a bank.
    if (line[8] == '1') ++file.banks;
  }
  // A file with only branch records is refused.
  if (file.banks == 0) return support::MakeError(Errc::Parse, "no bank record (Merkmal 1) in the file");
  return file;
}

std::filesystem::path BankDirectoryFile() { return compat::RootDir() / "plugins" / "blz.txt"; }

support::Result<BankFile> UpdateBankDirectory(const std::filesystem::path& path) {
  auto bytes = compat::posix::ReadWholeFile(path, kMaxBankFileSize);
  if (!bytes) return bytes.error();
  auto file = ParseBankFile(*bytes);
  if (!file) return file.error();
  std::error_code ec;
  // An error here is not reported itself; the write below then fails and returns its error.
  std::filesystem::create_directories(BankDirectoryFile().parent_path(), ec);
  // The atomic write replaces the old directory whole or not at all, so a failed write leaves it
  // as it was.
  if (auto written = compat::posix::WriteFileAtomic(BankDirectoryFile(), file->latin1); !written.ok())
    return written.error();
  return file;
}

}  // namespace payment
