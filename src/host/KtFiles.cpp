/*
 * Maps Windows-style paths to native ones with compat::MapPath before every file system call and
 * reports failures through the compat last-error number. Temporary file names come from
 * compat::GetTempFileName; temporary folders use a random hex suffix. CTmpFile and CTmpDir own
 * their path and delete it in the destructor unless kept. CPath works only on the string, with
 * NameStart as the split point between folder and name that most of its members share.
 * GetLastErrorString turns an error number into a German text.
 */
#include "host/KtFiles.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "compat/LastError.h"
#include "compat/PathMap.h"
#include "compat/TempFile.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "support/CodePage.h"

namespace fs = std::filesystem;

namespace {

std::string UniqueSuffix() {
  // One generator per thread, seeded once, so concurrent CTmpDir constructors need no lock; each
  // call gives eight hex digits.
  static thread_local std::mt19937 rng{std::random_device{}()};
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(rng()));
  return buffer;
}

std::string FolderOrTemp(std::string_view folder) {
  std::string f = folder.empty() ? GetMoxTempPath() : std::string(folder);
  // Ensures a trailing separator so a name can be appended directly.
  if (f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

}  // namespace

bool FileExists(std::string_view path) {
  std::error_code ec;
  // The error_code overload makes an inaccessible path count as absent instead of throwing.
  return !path.empty() && fs::is_regular_file(compat::MapPath(path), ec);
}

bool DirExists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(compat::MapPath(path), ec);
}

bool SaveTextFile(std::string_view path, std::string_view text) {
  fs::path native = compat::MapPath(path);
  std::error_code ec;
  // Checking the parent folder first reports a missing folder as ERROR_PATH_NOT_FOUND before any
  // write is attempted.
  if (!fs::is_directory(native.parent_path(), ec)) {
    compat::SetLastError(compat::ERROR_PATH_NOT_FOUND);
    return false;
  }
  auto status = compat::posix::WriteFileAtomic(native, text);
  if (status.ok()) return true;
  // Maps the support error codes to the Win32 numbers that GetLastErrorString renders.
  switch (status.error().code) {
    case support::Errc::NotFound: compat::SetLastError(compat::ERROR_PATH_NOT_FOUND); break;
    case support::Errc::AccessDenied: compat::SetLastError(compat::ERROR_ACCESS_DENIED); break;
    default: compat::SetLastError(compat::ERROR_WRITE_FAULT); break;
  }
  return false;
}

std::string GetTempFilePath(std::string_view folder, std::string_view prefix) {
  std::string name;
  // The unique value 0 lets GetTempFileName choose the number and create the file; a return of 0
  // means failure.
  if (compat::GetTempFileName(FolderOrTemp(folder), prefix, 0, name) == 0) return {};
  return name;
}

// An empty m_path records a failed creation; IsValid and the destructor both depend on it.
CTmpFile::CTmpFile(std::string_view prefix, std::string_view folder) : m_path(GetTempFilePath(folder, prefix)) {}

CTmpFile::~CTmpFile() {
  if (m_path.empty() || m_keep) return;
  std::error_code ec;
  fs::remove(compat::MapPath(m_path), ec);
}

CTmpDir::CTmpDir(std::string_view prefix, std::string_view parent) {
  std::string dir = FolderOrTemp(parent);
  // create_directory returns false without an error when the name already exists, so the loop
  // retries only on name clashes, at most 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + std::string(prefix) + UniqueSuffix() + "\\";
    std::error_code ec;
    if (fs::create_directory(compat::MapPath(candidate), ec)) {
      m_path = candidate;
      return;
    }
    if (ec) break;  // parent missing or not writable
  }
}

CTmpDir::~CTmpDir() {
  if (m_path.empty() || m_keep) return;
  std::error_code ec;
  // remove_all deletes the folder's content as well; errors are swallowed so the destructor never
  // throws.
  fs::remove_all(compat::MapPath(m_path), ec);
}

// ---- CPath ----

CPath::CPath(std::string_view path) : m_path(path) {
  // Slashes are normalised once, so every other member only has to look for backslashes.
  for (char& c : m_path)
    if (c == '/') c = '\\';
}

// The name starts after the last backslash but never before a drive prefix: "C:a.txt" gives 2,
// "C:\a\b.txt" gives 5.
size_t CPath::NameStart() const {
  size_t slash = m_path.find_last_of('\\');
  size_t colon = m_path.size() >= 2 && m_path[1] == ':' ? 2 : 0;
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return std::max(start, colon);
}

CPath& CPath::Append(std::string_view name) {
  std::string n(name);
  for (char& c : n)
    if (c == '/') c = '\\';
  while (!n.empty() && n.front() == '\\') n.erase(0, 1);
  if (!m_path.empty()) AddBackslash();
  m_path += n;
  return *this;
}

CPath& CPath::AddBackslash() {
  if (m_path.empty() || m_path.back() != '\\') m_path += '\\';
  return *this;
}

CPath& CPath::RemoveBackslash() {
  bool root = m_path == "\\" || (m_path.size() == 3 && m_path[1] == ':');
  if (!root && !m_path.empty() && m_path.back() == '\\') m_path.pop_back();
  return *this;
}

CPath& CPath::RemoveFileSpec() {
  // "C:\a\b.txt" is cut to "C:\a\", then loses its backslash; "C:\b.txt" is cut to "C:\", which
  // RemoveBackslash keeps.
  m_path.resize(NameStart());
  return RemoveBackslash();
}

CPath& CPath::RenameExtension(std::string_view extension) {
  size_t start = NameStart();
  size_t dot = m_path.find_last_of('.');
  // A dot counts only inside the file name, so "C:\a.d\b" gains an extension instead of being cut
  // at the folder's dot.
  if (dot != std::string::npos && dot >= start) m_path.resize(dot);
  if (!extension.empty()) {
    // "txt" and ".txt" give the same result.
    if (extension.front() != '.') m_path += '.';
    m_path += extension;
  }
  return *this;
}

std::string CPath::GetFileName() const { return m_path.substr(NameStart()); }

std::string CPath::GetFileTitle() const {
  std::string name = GetFileName();
  size_t dot = name.find_last_of('.');
  // The last dot splits the name: "a.tar.gz" has the title "a.tar" and the extension ".gz".
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CPath::GetExtension() const {
  std::string name = GetFileName();
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string CPath::GetFolder() const { return m_path.substr(0, NameStart()); }

bool CPath::IsUNC() const { return m_path.rfind("\\\\", 0) == 0; }

bool CPath::IsRelative() const {
  // "C:a" counts as relative; any path with a leading backslash, UNC paths included, does not.
  if (m_path.size() >= 3 && m_path[1] == ':' && m_path[2] == '\\') return false;
  return m_path.empty() || m_path.front() != '\\';
}

// ---- error texts ----

std::string GetLastErrorString() { return GetLastErrorString(compat::GetLastError()); }

std::string GetLastErrorString(std::uint32_t error) {
  const char* text = nullptr;
  switch (error) {
    case 0: text = "Der Vorgang wurde erfolgreich beendet."; break;
    case 2: text = "Das System kann die angegebene Datei nicht finden."; break;
    case 3: text = "Das System kann den angegebenen Pfad nicht finden."; break;
    case 5: text = "Zugriff verweigert"; break;
    case 13: text = "Die Daten sind unzulässig."; break;
    case 24: text = "Das Programm hat einen Befehl mit falscher Länge ausgegeben."; break;
    case 29: text = "Das System kann nicht auf das angegebene Gerät schreiben."; break;
    case 32: text = "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess verwendet wird."; break;
    case 87: text = "Falscher Parameter."; break;
    case 234: text = "Weitere Daten sind verfügbar."; break;
    default: break;
  }
  // Only the listed numbers have a text; any other number becomes "Fehler Nr. " followed by the
  // number.
  if (text) return support::Ansi(text);
  return "Fehler Nr. " + std::to_string(error);
}
