/*
 * Holds two helpers for files that may live in the database. CDBFileFind takes the whole list that
 * host::dbfiles::List gives at FindFile and walks it with an index. Its getters read the entry at
 * m_next - 1, so none is current until the first FindNextFile. CDBAutoTemp gives a data-path file
 * a file-system copy for the object's lifetime.
 */
#include "host/dbfiles/CDBFileFind.h"

#include <filesystem>

#include "compat/LastError.h"
#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/Paths.h"

bool CDBFileFind::FindFile(std::string_view pattern) {
  Close();
  std::string folder(pattern), mask = "*";
  size_t cut = folder.find_last_of("\\/");
  std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
  // Only a last component holding * or ? is split off as the mask: "...\Briefe" stays the folder
  // with mask "*", and "*.rtf" alone gives folder "" with that mask.
  if (last.find_first_of("*?") != std::string::npos) {
    mask = last;
    folder.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  auto list = host::dbfiles::List(folder, mask);
  if (!list) {
    // Any List failure, whatever its cause, is reported as a missing path.
    compat::SetLastError(compat::ERROR_PATH_NOT_FOUND);
    return false;
  }
  m_entries = std::move(*list);
  if (m_entries.empty()) compat::SetLastError(compat::ERROR_FILE_NOT_FOUND);
  return !m_entries.empty();
}

bool CDBFileFind::FindNextFile() {
  // With n entries the first n calls return true, each making the next entry current; later calls
  // return false and leave the last one current.
  if (m_next >= m_entries.size()) return false;
  ++m_next;
  return true;
}

void CDBFileFind::Close() {
  m_entries.clear();
  m_next = 0;
}

const host::dbfiles::Entry* CDBFileFind::Current() const {
  return m_next == 0 || m_next > m_entries.size() ? nullptr : &m_entries[m_next - 1];
}

std::string CDBFileFind::GetFileName() const { return Current() ? Current()->name : std::string(); }

std::string CDBFileFind::GetFilePath() const {
  if (!Current()) return {};
  std::string p = Current()->path;
  // Folder paths from List end in a backslash, which is dropped here.
  if (Current()->folder && !p.empty()) p.pop_back();
  return p;
}

std::string CDBFileFind::GetFileTitle() const { return CPath(GetFileName()).GetFileTitle(); }
std::uint64_t CDBFileFind::GetLength() const { return Current() ? Current()->size : 0; }
std::string CDBFileFind::GetLastWriteTime() const { return Current() ? Current()->modified : std::string(); }
bool CDBFileFind::IsDirectory() const { return Current() && Current()->folder; }

CDBAutoTemp::CDBAutoTemp(std::string_view path, bool mustExist) : m_path(path) {
  if (!ContainsMoxDataPath(path)) {
    m_local = m_path;
    return;
  }
  std::string bytes;
  // The object stays invalid unless the load worked or, with mustExist false, the file was
  // missing; in that case the copy starts empty.
  if (!LoadBinaryDB(path, bytes) && (mustExist || compat::GetLastError() != compat::ERROR_FILE_NOT_FOUND)) return;
  // Keep the extension: the program that gets the copy may go by it.
  std::string name = GetTempFilePath("", "dbt");
  if (name.empty()) return;
  std::error_code ec;
  // The file at the temporary name is removed, errors ignored; the copy is written under that name
  // with the source's extension.
  std::filesystem::remove(compat::MapPath(name), ec);
  std::string local = CPath(name).RenameExtension(CPath(m_path).GetExtension()).Get();
  if (!SaveTextFile(local, bytes)) return;
  m_local = local;
  m_temp = true;
}

CDBAutoTemp::~CDBAutoTemp() {
  // Only a temporary copy is removed; a file used in place stays.
  if (!m_temp) return;
  std::error_code ec;
  std::filesystem::remove(compat::MapPath(m_local), ec);
}

bool CDBAutoTemp::WriteBack() {
  if (!IsValid()) return false;
  // A file used in place was changed directly, so there is nothing to store.
  if (!m_temp) return true;
  return SaveFileDB(m_local, m_path);
}
