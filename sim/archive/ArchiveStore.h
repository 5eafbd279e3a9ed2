// The simulated archive's own store: documents with their index data in a
// SQLite file, the filed files in a folder beside it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace archive_sim {

// A document is named by archive id, disk id and file id. Here every document
// has a disk id of its own (its document number, also "documentID" of the
// integration file) and its file is file 1 on it ("pageNo" 1), so the
// reference of a filed document and that of a taken-over one are the same.
constexpr long kFirstDocumentNumber = 1000;
constexpr long kFileOfDocument = 1;

struct StoredDocument {
  long long fileId = 0;  // the row; the document's own file name
  int archiveId = 0;
  long diskId = 0;       // kFirstDocumentNumber + row
  std::string patientNr, folder, category, label, comment, docType, fileKind, fileName, created;
  int pages = 1;
};

class Store {
 public:
  // Opens (creating) <folder>/archive.sqlite.
  explicit Store(const std::filesystem::path& folder);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  bool ok() const { return m_db != nullptr; }

  // Files a copy of `source`; fills fileId, diskId and fileName. False when
  // the file cannot be read or stored.
  bool Add(StoredDocument& doc, const std::filesystem::path& source);
  std::vector<StoredDocument> OfPatient(const std::string& patientNr, int archiveId = 0);
  std::optional<StoredDocument> Find(int archiveId, long diskId, long fileId);
  std::filesystem::path FileOf(const StoredDocument& doc) const { return m_folder / "docs" / doc.fileName; }

 private:
  std::vector<StoredDocument> Query(const std::string& where, const std::vector<std::string>& values);
  std::filesystem::path m_folder;
  sqlite3* m_db = nullptr;
};

}  // namespace archive_sim
