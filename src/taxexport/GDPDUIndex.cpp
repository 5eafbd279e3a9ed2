// The index document: the "Table" element of each table and the data set
// around them, and the copy of the published definition the index names.
// Only what the published definition of 01.08.2002 allows is written: a
// table needs at least one column, its key columns first, and a validity
// range needs its start ("From"); "MaxLength" belongs to text columns.
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "taxexport/GDPDUWerte.h"
#include "host/Paths.h"
#include "moxfremd/GDPDU.h"
#include "support/CodePage.h"

namespace {

// A value outside the four cases writes nothing and returns false; AddXML refuses such types
// before any column is written.
bool TypElement(CKtXMLWriter& w, GDPDUFieldType type) {
  switch (type) {
    case GDPDU_TEXT: return w.SimpleElement("AlphaNumeric");
    case GDPDU_DATUM: return w.StartElement("Date") && w.CharElement("Format", "YYYYMMDD") && w.EndElement();
    case GDPDU_BETRAG: return w.StartElement("Numeric") && w.CharElement("Accuracy", "2") && w.EndElement();
    case GDPDU_ZAHL: return w.SimpleElement("Numeric");
  }
  return false;
}

// Key columns are written as VariablePrimaryKey. An empty description falls back to the name.
// MaxLength appears only for text columns with a positive length. The && chain stops at the first
// failed write.
bool Spalte(CKtXMLWriter& w, const CGDPDUTable::Field& f) {
  return w.StartElement(f.m_PrimaryKey ? "VariablePrimaryKey" : "VariableColumn") &&
         w.CharElement("Name", f.m_Name) &&
         w.CharElement("Description", f.m_Description.empty() ? f.m_Name : f.m_Description) &&
         TypElement(w, f.m_Type) &&
         (f.m_Type != GDPDU_TEXT || f.m_MaxLength <= 0 || w.CharElement("MaxLength", std::to_string(f.m_MaxLength))) &&
         w.EndElement();
}

}  // namespace

// Every check runs before the first element is written, so a refused table adds nothing to the
// writer.
bool CGDPDUTable::AddXML(CKtXMLWriter& w) {
  if (m_Fields.empty()) return Fail("Tabelle " + m_Name + " hat keine Spalten");
  // Key columns must form a prefix: with columns key, key, plain, key, the fourth fails because
  // the third is not a key.
  for (size_t i = 1; i < m_Fields.size(); ++i) {
    if (m_Fields[i].m_PrimaryKey && !m_Fields[i - 1].m_PrimaryKey)
      return Fail("Tabelle " + m_Name + ": Schl\xFC" "sselspalte " + m_Fields[i].m_Name + " nach einer anderen Spalte");
  }
  for (const Field& f : m_Fields) {
    if (f.m_Type < GDPDU_TEXT || f.m_Type > GDPDU_ZAHL)
      return Fail("Tabelle " + m_Name + ": unbekannter Spaltentyp bei " + f.m_Name);
  }
  // A To date without a From is refused; a From without a To is allowed and writes an open range.
  if (!m_ValidTo.empty() && m_ValidFrom.empty()) return Fail("Tabelle " + m_Name + ": G\xFCltig bis ohne G\xFCltig ab");
  if ((!m_ValidFrom.empty() && !gdpdu::IstDatum(m_ValidFrom)) || (!m_ValidTo.empty() && !gdpdu::IstDatum(m_ValidTo)))
    return Fail("Tabelle " + m_Name + ": ung\xFCltiger G\xFCltigkeitszeitraum");

  // Each later step runs only while ok is still true, so the first failed write skips the rest,
  // and the writer's error is reported.
  bool ok = w.StartElement("Table") && w.CharElement("URL", m_URL) && w.CharElement("Name", m_Name);
  if (ok && !m_Description.empty()) ok = w.CharElement("Description", m_Description);
  if (ok && !m_ValidFrom.empty()) {
    ok = w.StartElement("Validity") && w.StartElement("Range") && w.CharElement("From", m_ValidFrom) &&
         (m_ValidTo.empty() || w.CharElement("To", m_ValidTo)) && w.EndElement() &&
         w.CharElement("Format", "YYYYMMDD") && w.EndElement();
  }
  // The data begin in the second line, after the column names.
  ok = ok && w.StartElement("Range") && w.CharElement("From", "2") && w.EndElement();
  ok = ok && w.StartElement("VariableLength");
  for (const Field& f : m_Fields) ok = ok && Spalte(w, f);
  // The two EndElement calls close VariableLength and then Table.
  ok = ok && w.EndElement() && w.EndElement();
  if (!ok) return Fail(w.GetError());
  return true;
}

CGDPDUDataSet::CGDPDUDataSet(const std::string& supplierName, const std::string& supplierLocation,
                             const std::string& comment)
    : m_SupplierName(supplierName), m_SupplierLocation(supplierLocation), m_Comment(comment) {}

// Refuses a folder inside the data path and clears stale temporaries of the index file. It then
// writes the header, the DataSupplier block and the opening of Media, lets AddTables add the
// tables, and writes the file. On any failure m_Error holds the reason.
bool CGDPDUDataSet::WriteIndexXML(const std::string& folder) {
  m_Error.clear();
  if (ContainsMoxDataPath(folder)) {
    m_Error = "Exportordner im Datenpfad: " + folder;
    return false;
  }
  if (auto st = compat::posix::RemoveStaleTemporaries(compat::MapPath(folder + kGDPDUIndexFile)); !st) {
    m_Error = "Alte tempor\xE4re Datei nicht entfernt: " + support::Utf8ToAnsi(st.error().message);
    return false;
  }
  CKtXMLWriter w;
  bool ok = w.StartDocument() && w.DocType("DataSet", kGDPDUDTDFile) && w.StartElement("DataSet") &&
            w.CharElement("Version", "1.0") && w.StartElement("DataSupplier") &&
            w.CharElement("Name", m_SupplierName) && w.CharElement("Location", m_SupplierLocation) &&
            w.CharElement("Comment", m_Comment) && w.EndElement() && w.StartElement("Media") &&
            w.CharElement("Name", "CD Nummer 1");
  // AddTables may set m_Error itself; when it has not, the writer's error is used, or a generic
  // message if the writer still reports no fault.
  if (ok && !AddTables(w)) {
    if (m_Error.empty()) m_Error = w.Ok() ? "Tabellen nicht beschrieben" : w.GetError();
    return false;
  }
  // Write runs only when every earlier step succeeded; on failure the writer's own error text
  // becomes m_Error.
  ok = ok && w.EndDocument() && w.Write(folder + kGDPDUIndexFile);
  if (!ok) m_Error = w.GetError();
  return ok;
}

// Reads the definition from the read-only data folder, removes stale temporaries at the target,
// writes the copy atomically and then grants the owner write permission. Each step sets its own
// message in m_Error when it fails.
bool CGDPDUDataSet::CopyDTD(const std::string& folder) {
  m_Error.clear();
  const std::string quelle = GetMoxDataROPath() + kGDPDUDTDSource;
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(quelle));
  if (!bytes) {
    m_Error = "DTD nicht gefunden: " + quelle;
    return false;
  }
  const std::filesystem::path ziel = compat::MapPath(folder + kGDPDUDTDFile);
  if (auto st = compat::posix::RemoveStaleTemporaries(ziel); !st) {
    m_Error = "Alte tempor\xE4re Datei nicht entfernt: " + support::Utf8ToAnsi(st.error().message);
    return false;
  }
  if (auto st = compat::posix::WriteFileAtomic(ziel, *bytes); !st) {
    m_Error = "DTD nicht kopiert: " + folder + kGDPDUDTDFile + " (" + support::Utf8ToAnsi(st.error().message) + ")";
    return false;
  }
  // A copy replacing a read-only one keeps its mode; the export's copy is the user's.
  std::error_code ec;
  // The error_code overload keeps a permission failure from throwing; it is reported through
  // m_Error and a false result instead.
  std::filesystem::permissions(ziel, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  if (ec) {
    m_Error = "DTD nicht beschreibbar: " + folder + kGDPDUDTDFile;
    return false;
  }
  return true;
}
