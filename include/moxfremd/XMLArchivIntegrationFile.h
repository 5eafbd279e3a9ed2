// The archive's integration file: the documents filed in the external archive
// since the suite last looked, as a list of patients with folders and
// documents (element texts, no attributes). The same format serves the
// archive's DICOM integration file. The parsed document is kept, so removing
// entries leaves the rest of the file as the archive wrote it. Texts are
// CP1252; dates are database dates "YYYYMMDD".
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "xml/XmlDom.h"

struct SXMLArchivDocument {
  xml::Node m_Node;  // the "document" element
  std::string archiveID, documentID, pageNo, newDocType;
  std::string archived, created, modified;
  std::string categoryName, label1, comment;
  std::uint32_t teeth1 = 0;
  float exposure = 0, current = 0, voltage = 0;
  bool pregnancy = false;  // true only for the text "1"
  std::string folder;      // "folderName" of the enclosing folder
  bool m_bDelete = false;  // set by callers: removed on the next save
};

struct SXMLArchivPatient {
  xml::Node m_Node;  // the "patient" element
  std::string patientID, familyName, firstName;
  std::string dateOfBirth;
  std::string gender, title, extension, street, postalCode, city, countryCode;
  std::set<std::string> folders;
  std::vector<SXMLArchivDocument> documents;  // file order, folder after folder
};

// The key of one document: matches when the three equal the integer values of
// archiveID, documentID and pageNo.
struct SIntegrationFileEntry {
  std::int16_t archivId = 0;
  std::int32_t documentId = 0;
  std::int32_t pageNo = 0;
  bool Matches(const SXMLArchivDocument& document) const;
};

class CXMLArchivIntegrationFile {
 public:
  // Files larger than this are refused unread.
  static constexpr std::uintmax_t kMaxFileSize = 64u * 1024 * 1024;

  CXMLArchivIntegrationFile() = default;
  // Copies share the parsed document.
  CXMLArchivIntegrationFile(const CXMLArchivIntegrationFile&) = default;
  CXMLArchivIntegrationFile& operator=(const CXMLArchivIntegrationFile&) = default;
  virtual ~CXMLArchivIntegrationFile() = default;

  // Reads every "patient" element of the file (Windows or native path). False
  // when the file cannot be read, is too large, is no well-formed XML or
  // declares entities, or a patient has no patientID; GetLastResult says why.
  // A file without patients loads with an empty list.
  bool LoadXMLIntegrationFile(const std::string& path);
  // Removes the documents marked for deletion, then the patients left without
  // documents, and writes the document to `path` (atomically).
  bool SaveXMLIntegrationFile(const std::string& path);

  std::vector<SXMLArchivPatient>& GetXMLArchivPatients() { return m_patients; }
  // The text of the last failure (empty after success).
  std::string GetLastResult() const { return m_lastResult; }

 protected:
  bool LoadXMLArchivPatient(const xml::Node& node, SXMLArchivPatient& patient);
  void LoadXMLArchivFolder(const xml::Node& node, SXMLArchivPatient& patient);
  void LoadXMLArchivDocument(const xml::Node& node, const std::string& folder, SXMLArchivDocument& document);
  static std::string GetNodeText(const xml::Node& node, const std::string& path = {});
  template <class F>
  static void ForEachChildNodeText(const xml::Node& node, const std::string& path, F&& f);
  bool DeleteNode(xml::Node& node);

 private:
  xml::Document m_doc;
  std::vector<SXMLArchivPatient> m_patients;
  std::string m_lastResult;
};

extern "C" {
// Logs on to the archive without showing it and removes the one entry from
// this workstation's XML integration file (and deletes the DAT file).
bool MoxDeleteXMLIntegrationFileEntry(std::int16_t archivId, std::int32_t documentId, std::int32_t pageNo);
}
