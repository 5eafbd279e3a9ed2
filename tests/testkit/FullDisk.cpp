/*
 * Wraps a real connection so that writes fail as on a full disk. Prepare picks, by the statement's
 * first word, either a NoSpace statement or the inner connection's own. NoSpace accepts bindings
 * and fails only at Step with an I/O error carrying errno 28. Transactions, scripts and reads are
 * forwarded to the inner connection.
 */
#include "testkit/FullDisk.h"

#include <cctype>
#include <string>

namespace testkit {
namespace {

// Only the first word after leading whitespace counts, case-insensitively: "  insert into t ..."
// is a write, while anything starting with SELECT, CREATE or WITH goes to the real database.
bool Stores(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE";
}

class NoSpace : public store::Statement {
 public:
  // Bindings succeed so the failure surfaces where real backends report a full disk, at Step.
  support::Status Bind(int, const store::Value&) override { return {}; }
  support::Result<bool> Step() override {
    return support::MakeError(support::Errc::Io, "database or disk is full", 28 /* ENOSPC */);
  }
  int ColumnCount() const override { return 0; }
  std::string ColumnName(int) const override { return {}; }
  store::Value Column(int) const override { return {}; }
  std::string_view ColumnText(int) const override { return {}; }
  support::Status Reset() override { return {}; }
  support::Status ClearBindings() override { return {}; }
};

class FullDiskConnection : public store::Connection {
 public:
  explicit FullDiskConnection(std::unique_ptr<store::Connection> inner) : m_inner(std::move(inner)) {}
  // The wrapper releases its statements before m_inner is destroyed with it.
  ~FullDiskConnection() override { ReleaseStatements(); }

  store::Dialect Dialect() const override { return m_inner->Dialect(); }
  support::Result<std::unique_ptr<store::Statement>> Prepare(std::string_view sql) override {
    // No statement is prepared on the inner connection, so nothing reaches the database.
    if (Stores(sql)) return std::unique_ptr<store::Statement>(std::make_unique<NoSpace>());
    return m_inner->Prepare(sql);
  }
  support::Status ExecScript(std::string_view sql) override {
    BeforeChange();
    // Scripts are not inspected by Stores, so writes in a script still reach the database.
    return m_inner->ExecScript(sql);
  }
  support::Status Begin() override {
    BeforeChange();
    return m_inner->Begin();
  }
  support::Status Commit() override {
    BeforeChange();
    return m_inner->Commit();
  }
  support::Status Rollback() override {
    BeforeChange();
    return m_inner->Rollback();
  }
  int TransactionDepth() const override { return m_inner->TransactionDepth(); }
  bool ReadOnly() const override { return m_inner->ReadOnly(); }
  // Reports zero changes and no inserted row, since no write through Prepare has taken effect.
  std::int64_t Changes() const override { return 0; }
  std::int64_t LastInsertId() const override { return 0; }

 private:
  std::unique_ptr<store::Connection> m_inner;
};

}  // namespace

std::unique_ptr<store::Connection> FullDisk(std::unique_ptr<store::Connection> inner) {
  return std::make_unique<FullDiskConnection>(std::move(inner));
}

}  // namespace testkit
