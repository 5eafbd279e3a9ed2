/*
 * Keeps the workstation's filing journal, one record per line. Open takes the named lock and loads
 * each line, as a parsed record or as raw text. A run then claims earlier records with Take or
 * appends new ones with Add, and updates them through operator[] by index. Save writes everything
 * back atomically, and DropRun drops the run's own records once its documents are filed.
 * HoldsDocument searches all records for one naming the same archive document.
 */
#include "archive/AblageJournal.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "moxfremd/MoxArchiv.h"
#include "support/LineEscape.h"
#include "support/Number.h"

namespace archive {
namespace {

using Stand = AblageSchritt::Stand;
using support::Errc;
using support::MakeError;

// A record line has exactly 12 TAB fields. The 5 number fields are state, archive id, disk id,
// file id and running number. The 7 key fields are the ones AblageKey joins.
constexpr std::size_t kKeyFields = 7;
constexpr std::size_t kNumberFields = 5;

const char* StandText(Stand s) {
  switch (s) {
    case Stand::Begonnen: return "begonnen";
    case Stand::Importiert: return "importiert";
    case Stand::Eingetragen: return "eingetragen";
  }
  return "";
}

// Inverse of StandText. Unknown text gives empty, which makes Parse reject the line.
std::optional<Stand> StandOf(const std::string& text) {
  for (Stand s : {Stand::Begonnen, Stand::Importiert, Stand::Eingetragen})
    if (text == StandText(s)) return s;
  return std::nullopt;
}

// n tabs give n + 1 fields, and empty fields are kept.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The record of a line; empty when the line is none.
std::optional<AblageSchritt> Parse(const std::string& line) {
  auto f = Split(line);
  if (f.size() != kNumberFields + kKeyFields) return std::nullopt;
  auto stand = StandOf(f[0]);
  // The archive id must fit 16 bits and the disk and file ids 32 bits. The running number must be
  // digits only; an empty one passes, as in a record not yet entered.
  auto archivId = support::ParseInteger(f[1], -32768, 32767);
  auto disk = support::ParseInteger(f[2], INT32_MIN, INT32_MAX);
  auto file = support::ParseInteger(f[3], INT32_MIN, INT32_MAX);
  if (!stand || !archivId || !disk || !file || f[4].find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  AblageSchritt s;
  s.stand = *stand;
  s.archivId = static_cast<int>(*archivId);
  s.diskId = static_cast<long>(*disk);
  s.fileId = static_cast<long>(*file);
  s.lfdNr = f[4];
  // The seven key fields are rejoined with tabs, still escaped, so the key compares equal to
  // AblageKey's output.
  for (std::size_t i = kNumberFields; i < f.size(); ++i) s.key += (i > kNumberFields ? "\t" : "") + f[i];
  return s;
}

// Writes the same field order that Parse reads.
std::string Line(const AblageSchritt& s) {
  return std::string(StandText(s.stand)) + "\t" + std::to_string(s.archivId) + "\t" + std::to_string(s.diskId) + "\t" +
         std::to_string(s.fileId) + "\t" + s.lfdNr + "\t" + s.key;
}

}  // namespace

// Each text is escaped before joining, so a TAB inside a path or text cannot add a field and shift
// the layout.
std::string AblageKey(const std::string& patNr, const std::string& folder, int docType, const SAblageDocument& doc) {
  std::string key;
  for (const std::string& text : {patNr, folder, std::to_string(docType), doc.m_Pfad, doc.m_Beschreibung, doc.m_Text1,
                                  doc.m_Text2})
    key += (key.empty() ? "" : "\t") + support::EscapeLineField(text);
  return key;
}

std::string AblageJournal::Path() { return GetMoxTempPath() + "ArchivAblage.txt"; }

// The lock is taken before reading, and records are cleared so a second Open does not duplicate
// them. Empty lines are dropped, so the next Save does not write them back. Lines that do not
// parse are kept in raw.
support::Status AblageJournal::Open() {
  if (!m_lock.TryLock()) return MakeError(Errc::Busy, "another filing into the archive is running on this workstation");
  m_records.clear();
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(Path()), kMaxFileSize);
  if (!bytes) {
    if (bytes.error().code == Errc::NotFound) return {};
    return MakeError(bytes.error().code, "the filing journal cannot be read: " + bytes.error().message,
                     bytes.error().osError);
  }
  std::size_t start = 0;
  while (start < bytes->size()) {
    std::size_t end = bytes->find('\n', start);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    Record r;
    if (auto s = Parse(line)) r.schritt = std::move(*s);
    else r.raw = std::move(line);
    m_records.push_back(std::move(r));
  }
  return {};
}

// Raw records and records already taken are skipped. Two documents with the same key therefore
// claim two different earlier records, in file order.
std::optional<std::size_t> AblageJournal::Take(const std::string& key) {
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    Record& r = m_records[i];
    if (r.raw.empty() && !r.ofRun && r.schritt.key == key) {
      r.ofRun = true;
      return i;
    }
  }
  return std::nullopt;
}

// The new record starts as "begonnen" with all ids 0. The returned index is what operator[]
// expects.
std::size_t AblageJournal::Add(const std::string& key) {
  Record r;
  r.schritt.key = key;
  r.ofRun = true;
  m_records.push_back(std::move(r));
  return m_records.size() - 1;
}

// "begonnen" records are ignored because their ids are not yet confirmed. `except` is the caller's
// own record index.
bool AblageJournal::HoldsDocument(int archivId, long diskId, long fileId, std::size_t except) const {
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const AblageSchritt& s = m_records[i].schritt;
    if (i != except && m_records[i].raw.empty() && s.stand != Stand::Begonnen && s.archivId == archivId &&
        s.diskId == diskId && s.fileId == fileId)
      return true;
  }
  return false;
}

// Raw lines go out unchanged. With no records left, the file is removed; remove reports no error
// for a file that is already gone.
support::Status AblageJournal::Save() {
  std::string text;
  for (const Record& r : m_records) text += (r.raw.empty() ? Line(r.schritt) : r.raw) + "\n";
  const std::filesystem::path path = compat::MapPath(Path());
  if (text.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) return MakeError(Errc::Io, "the filing journal cannot be removed: " + ec.message(), ec.value());
    return {};
  }
  std::error_code ec;
  // A failure to create the directory is not reported here; the atomic write then fails and
  // reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  auto st = compat::posix::WriteFileAtomic(path, text);
  if (!st) return MakeError(st.error().code, "the filing journal cannot be written: " + st.error().message,
                            st.error().osError);
  return {};
}

// Kept are unparsed lines and earlier records that this run did not take. Indices from Take and
// Add are no longer valid afterwards, and Save must follow for the change to reach the disk.
void AblageJournal::DropRun() {
  std::deque<Record> kept;
  for (Record& r : m_records)
    if (!r.ofRun) kept.push_back(std::move(r));
  m_records = std::move(kept);
}

}  // namespace archive
