/*
 * Keeps filed documents as rows of a SQLite table, with the copied files in a docs folder beside
 * it. Add inserts a row first and then derives the document's identity from its row id: disk id
 * 1000 plus the row, and a file name of the row plus the source extension. It copies the file
 * under that name and writes both values back to the row. Query reads rows in row order for
 * OfPatient and Find, and a store whose database failed to open answers false or empty.
 */
#include "ArchiveStore.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace archive_sim {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS documents (file_id INTEGER PRIMARY KEY AUTOINCREMENT, archive_id INTEGER, "
    "disk_id INTEGER, patient_nr TEXT, folder TEXT, category TEXT, label TEXT, comment TEXT, doc_type TEXT, "
    "file_kind TEXT, file_name TEXT, created TEXT, pages INTEGER)";

// The current UTC day as YYYY-MM-DD, stored as the creation date when a document carries none.
std::string Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// SQL NULL columns read as empty strings.
std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

Store::Store(const std::filesystem::path& folder) : m_folder(folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "docs", ec);
  // The busy timeout lets a call wait up to 10 s while another connection, such as a command-line
  // run of this program, holds the file. Any failure leaves m_db null, which ok() reports.
  if (sqlite3_open((folder / "archive.sqlite").c_str(), &m_db) != SQLITE_OK ||
      sqlite3_busy_timeout(m_db, 10000) != SQLITE_OK || sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

Store::~Store() { sqlite3_close(m_db); }

bool Store::Add(StoredDocument& doc, const std::filesystem::path& source) {
  std::error_code ec;
  if (!m_db || !std::filesystem::is_regular_file(source, ec)) return false;
  sqlite3_stmt* s = nullptr;
  // file_name is written as '' and disk_id as 0 first, because both depend on the row id, which is
  // known only after the insert.
  sqlite3_prepare_v2(m_db,
                     "INSERT INTO documents (archive_id, disk_id, patient_nr, folder, category, label, comment, "
                     "doc_type, file_kind, file_name, created, pages) VALUES (?,?,?,?,?,?,?,?,?,'',?,?)",
                     -1, &s, nullptr);
  if (doc.created.empty()) doc.created = Today();
  sqlite3_bind_int(s, 1, doc.archiveId);
  sqlite3_bind_int64(s, 2, 0);
  // Parameters 3 to 10 take the eight strings in column order; pages goes to parameter 11.
  int i = 3;
  for (const std::string* v : {&doc.patientNr, &doc.folder, &doc.category, &doc.label, &doc.comment, &doc.docType,
                               &doc.fileKind, &doc.created})
    sqlite3_bind_text(s, i++, v->c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s, i, doc.pages);
  bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  if (!ok) return false;
  doc.fileId = sqlite3_last_insert_rowid(m_db);
  // For the first row, fileId 1 gives disk id 1001 and, from "scan.bmp", the file name "1.bmp".
  doc.diskId = kFirstDocumentNumber + static_cast<long>(doc.fileId);
  doc.fileName = std::to_string(doc.fileId) + source.extension().string();
  // A failed copy leaves ec set and makes Add answer false.
  std::filesystem::copy_file(source, FileOf(doc), std::filesystem::copy_options::overwrite_existing, ec);
  std::string sql = "UPDATE documents SET file_name = '" + doc.fileName + "', disk_id = " + std::to_string(doc.diskId) + " WHERE file_id = " + std::to_string(doc.fileId);
  return !ec && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<StoredDocument> Store::Query(const std::string& where, const std::vector<std::string>& values) {
  std::vector<StoredDocument> out;
  if (!m_db) return out;
  sqlite3_stmt* s = nullptr;
  std::string sql = "SELECT file_id, archive_id, disk_id, patient_nr, folder, category, label, comment, doc_type, "
                    "file_kind, file_name, created, pages FROM documents WHERE " + where + " ORDER BY file_id";
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return out;
  // The values bind as text, in order, to the ? placeholders of where.
  for (size_t i = 0; i < values.size(); ++i) sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) {
    StoredDocument d;
    d.fileId = sqlite3_column_int64(s, 0);
    d.archiveId = sqlite3_column_int(s, 1);
    d.diskId = static_cast<long>(sqlite3_column_int64(s, 2));
    std::string* texts[] = {&d.patientNr, &d.folder, &d.category, &d.label, &d.comment, &d.docType, &d.fileKind, &d.fileName, &d.created};
    for (int i = 0; i < 9; ++i) *texts[i] = Column(s, 3 + i);
    d.pages = sqlite3_column_int(s, 12);
    out.push_back(std::move(d));
  }
  sqlite3_finalize(s);
  return out;
}

std::vector<StoredDocument> Store::OfPatient(const std::string& patientNr, int archiveId) {
  // Archive id 0 means any archive.
  if (archiveId == 0) return Query("patient_nr = ?", {patientNr});
  return Query("patient_nr = ? AND archive_id = ?", {patientNr, std::to_string(archiveId)});
}

std::optional<StoredDocument> Store::Find(int archiveId, long diskId, long fileId) {
  // A disk holds only file 1, so any other file id finds nothing; of several matching rows the
  // lowest row is returned.
  if (fileId != kFileOfDocument) return std::nullopt;
  auto hits = Query("archive_id = ? AND disk_id = ?", {std::to_string(archiveId), std::to_string(diskId)});
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

}  // namespace archive_sim
