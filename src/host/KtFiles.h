// Host file helpers on Windows paths (mapped under the workstation root by
// compat::MapPath): existence, whole-file writes, temporary names and
// scope-bound temporary files and folders, path strings, error texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

bool FileExists(std::string_view path);  // an existing regular file
bool DirExists(std::string_view path);   // an existing folder

// Writes `text` (bytes as given) to `path`, replacing the file at once, so a
// failed write leaves the old file.
// False on failure, with the last error set.
bool SaveTextFile(std::string_view path, std::string_view text);

// A new, empty file made by GetTempFileName in `folder` ("<folder><first three
// characters of prefix><4 hex digits>.tmp"), created so the name is taken;
// `folder` empty means the host temp folder (GetMoxTempPath). Returns the
// Windows path, "" when no file could be made (last error set).
std::string GetTempFilePath(std::string_view folder, std::string_view prefix);

// A temporary file removed when the object ends (unless Keep() was called).
class CTmpFile {
 public:
  explicit CTmpFile(std::string_view prefix = "mox", std::string_view folder = "");
  ~CTmpFile();
  CTmpFile(const CTmpFile&) = delete;
  CTmpFile& operator=(const CTmpFile&) = delete;
  bool IsValid() const { return !m_path.empty(); }
  const std::string& GetPath() const { return m_path; }  // Windows path
  void Keep() { m_keep = true; }

 private:
  std::string m_path;
  bool m_keep = false;
};

// A temporary folder (ending in a backslash) removed with its content when the
// object ends (unless Keep() was called).
class CTmpDir {
 public:
  explicit CTmpDir(std::string_view prefix = "mox", std::string_view parent = "");
  ~CTmpDir();
  CTmpDir(const CTmpDir&) = delete;
  CTmpDir& operator=(const CTmpDir&) = delete;
  bool IsValid() const { return !m_path.empty(); }
  const std::string& GetPath() const { return m_path; }
  void Keep() { m_keep = true; }

 private:
  std::string m_path;
  bool m_keep = false;
};

// String operations on a Windows path (no file system access). Slashes are
// taken as backslashes.
class CPath {
 public:
  CPath() = default;
  CPath(std::string_view path);  // NOLINT: implicit by design
  const std::string& Get() const { return m_path; }
  operator const std::string&() const { return m_path; }  // NOLINT

  CPath& Append(std::string_view name);  // one backslash between
  CPath& AddBackslash();
  CPath& RemoveBackslash();              // keeps "C:\" and "\"
  CPath& RemoveFileSpec();               // the folder, without backslash ("C:\a\b.txt" -> "C:\a")
  CPath& RenameExtension(std::string_view extension);  // ".xml"; "" removes it
  CPath& RemoveExtension() { return RenameExtension(""); }

  std::string GetFileName() const;   // "b.txt"
  std::string GetFileTitle() const;  // "b"
  std::string GetExtension() const;  // ".txt", "" when none
  std::string GetFolder() const;     // "C:\a\" (with backslash)
  bool IsRelative() const;           // not "X:\...", "\..." or "\\server\..."
  bool IsUNC() const;

 private:
  size_t NameStart() const;
  std::string m_path;
};

// The German system text for a Win32 error number (default: the thread's last
// error), as FormatMessage gives it, without the final line break.
std::string GetLastErrorString();
std::string GetLastErrorString(std::uint32_t error);
