// Database-held files: the store under the data path, the file system
// elsewhere, path keys, traversal, and the file classes on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "compat/LastError.h"
#include "host/Paths.h"
#include "host/dbfiles/CDBFile.h"
#include "host/dbfiles/CDBFileFind.h"
#include "host/dbfiles/CDBXMLWriter.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "store/Dialect.h"
#include "store/Migrations.h"
#include "store/PracticeStore.h"
#include "testkit/PracticeDb.h"

namespace {

namespace fs = std::filesystem;

// The fixture adds the temp folder to the practice database root, so that file system paths under
// it can be written.
class DBFiles : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    fs::create_directories(Native(GetMoxTempPath()));
  }
};

// The length of 22 is given explicitly, so the string keeps the embedded NUL and the bytes after
// it, along with high bytes and a CR LF pair.
const std::string kBytes("Zeile \xE4\xF6\xFC\x80\r\nzwei\0drei", 22);

TEST_F(DBFiles, DataPathFilesLiveInTheDatabaseUnderOneKeyForEverySpelling) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\Briefe\\Brief.txt", kBytes)) << GetLastDBFileError();
  // A path under the data path is stored in the database and no file appears on disk.
  EXPECT_FALSE(fs::exists(Native("C:\\Mox\\Data\\Briefe\\Brief.txt")));  // not on disk

  std::string back;
  // The three spellings are: exact; lower case with forward slashes and an upper-case name; and
  // one with ".", "x\..", and a doubled backslash. All three must reach the same row.
  for (const char* spelling : {"C:\\Mox\\Data\\Briefe\\Brief.txt", "c:/mox/data/briefe/BRIEF.TXT", "C:\\Mox\\Data\\.\\x\\..\\Briefe\\\\Brief.txt"}) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(FileExistsDB(spelling));
    ASSERT_TRUE(LoadBinaryDB(spelling, back));
    EXPECT_EQ(back, kBytes);
  }
  // Saving under another spelling replaces the one file.
  ASSERT_TRUE(SaveTextFileDB("C:\\MOX\\DATA\\BRIEFE\\BRIEF.TXT", "neu"));
  ASSERT_TRUE(LoadTextFileDB("C:\\Mox\\Data\\Briefe\\Brief.txt", back));
  EXPECT_EQ(back, "neu");

  // Another connection (as another workstation would) sees the stored row.
  auto other = store::OpenPracticeStore(store::OpenMode::ReadOnly);
  ASSERT_TRUE(other.ok());
  auto rows = store::Query(**other, "SELECT count(*) FROM dbfile");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(store::ValueInt((*rows)[0][0]), 1);

  ASSERT_TRUE(DeleteFileDB("c:\\mox\\data\\briefe\\brief.txt"));
  EXPECT_FALSE(FileExistsDB("C:\\Mox\\Data\\Briefe\\Brief.txt"));
  EXPECT_FALSE(LoadTextFileDB("C:\\Mox\\Data\\Briefe\\Brief.txt", back));
  // The failed load leaves ERROR_FILE_NOT_FOUND as the last error.
  EXPECT_EQ(compat::GetLastError(), compat::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileDB("C:\\Mox\\Data\\Briefe\\Brief.txt"));
}

// After ".." is resolved, the path must name something strictly below the data folder; the folder
// itself is refused too.
TEST_F(DBFiles, DotDotNeverLeavesTheDataPath) {
  struct Case {
    const char* path;
    bool accepted;
  } cases[] = {
      {"C:\\Mox\\Data\\..\\Temp\\x.txt", false},
      {"C:\\Mox\\Data\\a\\..\\..\\Log\\x.txt", false},
      {"C:/Mox/Data/../../Windows/win.ini", false},
      {"C:\\Mox\\Data\\", false},  // the folder itself
      {"C:\\Mox\\Data\\a\\..\\b.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SaveTextFileDB(c.path, "x"), c.accepted) << GetLastDBFileError();
  }
  // Refused paths are not written to the file system either.
  EXPECT_FALSE(fs::exists(Native("C:\\Mox\\Temp\\x.txt")));
  EXPECT_FALSE(fs::exists(Native("C:\\Mox\\Log\\x.txt")));
  // "a\..\b.txt" resolves to a file directly under the data path.
  EXPECT_TRUE(FileExistsDB("C:\\Mox\\Data\\b.txt"));
  // The key is the part below the data path, with dots resolved, in upper case, and the high byte
  // \xE4 folds to \xC4.
  auto key = host::dbfiles::KeyOf("C:\\Mox\\Data\\Sub\\..\\\xE4.txt");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(*key, "\xC4.TXT");
}

TEST_F(DBFiles, OtherPathsAreTheFileSystemAndCopiesGoBothWays) {
  const std::string local = "C:\\Mox\\Temp\\in.bin";
  ASSERT_TRUE(SaveTextFileDB(local, kBytes));
  EXPECT_EQ(testkit::ReadFileBytes(Native(local)), kBytes);

  // SaveFileDB copies a local file into the store, and LoadFileDB copies a stored file out to a
  // local path.
  ASSERT_TRUE(SaveFileDB(local, "C:\\Mox\\Data\\copy.bin"));
  ASSERT_TRUE(LoadFileDB("C:\\Mox\\Data\\copy.bin", "C:\\Mox\\Temp\\out.bin"));
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\out.bin")), kBytes);
  // A missing source makes the copy fail and leaves no stored file behind.
  EXPECT_FALSE(SaveFileDB("C:\\Mox\\Temp\\missing.bin", "C:\\Mox\\Data\\m.bin"));
  EXPECT_FALSE(FileExistsDB("C:\\Mox\\Data\\m.bin"));
  // Deleting a path outside the data path removes the real file.
  ASSERT_TRUE(DeleteFileDB(local));
  EXPECT_FALSE(fs::exists(Native(local)));
}

TEST_F(DBFiles, ANameIsAFileOrAFolderNeverBoth) {
  ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\A\\B.txt", "1"));
  // "a" matches the existing folder "A" regardless of case, so it cannot also become a file.
  EXPECT_FALSE(SaveTextFileDB("C:\\Mox\\Data\\a", "2"));
  // "B.txt" is a file, so it cannot be used as a folder.
  EXPECT_FALSE(SaveTextFileDB("C:\\Mox\\Data\\A\\B.txt\\C.txt", "3"));
  std::string back;
  ASSERT_TRUE(LoadTextFileDB("C:\\Mox\\Data\\A\\B.txt", back));
  EXPECT_EQ(back, "1");
}

// Bytes of every value, NULs and CP1252's high half included.
std::string RandomBytes(size_t size) {
  // The fixed seed 7 gives the same bytes on every run. The cast keeps the low 8 bits of each
  // 32-bit draw.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Scalar returns the first column of the first row from the open practice database. On a failed
// query it records a test failure and returns -1.
std::int64_t Scalar(const std::string& sql) {
  auto rows = store::Query(*dbDatabase.Connection(), sql);
  EXPECT_TRUE(rows.ok()) << rows.error().message;
  return rows ? store::ValueInt((*rows)[0][0]) : -1;
}

TEST_F(DBFiles, LargeFilesTravelInChunksAndComeBackByteForByte) {
  using host::dbfiles::kChunkSize;
  // 4 * kChunkSize + 12345 bytes give four full chunks and a fifth chunk of 12345 bytes.
  const std::string big = RandomBytes(4 * kChunkSize + 12345);  // five chunks
  const std::string local = "C:\\Mox\\Temp\\big.bin", stored = "C:\\Mox\\Data\\Bilder\\big.bin";
  testkit::WriteFileBytes(Native(local), big);
  ASSERT_TRUE(SaveFileDB(local, stored)) << GetLastDBFileError();
  EXPECT_EQ(Scalar("SELECT count(*) FROM dbfilechunk"), 5);
  // No chunk is larger than kChunkSize.
  EXPECT_EQ(Scalar("SELECT max(length(content)) FROM dbfilechunk"), static_cast<std::int64_t>(kChunkSize));

  // No buffer the size of the file on the way: every piece read is one chunk.
  std::vector<size_t> pieces;
  std::string joined;
  // ReadChunks calls the callback once per stored chunk in order. Returning an empty Status lets
  // it go on.
  ASSERT_TRUE(host::dbfiles::ReadChunks(stored, [&](std::string_view chunk) {
    pieces.push_back(chunk.size());
    joined += chunk;
    return support::Status{};
  }));
  EXPECT_EQ(pieces, (std::vector<size_t>{kChunkSize, kChunkSize, kChunkSize, kChunkSize, 12345}));
  EXPECT_TRUE(joined == big);

  ASSERT_TRUE(LoadFileDB(stored, "C:\\Mox\\Temp\\back.bin")) << GetLastDBFileError();
  EXPECT_TRUE(testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\back.bin")) == big);
  // Listing the folder reports the file with its full size, not the size of a single chunk.
  auto listed = host::dbfiles::List("C:\\Mox\\Data\\Bilder\\");
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].size, big.size());

  // An empty file is a file without chunks.
  ASSERT_TRUE(SaveTextFileDB(stored, ""));
  // back starts as "x", so the check below proves that the load clears it.
  std::string back = "x";
  ASSERT_TRUE(LoadBinaryDB(stored, back));
  EXPECT_EQ(back, "");
  EXPECT_EQ(Scalar("SELECT count(*) FROM dbfilechunk"), 0);
  ASSERT_TRUE(DeleteFileDB(stored));
}

TEST_F(DBFiles, APutThatFailsHalfWayLeavesTheOldFile) {
  const std::string path = "C:\\Mox\\Data\\alt.bin";
  ASSERT_TRUE(SaveTextFileDB(path, kBytes));
  const std::int64_t chunksBefore = Scalar("SELECT count(*) FROM dbfilechunk");
  for (const char* target : {"C:\\Mox\\Data\\alt.bin", "C:\\Mox\\Data\\neu.bin"}) {
    SCOPED_TRACE(target);
    int calls = 0;
    // The source fills three whole chunks and then fails on the fourth call. This happens once for
    // a file that already exists and once for a new one.
    auto st = host::dbfiles::WriteChunks(target, [&](char* buffer, size_t capacity) -> support::Result<size_t> {
      EXPECT_EQ(capacity, host::dbfiles::kChunkSize);
      if (++calls > 3) return support::MakeError(support::Errc::Io, "source broke off");
      std::fill_n(buffer, capacity, 'x');
      return capacity;
    });
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, "source broke off");
  }
  std::string back;
  ASSERT_TRUE(LoadBinaryDB(path, back));
  // The old bytes are still intact after the failed overwrite.
  EXPECT_EQ(back, kBytes);
  EXPECT_FALSE(FileExistsDB("C:\\Mox\\Data\\neu.bin"));
  // The chunk count is unchanged, so the chunks written before the failure were not kept.
  EXPECT_EQ(Scalar("SELECT count(*) FROM dbfilechunk"), chunksBefore);
}

// Builds a database at the schema before migration 7, inserts files with their whole content in
// dbfile, runs migration 7, and checks that the content moved into chunks.
TEST_F(DBFiles, FilesStoredWholeBeforeChunksAreMovedIntoChunks) {
  auto old = testkit::OnPostgres() ? store::OpenPostgres(testkit::FreshDatabaseLocation(), store::OpenMode::ReadWrite)
                                   : store::OpenSqlite(Native("C:\\Mox\\Temp\\old.sqlite"), store::OpenMode::ReadWrite);
  ASSERT_TRUE(old.ok()) << old.error().message;
  store::Connection& c = **old;
  const store::Migration* chunks = nullptr;
  const auto all = store::RegisteredMigrations();
  // Migrations below 7 are applied in their registered order. Migration 7 is only captured here
  // and runs later, after the rows are inserted.
  for (const auto& m : all) {
    if (m.number == 7) chunks = &m;
    if (m.number < 7) {
      ASSERT_TRUE(c.ExecScript(store::SchemaScript(c.Dialect(), m.sql)).ok()) << m.name;
    }
  }
  ASSERT_NE(chunks, nullptr);
  // One file with content and one empty file, so both paths through the migration are covered.
  for (const auto& [key, bytes] : {std::pair<std::string, std::string>{"A.BIN", kBytes}, {"LEER.TXT", ""}})
    ASSERT_TRUE(store::Execute(c, "INSERT INTO dbfile (pathkey, path, content, modified) VALUES (?, ?, ?, '20260101000000')",
                               {key, key, store::Blob{bytes}})
                    .ok());
  auto st = c.ExecScript(store::SchemaScript(c.Dialect(), chunks->sql));
  ASSERT_TRUE(st.ok()) << st.error().message;
  // The LEFT JOIN still returns the empty file, with null chunk columns. Ordering by key puts
  // A.BIN first.
  auto rows = store::Query(c,
                           "SELECT f.pathkey, f.size, length(f.content), k.seq, k.content FROM dbfile f "
                           "LEFT JOIN dbfilechunk k ON k.fileid = f.id ORDER BY f.pathkey");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows->size(), 2u);
  // A.BIN now has its size set and an empty content column, and one chunk with seq 0 that holds
  // the old bytes.
  EXPECT_EQ(store::ValueInt((*rows)[0][1]), static_cast<std::int64_t>(kBytes.size()));
  EXPECT_EQ(store::ValueInt((*rows)[0][2]), 0);
  EXPECT_EQ(store::ValueInt((*rows)[0][3]), 0);
  EXPECT_EQ((*rows)[0][4], store::Value(store::Blob{kBytes}));
  EXPECT_EQ(store::ValueInt((*rows)[1][1]), 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>((*rows)[1][4]));  // an empty file has no chunk
}

TEST_F(DBFiles, WithoutAnOpenDatabaseDataPathCallsFailCleanly) {
  // Closing the database makes every data-path call fail with a "not open" message.
  host::ClosePracticeDatabase();
  std::string back;
  EXPECT_FALSE(SaveTextFileDB("C:\\Mox\\Data\\x.txt", "x"));
  EXPECT_FALSE(LoadTextFileDB("C:\\Mox\\Data\\x.txt", back));
  EXPECT_NE(GetLastDBFileError().find("not open"), std::string::npos);
  // The database is reopened so that the fixture's later steps find it open.
  ASSERT_TRUE(host::OpenPracticeDatabase().ok());
}

TEST_F(DBFiles, FileFindListsFoldersThenFilesMatchingThePattern) {
  for (const char* p : {"C:\\Mox\\Data\\Vorlagen\\b.rtf", "C:\\Mox\\Data\\Vorlagen\\A.RTF", "C:\\Mox\\Data\\Vorlagen\\c.txt",
                        "C:\\Mox\\Data\\Vorlagen\\Alt\\x.rtf", "C:\\Mox\\Data\\Vorlagen2\\y.rtf"})
    ASSERT_TRUE(SaveTextFileDB(p, "12345"));

  CDBFileFind find;
  std::vector<std::string> seen;
  // FindFile only starts the search, and each FindNextFile moves to the next entry. Folders come
  // before files, and names sort without regard to case. "Alt\x.rtf" is not listed because the
  // search does not descend, and "Vorlagen2" is not listed because it lies outside the folder.
  for (bool more = find.FindFile("c:\\mox\\data\\vorlagen\\*"); more && find.FindNextFile();)
    seen.push_back(find.GetFileName() + (find.IsDirectory() ? "\\" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"Alt\\", "A.RTF", "b.rtf", "c.txt"}));

  ASSERT_TRUE(find.FindFile("C:\\Mox\\Data\\Vorlagen\\*.rtf"));
  ASSERT_TRUE(find.FindNextFile());
  EXPECT_EQ(find.GetFilePath(), "C:\\Mox\\Data\\Vorlagen\\A.RTF");
  EXPECT_EQ(find.GetFileTitle(), "A");
  EXPECT_EQ(find.GetLength(), 5u);
  // The last write time is returned as a 14-character string.
  EXPECT_EQ(find.GetLastWriteTime().size(), 14u);
  ASSERT_TRUE(find.FindNextFile());
  EXPECT_EQ(find.GetFileName(), "b.rtf");
  EXPECT_FALSE(find.FindNextFile());
  // FindFile returns false when nothing matches.
  EXPECT_FALSE(find.FindFile("C:\\Mox\\Data\\Vorlagen\\*.doc"));
}

// The cases check that "*.rtf" ignores case but must end the name, that "?" is exactly one
// character, that "*.*" matches a name without a dot, and that an empty pattern matches nothing.
// They also check case folding of a high byte, and that "*abd" must retry after the first "ab".
TEST_F(DBFiles, PatternsMatchAsFindFirstFileDoes) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {{"Brief.RTF", "*.rtf", true}, {"Brief.rtf.bak", "*.rtf", false}, {"a1.txt", "a?.txt", true},
               {"a12.txt", "a?.txt", false}, {"README", "*.*", true},           {"x", "", false},
               {"\xE4rger.txt", "\xC4*", true}, {"abcabd", "*abd", true}};
  for (const auto& c : cases) EXPECT_EQ(host::dbfiles::MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST_F(DBFiles, FileWritesBecomeVisibleAtCloseInOneSave) {
  const std::string path = "C:\\Mox\\Data\\Liste.txt";
  ASSERT_TRUE(SaveTextFileDB(path, "alt\r\n"));
  {
    CDBStdioFile f;
    // modeNoTruncate keeps the existing content, and SeekToEnd makes the writes append.
    ASSERT_TRUE(f.Open(path, CDBFile::modeCreate | CDBFile::modeNoTruncate | CDBFile::modeWrite));
    f.SeekToEnd();
    ASSERT_TRUE(f.WriteString("zwei\r\n"));
    ASSERT_TRUE(f.WriteString("drei"));
    std::string now;
    ASSERT_TRUE(LoadTextFileDB(path, now));
    EXPECT_EQ(now, "alt\r\n");  // nothing half-written while open
    ASSERT_TRUE(f.Close());
  }
  CDBStdioFile r(path, CDBFile::modeRead);
  ASSERT_TRUE(r.IsOpen());
  std::vector<std::string> lines;
  // ReadString strips the CR LF, and the last line is still returned without a terminator.
  for (std::string line; r.ReadString(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"alt", "zwei", "drei"}));

  CDBFile missing;
  EXPECT_FALSE(missing.Open("C:\\Mox\\Data\\fehlt.txt", CDBFile::modeRead));
  // The constructor opens the file, and with modeCreate the stored file exists immediately.
  CDBFile created("C:\\Mox\\Data\\neu.txt", CDBFile::modeCreate | CDBFile::modeWrite);
  EXPECT_TRUE(FileExistsDB("C:\\Mox\\Data\\neu.txt"));  // exists from Open on, as with CFile
}

TEST_F(DBFiles, AutoTempGivesARealFileAndWritesBackOnRequest) {
  const std::string path = "C:\\Mox\\Data\\Bild.ini";
  ASSERT_TRUE(SaveTextFileDB(path, "[A]\r\n"));
  std::string local;
  {
    CDBAutoTemp temp(path);
    ASSERT_TRUE(temp.IsValid());
    local = temp.GetPath();
    // The temporary copy lies outside the data path and keeps the ".ini" extension.
    EXPECT_FALSE(ContainsMoxDataPath(local));
    EXPECT_EQ(local.substr(local.size() - 4), ".ini");
    EXPECT_EQ(testkit::ReadFileBytes(Native(local)), "[A]\r\n");
    testkit::WriteFileBytes(Native(local), "[B]\r\n");
    ASSERT_TRUE(temp.WriteBack());
  }
  // Leaving the scope removes the temporary file.
  EXPECT_FALSE(fs::exists(Native(local)));
  std::string back;
  ASSERT_TRUE(LoadTextFileDB(path, back));
  EXPECT_EQ(back, "[B]\r\n");
  // By default a missing stored file makes the object invalid, but with false as the second
  // argument it is accepted.
  EXPECT_FALSE(CDBAutoTemp("C:\\Mox\\Data\\fehlt.ini").IsValid());
  EXPECT_TRUE(CDBAutoTemp("C:\\Mox\\Data\\fehlt.ini", false).IsValid());
}

TEST_F(DBFiles, XmlWriterStoresUnderTheDataPathInTheDatabase) {
  CDBXMLWriter w;
  w.StartDocument();
  // The element name and value are given as single bytes. In the output the byte \xDF comes out as
  // the two UTF-8 bytes \xC3\x9F.
  w.CharElement("Gr\xFC\xDF" "e", "Stra\xDF" "e");
  ASSERT_TRUE(w.Write("C:\\Mox\\Data\\Export\\a.xml")) << GetLastDBFileError();
  std::string back;
  ASSERT_TRUE(LoadBinaryDB("C:\\Mox\\Data\\Export\\a.xml", back));
  EXPECT_EQ(back, w.Bytes());
  EXPECT_NE(back.find("Stra\xC3\x9F" "e"), std::string::npos);  // UTF-8 document
  // Writing to a path outside the data path puts the same bytes on disk.
  ASSERT_TRUE(w.Write("C:\\Mox\\Temp\\a.xml"));
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\a.xml")), back);
}

}  // namespace
