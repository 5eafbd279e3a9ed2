/*
 * Reads an archive's XML integration file into patient and document records and writes it back
 * after removing handled documents. LoadXMLIntegrationFile reads and parses the bytes, rejects
 * nested patients, and fills m_patients through LoadXMLArchivPatient, LoadXMLArchivFolder and
 * LoadXMLArchivDocument, each record keeping its XML node. SaveXMLIntegrationFile removes the
 * nodes of documents with m_bDelete set and of any patient left without documents, then saves.
 * m_lastResult holds the text of the last failure.
 */
#include "moxfremd/XMLArchivIntegrationFile.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/KtDate.h"
#include "support/Atoi.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace {

// The date of a "YYYY-MM-DD..." text, from its first ten characters.
std::string DbDate(const std::string& text, bool birth) {
  // substr never throws at position 0, and a shorter text is taken whole, e.g.
  // "2021-03-04T10:00:00" gives "2021-03-04".
  std::string day = text.substr(0, 10);
  return birth ? CorrectGebDate(day) : CorrectDate(day);
}

// strtof in the "C" locale: leading blanks, then the longest number; 0 for none.
float CFloat(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  float value = 0;
  std::from_chars(text.data() + i, text.data() + text.size(), value);
  return value;
}

std::uint32_t CUnsigned(const std::string& text) { return support::Strtoul(text); }

std::optional<std::int64_t> Integer(const std::string& text) { return support::ParseInteger(text); }

// Fills newDocType only when the file gave none: data source type "36" gives "31" and "37" gives
// "23", each with a default label1 when empty; any other or missing type gives "24".
void DeriveDocType(SXMLArchivDocument& d, const std::string& dataSourceType) {
  if (!d.newDocType.empty()) return;
  if (dataSourceType == "36") {
    d.newDocType = "31";
    if (d.label1.empty()) d.label1 = "DICOM";
  } else if (dataSourceType == "37") {
    d.newDocType = "23";
    if (d.label1.empty()) d.label1 = "Archive Printer";
  } else {
    d.newDocType = "24";
  }
}

}  // namespace

// All three texts must parse as integers and equal the key's fields; any text that does not parse
// gives false.
bool SIntegrationFileEntry::Matches(const SXMLArchivDocument& d) const {
  auto a = Integer(d.archiveID), doc = Integer(d.documentID), page = Integer(d.pageNo);
  return a && doc && page && *a == archivId && *doc == documentId && *page == pageNo;
}

std::string CXMLArchivIntegrationFile::GetNodeText(const xml::Node& node, const std::string& path) {
  return node.SelectText(path);
}

template <class F>
void CXMLArchivIntegrationFile::ForEachChildNodeText(const xml::Node& node, const std::string& path, F&& f) {
  // An empty path reads the node's own children; a missing sub-node makes the call do nothing.
  xml::Node from = path.empty() ? node : node.SelectSingleNode(path);
  if (!from) return;
  for (const auto& child : from.Children()) f(child.Name(), child.Text());
}

void CXMLArchivIntegrationFile::LoadXMLArchivDocument(const xml::Node& node, const std::string& folder,
                                                       SXMLArchivDocument& d) {
  d.m_Node = node;
  d.folder = folder;
  std::string dataSourceType;
  // Unknown child names are ignored, and a repeated child overwrites the earlier value.
  ForEachChildNodeText(node, {}, [&](const std::string& name, const std::string& text) {
    if (name == "archiveID") d.archiveID = text;
    else if (name == "documentID") d.documentID = text;
    else if (name == "pageNo") d.pageNo = text;
    else if (name == "newDocType") d.newDocType = text;
    else if (name == "archived") d.archived = DbDate(text, false);
    else if (name == "created") d.created = DbDate(text, false);
    else if (name == "modified") d.modified = DbDate(text, false);
    else if (name == "categoryName") d.categoryName = text;
    else if (name == "label1") d.label1 = text;
    else if (name == "comment") d.comment = text;
    else if (name == "teeth1") d.teeth1 = CUnsigned(text);
    else if (name == "exposure") d.exposure = CFloat(text);
    else if (name == "current") d.current = CFloat(text);
    else if (name == "voltage") d.voltage = CFloat(text);
    else if (name == "pregnancy") d.pregnancy = text == "1";
    else if (name == "dataSourceType") dataSourceType = text;
  });
  // Runs after all children were read, so the order of dataSourceType and newDocType in the file
  // does not matter.
  DeriveDocType(d, dataSourceType);
}

void CXMLArchivIntegrationFile::LoadXMLArchivFolder(const xml::Node& node, SXMLArchivPatient& p) {
  std::string folder = GetNodeText(node, "folderName");
  // The folder name is inserted even for a folder with no documents, and each of its documents
  // carries that name.
  p.folders.insert(folder);
  for (const auto& child : node.Children()) {
    if (child.Name() != "document") continue;
    SXMLArchivDocument d;
    LoadXMLArchivDocument(child, folder, d);
    p.documents.push_back(std::move(d));
  }
}

bool CXMLArchivIntegrationFile::LoadXMLArchivPatient(const xml::Node& node, SXMLArchivPatient& p) {
  p.m_Node = node;
  xml::Node id = node.SelectSingleNode("masterData/patientData/patientID");
  // A single patient without this id fails the whole load.
  if (!id) {
    m_lastResult = "Patient ohne masterData/patientData/patientID";
    return false;
  }
  p.patientID = id.Text();
  ForEachChildNodeText(node, "masterData/personData", [&](const std::string& name, const std::string& text) {
    if (name == "familyName") p.familyName = text;
    else if (name == "firstName") p.firstName = text;
    else if (name == "dateOfBirth") p.dateOfBirth = DbDate(text, true);
    else if (name == "gender") p.gender = text;
    else if (name == "title") p.title = text;
    else if (name == "extension") p.extension = text;
  });
  ForEachChildNodeText(node, "masterData/contactData", [&](const std::string& name, const std::string& text) {
    if (name == "street") p.street = text;
    else if (name == "postalCode") p.postalCode = text;
    else if (name == "city") p.city = text;
    else if (name == "countryCode") p.countryCode = text;
  });
  for (const auto& folder : node.Children())
    if (folder.Name() == "folder") LoadXMLArchivFolder(folder, p);
  return true;
}

bool CXMLArchivIntegrationFile::LoadXMLIntegrationFile(const std::string& path) {
  m_patients.clear();
  m_lastResult.clear();
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(path), kMaxFileSize);
  if (!bytes) {
    m_lastResult = support::Utf8ToAnsi(bytes.error().message);
    return false;
  }
  if (!m_doc.LoadBytes(*bytes)) {
    m_lastResult = m_doc.Problem().Describe();
    return false;
  }
  // A patient inside another would be freed with the outer one when that is
  // removed; no archive writes such a file.
  if (!m_doc.SelectNodes("//patient//patient").empty()) {
    m_lastResult = "Patient innerhalb eines Patienten";
    return false;
  }
  for (const auto& node : m_doc.SelectNodes("//patient")) {
    SXMLArchivPatient p;
    // The comma expression clears the patients already read and returns false, so a failed load
    // leaves no partial list.
    if (!LoadXMLArchivPatient(node, p)) return m_patients.clear(), false;
    m_patients.push_back(std::move(p));
  }
  return true;
}

bool CXMLArchivIntegrationFile::DeleteNode(xml::Node& node) {
  if (node.Remove()) return true;
  m_lastResult = "Knoten konnte nicht entfernt werden";
  return false;
}

bool CXMLArchivIntegrationFile::SaveXMLIntegrationFile(const std::string& path) {
  m_lastResult.clear();
  if (!m_doc.IsLoaded()) {
    m_lastResult = "Keine Integrationsdatei geladen";
    return false;
  }
  for (auto p = m_patients.begin(); p != m_patients.end();) {
    // Documents are erased from the back, so erasing index i shifts none of the ones not yet
    // visited; each node is removed before its record.
    for (std::size_t i = p->documents.size(); i-- > 0;) {
      if (!p->documents[i].m_bDelete) continue;
      // A failed removal returns at once, leaving earlier removals done in memory but not saved.
      if (!DeleteNode(p->documents[i].m_Node)) return false;
      p->documents.erase(p->documents.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!p->documents.empty()) {
      ++p;
      continue;
    }
    // Any patient with no documents left, including one that never had any, is removed with its
    // node.
    if (!DeleteNode(p->m_Node)) return false;
    p = m_patients.erase(p);
  }
  if (auto st = m_doc.Save(path); !st) {
    m_lastResult = support::Utf8ToAnsi(st.error().message);
    return false;
  }
  return true;
}
