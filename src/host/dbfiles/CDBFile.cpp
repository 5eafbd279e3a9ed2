/*
 * Keeps a whole file in memory. Open loads all of it through LoadBinaryDB. Read, Write, Seek and
 * SetLength then touch only m_content and m_pos, and Flush stores the whole content with
 * SaveTextFileDB when m_dirty is set. Close flushes, so a failed save shows up only in its result
 * or in Flush's.
 */
#include "host/dbfiles/CDBFile.h"

#include <algorithm>
#include <cstring>

#include "compat/LastError.h"
#include "host/dbfiles/DBFiles.h"

CDBFile::~CDBFile() { Close(); }

bool CDBFile::Open(std::string_view path, unsigned flags) {
  Close();
  m_path = std::string(path);
  m_content.clear();
  m_pos = 0;
  m_dirty = false;
  m_writable = (flags & (modeWrite | modeReadWrite)) != 0;
  bool create = (flags & modeCreate) != 0;
  // Only modeCreate without modeNoTruncate skips the load and starts empty;
  // modeCreate|modeNoTruncate loads an existing content.
  bool keep = !create || (flags & modeNoTruncate) != 0;
  if (keep && !LoadBinaryDB(path, m_content)) {
    m_content.clear();
    // A load failure is forgiven only when modeCreate is given and the file is missing; otherwise
    // Open fails and m_open stays false.
    if (!create || compat::GetLastError() != compat::ERROR_FILE_NOT_FOUND) return false;
  }
  if (create) {
    // The file exists from Open on, as with CFile, even when nothing is written.
    m_writable = true;
    m_dirty = true;
  }
  m_open = true;
  // The created file is saved at once; if that save fails, Open returns false and the object stays
  // closed.
  if (create && !Flush()) {
    m_open = false;
    return false;
  }
  return true;
}

std::uint32_t CDBFile::Read(void* buffer, std::uint32_t count) {
  if (!m_open || m_pos >= m_content.size()) return 0;
  auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_content.size() - m_pos));
  std::memcpy(buffer, m_content.data() + m_pos, n);
  m_pos += n;
  return n;
}

bool CDBFile::Write(const void* buffer, std::uint32_t count) {
  if (!m_open || !m_writable) return false;
  // A position past the end, left by Seek, is padded with zero bytes first: writing at 10 into 4
  // bytes leaves bytes 4 to 9 zero.
  if (m_pos > m_content.size()) m_content.resize(m_pos, '\0');
  // Overwrites up to count existing bytes and appends the rest: "XYZ" written at 2 into "abcd"
  // replaces "cd" and gives "abXYZ".
  m_content.replace(m_pos, std::min<std::uint64_t>(count, m_content.size() - m_pos), static_cast<const char*>(buffer), count);
  m_pos += count;
  m_dirty = true;
  return true;
}

std::uint64_t CDBFile::Seek(std::int64_t offset, SeekPosition from) {
  std::int64_t base = from == begin ? 0 : from == current ? static_cast<std::int64_t>(m_pos) : static_cast<std::int64_t>(m_content.size());
  std::int64_t to = base + offset;
  // Negative targets clamp to 0; a target past the end is kept for Write to pad.
  m_pos = to < 0 ? 0 : static_cast<std::uint64_t>(to);
  return m_pos;
}

void CDBFile::SetLength(std::uint64_t length) {
  if (!m_open || !m_writable) return;
  m_content.resize(length, '\0');
  m_dirty = true;
}

bool CDBFile::Flush() {
  // A clean open file counts as flushed; a closed one returns false.
  if (!m_open || !m_dirty) return m_open;
  if (!SaveTextFileDB(m_path, m_content)) return false;
  m_dirty = false;
  return true;
}

bool CDBFile::Close() {
  if (!m_open) return true;
  bool ok = Flush();
  m_open = false;
  return ok;
}

bool CDBStdioFile::ReadString(std::string& line) {
  line.clear();
  if (!m_open || m_pos >= m_content.size()) return false;
  size_t nl = m_content.find('\n', m_pos);
  size_t stop = nl == std::string::npos ? m_content.size() : nl;
  line = m_content.substr(m_pos, stop - m_pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without "\n" is still returned; the position then sits at the end, so the next
  // call returns false.
  m_pos = nl == std::string::npos ? m_content.size() : nl + 1;
  return true;
}
