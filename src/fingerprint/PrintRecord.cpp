/*
 * Builds print records, reads them back and finds the user whose stored print matches.
 * BuildPrintRecord has the SDK encode the id followed by the template. ReadPrintRecord decodes the
 * first line of a file and splits off three bytes as the id. IdentifyUser walks the print files,
 * reads each record and scores it against the template the caller prepared.
 */
#include "fingerprint/PrintRecord.h"

#include <cctype>

#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/CDBFileFind.h"
#include "host/dbfiles/DBFiles.h"

namespace fingerprint {
namespace {

// Base64 of an id and a full template buffer, with room for line ends.
constexpr size_t kMaxRecordLine = (3 + kTemplateBuffer + 2) / 3 * 4;

std::string PrintFolder() { return GetMoxDataPath() + "fp\\"; }

}  // namespace

// Example: "AB " and "A12" pass, "A/1" and "AB" fail; the cast to unsigned char keeps isalnum
// defined for bytes above 127.
bool IsValidUserId(const std::string& userId) {
  if (userId.size() != 3) return false;
  for (unsigned char c : userId)
    if (!std::isalnum(c) && c != ' ') return false;
  return true;
}

// Example: id "A 1" with finger 2 gives "<data path>fp\fpA012.fp".
std::string PrintFileName(const std::string& userId, int finger) {
  std::string id = userId;
  for (char& c : id)
    if (c == ' ') c = '0';
  return PrintFolder() + "fp" + id + std::to_string(finger) + ".fp";
}

bool BuildPrintRecord(CGrFinger& sdk, const std::string& userId, const std::string& tpl, std::string& record) {
  // ReadPrintRecord takes the first three decoded bytes as the id, so only a three-character id
  // reads back as written.
  return !tpl.empty() && sdk.EncodeBase64(userId + tpl, record) && !record.empty();
}

std::optional<PrintRecord> ReadPrintRecord(CGrFinger& sdk, std::string_view fileBytes) {
  // With no line end, find_first_of gives npos and the whole buffer is the line.
  const std::string_view line = fileBytes.substr(0, fileBytes.find_first_of("\r\n"));
  std::string bytes;
  if (line.empty() || line.size() > kMaxRecordLine || !sdk.DecodeBase64(line, bytes)) return std::nullopt;
  // Needs at least one template byte after the id, and no more than a full template buffer.
  if (bytes.size() <= 3 || bytes.size() > 3 + static_cast<size_t>(kTemplateBuffer)) return std::nullopt;
  return PrintRecord{bytes.substr(0, 3), bytes.substr(3)};
}

std::optional<std::string> IdentifyUser(CGrFinger& sdk) {
  CDBFileFind find;
  if (!find.FindFile(PrintFolder() + "*.fp")) return std::nullopt;
  while (find.FindNextFile()) {
    if (find.IsDirectory()) continue;
    std::string bytes;
    if (!LoadBinaryDB(find.GetFilePath(), bytes)) continue;
    auto record = ReadPrintRecord(sdk, bytes);
    // A missing record is scored -1 and traced like an SDK failure; only a non-negative score
    // reaches the match test, so record is set there.
    const int score = record ? sdk.Identify(record->tpl) : -1;
    if (score < 0) MOX_TRACE(2, "fingerprint", "print file %s skipped", find.GetFileName().c_str());
    // Strictly above: 35 is no match, 36 is.
    if (score > kMatchScore) return record->userId;
  }
  return std::nullopt;
}

}  // namespace fingerprint
