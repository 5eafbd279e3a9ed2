// CFile-like access to a database-held file (or a file-system file outside
// the data path, see DBFiles.h). The content is held in memory: a file opened
// for writing is stored when Flush or Close is called, in one atomic save, so
// other workstations see the old or the new content, never a half of it.
// The destructor closes too, but only Close tells whether the save worked.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class CDBFile {
 public:
  // Open flags (combine with |), as CFile names them.
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,        // start empty (a new or truncated file)
    modeNoTruncate = 0x2000,    // with modeCreate: keep an existing content
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CDBFile() = default;
  CDBFile(std::string_view path, unsigned flags) { Open(path, flags); }
  virtual ~CDBFile();
  CDBFile(const CDBFile&) = delete;
  CDBFile& operator=(const CDBFile&) = delete;

  // False when the file is missing (without modeCreate) or the path is
  // refused; GetLastDBFileError tells why.
  bool Open(std::string_view path, unsigned flags);
  bool IsOpen() const { return m_open; }
  // Bytes read (0 at the end).
  std::uint32_t Read(void* buffer, std::uint32_t count);
  bool Write(const void* buffer, std::uint32_t count);
  std::uint64_t Seek(std::int64_t offset, SeekPosition from);
  void SeekToBegin() { Seek(0, begin); }
  std::uint64_t SeekToEnd() { return Seek(0, end); }
  std::uint64_t GetPosition() const { return m_pos; }
  std::uint64_t GetLength() const { return m_content.size(); }
  void SetLength(std::uint64_t length);
  // Stores a changed content; false when the save failed (content kept).
  bool Flush();
  bool Close();
  const std::string& GetFilePath() const { return m_path; }

 protected:
  std::string m_path;
  std::string m_content;
  std::uint64_t m_pos = 0;
  bool m_open = false;
  bool m_writable = false;
  bool m_dirty = false;
};

// Line-wise text access (CStdioFile): lines end in "\n"; a "\r" before it is
// dropped on reading, WriteString writes the text as given.
class CDBStdioFile : public CDBFile {
 public:
  using CDBFile::CDBFile;
  // The next line without its end; false at the end of the file.
  bool ReadString(std::string& line);
  bool WriteString(std::string_view text) { return Write(text.data(), static_cast<std::uint32_t>(text.size())); }
};
