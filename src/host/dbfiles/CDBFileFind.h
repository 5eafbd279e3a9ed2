// CFileFind over database-held files (and file-system folders outside the
// data path): FindFile("C:\Mox\Data\Briefe\*.rtf"), then FindNextFile until
// it returns false; the getters describe the entry found last.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/dbfiles/DBFiles.h"

class CDBFileFind {
 public:
  // A pattern in the last component; "C:\Mox\Data\Briefe" alone lists the
  // folder's entries as "C:\Mox\Data\Briefe\*" would. False when nothing matches.
  bool FindFile(std::string_view pattern = "*.*");
  // Steps to the next entry; false when there is none.
  bool FindNextFile();
  void Close();

  std::string GetFileName() const;  // "Brief.rtf"
  std::string GetFilePath() const;  // "C:\Mox\Data\Briefe\Brief.rtf"
  std::string GetFileTitle() const; // "Brief"
  std::uint64_t GetLength() const;
  std::string GetLastWriteTime() const;  // "YYYYMMDDHHMMSS", empty for folders
  bool IsDirectory() const;
  bool IsDots() const { return false; }  // the store has no "." and ".." entries

 private:
  const host::dbfiles::Entry* Current() const;
  std::vector<host::dbfiles::Entry> m_entries;
  size_t m_next = 0;  // index of the entry FindNextFile moves to
};

// A file-system copy of a database-held file for a program that needs a real
// file: the constructor copies it to a temporary file (under the temp path),
// GetPath names that file, WriteBack stores a changed copy back, and the copy
// is removed with the object. Outside the data path the file itself is used
// and nothing is copied.
class CDBAutoTemp {
 public:
  // `mustExist` false starts with an empty copy when the file is missing.
  explicit CDBAutoTemp(std::string_view path, bool mustExist = true);
  ~CDBAutoTemp();
  CDBAutoTemp(const CDBAutoTemp&) = delete;
  CDBAutoTemp& operator=(const CDBAutoTemp&) = delete;

  bool IsValid() const { return !m_local.empty(); }
  const std::string& GetPath() const { return m_local; }  // Windows path of the real file
  bool WriteBack();

 private:
  std::string m_path;
  std::string m_local;
  bool m_temp = false;
};
