// CGDPDUTable: the data file of one table and its "Table" element in the
// index. Rows are checked against their columns before they are written, so
// the index always describes what the file holds; the file is written
// through a temporary and appears under its name only when complete.
#include <cstdarg>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "gdpdu/GDPDUWerte.h"
#include "host/Paths.h"
#include "moxfremd/GDPDU.h"
#include "support/CodePage.h"

namespace {

// A URL names a file inside the export folder: relative, without "..".
bool IstRelativerName(const std::string& url) {
  // Rejects rooted or drive paths, then splits on either slash: "daten/kasse.csv" passes, while
  // "a//b", a trailing slash (an empty last part), ".", ".." or a colon in any part fail.
  if (url.empty() || url.front() == '\\' || url.front() == '/' || compat::IsDrivePath(url)) return false;
  size_t start = 0;
  while (start <= url.size()) {
    size_t end = url.find_first_of("\\/", start);
    if (end == std::string::npos) end = url.size();
    const std::string_view teil(url.data() + start, end - start);
    if (teil.empty() || teil == "." || teil == ".." || teil.find(':') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

CGDPDUTable::CGDPDUTable(const std::string& url, const std::string& name, const std::string& description,
                         const std::string& validFrom, const std::string& validTo)
    : m_URL(url), m_Name(name), m_Description(description), m_ValidFrom(validFrom), m_ValidTo(validTo) {}

// Closing in the destructor commits a complete file and discards one after a failed row; the
// result is dropped.
CGDPDUTable::~CGDPDUTable() { (void)Close(); }

CGDPDUTable::CGDPDUTable(CGDPDUTable&&) noexcept = default;
CGDPDUTable& CGDPDUTable::operator=(CGDPDUTable&& other) noexcept {
  if (this != &other) {
    (void)Close();
    m_URL = std::move(other.m_URL);
    m_Name = std::move(other.m_Name);
    m_Description = std::move(other.m_Description);
    m_ValidFrom = std::move(other.m_ValidFrom);
    m_ValidTo = std::move(other.m_ValidTo);
    m_Fields = std::move(other.m_Fields);
    m_File = std::move(other.m_File);
    m_Line = std::move(other.m_Line);
    m_nRows = other.m_nRows;
    m_bFailed = other.m_bFailed;
    m_Error = std::move(other.m_Error);
  }
  return *this;
}

// Keeps the reason in m_Error and returns false, so each failure path is a single return
// Fail(...).
bool CGDPDUTable::Fail(std::string reason) {
  m_Error = std::move(reason);
  return false;
}

void CGDPDUTable::AddField(const std::string& name, GDPDUFieldType type, const std::string& description,
                           int maxLength, bool primaryKey) {
  m_Fields.push_back(Field{name, description, type, maxLength, primaryKey});
}

bool CGDPDUTable::IsOpen() const { return m_File && m_File->IsOpen(); }

bool CGDPDUTable::Open(const std::string& folder) {
  (void)Close();
  // Reopening starts a new file: the row count, failure flag and reason belonged to the previous
  // one.
  m_nRows = 0;
  m_bFailed = false;
  m_Error.clear();
  if (!IstRelativerName(m_URL)) return Fail("Ung\xFCltiger Dateiname der Tabelle: " + m_URL);
  if (ContainsMoxDataPath(folder)) return Fail("Exportordner im Datenpfad: " + folder);
  auto file = std::make_unique<compat::posix::AtomicFileWriter>();
  // The folder is joined to the URL as is, so it must end with its separator.
  if (auto st = file->Open(compat::MapPath(folder + m_URL)); !st) {
    return Fail("Datei nicht angelegt: " + folder + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  m_File = std::move(file);
  std::string kopf;
  // The header is made from the columns added so far, so every AddField must come before Open.
  for (const Field& f : m_Fields) AddToLine(kopf, f.m_Name);
  kopf += "\r\n";
  if (auto st = m_File->Write(kopf); !st) {
    // Without its header the file is marked failed, so Close discards it.
    m_bFailed = true;
    return Fail("Datei nicht geschrieben: " + folder + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  return true;
}

void CGDPDUTable::AddToLine(std::string& line, std::string_view value) {
  line += '"';
  // Each embedded quote is copied and then doubled, so ab"c becomes "ab""c";. Every value, the
  // last one included, ends with a semicolon.
  for (size_t q = value.find('"'); q != std::string_view::npos; q = value.find('"')) {
    line.append(value.data(), q + 1);
    line += '"';
    value.remove_prefix(q + 1);
  }
  line.append(value);
  line += "\";";
}

bool CGDPDUTable::WriteValues(const std::string_view* values, size_t count) {
  if (!IsOpen()) return Fail("Datei der Tabelle " + m_Name + " ist nicht ge\xF6" "ffnet");
  if (m_bFailed) return false;  // the file is already incomplete; the first reason stays
  m_bFailed = true;             // until the row is written
  if (count != m_Fields.size()) {
    return Fail("Tabelle " + m_Name + ", Zeile " + std::to_string(m_nRows + 1) + ": " + std::to_string(count) +
                " Werte f\xFCr " + std::to_string(m_Fields.size()) + " Spalten");
  }
  m_Line.clear();
  for (size_t i = 0; i < count; ++i) {
    const Field& f = m_Fields[i];
    // Only text columns are checked for length; the other types carry a maximum length that is not
    // enforced here.
    if (!gdpdu::PasstZuSpalte(values[i], f.m_Type, f.m_Type == GDPDU_TEXT ? f.m_MaxLength : 0)) {
      return Fail("Tabelle " + m_Name + ", Zeile " + std::to_string(m_nRows + 1) + ", Spalte " + f.m_Name +
                  ": Wert passt nicht zum Spaltentyp: \"" + std::string(values[i]) + "\"");
    }
    AddToLine(m_Line, values[i]);
  }
  m_Line += "\r\n";
  if (auto st = m_File->Write(m_Line); !st) {
    return Fail("Datei nicht geschrieben: " + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  // The flag is cleared only after the whole line has reached the file, so a count mismatch, a bad
  // value or a write error leaves the table failed.
  m_bFailed = false;
  ++m_nRows;
  return true;
}

bool CGDPDUTable::WriteLine(std::initializer_list<std::string_view> values) {
  return WriteValues(values.begin(), values.size());
}

bool CGDPDUTable::WriteLine(const std::vector<std::string>& values) {
  std::vector<std::string_view> views(values.begin(), values.end());
  return WriteValues(views.data(), views.size());
}

bool CGDPDUTable::WriteLine(const char* value, ...) {
  std::vector<std::string_view> views;
  va_list args;
  va_start(args, value);
  // Every argument must be a const char*, and the list must end with nullptr, which is not written
  // as a value.
  for (const char* v = value; v != nullptr; v = va_arg(args, const char*)) views.emplace_back(v);
  va_end(args);
  return WriteValues(views.data(), views.size());
}

bool CGDPDUTable::Close() {
  if (!m_File) return true;
  // Taking the writer out first means IsOpen is false afterwards, however Close ends.
  std::unique_ptr<compat::posix::AtomicFileWriter> file = std::move(m_File);
  // Assigning a fresh string releases the line buffer, which clear would keep.
  m_Line = std::string();
  if (m_bFailed) {
    file->Discard();
    return false;  // the reason of the failed row stays
  }
  // Committing syncs to disk and puts the file under its name; before this only the temporary
  // exists.
  if (auto st = file->Commit(compat::posix::SyncToDisk::Yes); !st) {
    m_bFailed = true;
    return Fail("Datei nicht geschrieben: " + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  return true;
}
