/*
 * Stores files under the data path as rows of the practice database. Each file has one dbfile row,
 * keyed by its upper-cased path relative to the data path, and its content lies in dbfilechunk
 * rows of up to kChunkSize bytes, numbered from 0. Paths outside the data path go to the file
 * system, so each public call branches on ContainsMoxDataPath first. Reads stream chunks to a sink
 * and writes pull them from a source through Pump; only Read, Write and the global wrappers hold a
 * file whole. The wrappers at the end turn each Status into a bool, a thread-local message and a
 * last-error code.
 */
#include "host/dbfiles/DBFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "compat/LastError.h"
#include "compat/PathMap.h"
#include "compat/WindowsNames.h"
#include "compat/posix/AtomicFile.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/records/KtDatabase.h"
#include "support/Clock.h"
#include "support/CodePage.h"

namespace fs = std::filesystem;

namespace host::dbfiles {
namespace {

using support::Errc;
using support::MakeError;

// key compares paths case-blind in dbfile.pathkey; display is the same relative path in the
// caller's spelling, stored in dbfile.path. Both have the same length, since upper-casing maps
// char to char.
struct Normalised {
  std::string key;      // capitals
  std::string display;  // caller's spelling
};

std::string Utf8(std::string_view ansi) { return support::AnsiToUtf8(ansi); }

// Splits the part after the data path on either slash, drops empty and "." parts, resolves "..",
// and joins the rest with backslashes. For example "Briefe//./Alt\..\brief.rtf" gives display
// "Briefe\brief.rtf" and key "BRIEFE\BRIEF.RTF"; the data path itself gives two empty strings.
support::Result<Normalised> Normalise(std::string_view path) {
  if (!ContainsMoxDataPath(path)) return MakeError(Errc::InvalidArgument, "not under the data path: " + Utf8(path));
  std::string_view rest = path.substr(GetMoxDataPath().size());
  std::vector<std::string> parts;
  size_t i = 0;
  // The <= also takes the part after the last separator; i ends at size + 1.
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = rest.size();
    std::string part(rest.substr(i, j - i));
    if (part == "..") {
      // A ".." with no part left to take back would climb above the data path, so the whole path
      // is refused.
      if (parts.empty()) return MakeError(Errc::AccessDenied, "path leaves the data path: " + Utf8(path));
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  Normalised n;
  for (const auto& p : parts) {
    if (!n.display.empty()) n.display += '\\';
    n.display += p;
  }
  n.key = n.display;
  for (char& c : n.key) c = compat::ToUpperAnsi(c);
  return n;
}

support::Result<Normalised> FileName(std::string_view path) {
  auto n = Normalise(path);
  if (!n) return n;
  // An empty key names the data path, a folder, so it cannot be a file.
  if (n->key.empty()) return MakeError(Errc::InvalidArgument, "the data path itself is no file");
  return n;
}

// A new name must be one every workstation sharing the store can hold.
support::Status CheckNewName(const Normalised& n) {
  // The length limit applies to the full path a workstation would use, data path included.
  const std::string full = GetMoxDataPath() + n.display;
  if (full.size() > compat::kMaxWindowsPath)
    return MakeError(Errc::InvalidArgument, "not a Windows file name (path longer than " + std::to_string(compat::kMaxWindowsPath) +
                                                " characters): " + Utf8(full));
  // Each backslash-separated component is checked on its own; clamping j to the size takes in the
  // last one.
  for (size_t i = 0; i <= n.display.size();) {
    size_t j = std::min(n.display.find('\\', i), n.display.size());
    const std::string problem = compat::WindowsNameProblem(std::string_view(n.display).substr(i, j - i));
    if (!problem.empty()) return MakeError(Errc::InvalidArgument, "not a Windows file name (" + problem + "): " + Utf8(full));
    i = j + 1;
  }
  return {};
}

support::Result<store::Connection*> Conn(bool write) {
  store::Connection* c = dbDatabase.Connection();
  // Reads fall back to the read-only handle when the read-write one is not open; writes never do.
  if (!c && !write) c = dbDatabaseRO.Connection();
  if (!c) return MakeError(Errc::InvalidArgument, "practice database not open");
  return c;
}

std::string Bytes(const store::Value& v) {
  // Chunk content is a blob; any other stored type is taken as its text.
  if (auto* b = std::get_if<store::Blob>(&v)) return b->bytes;
  return store::ValueText(v);
}

// A name cannot be a file and a folder at once.
support::Status CheckPlace(store::Connection& c, const Normalised& n, std::string_view path) {
  // Refuses when a stored path lies below this name: for "BRIEFE" the first key length plus one
  // characters are compared with "BRIEFE\", which matches "BRIEFE\A.RTF".
  auto below = store::Query(c, "SELECT 1 FROM dbfile WHERE substr(pathkey, 1, ?) = ? LIMIT 1",
                            {static_cast<std::int64_t>(n.key.size() + 1), n.key + "\\"});
  if (!below) return below.error();
  if (!below->empty()) return MakeError(Errc::Conflict, "a folder of that name exists: " + Utf8(path));
  // Then no ancestor may be a stored file: for "BRIEFE\ALT\A.RTF" the keys "BRIEFE" and
  // "BRIEFE\ALT" are looked up.
  for (size_t pos = n.key.find('\\'); pos != std::string::npos; pos = n.key.find('\\', pos + 1)) {
    auto parent = store::Query(c, "SELECT 1 FROM dbfile WHERE pathkey = ?", {n.key.substr(0, pos)});
    if (!parent) return parent.error();
    if (!parent->empty()) return MakeError(Errc::Conflict, "a file stands where a folder is named: " + Utf8(path));
  }
  return {};
}

// A file-system file read chunk by chunk.
class DiskSource {
 public:
  explicit DiskSource(std::string_view path) : m_path(path), m_in(compat::MapPath(path), std::ios::binary) {}
  support::Status Check() const {
    std::error_code ec;
    // Fails for folders and other non-regular files, and when the stream did not open.
    if (!fs::is_regular_file(compat::MapPath(m_path), ec) || !m_in) return MakeError(Errc::NotFound, "no such file: " + Utf8(m_path));
    return {};
  }
  support::Result<std::size_t> operator()(char* buffer, std::size_t capacity) {
    m_in.read(buffer, static_cast<std::streamsize>(capacity));
    // A short read at the end sets eof and fail but not bad, so gcount still returns the last
    // partial chunk. The next call returns 0, which ends Pump.
    if (m_in.bad()) return MakeError(Errc::Io, "cannot read " + Utf8(m_path));
    return static_cast<std::size_t>(m_in.gcount());
  }

 private:
  std::string m_path;
  std::ifstream m_in;
};

// Hands what `source` fills to `sink`, one chunk at a time.
support::Status Pump(const ChunkSource& source, const ChunkSink& sink) {
  // One buffer serves every chunk. A source returning 0 ends the stream, and the first error from
  // either side is returned as is.
  std::string buffer(kChunkSize, '\0');
  for (;;) {
    auto got = source(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) return {};
    if (auto st = sink(std::string_view(buffer.data(), *got)); !st) return st;
  }
}

support::Status ReadDiskChunks(std::string_view path, const ChunkSink& sink) {
  DiskSource source(path);
  if (auto st = source.Check(); !st) return st;
  // std::ref hands over the source without copying it; the stream it holds cannot be copied.
  return Pump(std::ref(source), sink);
}

support::Status WriteDiskChunks(std::string_view path, const ChunkSource& source) {
  compat::posix::AtomicFileWriter out;
  if (auto st = out.Open(compat::MapPath(path)); !st) return MakeError(st.error().code, "cannot write " + Utf8(path) + ": " + st.error().message);
  // Commit is reached only after every chunk was written; an earlier error returns without it.
  if (auto st = Pump(source, [&](std::string_view chunk) { return out.Write(chunk); }); !st) return st;
  return out.Commit();
}

// Stores the chunks of file `id` from `source`; returns the size.
support::Result<std::int64_t> StoreChunks(store::Connection& c, std::int64_t id, const ChunkSource& source) {
  // Old chunks go first, so a shorter new content leaves no chunk of the old one behind its end.
  if (auto gone = store::Execute(c, "DELETE FROM dbfilechunk WHERE fileid = ?", {id}); !gone) return gone.error();
  std::int64_t seq = 0, size = 0;
  auto st = Pump(source, [&](std::string_view chunk) -> support::Status {
    // Chunks are numbered from 0 in the order the source gives them; ReadChunks orders by this
    // seq.
    auto done = store::Execute(c, "INSERT INTO dbfilechunk (fileid, seq, content) VALUES (?, ?, ?)",
                               {id, seq++, store::Blob{std::string(chunk)}});
    if (!done) return done.error();
    size += static_cast<std::int64_t>(chunk.size());
    return {};
  });
  if (!st) return st.error();
  return size;
}

}  // namespace

support::Result<std::string> KeyOf(std::string_view path) {
  auto n = Normalise(path);
  if (!n) return n.error();
  return n->key;
}

// Case-blind glob: ? matches one character, * any run. On a mismatch the last * takes one more
// character and matching resumes behind it. For "Brief.rtf" against "*.RTF", the * grows one
// character at a time until ".rtf" lines up.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative glob with one back-track point for the last "*".
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || compat::ToUpperAnsi(pattern[p]) == compat::ToUpperAnsi(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "*.*" also matches names without a dot, as on Windows.
  return p == pattern.size() || pattern.substr(p) == ".*";
}

// Outside the data path only regular files count; inside, a folder name with no row of its own
// gives false.
support::Result<bool> Exists(std::string_view path) {
  if (!ContainsMoxDataPath(path)) {
    std::error_code ec;
    return fs::is_regular_file(compat::MapPath(path), ec);
  }
  auto n = FileName(path);
  if (!n) return n.error();
  auto c = Conn(false);
  if (!c) return c.error();
  auto rows = store::Query(**c, "SELECT 1 FROM dbfile WHERE pathkey = ?", {n->key});
  if (!rows) return rows.error();
  return !rows->empty();
}

support::Status ReadChunks(std::string_view path, const ChunkSink& sink) {
  if (!ContainsMoxDataPath(path)) return ReadDiskChunks(path, sink);
  auto n = FileName(path);
  if (!n) return n.error();
  auto c = Conn(false);
  if (!c) return c.error();
  // One statement: one snapshot of the file, a row per chunk (NULL: empty).
  auto read = (*c)->Prepare(
      "SELECT k.content FROM dbfile f LEFT JOIN dbfilechunk k ON k.fileid = f.id WHERE f.pathkey = ? ORDER BY k.seq");
  if (!read) return read.error();
  if (auto st = (*read)->Bind(1, n->key); !st) return st;
  bool found = false;
  for (;;) {
    auto more = (*read)->Step();
    if (!more) return more.error();
    if (!*more) break;
    found = true;
    store::Value chunk = (*read)->Column(0);
    if (std::holds_alternative<std::monostate>(chunk)) continue;
    if (auto st = sink(Bytes(chunk)); !st) return st;
  }
  // found is set by any row, the NULL row of an empty file included.
  if (!found) return MakeError(Errc::NotFound, "no such file: " + Utf8(path));
  return {};
}

support::Status WriteChunks(std::string_view path, const ChunkSource& source) {
  if (!ContainsMoxDataPath(path)) return WriteDiskChunks(path, source);
  auto n = FileName(path);
  if (!n) return n.error();
  // The name is checked before the database is touched.
  if (auto st = CheckNewName(*n); !st) return st;
  auto c = Conn(true);
  if (!c) return c.error();
  // Place check, upsert, chunks and size are one transaction; every early return leaves before
  // Commit.
  store::Transaction tx(**c);
  if (auto st = tx.Begin(); !st) return st;
  if (auto st = CheckPlace(**c, *n, path); !st) return st;
  // A new path gets a row with size 0. An existing one keeps its id and takes the new spelling and
  // time. RETURNING gives the id either way.
  auto row = store::Query(**c,
                          "INSERT INTO dbfile (pathkey, path, content, size, modified) VALUES (?, ?, ?, 0, ?) "
                          "ON CONFLICT (pathkey) DO UPDATE SET path = excluded.path, modified = excluded.modified RETURNING id",
                          {n->key, n->display, store::Blob{}, support::Now().Text()});
  if (!row) return row.error();
  const std::int64_t id = store::ValueInt((*row)[0][0]);
  auto size = StoreChunks(**c, id, source);
  if (!size) return size.error();
  // The size is set only once every chunk is stored, from the bytes StoreChunks counted.
  if (auto done = store::Execute(**c, "UPDATE dbfile SET size = ? WHERE id = ?", {*size, id}); !done) return done.error();
  return tx.Commit();
}

support::Status ReadToFile(std::string_view path, std::string_view localPath) {
  // The target must be a file-system file; a data-path target is refused.
  if (ContainsMoxDataPath(localPath)) return MakeError(Errc::InvalidArgument, "the target lies under the data path");
  compat::posix::AtomicFileWriter out;
  if (auto st = out.Open(compat::MapPath(localPath)); !st)
    return MakeError(st.error().code, "cannot write " + Utf8(localPath) + ": " + st.error().message);
  if (auto st = ReadChunks(path, [&](std::string_view chunk) { return out.Write(chunk); }); !st) return st;
  return out.Commit();
}

support::Status WriteFromFile(std::string_view localPath, std::string_view path) {
  // A local path under the data path is itself database-held, so it is read whole and written
  // whole.
  if (ContainsMoxDataPath(localPath)) {
    auto bytes = Read(localPath);
    if (!bytes) return bytes.error();
    return Write(path, *bytes);
  }
  DiskSource source(localPath);
  if (auto st = source.Check(); !st) return st;
  return WriteChunks(path, std::ref(source));
}

support::Result<std::string> Read(std::string_view path) {
  std::string bytes;
  if (auto st = ReadChunks(path, [&](std::string_view chunk) { bytes += chunk; return support::Status{}; }); !st) return st.error();
  return bytes;
}

support::Status Write(std::string_view path, std::string_view bytes) {
  if (!ContainsMoxDataPath(path)) {
    if (SaveTextFile(path, bytes)) return {};
    return MakeError(Errc::Io, "cannot write " + Utf8(path) + ": " + Utf8(GetLastErrorString()));
  }
  std::size_t pos = 0;
  // The lambda serves the text in pieces of at most capacity from pos and returns 0 once pos
  // reaches the end. An empty text stores no chunks and size 0.
  return WriteChunks(path, [&](char* buffer, std::size_t capacity) -> support::Result<std::size_t> {
    const std::size_t n = std::min(capacity, bytes.size() - pos);
    std::copy_n(bytes.data() + pos, n, buffer);
    pos += n;
    return n;
  });
}

support::Status Remove(std::string_view path) {
  if (!ContainsMoxDataPath(path)) {
    std::error_code ec;
    fs::path native = compat::MapPath(path);
    if (!fs::is_regular_file(native, ec)) return MakeError(Errc::NotFound, "no such file: " + Utf8(path));
    if (!fs::remove(native, ec)) return MakeError(Errc::Io, "cannot delete " + Utf8(path) + ": " + ec.message(), ec.value());
    return {};
  }
  auto n = FileName(path);
  if (!n) return n.error();
  auto c = Conn(true);
  if (!c) return c.error();
  store::Transaction tx(**c);
  if (auto st = tx.Begin(); !st) return st;
  // Chunks go before the row that names them, both in one transaction. For an unknown path nothing
  // is deleted, and the zero count returns NotFound before Commit.
  auto chunks = store::Execute(**c, "DELETE FROM dbfilechunk WHERE fileid IN (SELECT id FROM dbfile WHERE pathkey = ?)", {n->key});
  if (!chunks) return chunks.error();
  auto changed = store::Execute(**c, "DELETE FROM dbfile WHERE pathkey = ?", {n->key});
  if (!changed) return changed.error();
  if (*changed == 0) return MakeError(Errc::NotFound, "no such file: " + Utf8(path));
  return tx.Commit();
}

// Gathers a folder's direct children into two maps keyed by upper-cased name. The result lists
// folders first, then files, each group in case-blind name order, and a folder named by many
// stored files appears once.
support::Result<std::vector<Entry>> List(std::string_view folder, std::string_view pattern) {
  std::map<std::string, Entry> folders, files;  // by name in capitals
  auto upper = [](std::string s) {
    for (char& ch : s) ch = compat::ToUpperAnsi(ch);
    return s;
  };
  if (!ContainsMoxDataPath(folder)) {
    std::string base(folder);
    // The base gets a trailing separator so names can be appended.
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    std::error_code ec;
    fs::directory_iterator it(compat::MapPath(folder), ec);
    if (ec) return MakeError(Errc::NotFound, "no such folder: " + Utf8(folder));
    for (const auto& e : it) {
      Entry out;
      out.name = support::Utf8ToAnsi(e.path().filename().string());
      if (!MatchesPattern(out.name, pattern)) continue;
      // An entry whose type cannot be read counts as a file.
      out.folder = e.is_directory(ec);
      out.path = base + out.name + (out.folder ? "\\" : "");
      if (!out.folder) out.size = e.file_size(ec);
      (out.folder ? folders : files)[upper(out.name)] = out;
    }
  } else {
    auto n = Normalise(folder);
    if (!n) return n.error();
    auto c = Conn(false);
    if (!c) return c.error();
    // An empty key is the data path itself; the empty prefix then matches every stored path.
    std::string prefix = n->key.empty() ? std::string() : n->key + "\\";
    auto rows = store::Query(**c,
                             "SELECT path, size, modified FROM dbfile WHERE substr(pathkey, 1, ?) = ? ORDER BY pathkey",
                             {static_cast<std::int64_t>(prefix.size()), prefix});
    if (!rows) return rows.error();
    for (const auto& row : *rows) {
      // A backslash in the rest means the file lies deeper, so only its first component is listed,
      // as a folder.
      std::string rest = store::ValueText(row[0]).substr(prefix.size());
      size_t cut = rest.find('\\');
      Entry out;
      out.folder = cut != std::string::npos;
      out.name = out.folder ? rest.substr(0, cut) : rest;
      if (!MatchesPattern(out.name, pattern)) continue;
      // The folder part comes from the row's stored spelling, not the caller's.
      std::string parentDisplay = store::ValueText(row[0]).substr(0, prefix.size());
      out.path = GetMoxDataPath() + parentDisplay + out.name + (out.folder ? "\\" : "");
      if (!out.folder) {
        out.size = static_cast<std::uint64_t>(store::ValueInt(row[1]));
        out.modified = store::ValueText(row[2]);
      }
      auto& into = out.folder ? folders : files;
      // emplace keeps the first row per name, so a folder entry is built from its first file in
      // pathkey order.
      into.emplace(upper(out.name), std::move(out));
    }
  }
  std::vector<Entry> all;
  for (auto& [k, e] : folders) all.push_back(std::move(e));
  for (auto& [k, e] : files) all.push_back(std::move(e));
  return all;
}

}  // namespace host::dbfiles

namespace {

// One message per thread, so a failure on one thread does not replace another's message.
thread_local std::string t_lastError;

// Keeps the message for GetLastDBFileError and maps the code to a last-error value; codes not
// listed, such as Conflict and Io, become ERROR_WRITE_FAULT. It always returns false so callers
// can return its result.
bool Report(const support::Error& error) {
  t_lastError = error.message;
  switch (error.code) {
    case support::Errc::NotFound: compat::SetLastError(compat::ERROR_FILE_NOT_FOUND); break;
    case support::Errc::AccessDenied: compat::SetLastError(compat::ERROR_ACCESS_DENIED); break;
    case support::Errc::InvalidArgument: compat::SetLastError(compat::ERROR_INVALID_PARAMETER); break;
    default: compat::SetLastError(compat::ERROR_WRITE_FAULT); break;
  }
  return false;
}

bool Done(const support::Status& st) { return st ? true : Report(st.error()); }

bool ReadInto(std::string_view path, std::string& out) {
  auto bytes = host::dbfiles::Read(path);
  if (!bytes) return Report(bytes.error());
  out = std::move(*bytes);
  return true;
}

}  // namespace

// A successful call does not clear it, so it holds the message of this thread's last failure.
const std::string& GetLastDBFileError() { return t_lastError; }

bool FileExistsDB(std::string_view path) {
  auto r = host::dbfiles::Exists(path);
  // A failed lookup reads as false like a missing file, but sets the last error and message.
  if (!r) return Report(r.error());
  return *r;
}

// Text and binary loads copy the same bytes; neither converts line ends or code page.
bool LoadTextFileDB(std::string_view path, std::string& text) { return ReadInto(path, text); }
bool LoadBinaryDB(std::string_view path, std::string& bytes) { return ReadInto(path, bytes); }
bool SaveTextFileDB(std::string_view path, std::string_view text) { return Done(host::dbfiles::Write(path, text)); }
bool DeleteFileDB(std::string_view path) { return Done(host::dbfiles::Remove(path)); }

bool LoadFileDB(std::string_view path, std::string_view localPath) { return Done(host::dbfiles::ReadToFile(path, localPath)); }
bool SaveFileDB(std::string_view localPath, std::string_view path) { return Done(host::dbfiles::WriteFromFile(localPath, path)); }
