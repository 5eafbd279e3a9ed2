// CGDPDUTable: the data file of one table and its "Table" element in the
// index. Rows are checked against their columns before they are written, so
// the index always describes what the file holds; the file is written
// through a temporary and appears under its name only when complete.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "taxexport/GDPDUWerte.h"
#include "host/Paths.h"
#include "moxfremd/GDPDU.h"
#include "support/CodePage.h"

namespace {

// Rows are formatted straight into a block of this size, which goes to the
// file in one piece: one copy of every byte, memory independent of the rows.
constexpr size_t kBlock = 256 * 1024;

// A URL names a file inside the export folder: relative, without "..".
bool IstRelativerName(const std::string& url) {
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

// Room one field may take: every character a doubled quote, two quotes, ";".
size_t FeldLaenge(std::string_view value) { return 2 * value.size() + 3; }

// Bytes a value cannot carry as they are: the encapsulator, doubled, and the
// two bytes of the record delimiter, written as blanks. Auditors' programs
// split records at every line break before they look at quotes, so a line
// break inside a value would cut its record in two.
[[gnu::always_inline]] inline bool IstSonderzeichen(char c) { return c == '"' || c == '\r' || c == '\n'; }

// Whether a word may hold one of those: a double quote (a zero byte after XOR
// with '"') or a byte below 0x0E, where CR and LF lie. A tab or another low
// control byte takes the slow path too, which writes it unchanged.
[[gnu::always_inline]] inline bool WortMitSonderzeichen(std::uint64_t w) {
  const std::uint64_t q = w ^ 0x2222222222222222ULL;
  const bool anfuehrungszeichen = ((q - 0x0101010101010101ULL) & ~q & 0x8080808080808080ULL) != 0;
  const bool steuerzeichen = ((w - 0x0E0E0E0E0E0E0E0EULL) & ~w & 0x8080808080808080ULL) != 0;
  return anfuehrungszeichen || steuerzeichen;
}

// Copies a value to p when it holds none of those bytes (or may hold none:
// `text` false) and returns true; false, with p's content undefined, when it
// may hold one. Values are mostly short, so up to 16 bytes are moved and
// searched as two words instead of through a call; this runs for every value.
template <bool text>
[[gnu::always_inline]] inline bool KopiereOhneSonderzeichen(char* p, const char* d, size_t n) {
  if (n >= 8 && n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, d, 8);
    std::memcpy(&b, d + n - 8, 8);
    if (text && (WortMitSonderzeichen(a) || WortMitSonderzeichen(b))) return false;
    std::memcpy(p, &a, 8);
    std::memcpy(p + n - 8, &b, 8);
    return true;
  }
  if (n < 8) {
    bool sonderzeichen = false;
    for (size_t i = 0; i < n; ++i) {
      p[i] = d[i];
      sonderzeichen |= IstSonderzeichen(d[i]);
    }
    return !(text && sonderzeichen);
  }
  size_t i = 0;
  for (; text && i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, d + i, 8);
    if (WortMitSonderzeichen(w)) return false;
  }
  for (; text && i < n; ++i)
    if (IstSonderzeichen(d[i])) return false;
  std::memcpy(p, d, n);
  return true;
}

// Writes one field at p: the value in double quotes, inner quotes doubled
// (so a reader of the format gets the value back) and CR and LF as blanks,
// then ";". Returns the end.
template <bool text>
[[gnu::always_inline]] inline char* Feld(char* p, std::string_view v) {
  *p++ = '"';
  if (KopiereOhneSonderzeichen<text>(p, v.data(), v.size())) {
    p += v.size();
  } else {
    for (char c : v) {
      if (c == '\r' || c == '\n') {
        *p++ = ' ';
        continue;
      }
      *p++ = c;
      if (c == '"') *p++ = '"';
    }
  }
  *p++ = '"';
  *p++ = ';';
  return p;
}

}  // namespace

CGDPDUTable::CGDPDUTable(const std::string& url, const std::string& name, const std::string& description,
                         const std::string& validFrom, const std::string& validTo)
    : m_URL(url), m_Name(name), m_Description(description), m_ValidFrom(validFrom), m_ValidTo(validTo) {}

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
    m_Block = std::move(other.m_Block);
    m_nBlockUsed = other.m_nBlockUsed;
    m_nRows = other.m_nRows;
    m_bFailed = other.m_bFailed;
    m_Error = std::move(other.m_Error);
  }
  return *this;
}

bool CGDPDUTable::Fail(std::string reason) {
  m_Error = std::move(reason);
  return false;
}

void CGDPDUTable::AddField(const std::string& name, GDPDUFieldType type, const std::string& description,
                           int maxLength, bool primaryKey) {
  m_Fields.push_back(Field{name, description, type, maxLength, primaryKey});
}

bool CGDPDUTable::Open(const std::string& folder) {
  (void)Close();
  m_nRows = 0;
  m_bFailed = false;
  m_Error.clear();
  if (!IstRelativerName(m_URL)) return Fail("Ung\xFCltiger Dateiname der Tabelle: " + m_URL);
  if (ContainsMoxDataPath(folder)) return Fail("Exportordner im Datenpfad: " + folder);
  const std::filesystem::path ziel = compat::MapPath(folder + m_URL);
  // A run killed before its Close left its rows in a temporary beside the file.
  if (auto st = compat::posix::RemoveStaleTemporaries(ziel); !st)
    return Fail("Alte tempor\xE4re Datei nicht entfernt: " + support::Utf8ToAnsi(st.error().message));
  auto file = std::make_unique<compat::posix::AtomicFileWriter>();
  if (auto st = file->Open(ziel); !st) {
    return Fail("Datei nicht angelegt: " + folder + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  m_File = std::move(file);
  m_Block.resize(kBlock);
  m_nBlockUsed = 0;
  std::vector<std::string_view> namen;
  for (const Field& f : m_Fields) namen.push_back(f.m_Name);
  if (!AppendLine(namen.data(), namen.size(), false)) {
    m_bFailed = true;
    return false;
  }
  return true;
}

void CGDPDUTable::AddToLine(std::string& line, std::string_view value) {
  const size_t alt = line.size();
  line.resize(alt + FeldLaenge(value));
  line.resize(static_cast<size_t>(Feld<true>(line.data() + alt, value) - line.data()));
}

bool CGDPDUTable::WriteValues(const std::string_view* values, size_t count) {
  if (!IsOpen()) return Fail("Datei der Tabelle " + m_Name + " ist nicht ge\xF6" "ffnet");
  if (m_bFailed) return false;  // the file is already incomplete; the first reason stays
  m_bFailed = true;             // until the row is written
  if (count != m_Fields.size()) {
    return Fail("Tabelle " + m_Name + ", Zeile " + std::to_string(m_nRows + 1) + ": " + std::to_string(count) +
                " Werte f\xFCr " + std::to_string(m_Fields.size()) + " Spalten");
  }
  for (size_t i = 0; i < count; ++i) {
    const Field& f = m_Fields[i];
    if (!gdpdu::PasstZuSpalte(values[i], f.m_Type, f.m_MaxLength)) {
      return Fail("Tabelle " + m_Name + ", Zeile " + std::to_string(m_nRows + 1) + ", Spalte " + f.m_Name +
                  ": Wert passt nicht zum Spaltentyp: \"" + std::string(values[i]) + "\"");
    }
  }
  if (!AppendLine(values, count, true)) return false;
  m_bFailed = false;
  ++m_nRows;
  return true;
}

bool CGDPDUTable::FlushBlock() {
  if (auto st = m_File->Write(std::string_view(m_Block.data(), m_nBlockUsed)); !st) {
    return Fail("Datei nicht geschrieben: " + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  m_nBlockUsed = 0;
  return true;
}

bool CGDPDUTable::AppendLine(const std::string_view* values, size_t count, bool checked) {
  size_t groesst = 2;
  for (size_t i = 0; i < count; ++i) groesst += FeldLaenge(values[i]);
  if (m_nBlockUsed + groesst > m_Block.size()) {
    if (!FlushBlock()) return false;
    if (groesst > m_Block.size()) m_Block.resize(groesst);
  }
  char* p = m_Block.data() + m_nBlockUsed;
  for (size_t i = 0; i < count; ++i) {
    // A checked date or number holds no quote.
    p = checked && m_Fields[i].m_Type != GDPDU_TEXT ? Feld<false>(p, values[i]) : Feld<true>(p, values[i]);
  }
  *p++ = '\r';
  *p++ = '\n';
  m_nBlockUsed = static_cast<size_t>(p - m_Block.data());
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
  for (const char* v = value; v != nullptr; v = va_arg(args, const char*)) views.emplace_back(v);
  va_end(args);
  return WriteValues(views.data(), views.size());
}

bool CGDPDUTable::Close() {
  if (!m_File) return true;
  if (!m_bFailed && !FlushBlock()) m_bFailed = true;
  std::unique_ptr<compat::posix::AtomicFileWriter> file = std::move(m_File);
  m_Block = std::string();
  m_nBlockUsed = 0;
  if (m_bFailed) {
    file->Discard();
    return false;  // the reason of the failed row stays
  }
  if (auto st = file->Commit(compat::posix::SyncToDisk::Yes); !st) {
    m_bFailed = true;
    return Fail("Datei nicht geschrieben: " + m_URL + " (" + support::Utf8ToAnsi(st.error().message) + ")");
  }
  return true;
}
